/*
 * Gives a RunControl its window: control_ decides what happens in a run and calls back through the
 * window, message pump and instrument factory interfaces implemented here, while button, timer and
 * shell calls are handed on to it. In a real-time run timer_ drives control_ tick by tick, and the
 * lateness line is updated after each tick. ProcessMessages lets events in while control_ is at
 * work, so the button can act in the middle of a run. Escape and an allowed close end a run by the
 * button's own handler, provided the button is enabled.
 */
#include "app/run/tsimulation.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/instruments/tmpoti.h"
#include "app/instruments/tmscope.h"
#include "app/instruments/tmvolt.h"
#include "app/plot/txplot.h"
#include "core/settings/settings.h"

namespace tavo {

namespace {

// Always with a decimal point, whatever the locale: 0.0123 s gives "12.3 ms".
QString milliseconds(double seconds) { return QString::number(seconds * 1000.0, 'f', 1) + QStringLiteral(" ms"); }

}  // namespace

// control_ receives this object in three roles before the body has created a single widget, so its
// constructor may keep the references but must not call back. Being declared last in the class, it
// is also destroyed first, while the other members still exist.
TSimulation::TSimulation(const Diagram& diagram, const SimParameters& parameters, EngineApi& engine, Ui& ui,
                         PlotRegistry& plots, const Settings& settings, QWidget* mainForm, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      plots_(plots),
      settings_(settings),
      mainForm_(mainForm),
      control_(diagram, parameters, engine, ui, *this, *this, *this) {
    setObjectName(QStringLiteral("Simulation"));
    setWindowTitle(QStringLiteral("Simulation"));

    label1_ = new QLabel(QStringLiteral("Fortschritt der Meßwertaufnahme (Plotter):"));
    gauge_ = new QProgressBar;
    gauge_->setObjectName(QStringLiteral("Gauge1"));
    gauge_->setTextVisible(true);
    // %p is the share of the current range, so the text stays right when control_ sets other
    // limits: 100 in a range of 0 to 400 shows "25%".
    gauge_->setFormat(QStringLiteral("%p%"));
    gauge_->setAlignment(Qt::AlignCenter);
    gauge_->setStyleSheet(
        QStringLiteral("QProgressBar { background: #ffff00; color: black; border: 1px solid black; }"
                       "QProgressBar::chunk { background: #0000ff; }"));
    gauge_->setRange(0, 100);
    gauge_->setValue(0);
    lateness_ = new QLabel;
    lateness_->setObjectName(QStringLiteral("Lateness"));
    lateness_->hide();
    memo_ = new QPlainTextEdit;
    memo_->setObjectName(QStringLiteral("Memo1"));
    memo_->setReadOnly(true);
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    cancelButton_ = new QPushButton(QStringLiteral("Simulation beenden"));
    cancelButton_->setObjectName(QStringLiteral("CancelButton"));
    // Buttons in a QDialog are auto-default, and Enter would otherwise end the run.
    cancelButton_->setAutoDefault(false);
    // The refusal to close during a run asks for "dem Abbruch-Button"; the
    // button's caption says what it does, its tip gives it that name.
    cancelButton_->setToolTip(QStringLiteral("Abbruch-Button (Esc): beendet die Simulation"));
    // A run brings the main window to the front; the tip shows over this
    // window all the same.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    connect(cancelButton_, &QPushButton::clicked, this, &TSimulation::CancelButtonClick);
    timer_ = new QTimer(this);
    // The interval until SetTimerInterval sets another; the timer itself runs only after
    // SetTimerEnabled(true).
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &TSimulation::Timer1Timer);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label1_);
    layout->addWidget(gauge_);
    layout->addWidget(lateness_);
    layout->addWidget(memo_, 1);
    layout->addWidget(cancelButton_, 0, Qt::AlignHCenter);
    setFixedSize(420, 320);
}

TSimulation::~TSimulation() = default;

void TSimulation::MemoAppend(const std::string& line) {
    memo_->appendPlainText(QString::fromStdString(line));
    // appendPlainText follows the text only if the view was already at the bottom; this brings the
    // newest line into view even after the user scrolled up.
    memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
}

