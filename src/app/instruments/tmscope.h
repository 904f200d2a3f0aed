// TMScope: the oscilloscope window of a run: a trace of 101 points over a
// ten-by-ten grid, a time and an amplitude knob, a trigger mode, a trigger
// level bar and a pre-trigger bar. The arithmetic lives in Scope.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "core/instruments/scope.h"
#include "core/run/run_interfaces.h"

class QLabel;
class QRadioButton;
class QScrollBar;

namespace tavo {

class MPoti;
class TracePen;

inline constexpr int kScopeFrameMs = 20;

class TMScope : public QWidget, public ScopeView {
    Q_OBJECT

public:
    explicit TMScope(QWidget* parent = nullptr);
    ~TMScope() override;

    // ScopeView: the run captions, places and shows the window, gives it the
    // time between two samples, feeds it one sample at a time, asks it to
    // redraw after each exchange and closes it at the stop.
    void SetCaption(const std::string& caption) override;
    void SetPosition(int left, int top) override;
    void SetSampleTime(float seconds) override;
    void AddSample(float value) override;
    void RefreshTrace() override;
    void Show() override;
    void Close() override;

    // Grid and the sweep to show into the picture, then the screen follows.
    // The sweep is taken at once; its pixels are laid when the picture is
    // next looked at, so sweeps that a later one replaces before the screen
    // is painted cost nothing (a fast run completes a thousand a second).
    void DrawTrace();

    const Scope& state() const { return scope_; }
    // The screen's picture; painting only copies it.
    const QImage& picture() const;
    // What the screen paints: the picture, but a new sweep's pixels are laid
    // at most once a frame (kScopeFrameMs); a sweep that comes sooner waits
    // for a repaint scheduled at the frame's end. A fast stepped run pumps
    // messages two thousand times a second; nobody sees more than the frames.
    const QImage& screenPicture();
    // How many times the picture was drawn.
    int traceDraws() const { return traceDraws_; }

    MPoti* MPoti1() const { return timeKnob_; }
    MPoti* MPoti2() const { return amplKnob_; }
    QScrollBar* TriggerBar() const { return triggerBar_; }
    QScrollBar* DelayBar() const { return delayBar_; }
    QRadioButton* TriggerPos() const { return triggerPos_; }
    QRadioButton* TriggerNeg() const { return triggerNeg_; }
    QRadioButton* TriggerCont() const { return triggerCont_; }
    QLabel* TimeLabel() const { return timeLabel_; }
    QLabel* AmpLabel() const { return ampLabel_; }
    QLabel* TrigLabel() const { return trigLabel_; }
    QWidget* Data() const { return data_; }

private slots:
    void MPotiChange();
    void TriggerBarChange(int position);
    void TriggerModeChange();

private:
    void ShowReadouts();
    void DrawBackground();

    Scope scope_;
    // Frame and grid, which never change: each drawing starts from a copy.
    QImage background_;
    mutable QImage picture_;
    std::unique_ptr<TracePen> tracePen_;
    int traceDraws_ = 0;
    // The sweep DrawTrace took and whether its pixels are still to be laid.
    std::array<std::int16_t, kScopeSweepPoints> sweepRows_{};
    mutable bool sweepPending_ = false;
    std::chrono::steady_clock::time_point lastLaid_{};
    bool repaintScheduled_ = false;

    QWidget* data_;
    MPoti* timeKnob_;
    MPoti* amplKnob_;
    QScrollBar* triggerBar_;
    QScrollBar* delayBar_;
    QRadioButton* triggerPos_;
    QRadioButton* triggerNeg_;
    QRadioButton* triggerCont_;
    QLabel* timeLabel_;
    QLabel* ampLabel_;
    QLabel* trigLabel_;
};

}  // namespace tavo
