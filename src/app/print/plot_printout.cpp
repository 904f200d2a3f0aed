// The plot printout over TXPlot::PrintPage, which draws the frame, the
// page's layout, the axes when shown, curves, legend, info box and title.
#include "app/print/plot_printout.h"

#include <QFileInfo>
#include <QString>

#include "app/plot/txplot.h"
#include "app/print/printing.h"

namespace tavo {

namespace {

// The file a measurement's PDF is first offered as: named after its
// diagram, or "Messdaten".
QString pdfNameFor(const TXPlot& plot) {
    const std::string& source = plot.data().SourceName.str();
    const QString base = QFileInfo(QString::fromUtf8(source.data(), static_cast<qsizetype>(source.size()))).baseName();
    return base.isEmpty() ? QStringLiteral("Messdaten") : base;
}

// Lays the window out for the screen again unless the page did so itself.
class RescaleAfterwards {
public:
    explicit RescaleAfterwards(TXPlot& plot) : plot_(plot) {}
    ~RescaleAfterwards() {
        if (!done) plot_.Rescale();
    }
    bool done = false;

private:
    TXPlot& plot_;
};

}  // namespace

bool printPlot(TXPlot& plot, Printing& printing) {
    RescaleAfterwards rescale(plot);
    if (!printing.ExecuteDialog(&plot, pdfNameFor(plot))) return false;
    WaitCursorOver hourglass(plot);
    const QString title = QString::fromUtf8(plot.data().Title.str().c_str());
    return printing.PrintPage(title, [&](QPainter& painter, int width, int height) {
        plot.PrintPage(painter, width, height);  // ends with Rescale
        rescale.done = true;
    });
}

}  // namespace tavo