void TSimulation::MemoClear() { memo_->clear(); }
void TSimulation::SetGaugeMin(int value) { gauge_->setMinimum(value); }
void TSimulation::SetGaugeMax(int value) { gauge_->setMaximum(value); }
void TSimulation::SetGaugeProgress(int value) { gauge_->setValue(value); }
void TSimulation::SetCancelEnabled(bool enabled) { cancelButton_->setEnabled(enabled); }
void TSimulation::SetCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void TSimulation::Show() {
    // Clears away the figures of an earlier run; SetTimerEnabled(true) shows the line again.
    lateness_->hide();
    show();
    raise();
}

void TSimulation::Hide() { hide(); }

void TSimulation::SetTimerEnabled(bool enabled) {
    if (enabled) {
        lateness_->setText(QStringLiteral("Verspätung der Takte: noch keine Messung"));
        lateness_->show();
        timer_->start();
    } else {
        // The lateness line stays visible, so its last figures can still be read after the run.
        timer_->stop();
    }
}

// Sets this window's own cursor, not the application's override stack, so calls need not be
// paired.
void TSimulation::SetBusyCursor(bool busy) {
    if (busy) {
        setCursor(Qt::WaitCursor);
    } else {
        unsetCursor();
    }
}

void TSimulation::BringMainWindowToFront() {
    // Null when no main window was given, and also once it has been destroyed, since mainForm_ is
    // a QPointer.
    if (!mainForm_) return;
    mainForm_->raise();
    mainForm_->activateWindow();
}

// User input is included, so CancelButtonClick, closeEvent or Timer1Timer may run before this
// returns. The caller must expect the run's state to have changed.
void TSimulation::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

std::shared_ptr<PlotSink> TSimulation::CreatePlot() {
    auto* plot = new TXPlot(plots_, settings_.LastFile());
    return plot->Sink();
}

// The caller owns the instrument windows through the returned pointers.
std::unique_ptr<ScopeView> TSimulation::CreateScope() { return std::make_unique<TMScope>(); }
std::unique_ptr<VoltView> TSimulation::CreateVolt() { return std::make_unique<TMVolt>(); }
std::unique_ptr<PotiView> TSimulation::CreatePoti() { return std::make_unique<TMPoti>(); }

bool TSimulation::IsVisible() const { return isVisible(); }
void TSimulation::StartRun() { control_.StartRun(); }
void TSimulation::StopRun() { control_.StopRun(); }
bool TSimulation::FormCloseQuery() { return control_.FormCloseQuery(); }

void TSimulation::SetTimerInterval(int milliseconds) {
    // setInterval restarts the countdown of a running timer: 400 ms into a 500 ms period, even the
    // same value would mean waiting another 500 ms.
    if (timer_->interval() != milliseconds) timer_->setInterval(milliseconds);
}

int TSimulation::TimerInterval() const { return timer_->interval(); }

void TSimulation::CancelButtonClick() { control_.CancelButtonClick(); }

// The tick comes first, so the line shows figures that include it.
void TSimulation::Timer1Timer() {
    control_.Timer1Timer();
    showLateness();
}

void TSimulation::showLateness() {
    const auto lateness = control_.RealTimeLateness();
    // Without a measurement the text set by SetTimerEnabled stays.
    if (!lateness) return;
    lateness_->setText(QStringLiteral("Verspätung der Takte: größte %1, mittlere %2")
                           .arg(milliseconds(lateness->first), milliseconds(lateness->second)));
}

// The query comes first, and a refusal leaves both run and window as they are. QDialog's handler
// is not called: it would go to reject(), which here does not hide the window.
void TSimulation::closeEvent(QCloseEvent* event) {
    if (!control_.FormCloseQuery()) {
        event->ignore();
        return;
    }
    // A failed set-up leaves its windows open: closing cleans up as the
    // button does.
    if (cancelButton_->isEnabled()) CancelButtonClick();
    hide();
    event->accept();
}

// Ends the run but keeps the window open, so the memo stays readable. With the button disabled,
// Escape does nothing.
void TSimulation::reject() {
    if (cancelButton_->isEnabled()) CancelButtonClick();
}

}  // namespace tavo
