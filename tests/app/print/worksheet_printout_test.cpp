// The worksheet printout through the scripted print dialog into a PDF file,
// looked at as an image: one landscape page, the caption across the top,
// the wires with their squares and arrowheads and the block pictures at
// the scaled places; the worksheet scrolled back, its screen drawing as
// before, also when the page fails; a cancelled dialog changes nothing.
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/common/font_substitutes.h"
#include "app/editor/mtmimage.h"
#include "app/editor/tform3.h"
#include "app/plot/plot_registry.h"
#include "app/plot/txplot.h"
#include "app/print/print_commands.h"
#include "app/print/printing.h"
#include "app/print/worksheet_printout.h"
#include "core/editor/grouping.h"
#include "core/model/block_model.h"
#include "core/model/object_library.h"
#include "core/print/worksheet_page.h"
#include "core/settings/settings.h"
#include "print_test_support.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo {

namespace {

// Prints a small diagram into a PDF, turns the page into an image and checks single pixels against
// a layout calculated a second time. init builds a fresh worksheet window for each test, and a
// test queues a dialog answer, prints and then reads the file back through poppler's tools.
// PageGeometry carries worksheet points and device pixels over to image pixels, where the colour
// predicates judge them with some tolerance for smoothed edges. The answer must be queued before
// the print command, because an empty queue cancels the dialog.
constexpr int kDpi = 300;  // of the page images

// qGray weighs red, green and blue 11:16:5, so pure red (87) and pure blue (39) count as dark too.
// Wire samples are therefore taken away from the squares and the arrowhead.
bool dark(QRgb p) { return qGray(p) < 110; }
bool white(QRgb p) { return qRed(p) > 235 && qGreen(p) > 235 && qBlue(p) > 235; }
// Asks for one strong channel and two weak ones, so white, which is strong in all three, does not
// pass.
bool blue(QRgb p) { return qBlue(p) > 180 && qRed(p) < 90 && qGreen(p) < 90; }
bool red(QRgb p) { return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90; }

// Compares channel by channel, so a large difference in one colour is not evened out by the other
// two.
bool similar(QRgb a, QRgb b) {
    return std::abs(qRed(a) - qRed(b)) < 70 && std::abs(qGreen(a) - qGreen(b)) < 70 &&
           std::abs(qBlue(a) - qBlue(b)) < 70;
}

// The page as the printout lays it out, and the way from its device pixels
// to the pixels of the page image.
struct PageGeometry {
    // Works on a copy of the printer's page layout, so turning it to landscape leaves the printer
    // alone. The PDF writer on a memory buffer is there only to tell the page's width and height
    // in device pixels, which is why resolution and layout are set before they are read. The paint
    // rectangle is kept in points for the way to the image.
    PageGeometry(const QPrinter& printer, QSize range) {
        QPageLayout layout = printer.pageLayout();
        layout.setOrientation(QPageLayout::Landscape);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(layout);
        width = writer.width();
        height = writer.height();
        area = layout.paintRect(QPageLayout::Point);
        page = LayoutWorksheetPage(width, height, range.width(), range.height());
    }
    // A worksheet point on the page image, scaled as the wires are.
    QPointF worksheet(double x, double y) const {
        // The scaled coordinate is cut to a whole device pixel before the offset is added. With a
        // scale of 2.5, x = 101 gives 252.5 and so 252 plus the offset.
        return device(std::trunc(x * page.Scale) + page.OffsetX, std::trunc(y * page.Scale) + page.OffsetY);
    }
    // Goes from device pixels to points and on to image pixels, adding the margin, because device
    // pixels count from the printable area but the image shows the whole sheet. An x of
    // kPdfResolution is one inch: 72 points, hence 300 image pixels right of the margin.
    QPointF device(double x, double y) const {
        return {(area.left() + x * 72.0 / kPdfResolution) * kDpi / 72.0,
                (area.top() + y * 72.0 / kPdfResolution) * kDpi / 72.0};
    }
    // For distances, so no margin is added. The sign is kept, which lets callers pass negative
    // offsets.
    double length(double device) const { return device * kDpi / double(kPdfResolution); }

    QRectF area;
    int width = 0;
    int height = 0;
    WorksheetPage page;
};

QRgb at(const QImage& image, QPointF p) { return image.pixel(int(p.x()), int(p.y())); }

}  // namespace

