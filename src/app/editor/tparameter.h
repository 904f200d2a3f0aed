// TParameter: the dialog in which the person renames one placed block and
// edits the values of its parameters. The rows exist only while it is open.
#pragma once

#include <QDialog>
#include <QSize>
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/editor/worksheet.h"

class QLabel;
class QLineEdit;
class QKeyEvent;
class QPushButton;

namespace tavo {

class MObject;
class Ui;

class TParameter : public QDialog, public BlockEditor {
    Q_OBJECT

public:
    explicit TParameter(Ui& ui, QWidget* parent = nullptr);

    // Builds the rows for `block` and shows the dialog modally; returns when
    // it is closed (result() says how). Ok writes the name and every
    // well-formed value straight into the block.
    void EditBlock(MObject& block) override;

    // The name edit is entry 0, parameter i's edit entry i; -1 for none.
    QLineEdit* EditAt(int index) const;
    QLabel* LabelAt(int index) const;
    QPushButton* BtnOk() const { return btnOk_; }
    QPushButton* BtnCancel() const { return btnCancel_; }
    QPushButton* BtnHelp() const { return btnHelp_; }
    MObject* Block() const { return block_; }

    // The help button asks for context 1001 through this.
    std::function<void(int)> OnHelp;

    // The key filter of the parameter edits, by key code: a decimal comma
    // becomes a point, the characters of a number pass, other characters
    // are dropped. Keys that type nothing (arrows, Delete, Tab, Enter) pass.
    // True when the key was dealt with here.
    static bool NumberKeyPress(QLineEdit* edit, QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private slots:
    void BtnOkClick();
    void BtnCancelClick();

private:
    void placeButtons(int left);
    void FreeRows();

    Ui& ui_;
    MObject* block_ = nullptr;
    // Component indexes as the dialog keeps them: entry 0 the name edit,
    // entries 1 to 49 the parameters; 50 is never filled.
    std::array<std::int16_t, 51> EditIndex_{};
    std::vector<QWidget*> rows_;
    QSize laidOutSize_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
    QPushButton* btnHelp_;
};

}  // namespace tavo
