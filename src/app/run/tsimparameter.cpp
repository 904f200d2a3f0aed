/*
 * Mirrors a SimParameters object in four text fields and two check boxes: an edit goes straight
 * into the model through Change or the toggled handlers, and Refresh brings the model's state back
 * into the widgets. Since edits are written at once, Cancel has to ask the model to undo them. The
 * flag refreshing_ keeps the two directions apart, so that a widget set by the code is not taken
 * for input. OK, Cancel, Escape and the close box all run the model's FormCloseQuery before done()
 * ends the dialog.
 */
#include "app/run/tsimparameter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "core/model/sim_parameters.h"
#include "core/platform/io_error.h"
#include "core/platform/ui.h"
#include "core/settings/settings.h"

namespace tavo {

namespace {

using Field = SimParameters::Field;
// The position in this table is the field's number throughout: grid row, index into edits_ and
// argument of Change. Typing into StepTime, for example, calls Change(2), which writes kFields[2].
// kLabels, kNames and the header's accessors rely on the same order.
constexpr std::array<Field, 4> kFields = {Field::SimTime, Field::DelayTime, Field::StepTime, Field::PlotStepTime};
// Not plain ASCII, so these are read with fromUtf8; kNames can go through fromLatin1.
constexpr std::array<const char*, 4> kLabels = {
    "Meßdauer [s]:", "Meßverzögerung[s]:", "Abtastzeit [s]:", "Meßintervall [s]:"};
constexpr std::array<const char*, 4> kNames = {"SimTime", "DelayTime", "StepTime", "PlotStepTime"};

}  // namespace

TSimParameter::TSimParameter(SimParameters& parameters, Settings& settings, Ui& ui, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      parameters_(parameters),
      settings_(settings),
      ui_(ui) {
    setObjectName(QStringLiteral("SimParameter"));
    setWindowTitle(QStringLiteral("Simulationsparameter"));
    setModal(true);

    auto* group = new QGroupBox(QStringLiteral("Daten für die nächste Simulation:"));
    auto* grid = new QGridLayout(group);
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(kNames[i]));
        edit->setFixedWidth(90);
        // The filter sees a key press before the field does and can swallow it.
        edit->installEventFilter(this);
        auto* label = new QLabel(QString::fromUtf8(kLabels[i]));
        label->setBuddy(edit);
        grid->addWidget(label, static_cast<int>(i), 0);
        grid->addWidget(edit, static_cast<int>(i), 1);
        edits_[i] = edit;
        // The index is captured by value because the lambda outlives the loop. textChanged also
        // fires for setText, which is why Change tests refreshing_.
        connect(edit, &QLineEdit::textChanged, this, [this, i] { Change(static_cast<int>(i)); });
    }
    echtzeit_ = new QCheckBox(QStringLiteral("Simulation in Echtzeit"));
    echtzeit_->setObjectName(QStringLiteral("Echtzeit"));
    autostop_ = new QCheckBox(QStringLiteral("Automatisches Beenden"));
    autostop_->setObjectName(QStringLiteral("Autostop"));
    // Rows 0 to 3 belong to the four times; a fifth time would have to move both boxes down.
    grid->addWidget(echtzeit_, 4, 0, 1, 2);
    grid->addWidget(autostop_, 5, 0, 1, 2);
    // setChecked emits toggled as well, so without the test a Refresh would write back into the
    // model.
    connect(echtzeit_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) parameters_.SetEchtzeit(on);
    });
    connect(autostop_, &QCheckBox::toggled, this, [this](bool on) {
        if (!refreshing_) parameters_.SetAutostop(on);
    });

    okBtn_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"));
    cancelBtn_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Abbrechen"));
    helpBtn_ = new QPushButton(style()->standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("&Hilfe"));
    okBtn_->setDefault(true);
    // 77 x 27 as the old buttons, wider where a picture and the text need it.
    for (QPushButton* b : {okBtn_, cancelBtn_, helpBtn_}) {
        b->setMinimumWidth(std::max(77, b->sizeHint().width()));
        b->setFixedHeight(27);
    }
    connect(okBtn_, &QPushButton::clicked, this, &TSimParameter::OKBtnClick);
    connect(cancelBtn_, &QPushButton::clicked, this, &TSimParameter::CancelBtnClick);
    // help_ is looked up at the click, so SetHelp may come after construction; until then the
    // button does nothing.
    connect(helpBtn_, &QPushButton::clicked, this, [this] {
        if (help_) help_(kHelpContext);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okBtn_);
    buttons->addWidget(cancelBtn_);
    buttons->addWidget(helpBtn_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The model is filled first, then shown. Refresh touches all the fields and both boxes, so it
    // has to come after they are created.
    parameters_.FormCreate(settings_.IniFile());
    Refresh();
}

void TSimParameter::Refresh() {
    refreshing_ = true;
    for (std::size_t i = 0; i < edits_.size(); ++i) {
        const QString text = QString::fromStdString(parameters_.Text(kFields[i]));
        // setText moves the cursor to the end and clears the undo history, so a field that already
        // shows the right text is left alone.
        if (edits_[i]->text() != text) edits_[i]->setText(text);
    }
    echtzeit_->setChecked(parameters_.Echtzeit());
    echtzeit_->setEnabled(parameters_.EchtzeitEnabled());
    autostop_->setChecked(parameters_.Autostop());
    refreshing_ = false;
}

// Passes the text on as typed, even when half finished. The fields are not read back here, since
// that could rewrite the text under the user's cursor; only the real-time box is.
void TSimParameter::Change(int field) {
    if (refreshing_) return;
    parameters_.SetText(kFields[static_cast<std::size_t>(field)],
                        edits_[static_cast<std::size_t>(field)]->text().toStdString());
    // The real-time limit may have cleared or freed the box.
    refreshing_ = true;
    echtzeit_->setChecked(parameters_.Echtzeit());
    echtzeit_->setEnabled(parameters_.EchtzeitEnabled());
    refreshing_ = false;
}

bool TSimParameter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto* edit = qobject_cast<QLineEdit*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    // Only typed characters pass the filter; editing keys (Delete carries
    // U+007F under X11), shortcuts and navigation are left alone.
    const QString text = key->text();
    // Arrow keys and the like carry no text, so the size test lets them through.
    if (!edit || text.size() != 1 || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) || text.front().unicode() < 0x20 ||
        text.front().unicode() == 0x7f) {
        return QDialog::eventFilter(watched, event);
    }
    const char16_t c = text.front().unicode();
    // Characters from U+0080 up, such as "ä" (U+00E4), are refused without asking KeyPress, which
    // also keeps the cast to char free of loss.
    const std::optional<char> passed = c < 0x80 ? SimParameters::KeyPress(static_cast<char>(c)) : std::nullopt;
    if (!passed) return true;
    if (*passed != static_cast<char>(c)) {
        // KeyPress may answer with another character than the typed one. It is inserted by hand
        // and the event swallowed, or both would appear; insert emits textChanged, so Change still
        // runs.
        edit->insert(QString(QChar(*passed)));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// FormShow comes before Refresh, so that the widgets show the state it leaves.
void TSimParameter::showEvent(QShowEvent* event) {
    parameters_.FormShow();
    Refresh();
    QDialog::showEvent(event);
}

void TSimParameter::OKBtnClick() {
    // The keys are written only once the check passed: a refused value in
    // the settings file would outlive a Cancel and come back at the next
    // start.
    const bool ok = parameters_.FormCloseQuery(ui_);
    // Also after a refusal, because the check itself may have changed a value.
    Refresh();
    if (!ok) return;
    try {
        parameters_.OKBtnClick(settings_.IniFile());
    } catch (const IoError& e) {
        // A failed write is reported but does not keep the dialog open: the values stay in the
        // model for this session.
        ui_.message(MsgKind::Error, "TAVO", e.what());
    }
    done(QDialog::Accepted);
}

// The model goes back first, so the close check judges the restored values and not the abandoned
// input.
void TSimParameter::CancelBtnClick() {
    parameters_.CancelBtnClick();
    Refresh();
    closeIfValid(QDialog::Rejected);
}

// QDialog's own reject would end the dialog without the close check.
void TSimParameter::reject() { CancelBtnClick(); }

void TSimParameter::closeEvent(QCloseEvent* event) {
    // The close box: the close check only, nothing put back.
    event->ignore();
    closeIfValid(QDialog::Rejected);
}

void TSimParameter::closeIfValid(int result) {
    const bool ok = parameters_.FormCloseQuery(ui_);
    // A shortened measuring time is now in the field.
    Refresh();
    if (ok) done(result);
}

}  // namespace tavo
