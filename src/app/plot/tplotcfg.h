// TPlotCfg: the modal dialog "Plot Konfiguration" that edits how one plot
// window presents its measurement: title and fonts, marks and lines, the
// axis number format, and each curve's visibility, pen style and colour.
// One instance serves every plot window: the window loads its look before
// showing it and takes the result back on OK; the controls stay inside.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

#include "core/plot/plot_data.h"
#include "core/plot/plot_look.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QFrame;

namespace tavo {

class FontColorDialogs;

// The owner-drawn style list: every entry shows its line pattern in a colour
// the dialog supplies, the closed box as well as the open list.
class LineStyleBox : public QComboBox {
    Q_OBJECT

public:
    static constexpr int kItemHeight = 17;

    explicit LineStyleBox(QWidget* parent = nullptr);

    // Draws entry n into r: the list's brush (the highlight when selected),
    // then the pattern across the entry.
    std::function<void(QPainter&, int n, const QRect& r, bool selected)> DrawItem;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TPlotCfg : public QDialog {
    Q_OBJECT

public:
    explicit TPlotCfg(FontColorDialogs& dialogs, QWidget* parent = nullptr);
    ~TPlotCfg() override;

    // Fills the controls and the working copies with `look` (index 0 = the
    // axes), before the dialog is shown.
    void Load(const PlotLook& look);
    // What the dialog holds now: the working copies and the fields' texts.
    PlotLook Result() const;

    // The curve being edited: the selected entry of the curve list, -1 when
    // text typed into the list selects none.
    int SelectedCurve() const;

    static constexpr int kHelpContext = 1015;

signals:
    // The help button asks for this dialog's help page.
    void helpRequested(int context);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void CBLineNameChange();
    void LineVisibleClick();
    void CBLineStyleChange();
    void BtnLineColorClick();
    void TitleFontClick();
    void BtnAxFontClick();

private:
    void FormShow();
    void CBLineStyleDrawItem(QPainter& painter, int n, const QRect& r, bool selected);
    QFrame* bevel(int x, int y, int w, int h);
    QFrame* separator(int y);

    FontColorDialogs& dialogs_;
    // The working copies; the texts of the fields are read by Result().
    PlotLook look_;
    // The pen style each entry of the style list draws.
    std::array<std::uint8_t, kPenStyleCount> styleMap_{};
    QLineEdit* edit1_;
    QPushButton* titleFont_;
    QCheckBox* mark_;
    QCheckBox* line_;
    QPushButton* btnAxFont_;
    QLineEdit* edLLen_;
    QLineEdit* edLPres_;
    QComboBox* cbLineName_;
    QCheckBox* lineVisible_;
    LineStyleBox* cbLineStyle_;
    QPushButton* btnLineColor_;
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
    QPushButton* helpBtn_;
};

}  // namespace tavo
