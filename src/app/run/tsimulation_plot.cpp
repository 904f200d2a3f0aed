// The run's plot window. Apart from the instrument windows: the voltmeter's
// and the plot's core headers both define an IntPoint and cannot meet in
// one file.
#include "app/plot/txplot.h"
#include "app/run/tsimulation.h"
#include "core/settings/settings.h"

namespace tavo {

std::shared_ptr<PlotSink> TSimulation::CreatePlot() {
    auto* plot = new TXPlot(plots_, settings_.LastFile());
    return plot->Sink();
}

}  // namespace tavo
