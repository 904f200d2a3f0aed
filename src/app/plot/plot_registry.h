// What all plot windows of the program share: the message door, the font and
// colour dialogs, the one configuration dialog, and ActivePlot, the plot
// window shown or activated last. The program creates one at start-up and
// hands it to every plot window it creates.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <utility>

namespace tavo {

class FontColorDialogs;
class TPlotCfg;
class TXPlot;
class Ui;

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

    // Called by the windows: showing or activating one makes it active;
    // closing or destroying it clears ActivePlot when it is that one.
    void Activated(TXPlot* plot);
    void Closed(TXPlot* plot);

signals:
    void ActivePlotChanged(tavo::TXPlot* plot);

private:
    Ui& ui_;
    std::unique_ptr<FontColorDialogs> ownDialogs_;
    FontColorDialogs* dialogs_;
    std::unique_ptr<TPlotCfg> plotCfg_;
    std::function<void(int)> help_;
    QPointer<TXPlot> active_;
};

}  // namespace tavo
