// Pictures of the plot window and its configuration dialog, for looking at
// them: the PID example's measurement in full (plot_pid.png), with a rubber
// band being drawn (plot_pid_dragging.png), zoomed into the overshoot
// (plot_pid_zoomed.png), the configuration dialog filled from it
// (plot_config.png), its style list open (plot_config_styles.png), and the
// zoomed view with marked points and a dashed curve (plot_pid_marks.png).
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "app/plot/plot_registry.h"
#include "app/plot/tplotcfg.h"
#include "app/plot/txplot.h"
#include "core/platform/ui.h"
#include "support/find_control.h"
#include "support/screenshots.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const auto folderOrNothing = tavo::test::screenshotFolder(argc, argv);
    if (!folderOrNothing) return 2;
    const QDir& folder = *folderOrNothing;

    tavo::test::UnattendedUi ui(stderr);
    tavo::PlotRegistry registry(ui);
    auto* plot = new tavo::TXPlot(registry, "PID.SIM");
    plot->ResetCurveNames();
    plot->LoadFile(TAVO_TEST_DATA_DIR "/PID.PLT");
    plot->resize(640, 400);
    plot->show();
    QApplication::processEvents();
    bool ok = tavo::test::savePicture(plot->grab(), folder, "plot_pid.png");

    // A band over the overshoot, drawn and then let go.
    const tavo::IntRect& r = plot->view().PlotRect;
    const QPoint from(r.Left + r.width() / 8, r.Top + 2);
    const QPoint to(r.Left + r.width() * 5 / 8, r.Top + r.height() / 3);
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(plot, to);
    QApplication::processEvents();
    ok = tavo::test::savePicture(plot->grab(), folder, "plot_pid_dragging.png") && ok;
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
    QApplication::processEvents();
    ok = tavo::test::savePicture(plot->grab(), folder, "plot_pid_zoomed.png") && ok;

    // The dialog as Configure fills it, with the controlled value selected.
    tavo::TPlotCfg& cfg = registry.PlotCfg();
    QTimer::singleShot(0, [&] {
        tavo::test::part<QComboBox>(cfg, "CBLineName")->setCurrentIndex(2);
        QApplication::processEvents();
        ok = tavo::test::savePicture(cfg.grab(), folder, "plot_config.png") && ok;
        tavo::test::part<tavo::LineStyleBox>(cfg, "CBLineStyle")->showPopup();
        QApplication::processEvents();
        // The open list is a window of its own; put it where it stands over
        // the dialog.
        QWidget* popup = tavo::test::part<tavo::LineStyleBox>(cfg, "CBLineStyle")->view()->window();
        const QPoint at = cfg.mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
        const QRect all = QRect(QPoint(0, 0), cfg.size()).united(QRect(at, popup->size()));
        QPixmap open(all.size());
        open.fill(Qt::white);
        {
            QPainter painter(&open);
            painter.drawPixmap(-all.topLeft(), cfg.grab());
            painter.drawPixmap(at - all.topLeft(), popup->grab());
        }
        ok = tavo::test::savePicture(open, folder, "plot_config_styles.png") && ok;
        tavo::test::part<tavo::LineStyleBox>(cfg, "CBLineStyle")->hidePopup();
        cfg.reject();
    });
    plot->Konfigurieren1Click();

    // Marked points and a dashed set point, in the zoomed view.
    plot->data().MarkPoints = true;
    plot->data().CurveStyle[1] = tavo::psDash;
    plot->Rescale();
    QApplication::processEvents();
    ok = tavo::test::savePicture(plot->grab(), folder, "plot_pid_marks.png") && ok;

    plot->setAttribute(Qt::WA_DeleteOnClose, false);
    delete plot;
    return ok ? 0 : 1;
}
