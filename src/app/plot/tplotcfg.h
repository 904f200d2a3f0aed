// TPlotCfg: the modal dialog "Plot Konfiguration" that edits how one plot
// window presents its measurement: title and fonts, marks and lines, the
// axis number format, and each curve's visibility, pen style and colour.
// One instance serves every plot window; it works on copies that the window
// fills before showing it and reads back on OK.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>

#include "core/plot/plot_data.h"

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

    // ---- working copies (index 0 = the axes) -------------------------------
    std::array<std::int32_t, kAttributeCount> Colors{};
    std::array<bool, kAttributeCount> Visible{};
    std::array<std::uint8_t, kAttributeCount> Styles{};
    // The pen style each entry of the style list draws.
    std::array<std::uint8_t, kPenStyleCount> StyleMap{};
    FontDesc TitleFontCopy;
    FontDesc AxisFontCopy;

    // The curve being edited: the selected entry of the curve list, -1 when
    // text typed into the list selects none.
    int SelectedCurve() const;

    // ---- controls ----------------------------------------------------------
    QLineEdit* Edit1() const { return edit1_; }
    QPushButton* TitleFont() const { return titleFont_; }
    QCheckBox* Mark() const { return mark_; }
    QCheckBox* Line() const { return line_; }
    QPushButton* BtnAxFont() const { return btnAxFont_; }
    QLineEdit* EdLLen() const { return edLLen_; }
    QLineEdit* EdLPres() const { return edLPres_; }
    QComboBox* CBLineName() const { return cbLineName_; }
    QCheckBox* LineVisible() const { return lineVisible_; }
    LineStyleBox* CBLineStyle() const { return cbLineStyle_; }
    QPushButton* BtnLineColor() const { return btnLineColor_; }
    QPushButton* OKBtn() const { return okBtn_; }
    QPushButton* CancelBtn() const { return cancelBtn_; }
    QPushButton* HelpBtn() const { return helpBtn_; }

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
