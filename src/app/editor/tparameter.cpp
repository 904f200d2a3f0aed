/*
 * A modal dialog edits one block's name and numeric parameters through rows of label and field
 * built anew for each call. EditBlock fills the rows and blocks in exec(); typing in the parameter
 * fields passes through eventFilter to the core's key check. Only Ok hands the texts to the core,
 * so Cancel and Esc leave the block as it was. Each way out runs through done(), which deletes the
 * rows, so the fields must be read before accept().
 */
#include "app/editor/tparameter.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <optional>
#include <string>
#include <vector>

#include "app/common/font_substitutes.h"
#include "core/editor/parameter_checks.h"
#include "core/model/block_model.h"
#include "core/platform/ui.h"

namespace tavo {

namespace {

constexpr int kButtonWidth = 77;
constexpr int kButtonHeight = 27;
constexpr int kMinHeight = 160;
constexpr int kMinWidth = kButtonWidth + 250;
// A label starts 10 below the row's top and its field 33 below; both are 23 high, so a field ends
// at 56, exactly where the next row begins.
constexpr int kRowPitch = 56;
constexpr int kHelpContext = 1001;

}  // namespace

TParameter::TParameter(Ui& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint), ui_(ui) {
    setObjectName(QStringLiteral("Parameter"));
    setWindowTitle(QStringLiteral("Parameter"));
    ApplyFormFont(*this);
    setMinimumSize(kMinWidth, kMinHeight);
    EditIndex_.fill(-1);

    auto makeButton = [this](const QString& text, const char* name, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(style()->standardIcon(icon), text, this);
        b->setObjectName(QLatin1String(name));
        b->resize(kButtonWidth, kButtonHeight);
        // Without auto-default, Enter pressed in a field goes to Ok, the default button, and not
        // to whichever button Qt would otherwise promote.
        b->setAutoDefault(false);
        return b;
    };
    btnOk_ = makeButton(QStringLiteral("Ok"), "BtnOk", QStyle::SP_DialogOkButton);
    btnOk_->setDefault(true);
    btnCancel_ = makeButton(QStringLiteral("Abbrechen"), "BtnCancel", QStyle::SP_DialogCancelButton);
    btnHelp_ = makeButton(QStringLiteral("Hilfe"), "BtnHelp", QStyle::SP_DialogHelpButton);
    connect(btnOk_, &QPushButton::clicked, this, &TParameter::BtnOkClick);
    connect(btnCancel_, &QPushButton::clicked, this, &TParameter::BtnCancelClick);
    connect(btnHelp_, &QPushButton::clicked, this, [this] {
        if (OnHelp) OnHelp(kHelpContext);
    });
    resize(430, kMinHeight);
    placeButtons(300);
}

// EditIndex_ maps a field number (0 is the name, 1 the first parameter) to a position in rows_,
// with -1 for no field. The result is null for such a number and whenever no rows exist, so
// callers must check it.
QLineEdit* TParameter::EditAt(int index) const {
    if (index < 0 || index > 50 || EditIndex_[index] < 0) return nullptr;
    return qobject_cast<QLineEdit*>(rows_[EditIndex_[index]]);
}

// Labels sit at the even positions of rows_, each followed by its field, so label 2 is rows_[4]
// and its field rows_[5].
QLabel* TParameter::LabelAt(int index) const {
    const int n = static_cast<int>(rows_.size()) / 2;
    if (index < 0 || index >= n) return nullptr;
    return qobject_cast<QLabel*>(rows_[2 * index]);
}

// The block is borrowed for the length of the call and must stay alive until exec() returns. Rows
// are children of the dialog but are also tracked in rows_, so that they can be removed before the
// next block.
void TParameter::EditBlock(MObject& block) {
    FreeRows();
    block_ = &block;
    for (std::size_t i = 1; i < EditIndex_.size(); ++i) EditIndex_[i] = -1;

    const int parCount = block.ParCount();
    // One row more than there are parameters, for the name: 3 parameters give 4 * 56 + 50 = 274,
    // while a block without any would give 106 and is raised to 160.
    const int height = std::max(kMinHeight, (parCount + 1) * kRowPitch + 50);
    resize(430, height);
    // Remembered so that resizeEvent can tell this size from one the user drags to.
    laidOutSize_ = QSize(430, height);
    placeButtons(300);
    setWindowTitle(QStringLiteral("Parameter: ") + QString::fromStdString(block.Name.str()));

    for (int i = 0; i <= parCount; ++i) {
        auto* label = new QLabel(this);
        auto* edit = new QLineEdit(this);
        label->setGeometry(40, i * kRowPitch + 10, 150, 23);
        edit->setGeometry(40, i * kRowPitch + 33, 150, 23);
        if (i == 0) {
            label->setText(QStringLiteral("Bezeichnung:"));
            edit->setText(QString::fromStdString(block.Name.str()));
        } else {
            // Row 0 is the name, so row i shows the parameter at i - 1.
            const TParamRec& p = block.Params[i - 1];
            label->setText(QString::fromStdString(p.Name.str()) + QLatin1Char(':'));
            edit->setText(QString::fromStdString(FormatParameterValue(p.Value)));
            // Only number fields are filtered; the name accepts any text.
            edit->installEventFilter(this);
        }
        rows_.push_back(label);
        rows_.push_back(edit);
        if (i < 50) EditIndex_[i] = static_cast<std::int16_t>(rows_.size() - 1);
        label->show();
        edit->show();
    }
    if (QLineEdit* name = EditAt(0)) name->setFocus();
    exec();
    block_ = nullptr;
}

// The buttons hang from the bottom edge, so the height must be set before this is called.
void TParameter::placeButtons(int left) {
    const int h = height();
    btnOk_->move(left, h - 140);
    btnCancel_->move(left, h - 106);
    btnHelp_->move(left, h - 72);
}

void TParameter::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The size EditBlock set keeps its buttons at 300; any other size moves
    // them to the right edge. The minimum size keeps the window at least
    // 327 x 160; the rows stay.
    if (size() != laidOutSize_) placeButtons(width() - kButtonWidth - 40);
    // The exemption holds for one resize event; afterwards even a return to the same size aligns
    // the buttons to the right, at 430 - 77 - 40 = 313 for a width of 430.
    laidOutSize_ = QSize();
}

