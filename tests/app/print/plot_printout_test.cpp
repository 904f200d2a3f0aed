// The measurement printout through the scripted print dialog into a PDF
// file, looked at as an image and as text: one landscape page with its
// frame, the axes when shown, each curve in its colour along its path, the
// legend and the title at the top; the zoomed view on paper; the window on
// screen as before, whether printed, cancelled or failed.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <memory>

#include "app/common/font_substitutes.h"
#include "app/plot/plot_paint.h"
#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/print/plot_printout.h"
#include "app/print/printing.h"
#include "print_test_support.h"
#include "support/recording_ui.h"

using tavo::IntRect;
using tavo::PlotRange;
using tavo::Printing;
using tavo::TXPlot;

namespace {

constexpr int kDpi = 100;  // of the page images

bool dark(QRgb p) { return qGray(p) < 140; }
bool reddish(QRgb p) { return qRed(p) > 150 && qGreen(p) < 120 && qBlue(p) < 120; }
bool bluish(QRgb p) { return qBlue(p) > 150 && qRed(p) < 120 && qGreen(p) < 120; }

// Whether a pixel within `reach` of (x, y) passes `test`.
template <class Test>
bool around(const QImage& image, double x, double y, int reach, Test test) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p(int(x) + dx, int(y) + dy);
            if (image.rect().contains(p) && test(image.pixel(p))) return true;
        }
    return false;
}

// The page as the printout laid it out: the same layout steps on a PDF
// page of the printer's paper, and the way from its device pixels to the
// pixels of the page image.
struct PageGeometry {
    explicit PageGeometry(tavo::PlotData& data, tavo::Ui& ui, const QPrinter& printer, int screenWidth)
        : view(data, ui) {
        layout = printer.pageLayout();
        layout.setOrientation(QPageLayout::Landscape);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(tavo::kPdfResolution);
        writer.setPageLayout(layout);
        width = writer.width();
        height = writer.height();
        tavo::LayoutPlot(view, &writer, width, height, screenWidth);
        area = layout.paintRect(QPageLayout::Point);
    }
    QPointF image(double deviceX, double deviceY) const {
        return {(area.left() + deviceX * 72.0 / tavo::kPdfResolution) * kDpi / 72.0,
                (area.top() + deviceY * 72.0 / tavo::kPdfResolution) * kDpi / 72.0};
    }
    double imageLength(double device) const { return device * kDpi / double(tavo::kPdfResolution); }

    tavo::PlotView view;
    QPageLayout layout;
    QRectF area;
    int width = 0;
    int height = 0;
};

}  // namespace

class PlotPrintoutTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<tavo::test::RecordingUi> ui;
    std::unique_ptr<tavo::test::ScriptedPrintDialogs> dialogs;
    std::unique_ptr<tavo::PlotRegistry> registry;
    std::unique_ptr<Printing> printing;
    std::unique_ptr<QTemporaryDir> dir;
    QPointer<TXPlot> plot;

    // A ramp 0..1 in red and a sine in blue over 0..10 s.
    void fillRampAndSine(int points = 401) {
        plot->ResetCurveNames();
        plot->SetCurveName(1, "Rampe");
        plot->SetCurveName(2, "Sinus");
        plot->AllocCurves(3, points);
        plot->SetTimeAxis(0.0, 10.0);
        for (int i = 0; i < points; ++i) {
            const double t = 10.0 * i / (points - 1);
            plot->SetPoint(1, i, static_cast<float>(t / 10.0));
            plot->SetPoint(2, i, static_cast<float>(std::sin(t)));
        }
        plot->data().CurveColor[1] = 0x0000FF;  // red, as 0x00BBGGRR
        plot->data().CurveColor[2] = 0xFF0000;  // blue
        plot->SetPlotTitle("Regelkreis Messung");
        plot->Rescale();
        plot->resize(600, 400);
        plot->show();
        QVERIFY(QTest::qWaitForWindowExposed(plot));
    }

    int screenWidth() const { return plot->screen()->geometry().width(); }

    QString pdf() const { return dir->filePath(QStringLiteral("messung.pdf")); }

    QImage printed() { return tavo::test::pdfPageImage(pdf(), kDpi, dir->filePath(QStringLiteral("messung"))); }

    void zoomIntoTheMiddle() {
        const IntRect& r = plot->view().PlotRect;
        const QPoint origin(r.Left, r.Top);
        const QPoint from = origin + QPoint(r.width() / 4, r.height() / 4);
        const QPoint to = origin + QPoint(r.width() * 3 / 4, r.height() * 3 / 4);
        QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(plot, to);
        QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, to);
        QVERIFY(!plot->data().AutoScale);
    }