// The fixture shared by all tests. Diagram and library are plain members that live through the
// whole run, while the rest is made anew in init. The three block pointers come from the diagram
// and are valid only until init replaces it; nothing here deletes them.
class WorksheetPrintoutTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<test::RecordingUi> ui;
    std::unique_ptr<test::ScriptedPrintDialogs> dialogs;
    std::unique_ptr<Printing> printing;
    std::unique_ptr<PictureCache> pictures;
    Library library;
    Diagram diagram;
    std::unique_ptr<TForm3> form;
    MObject* source = nullptr;
    MObject* target = nullptr;
    MObject* far = nullptr;

    // Adds a block at a worksheet position and names it after the number it carries once the
    // diagram has created it, so names differ within a test.
    MObject* block(int type, int x, int y) {
        MObject* b = diagram.NewObject();
        b->RefNumber = static_cast<std::int16_t>(type);
        b->X = static_cast<std::int16_t>(x);
        b->Y = static_cast<std::int16_t>(y);
        b->Name = "Block " + std::to_string(b->Number);
        return b;
    }

    // One path per test, in that test's own temporary folder. A second print in the same test
    // overwrites the first, and before any print the file does not exist.
    QString pdf() const { return QString::fromStdString(dir->path().string() + "/blatt.pdf"); }

    QImage printed() const {
        return test::pdfPageImage(pdf(), kDpi, QString::fromStdString(dir->path().string() + "/blatt"));
    }

