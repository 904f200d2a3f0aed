// What all plot windows of the program share: the message door, the font and
// colour dialogs, the one configuration dialog, ActivePlot (the plot window
// shown or activated last) and the places of the open windows, so that a new
// one does not hide the others. The program creates one at start-up and
// hands it to every plot window it creates.
#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <memory>
#include <utility>

namespace tavo {

class FontColorDialogs;
class TPlotCfg;
class TXPlot;
class Ui;

// How far each window of a cascade lies below and to the right of the one
// before: a title bar, so every title stays in view.
inline constexpr int kCascadeStep = 30;

// The place for a window of `size` (with its frame) that wants to stand at
// `wanted`, in `area`, where windows already stand at `taken`: `wanted` when
// it is free, else the first free step of a cascade down and to the right.
// At the area's right edge a cascade goes on straight down; at its bottom
// the next one starts at the height of `wanted`, one step further right.
// Once every place is taken, `wanted`.
QPoint CascadePosition(QPoint wanted, QSize size, const QRect& area, const QList<QPoint>& taken,
                       int step = kCascadeStep);

class PlotRegistry : public QObject {
    Q_OBJECT

public:
    // `dialogs` nullptr: the platform's font and colour dialogs.
    explicit PlotRegistry(Ui& ui, FontColorDialogs* dialogs = nullptr);
    ~PlotRegistry() override;

    Ui& ui() const { return ui_; }
    FontColorDialogs& dialogs() const { return *dialogs_; }
    TPlotCfg& PlotCfg() const { return *plotCfg_; }
    // Opens the help page of a help context number; the configuration
    // dialog's "&Hilfe" button asks for its page through it.
    void SetHelp(std::function<void(int)> help) { help_ = std::move(help); }

    // The plot window shown or activated last; nullptr when none is open.
    TXPlot* ActivePlot() const { return active_.data(); }

    // Called by the windows: a new window is listed; showing or activating
    // one makes it active; closing or destroying it clears ActivePlot when
    // it is that one.
    void Opened(TXPlot* plot);
    void Activated(TXPlot* plot);
    void Closed(TXPlot* plot);

    // Where `plot`, shown for the first time, goes on the screen it would
    // stand on: its own place, or the next step of the cascade from it when
    // another open plot window stands there.
    QPoint PlaceOnFirstShow(const TXPlot* plot) const;

signals:
    void ActivePlotChanged(tavo::TXPlot* plot);

private:
    Ui& ui_;
    std::unique_ptr<FontColorDialogs> ownDialogs_;
    FontColorDialogs* dialogs_;
    std::unique_ptr<TPlotCfg> plotCfg_;
    std::function<void(int)> help_;
    QPointer<TXPlot> active_;
    QList<QPointer<TXPlot>> windows_;
};

}  // namespace tavo