// Returns true when the key is used up and the field must not see it, false when the field handles
// it as usual. Shortcuts with Ctrl, Alt or Meta are passed on untouched.
bool TParameter::NumberKeyPress(QLineEdit* edit, QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const int key = event->key();
    const QString text = event->text();
    char typed = 0;
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        typed = static_cast<char>('0' + (key - Qt::Key_0));
    } else if (key == Qt::Key_Comma) {
        typed = ',';
    } else if (key == Qt::Key_Period) {
        typed = '.';
    } else if (key == Qt::Key_Plus) {
        typed = '+';
    } else if (key == Qt::Key_Minus) {
        typed = '-';
    } else if (key == Qt::Key_Backspace) {
        typed = '\b';
    } else if (key == Qt::Key_E) {
        typed = text == QStringLiteral("E") ? 'E' : 'e';
    } else if (key == Qt::Key_Delete || text.isEmpty() || text.at(0).isNull() || text.at(0) < QChar(0x20)) {
        // Keys that type no character; the platform's Delete key carries a
        // control character as its text.
        return false;
    } else {
        typed = '?';  // any other character: never part of a number
    }
    // The core has three answers: nothing drops the key, the same character lets the field type
    // it, and a different one is inserted here in place of the typed one.
    const std::optional<char> taken = tavo::NumberKeyPress(typed);
    if (!taken) return true;
    if (*taken == typed) return false;
    edit->insert(QString(QLatin1Char(*taken)));
    return true;
}

bool TParameter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            return NumberKeyPress(edit, static_cast<QKeyEvent*>(event));
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TParameter::keyPressEvent(QKeyEvent* event) {
    // The fields have no help of their own; F1 anywhere gives the dialog's.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        if (OnHelp) OnHelp(kHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

void TParameter::BtnOkClick() {
    if (block_) {
        // The core keeps the exact value of a field left as it was shown, and
        // reads the others with a point whatever the locale says.
        std::vector<std::string> values;
        for (int i = 1; i <= block_->ParCount() && i < kFirstUntakenParameter; ++i) {
            const QLineEdit* edit = EditAt(i);
            // A parameter without a field sends its present value as text, which keeps the list
            // gapless: values[0] must belong to the first parameter.
            values.push_back(edit ? edit->text().toStdString() : FormatParameterValue(block_->Params[i - 1].Value));
        }
        const QLineEdit* name = EditAt(0);
        ApplyParameterTexts(*block_, name ? name->text().toStdString() : block_->Name.str(), values, ui_);
    }
    // The dialog closes whatever the core made of the texts.
    accept();
}

void TParameter::BtnCancelClick() { reject(); }

void TParameter::done(int result) {
    // However the dialog closes (the buttons, Esc), the rows go with it.
    FreeRows();
    QDialog::done(result);
}

// Deleting a row widget also detaches it from the dialog, so Qt does not delete it again. Clearing
// both the list and the index keeps EditAt and LabelAt from returning dangling pointers, and makes
// a repeated call harmless.
void TParameter::FreeRows() {
    for (QWidget* w : rows_) delete w;
    rows_.clear();
    EditIndex_.fill(-1);
}

}  // namespace tavo
