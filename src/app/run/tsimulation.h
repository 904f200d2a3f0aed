// TSimulation: the window "Simulation" of a run, over RunControl: the memo
// of the set-up and the run, the gauge of the recording, "Simulation
// beenden", the timer of a real-time run with the lateness of its sweeps,
// and the instrument and plot windows a run opens.
#pragma once

#include <QDialog>
#include <QPointer>
#include <memory>

#include "core/run/run_control.h"
#include "core/run/run_interfaces.h"
#include "core/shell/shell_views.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tavo {

class Diagram;
class EngineApi;
class PlotRegistry;
class Settings;
class SimParameters;
class Ui;

class TSimulation : public QDialog, public RunWindow, public MessagePump, public InstrumentFactory, public RunView {
    Q_OBJECT

public:
    static constexpr int kHelpContext = 1020;

    // `mainForm` is brought to the front when a run starts.
    TSimulation(const Diagram& diagram, const SimParameters& parameters, EngineApi& engine, Ui& ui, PlotRegistry& plots,
                const Settings& settings, QWidget* mainForm, QWidget* parent = nullptr);
    ~TSimulation() override;

    // ---- RunWindow ------------------------------------------------------
    void MemoAppend(const std::string& line) override;
    void MemoClear() override;
    void SetGaugeMin(int value) override;
    void SetGaugeMax(int value) override;
    void SetGaugeProgress(int value) override;
    void SetCancelEnabled(bool enabled) override;
    void SetCaption(const std::string& caption) override;
    void Show() override;
    void Hide() override;
    void SetTimerEnabled(bool enabled) override;
    void SetBusyCursor(bool busy) override;
    void BringMainWindowToFront() override;
    // ---- MessagePump ----------------------------------------------------
    void ProcessMessages() override;
    // ---- InstrumentFactory ----------------------------------------------
    std::shared_ptr<PlotSink> CreatePlot() override;
    std::unique_ptr<ScopeView> CreateScope() override;
    std::unique_ptr<VoltView> CreateVolt() override;
    std::unique_ptr<PotiView> CreatePoti() override;
    // ---- RunView --------------------------------------------------------
    bool IsVisible() const override;
    void StartRun() override;
    void StopRun() override;
    bool FormCloseQuery() override;

    // The update cycle of a real-time run (the setup dialog sets it).
    void SetTimerInterval(int milliseconds);
    int TimerInterval() const;

    RunControl& Control() { return control_; }
    QPlainTextEdit* Memo1() const { return memo_; }
    QProgressBar* Gauge1() const { return gauge_; }
    QPushButton* CancelButton() const { return cancelButton_; }
    QLabel* Lateness() const { return lateness_; }
    QTimer* Timer1() const { return timer_; }

public slots:
    void CancelButtonClick();
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape presses "Simulation beenden".
    void reject() override;

private:
    void showLateness();

    PlotRegistry& plots_;
    const Settings& settings_;
    QPointer<QWidget> mainForm_;
    QLabel* label1_;
    QProgressBar* gauge_;
    QLabel* lateness_;
    QPlainTextEdit* memo_;
    QPushButton* cancelButton_;
    QTimer* timer_;
    RunControl control_;
};

}  // namespace tavo