private slots:
    void initTestCase() { InstallFontSubstitutes(); }

    void init() {
        dir = std::make_unique<test::TempDir>();
        settings = std::make_unique<Settings>(dir->path().string() + "/");
        // This name comes back in the expected page titles and, as PID.pdf, in the file name
        // offered by the print dialog.
        settings->SetLastFile("PID.SIM");
        ui = std::make_unique<test::RecordingUi>();
        dialogs = std::make_unique<test::ScriptedPrintDialogs>();
        printing = std::make_unique<Printing>(*ui, dialogs.get());
        test::printIntoFiles(*printing);
        pictures = std::make_unique<PictureCache>();
        const std::string lib = std::string(TAVO_SOURCE_DIR) + "/data/LIB/";
        LoadObjectLibrary(library, lib + "DEFAULT.OBD");
        settings->SetObjectDatabase(lib + "DEFAULT.OBD");
        // The form refers to this diagram, so it is emptied only while no form exists; cleanup has
        // removed the previous one.
        diagram = Diagram();

        // Two blocks joined by a wire with two corners, and a block far off
        // that makes the worksheet wider than high and scrollable.
        source = block(1, 40, 60);
        target = block(42, 300, 200);
        far = block(1, 1100, 500);
        // The segments form a chain, each starting where the one before ends. The wire runs 20
        // below the top of both blocks (80 for 60, 220 for 200) and ends at x = 300, the left edge
        // of target.
        MLogCon* wire = diagram.NewConnection();
        wire->FromObject = source->Number;
        wire->ToObject = target->Number;
        wire->AddSegment({100, 80, 200, 80});
        wire->AddSegment({200, 80, 200, 220});
        wire->AddSegment({200, 220, 300, 220});

        form = std::make_unique<TForm3>(diagram, library, *settings, *ui, *pictures);
        form->UpdateCaption();
        form->resize(500, 400);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        // Starts away from zero so that tests can tell a worksheet that was scrolled back from one
        // left alone.
        form->horizontalScrollBar()->setValue(120);
        form->verticalScrollBar()->setValue(90);
    }

    // The form goes first, since it refers to the settings, messages, pictures and diagram that
    // the next init replaces.
    void cleanup() {
        form.reset();
        dialogs.reset();
    }

    // "Alles drucken": the sheet, then each subsystem on a page of its own
    // titled with its path, inside before inner inside.
    void printingAllGivesEverySubsystemItsPage() {
        std::string message;
        MObject* inner = GroupBlocks(diagram, {target->Number}, "Strecke", 0, message);
        QVERIFY(inner != nullptr);
        // Groups the same block once more inside the new one, giving three nested sheets: the top,
        // Strecke and PT1-Glied. The block is looked up by its number, so this also needs the
        // number to survive the first grouping.
        QVERIFY(GroupBlocks(*inner->Inside.Find(), {target->Number}, "PT1-Glied", 1, message) != nullptr);
        // The blocks were grouped directly in the diagram and not through the form, so the form's
        // history is reset before it is used again.
        form->ResetHistory();
        dialogs->prints.push_back({true, pdf()});
        QVERIFY(printAllSheets(*form, diagram, *printing));
        QVERIFY(ui->messages.empty());
        QCOMPARE(test::pdfInfo(pdf()).pages, 3);
        const QString text = test::pdfText(pdf());
        const qsizetype top = text.indexOf(QStringLiteral("Arbeitsoberfläche - PID.SIM"));
        const qsizetype first = text.indexOf(QStringLiteral("PID.SIM / Strecke"));
        const qsizetype second = text.indexOf(QStringLiteral("PID.SIM / Strecke / PT1-Glied"));
        QVERIFY(top >= 0);
        QVERIFY(first > top);
        // The title of Strecke is also the beginning of the PT1-Glied title. If the Strecke page
        // were missing or came later, both searches would hit the same place, and the strict
        // comparison would fail.
        QVERIFY(second > first);
        // The block still prints with its own page alone.
        dialogs->prints.push_back({true, pdf()});
        QVERIFY(printWorksheet(*form, diagram, *printing));
        QCOMPARE(test::pdfInfo(pdf()).pages, 1);
    }

    // Ctrl+P in an opened inside window prints that sheet alone, titled
    // with its path; the top sheet's print command still prints the top.
    void anInsideWindowPrintsItsOwnSheet() {
        std::string message;
        MObject* inner = GroupBlocks(diagram, {target->Number}, "Strecke", 0, message);
        QVERIFY(inner != nullptr);
        const std::int16_t strecke = inner->Number;
        form->ResetHistory();
        PlotRegistry plots(*ui);
        const PrintCommands commands = MakePrintCommands(*printing, *form, diagram, plots, nullptr);
        // OpenSubsystem takes no argument, so the selection decides which block is opened.
        form->Core().SelectBlock(strecke);
        form->OpenSubsystem();
        QCOMPARE(form->InsideWindows().size(), std::size_t(1));
        TForm3* inside = form->InsideWindows().front();
        QVERIFY(QTest::qWaitForWindowExposed(inside));
        inside->activateWindow();
        // keyClick delivers the key before it returns, so the answer has to be waiting already,
        // and the PDF can be read straight afterwards.
        dialogs->prints.push_back({true, pdf()});
        QTest::keyClick(inside, Qt::Key_P, Qt::ControlModifier);
        QVERIFY(ui->messages.empty());
        QCOMPARE(test::pdfInfo(pdf()).pages, 1);
        const QString text = test::pdfText(pdf());
        QVERIFY(text.contains(QStringLiteral("PID.SIM / Strecke")));
        QVERIFY(!text.contains(QStringLiteral("Arbeitsoberfläche")));

        // The first answer has been used up, so the second print needs its own. It writes over the
        // same file, which makes the title found below that of the second print.
        dialogs->prints.push_back({true, pdf()});
        commands.printWorksheet();
        QVERIFY(test::pdfText(pdf()).contains(QStringLiteral("Arbeitsoberfläche - PID.SIM")));
    }

    // Qt Test runs this first and then calls the test once per row. The column names and types
    // must match the QFETCH lines.
    void thePageShowsTitleWiresAndBlocksAtTheirScaledPlaces_data() {
        QTest::addColumn<bool>("moving");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("every block") << false << 100 << false;
        QTest::newRow("a block hidden while it is moved") << true << 100 << false;
        QTest::newRow("the worksheet zoomed to 200 %") << false << 200 << false;
        QTest::newRow("the worksheet hidden") << false << 100 << true;
    }
    void thePageShowsTitleWiresAndBlocksAtTheirScaledPlaces() {
        QFETCH(bool, moving);
        QFETCH(int, zoom);
        QFETCH(bool, hidden);
        form->SetZoomPercent(zoom);
        if (moving) form->BlockControl(target->Number)->hide();
        if (hidden) form->hide();
        dialogs->prints.push_back({true, pdf()});
        QVERIFY(printWorksheet(*form, diagram, *printing));
        QVERIFY(ui->messages.empty());
        // Holds for the hidden row as well: after printing, the worksheet is on the screen again.
        QVERIFY(form->isVisible());
        QCOMPARE(form->ZoomPercent(), zoom);
        // The scripted dialog notes the offered name before it puts its own file in, so this is
        // the printout's proposal: PID.SIM turned into PID.pdf in the home folder.
        QCOMPARE(dialogs->offeredFile, QDir::home().filePath(QStringLiteral("PID.pdf")));

        // Scrolled back, and the screen's drawing fields as they were.
        QCOMPARE(form->horizontalScrollBar()->value(), 0);
        QCOMPARE(form->verticalScrollBar()->value(), 0);
        QCOMPARE(form->DrawScaleX, 1.0);
        QCOMPARE(form->DrawScaleY, 1.0);
        QCOMPARE(form->DrawOffsetX, 0);
        QCOMPARE(form->DrawOffsetY, 0);

        const test::PdfInfo info = test::pdfInfo(pdf());
        QCOMPARE(info.pages, 1);
        QVERIFY(info.pageSize.width() > info.pageSize.height());
        // The wires as vector paths, each printed block as a picture kept
        // without loss.
        QCOMPARE(test::pdfImageEncodings(pdf()), QStringList(moving ? 2 : 3, QStringLiteral("image")));
        const QImage page = printed();
        QVERIFY(!page.isNull());
        // Block and wire coordinates below are multiplied by this layout's scale alone, without
        // the zoom. The 200 % row thus passes only if zooming has no effect on the page.
        const PageGeometry g(printing->printer(), form->ScrollRange());
        const WorksheetPage& p = g.page;
        // Wider than high: the width decides the scale.
        QCOMPARE(p.Scale, double(g.width) / form->ScrollRange().width());
        QVERIFY(p.Scale > 2.0);

        // The caption about half the page wide, from a quarter in, in the
        // top tenth.
        QVERIFY(test::pdfText(pdf()).contains(QStringLiteral("Arbeitsoberfläche - PID.SIM")));
        QRect title;
        const QPointF titleBand = g.device(0, p.OffsetY);
        // Unites every dark pixel between the top of the printable area and the start of the
        // worksheet into one rectangle, which then bounds the caption.
        for (int y = int(g.device(0, 0).y()); y < int(titleBand.y()); ++y)
            for (int x = 0; x < page.width(); ++x)
                if (dark(page.pixel(x, y))) title |= QRect(x, y, 1, 1);
        QVERIFY(!title.isEmpty());
        // The left edge may be off by 2 % of the printable width and the caption's width by 8 %.
        QVERIFY2(std::abs(title.left() - g.device(g.width / 4.0, 0).x()) < g.length(g.width) * 0.02,
                 qPrintable(QString::number(title.left())));
        QVERIFY2(std::abs(title.width() - g.length(g.width) / 2) < g.length(g.width) * 0.08,
                 qPrintable(QString::number(title.width())));

        // The wire: black along its segments, a blue square at each
        // segment's start, a red arrowhead at its end.
        for (const QPointF& w : {QPointF(150, 80), QPointF(200, 150), QPointF(250, 220)})
            QVERIFY2(dark(at(page, g.worksheet(w.x(), w.y()))),
                     qPrintable(QStringLiteral("%1,%2").arg(w.x()).arg(w.y())));
        // As thick as the pen of the scale: measured across the first
        // segment at four times the resolution.
        {
            // The middle of the first segment lies clear of the blue squares at its ends, which
            // would count as dark and falsify the thickness.
            const QPointF mid = g.worksheet(150, 80);
            // pdfPagePart takes pixels of its own resolution, so the position is multiplied by 4.
            // The part is 40 by 80 pixels with the wire in its middle, at column 20 and row 40.
            const QRect part(int(mid.x() * 4) - 20, int(mid.y() * 4) - 40, 40, 80);
            const QImage across =
                test::pdfPagePart(pdf(), kDpi * 4, part, QString::fromStdString(dir->path().string() + "/quer"));
            // A failed tool gives an empty image, so the size is checked before any pixel is read.
            QCOMPARE(across.size(), part.size());
            int thick = 0;
            // Counts the dark pixels down one column, which gives the thickness because this
            // segment is horizontal.
            for (int y = 0; y < across.height(); ++y) thick += dark(across.pixel(20, y));
            const double expected = g.length(p.PenWidth) * 4;
            QVERIFY2(std::abs(thick - expected) <= 2, qPrintable(QStringLiteral("%1 for %2").arg(thick).arg(expected)));
        }
        // Samples each square halfway from its centre to its lower left corner. At these three
        // corners no wire leaves in that diagonal direction, so the pixel shows the square and not
        // the line.
        const double h = p.SquareHalfSize;
        for (const QPoint& corner : {QPoint(100, 80), QPoint(200, 80), QPoint(200, 220)}) {
            const QPointF c = g.worksheet(corner.x(), corner.y());
            QVERIFY(blue(at(page, c + QPointF(g.length(-h / 2), g.length(h / 2)))));
        }
        // The wire arrives from the left, so the head lies left of its tip. The sample sits 0.6 of
        // its size back and 0.2 below the centre line, inside the head but off the wire and
        // outside the target block.
        const QPointF tip = g.worksheet(300, 220);
        QVERIFY(red(at(page, tip + QPointF(g.length(-p.ArrowSize * 0.6), g.length(p.ArrowSize * 0.2)))));

        // The blocks: their pictures stretched into their scaled rectangles.
        for (MObject* b : {source, target, far}) {
            const MTMImage* control = form->BlockControl(b->Number);
            const QImage picture = control->Picture().toImage();
            QVERIFY(!picture.isNull());
            const PageRect r = ScaleBlockRect(p, b->X, b->Y, picture.width(), picture.height());
            const QPointF topLeft = g.device(r.Left, r.Top);
            // Page image pixels per picture pixel, taken separately for each direction because the
            // picture is stretched into the rectangle.
            const double sx = g.length(r.Right - r.Left) / picture.width();
            const double sy = g.length(r.Bottom - r.Top) / picture.height();
            int compared = 0, alike = 0, blank = 0;
            // Leaves out the outermost pixels, since each compared pixel needs a neighbour on all
            // four sides.
            for (int y = 1; y + 1 < picture.height(); ++y)
                for (int x = 1; x + 1 < picture.width(); ++x) {
                    const QRgb c = picture.pixel(x, y);
                    // Only where the picture is about one colour around the
                    // pixel, and not paper-white, which an empty page would
                    // match.
                    if (white(c) || !similar(picture.pixel(x - 1, y), c) || !similar(picture.pixel(x + 1, y), c) ||
                        !similar(picture.pixel(x, y - 1), c) || !similar(picture.pixel(x, y + 1), c))
                        continue;
                    // The added half aims at the middle of the enlarged pixel. With sx = 3,
                    // picture column 4 covers 12 to 15 from the block's left edge and is read at
                    // 13.5.
                    const QRgb onPage = at(page, topLeft + QPointF((x + 0.5) * sx, (y + 0.5) * sy));
                    ++compared;
                    alike += similar(onPage, c);
                    blank += white(onPage);
                }
            // Too few usable pixels would say nothing about the picture. The bound below is an
            // integer division: with 11 compared, 11 * 9 / 10 is 9, so at least 10 must agree. For
            // the hidden block the same share must be paper-white instead.
            QVERIFY(compared > 10);
            QVERIFY2(moving && b == target ? blank > compared * 9 / 10 : alike > compared * 9 / 10,
                     qPrintable(QStringLiteral("block %1: %2 of %3 alike, %4 blank")
                                    .arg(b->Number)
                                    .arg(alike)
                                    .arg(compared)
                                    .arg(blank)));
        }
    }

    void aCancelledDialogChangesNothing() {
        const QImage before = form->Surface()->grab().toImage();
        dialogs->prints.push_back({false, {}});
        QVERIFY(!printWorksheet(*form, diagram, *printing));
        // Still the values from init: the worksheet is scrolled back only for a print that goes
        // ahead.
        QCOMPARE(form->horizontalScrollBar()->value(), 120);
        QCOMPARE(form->verticalScrollBar()->value(), 90);
        QCOMPARE(form->DrawScaleX, 1.0);
        QCOMPARE(form->Surface()->grab().toImage(), before);
        QVERIFY(ui->messages.empty());
        QVERIFY(!QFileInfo::exists(pdf()));
    }

    void aFailedPageLeavesTheScreenDrawingIntact() {
        // A print that goes ahead scrolls the worksheet back, so it starts at zero here and the
        // pictures before and after show the same position.
        form->horizontalScrollBar()->setValue(0);
        form->verticalScrollBar()->setValue(0);
        const QImage before = form->Surface()->grab().toImage();
        const Qt::CursorShape cursor = form->Surface()->cursor().shape();
        // The folder fehlt is never created, so the dialog is accepted but the PDF cannot be
        // opened, and the failure comes after the dialog.
        const QString missing = QString::fromStdString(dir->path().string() + "/fehlt/blatt.pdf");
        dialogs->prints.push_back({true, missing});
        QVERIFY(!printWorksheet(*form, diagram, *printing));
        QCOMPARE(ui->messages.size(), std::size_t{1});
        QCOMPARE(form->DrawScaleX, 1.0);
        QCOMPARE(form->DrawOffsetY, 0);
        QCOMPARE(form->Surface()->cursor().shape(), cursor);
        QCOMPARE(form->Surface()->grab().toImage(), before);
    }
};

}  // namespace tavo

// Supplies main with the application object and runs the private slots. The moc file is included
// after it because a Q_OBJECT class defined in a .cpp file needs its generated code in the same
// file.
QTEST_MAIN(tavo::WorksheetPrintoutTest)
#include "worksheet_printout_test.moc"
