// PlotRegistry: ActivePlot and the shared configuration dialog.
#include "app/plot/plot_registry.h"

#include "app/plot/font_color_dialogs.h"
#include "app/plot/tplotcfg.h"
#include "app/plot/txplot.h"

namespace tavo {

PlotRegistry::PlotRegistry(Ui& ui, FontColorDialogs* dialogs)
    : ui_(ui),
      ownDialogs_(dialogs ? nullptr : std::make_unique<StandardFontColorDialogs>()),
      dialogs_(dialogs ? dialogs : ownDialogs_.get()),
      plotCfg_(std::make_unique<TPlotCfg>(*dialogs_)) {
    // So ActivePlotChanged can also be queued and watched.
    qRegisterMetaType<TXPlot*>();
    connect(plotCfg_.get(), &TPlotCfg::helpRequested, this, [this](int context) {
        if (help_) help_(context);
    });
}

PlotRegistry::~PlotRegistry() = default;

void PlotRegistry::Activated(TXPlot* plot) {
    if (active_ == plot) return;
    active_ = plot;
    emit ActivePlotChanged(plot);
}

void PlotRegistry::Closed(TXPlot* plot) {
    if (!plot || active_ != plot) return;
    active_ = nullptr;
    emit ActivePlotChanged(nullptr);
}

}  // namespace tavo
