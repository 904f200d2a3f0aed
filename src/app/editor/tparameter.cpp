#include "app/editor/tparameter.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <optional>
#include <string>

#include <cfloat>
#include <cmath>
#include "app/instruments/font_substitutes.h"
#include "core/model/block_model.h"
#include "core/platform/number_format.h"
#include "core/platform/ui.h"

namespace tavo {

namespace {

constexpr int kButtonWidth = 77;
constexpr int kButtonHeight = 27;
constexpr int kMinHeight = 160;
constexpr int kMinWidth = kButtonWidth + 250;
constexpr int kRowPitch = 56;

enum class ParameterStatus { Ok, OutOfRange, NotANumber };

struct ParameterCheck {
    ParameterStatus status = ParameterStatus::NotANumber;
    float value = 0.0f;
};

// A well-formed number whose magnitude exceeds the 32-bit float range, or
// that even a 64-bit real cannot hold, is out of range; anything else that
// parseReal refuses is not a number.
ParameterCheck CheckParameterText(const std::string& text) {
    if (const std::optional<double> v = parseReal(text)) {
        if (std::fabs(*v) > FLT_MAX) return {ParameterStatus::OutOfRange, 0.0f};
        return {ParameterStatus::Ok, static_cast<float>(*v)};
    }
    // parseReal refuses an overflowing conversion as it refuses garbage; a
    // sound mantissa with a sound whole-number exponent can only overflow.
    const std::size_t e = text.find_first_of("eE");
    if (e != std::string::npos && e + 1 < text.size()) {
        const std::string exponent = text.substr(e + 1);
        const bool signOrDigit = exponent[0] == '+' || exponent[0] == '-' || (exponent[0] >= '0' && exponent[0] <= '9');
        if (signOrDigit && parseReal(text.substr(0, e)) && parseInteger(exponent)) {
            return {ParameterStatus::OutOfRange, 0.0f};
        }
    }
    return {ParameterStatus::NotANumber, 0.0f};
}

void ReportParameterFault(ParameterStatus status, Ui& ui) {
    if (status == ParameterStatus::OutOfRange) {
        ui.message(MsgKind::Plain, "Eingabefehler", "Der Wertebereich wurde überschritten!");
    } else {
        ui.message(MsgKind::Plain, "Achtung",
                   "Ein Datenfeld enthält keinen gültigen Zahlenwert, der Wert bleibt unverändert.");
    }
}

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
        if (OnHelp) OnHelp(1001);
    });
    resize(430, kMinHeight);
    placeButtons(300);
}

QLineEdit* TParameter::EditAt(int index) const {
    if (index < 0 || index > 50 || EditIndex_[index] < 0) return nullptr;
    return qobject_cast<QLineEdit*>(rows_[EditIndex_[index]]);
}

QLabel* TParameter::LabelAt(int index) const {
    const int n = static_cast<int>(rows_.size()) / 2;
    if (index < 0 || index >= n) return nullptr;
    return qobject_cast<QLabel*>(rows_[2 * index]);
}

int TParameter::EditBlock(MObject& block) {
    FreeRows();
    block_ = &block;
    for (std::size_t i = 1; i < EditIndex_.size(); ++i) EditIndex_[i] = -1;

    const int parCount = block.ParCount();
    const int height = std::max(kMinHeight, (parCount + 1) * kRowPitch + 50);
    resize(430, height);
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
            const TParamRec& p = block.Params[i - 1];
            label->setText(QString::fromStdString(p.Name.str()) + QLatin1Char(':'));
            edit->setText(QString::fromStdString(formatFixed(p.Value, 10, 4)));
            edit->installEventFilter(this);
        }
        rows_.push_back(label);
        rows_.push_back(edit);
        if (i < 50) EditIndex_[i] = static_cast<std::int16_t>(rows_.size() - 1);
        label->show();
        edit->show();
    }
    if (QLineEdit* name = EditAt(0)) name->setFocus();
    const int result = exec();
    block_ = nullptr;
    return result;
}

void TParameter::placeButtons(int left) {
    const int h = height();
    btnOk_->move(left, h - 140);
    btnCancel_->move(left, h - 106);
    btnHelp_->move(left, h - 72);
}

void TParameter::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The minimum size keeps the window at least 327 x 160; the rows stay.
    placeButtons(width() - kButtonWidth - 40);
}

bool TParameter::NumberKeyPress(QLineEdit* edit, QKeyEvent* event) {
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const int key = event->key();
    switch (key) {
        case Qt::Key_Comma:
        case Qt::Key_Period:
            edit->insert(QStringLiteral("."));
            return true;
        case Qt::Key_Plus:
        case Qt::Key_Minus:
        case Qt::Key_E:
        case Qt::Key_Backspace:
            return false;
        // Keys that type no character are not filtered: the platform's
        // Delete key carries a control character as its text.
        case Qt::Key_Delete:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return false;
        default:
            break;
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return false;
    // Everything else that would type a character is swallowed.
    return !event->text().isEmpty();
}

bool TParameter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
            return NumberKeyPress(edit, static_cast<QKeyEvent*>(event));
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TParameter::BtnOkClick() {
    if (block_) {
        const int parCount = block_->ParCount();
        for (int i = 1; i <= parCount && i < 50; ++i) {
            QLineEdit* edit = EditAt(i);
            if (!edit) continue;
            const ParameterCheck check = CheckParameterText(edit->text().toStdString());
            if (check.status == ParameterStatus::Ok) {
                block_->Params[i - 1].Value = check.value;
            } else {
                ReportParameterFault(check.status, ui_);
            }
        }
        if (QLineEdit* name = EditAt(0)) block_->Name = ShortString(name->text().toStdString());
    }
    FreeRows();
    accept();
}

void TParameter::BtnCancelClick() {
    FreeRows();
    reject();
}

void TParameter::FreeRows() {
    for (QWidget* w : rows_) delete w;
    rows_.clear();
    EditIndex_.fill(-1);
}

}  // namespace tavo