private slots:
    void initTestCase() { tavo::InstallFontSubstitutes(); }

    void init() {
        ui = std::make_unique<tavo::test::RecordingUi>();
        dialogs = std::make_unique<tavo::test::ScriptedPrintDialogs>();
        registry = std::make_unique<tavo::PlotRegistry>(*ui);
        printing = std::make_unique<Printing>(*ui, dialogs.get());
        tavo::test::printIntoFiles(*printing);
        dir = std::make_unique<QTemporaryDir>();
        plot = new TXPlot(*registry, "/daten/PID.SIM");
    }

    void cleanup() {
        if (plot) {
            plot->setAttribute(Qt::WA_DeleteOnClose, false);
            delete plot.data();
        }
        registry.reset();
    }

    void thePagesHoldFrameAxesCurvesLegendAndTitle_data() {
        QTest::addColumn<bool>("axes");
        QTest::addColumn<int>("titleSize");
        QTest::newRow("axes shown") << true << 0;
        QTest::newRow("axes hidden") << false << 0;
        QTest::newRow("a title in a large font") << true << 36;
    }
    void thePagesHoldFrameAxesCurvesLegendAndTitle() {
        QFETCH(bool, axes);
        QFETCH(int, titleSize);
        fillRampAndSine();
        plot->data().CurveVisible[0] = axes;
        if (titleSize > 0) {
            tavo::FontDesc big = plot->data().TitleFont;
            big.Size = static_cast<std::int16_t>(titleSize);
            big.Style = tavo::fsBold;
            plot->SetTitleFont(big);
            plot->Rescale();
        }
        dialogs->prints.push_back({true, pdf()});
        QVERIFY(tavo::printPlot(*plot, *printing));
        QVERIFY(ui->messages.empty());
        QCOMPARE(dialogs->offeredFile, QDir::home().filePath(QStringLiteral("PID.pdf")));

        const tavo::test::PdfInfo info = tavo::test::pdfInfo(pdf());
        QCOMPARE(info.pages, 1);
        QVERIFY(info.pageSize.width() > info.pageSize.height());
        // Vector paths and text, no picture (pdfimages ran: its header's
        // rule is there).
        QVERIFY(tavo::test::runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf()}).contains(u'-'));
        QCOMPARE(tavo::test::pdfImageEncodings(pdf()), QStringList());

        const QImage page = printed();
        QVERIFY(!page.isNull());
        const PageGeometry g(plot->data(), *ui, printing->printer(), screenWidth());
        const tavo::PlotView& v = g.view;
        QCOMPARE(v.PenWidth, std::max(1, int(std::lround(double(g.width) / screenWidth()))));

        // The frame, 2 device pixels inside the page on each side.
        for (double f : {0.2, 0.5, 0.8}) {
            const QPointF top = g.image(g.width * f, 2);
            const QPointF left = g.image(2, g.height * f);
            const QPointF bottom = g.image(g.width * f, g.height - 2);
            const QPointF right = g.image(g.width - 2, g.height * f);
            for (const QPointF& p : {top, left, bottom, right})
                QVERIFY2(around(page, p.x(), p.y(), 1, dark), qPrintable(QStringLiteral("frame at %1").arg(f)));
        }

        // The axes along the plot area's left and bottom edges, or nothing
        // there at all.
        const IntRect& r = v.PlotRect;
        int axisHits = 0;
        for (double f : {0.3, 0.6, 0.9}) {
            const QPointF vertical = g.image(r.Left, r.Top + r.height() * f);
            const QPointF horizontal = g.image(r.Left + r.width() * f, r.Bottom);
            axisHits += around(page, vertical.x(), vertical.y(), 1, dark);
            axisHits += around(page, horizontal.x(), horizontal.y(), 1, dark);
        }
        QCOMPARE(axisHits, axes ? 6 : 0);
        const QString text = tavo::test::pdfText(pdf());
        QCOMPARE(text.contains(QStringLiteral("Zeit[s]")), axes);

        // Each curve in its colour along its path.
        for (int i = 0; i <= 20; ++i) {
            const double t = 0.25 + 9.5 * i / 20.0;
            const QPointF ramp = g.image(v.DeviceX(t), v.DeviceY(t / 10.0));
            const QPointF sine = g.image(v.DeviceX(t), v.DeviceY(std::sin(t)));
            QVERIFY2(around(page, ramp.x(), ramp.y(), 1, reddish), qPrintable(QStringLiteral("ramp at %1 s").arg(t)));
            // Where the two cross, the later blue lies over the red.
            QVERIFY2(around(page, sine.x(), sine.y(), 1, bluish), qPrintable(QStringLiteral("sine at %1 s").arg(t)));
        }

        // Legend, info box and title as text; the title centred at the top.
        for (const char* word : {"Rampe", "Sinus", "PID.SIM", "Regelkreis Messung"})
            QVERIFY2(text.contains(QString::fromUtf8(word)), word);
        QRect title;
        // The title's line: centred in the title height.
        const int titleTop = (v.TitleHeight - v.TitleMetrics.Height) / 2;
        for (int y = int(g.image(0, titleTop).y()); y < int(g.image(0, titleTop + v.TitleMetrics.Height).y()); ++y)
            for (int x = int(g.image(8, 0).x()); x < int(g.image(v.LegendRect.Left, 0).x()); ++x)
                if (dark(page.pixel(x, y))) title |= QRect(x, y, 1, 1);
        QVERIFY(!title.isEmpty());
        const double middle = g.image(g.width / 2.0, 0).x();
        QVERIFY2(std::abs(title.center().x() - middle) < g.imageLength(g.width) * 0.05,
                 qPrintable(
                     QStringLiteral("title %1..%2, page middle %3").arg(title.left()).arg(title.right()).arg(middle)));
    }

    void theZoomedViewIsPrintedAndTheWindowStaysAsItWas() {
        fillRampAndSine();
        zoomIntoTheMiddle();
        const PlotRange zoomed = plot->data().ViewRange;
        const IntRect plotRect = plot->view().PlotRect;
        const QImage window = plot->grab().toImage();
        plot->setCursor(Qt::CrossCursor);

        dialogs->prints.push_back({true, pdf()});
        QVERIFY(tavo::printPlot(*plot, *printing));
        QCOMPARE(plot->data().ViewRange, zoomed);
        QCOMPARE(plot->view().PlotRect, plotRect);
        QCOMPARE(plot->grab().toImage(), window);
        QCOMPARE(plot->cursor().shape(), Qt::CrossCursor);

        // On paper the same part of the curves fills the plot area: the ramp
        // runs from its lower left towards its upper right corner.
        const PageGeometry g(plot->data(), *ui, printing->printer(), screenWidth());
        const QImage page = printed();
        const double t = (zoomed.XMin + zoomed.XMax) / 2.0;
        const QPointF mid = g.image(g.view.DeviceX(t), g.view.DeviceY(t / 10.0));
        const QPointF centre = g.image((g.view.PlotRect.Left + g.view.PlotRect.Right) / 2.0,
                                       (g.view.PlotRect.Top + g.view.PlotRect.Bottom) / 2.0);
        QVERIFY(std::abs(mid.x() - centre.x()) < 3);
        QVERIFY(around(page, mid.x(), mid.y(), 1, reddish));
    }

    void aZoomTooDeepForThePageFallsBackOnPaperAndOnScreen_data() {
        QTest::addColumn<QList<int>>("bands");  // square zoom bands, in window units, one after the other
        QTest::addColumn<int>("warnings");
        // The page, many times wider than the window, puts the data's
        // corners past the zoom limit where the window does not.
        QTest::newRow("one zoom too deep: the view before it") << QList<int>{8} << 1;
        QTest::newRow("two zooms too deep: the whole measurement") << QList<int>{12, 200} << 2;
    }
    void aZoomTooDeepForThePageFallsBackOnPaperAndOnScreen() {
        QFETCH(QList<int>, bands);
        QFETCH(int, warnings);
        fillRampAndSine();
        for (int band : bands) {
            const IntRect& r = plot->view().PlotRect;
            const QPoint from(r.Left + r.width() / 3, r.Top + r.height() / 3);
            QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, from);
            QTest::mouseMove(plot, from + QPoint(band, band));
            QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, from + QPoint(band, band));
        }
        QVERIFY(ui->messages.empty());
        QVERIFY(!plot->data().AutoScale);

        dialogs->prints.push_back({true, pdf()});
        QVERIFY(tavo::printPlot(*plot, *printing));
        QCOMPARE(ui->texts(), std::vector<std::string>(std::size_t(warnings), tavo::kZoomLimitText));
        // Both times the view before the first zoom: everything.
        QCOMPARE(plot->data().ViewRange, plot->data().DataRange);

        // The page shows it: the ramp from the plot area's lower left to its
        // upper right corner.
        const PageGeometry g(plot->data(), *ui, printing->printer(), screenWidth());
        const QImage page = printed();
        const IntRect& p = g.view.PlotRect;
        for (double f : {0.1, 0.5, 0.9}) {
            const QPointF at = g.image(g.view.DeviceX(10.0 * f), g.view.DeviceY(f));
            QVERIFY2(around(page, at.x(), at.y(), 1, reddish), qPrintable(QString::number(f)));
            QVERIFY(at.x() > g.image(p.Left, 0).x() && at.x() < g.image(p.Right, 0).x());
        }
        // And so does the window.
        const QImage window = plot->grab().toImage();
        const tavo::PlotView& v = plot->view();
        QVERIFY(around(window, v.DeviceX(5.0), v.DeviceY(0.5), 1, reddish));
    }

    void aCancelledOrFailedPrintLeavesTheWindowAsItWas_data() {
        QTest::addColumn<bool>("cancel");
        QTest::newRow("cancelled") << true;
        QTest::newRow("a folder that does not exist") << false;
    }
    void aCancelledOrFailedPrintLeavesTheWindowAsItWas() {
        QFETCH(bool, cancel);
        fillRampAndSine();
        zoomIntoTheMiddle();
        const PlotRange zoomed = plot->data().ViewRange;
        const QImage window = plot->grab().toImage();
        const QString missing = dir->filePath(QStringLiteral("fehlt/messung.pdf"));
        dialogs->prints.push_back({!cancel, missing});
        QVERIFY(!tavo::printPlot(*plot, *printing));
        QCOMPARE(plot->data().ViewRange, zoomed);
        QCOMPARE(plot->grab().toImage(), window);
        QCOMPARE(plot->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(ui->messages.size(), cancel ? std::size_t{0} : std::size_t{1});
        QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
    }
};

QTEST_MAIN(PlotPrintoutTest)
#include "plot_printout_test.moc"
