// PlotRegistry: ActivePlot, the shared configuration dialog and the cascade
// of new plot windows.
#include "app/plot/plot_registry.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

#include "app/plot/font_color_dialogs.h"
#include "app/plot/tplotcfg.h"
#include "app/plot/txplot.h"

namespace tavo {

QPoint CascadePosition(QPoint wanted, QSize size, const QRect& area, const QList<QPoint>& taken, int step) {
    // A window a few pixels off a place hides the title bar there as well.
    auto isTaken = [&](QPoint p) {
        return std::any_of(taken.begin(), taken.end(), [&](QPoint t) { return (t - p).manhattanLength() < step / 2; });
    };
    if (!isTaken(wanted)) return wanted;
    step = std::max(step, 1);
    // The farthest a window may go and still lie wholly in the area.
    const int maxX = std::max(wanted.x(), area.right() + 1 - size.width());
    const int maxY = std::max(wanted.y(), area.bottom() + 1 - size.height());
    for (int start = wanted.x(); start <= maxX; start += step) {
        for (int row = start == wanted.x() ? 1 : 0; wanted.y() + row * step <= maxY; ++row) {
            // At the right edge the cascade goes on straight down.
            const QPoint p(std::min(start + row * step, maxX), wanted.y() + row * step);
            if (!isTaken(p)) return p;
        }
    }
    return wanted;
}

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

void PlotRegistry::Opened(TXPlot* plot) { windows_.append(plot); }

QPoint PlotRegistry::PlaceOnFirstShow(const TXPlot* plot) const {
    QList<QPoint> taken;
    for (const QPointer<TXPlot>& w : windows_)
        if (w && w != plot && w->isVisible()) taken.append(w->pos());
    const QScreen* screen = plot->screen() ? plot->screen() : QGuiApplication::primaryScreen();
    if (!screen) return plot->pos();
    // Before its first show a window has no frame yet: room for a title bar
    // and the borders.
    const QSize frame = plot->frameGeometry().size().expandedTo(plot->size() + QSize(16, kCascadeStep + 8));
    return CascadePosition(plot->pos(), frame, screen->availableGeometry(), taken);
}

void PlotRegistry::Activated(TXPlot* plot) {
    if (active_ == plot) return;
    active_ = plot;
    emit ActivePlotChanged(plot);
}

void PlotRegistry::Closed(TXPlot* plot) {
    windows_.removeIf([plot](const QPointer<TXPlot>& w) { return w.isNull() || w == plot; });
    if (!plot || active_ != plot) return;
    active_ = nullptr;
    emit ActivePlotChanged(nullptr);
}

}  // namespace tavo
