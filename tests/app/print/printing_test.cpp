// One landscape page through the scripted print dialog into a PDF file: the
// page setup's paper, where things land on the page, the German messages for
// what fails, a cancelled dialog, and an old file replaced only by a
// complete new one.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <memory>
#include <stdexcept>

#include <unistd.h>

#include "app/print/printing.h"
#include "print_test_support.h"
#include "support/recording_ui.h"

using tavo::Printing;
using tavo::test::PrintAnswer;
using tavo::test::ScriptedPrintDialogs;

namespace {

// The message texts are plain char strings; decoding them as UTF-8 keeps umlauts intact when they
// are compared with what the user would see.
QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// A pixel of about this colour (pdftoppm smooths edges).
bool near(QRgb p, QColor c) {
    // Each channel may be off by up to 59. For black that accepts (40, 40, 40) but not pure red,
    // whose red channel is 255 away.
    return std::abs(qRed(p) - c.red()) < 60 && std::abs(qGreen(p) - c.green()) < 60 &&
           std::abs(qBlue(p) - c.blue()) < 60;
}

// Prints as if the print dialog had chosen a real printer.
class ToThePrinter : public Printing {
public:
    using Printing::Printing;

protected:
    // Skips the choice between file and printer that the base class would make, so the printer's
    // path can be tested on a machine that has none.
    std::unique_ptr<tavo::PageTarget> openTarget(QPrinter& printer) override { return printerTarget(printer); }
};

}  // namespace

// Each test builds its own Printing on the stack from the shared recorder and scripted dialogs,
// queues the answers, prints, and then looks at the messages and at the files in the temporary
// folder.
class PrintingTest : public QObject {
    Q_OBJECT

private:
    // These three are made anew in init, so messages, queued answers, call counts and files do not
    // carry over from one data row to the next.
    std::unique_ptr<tavo::test::RecordingUi> ui;
    std::unique_ptr<ScriptedPrintDialogs> dialogs;
    std::unique_ptr<QTemporaryDir> dir;

    QString file(const QString& name) const { return dir->filePath(name); }

    // Gives the text of the one error box. Otherwise it gives a short description of what was
    // found instead, so a failed comparison shows the reason rather than just an empty string.
    QString onlyMessage() const {
        if (ui->messages.size() != 1) return QStringLiteral("%1 messages").arg(ui->messages.size());
        const auto& m = ui->messages.front();
        if (m.kind != tavo::MsgKind::Error || m.caption != "Fehler") return QStringLiteral("not an error box");
        return QString::fromStdString(m.text);
    }

private slots:
    // Qt Test calls this before each test function and again before each of its data rows.
    void init() {
        ui = std::make_unique<tavo::test::RecordingUi>();
        dialogs = std::make_unique<ScriptedPrintDialogs>();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void aPageIsOneLandscapePageOnThePaperOfThePageSetup_data() {
        // Page size ids are not negative, so -1 cannot be mistaken for one and the test for a
        // chosen paper is simply paper >= 0.
        QTest::addColumn<int>("paper");  // -1: the printer's own
        QTest::newRow("default paper") << -1;
        QTest::newRow("A5 chosen in the page setup") << int(QPageSize::A5);
        QTest::newRow("Letter chosen in the page setup") << int(QPageSize::Letter);
    }
    void aPageIsOneLandscapePageOnThePaperOfThePageSetup() {
        QFETCH(int, paper);
        Printing printing(*ui, dialogs.get());
        tavo::test::printIntoFiles(printing);
        if (paper >= 0) {
            // The page setup comes before the print dialog here, so the later checks also show
            // that the dialog and the printing keep the chosen paper.
            dialogs->setups.push_back(QPageSize::PageSizeId(paper));
            QVERIFY(printing.PrinterSetup(nullptr));
        }
        const QString pdf = file(QStringLiteral("seite.pdf"));
        dialogs->prints.push_back({true, pdf});
        // The dialog only settles the file; nothing is written until PrintPage.
        QVERIFY(printing.ExecuteDialog(nullptr, QStringLiteral("seite")));

        int w = 0, h = 0;
        const bool printed = printing.PrintPage(QStringLiteral("Probeseite"), [&](QPainter& p, int width, int height) {
            w = width;
            h = height;
            // The black field covers the first quarter of the width and height, the red one the
            // stretch from a half to three quarters. Their centres are therefore at 1/8 and 5/8,
            // where the page image is sampled below, and 7/8 stays empty.
            p.fillRect(0, 0, w / 4, h / 4, Qt::black);
            p.fillRect(w / 2, h / 2, w / 4, h / 4, Qt::red);
            p.setFont(QFont(QStringLiteral("DejaVu Sans"), 20));
            p.drawText(w / 2, h / 8, QStringLiteral("Probetext"));
        });
        QVERIFY(printed);
        QVERIFY(ui->messages.empty());

        const tavo::test::PdfInfo info = tavo::test::pdfInfo(pdf);
        QCOMPARE(info.pages, 1);
        const QPageLayout layout = printing.printer().pageLayout();
        QCOMPARE(layout.orientation(), QPageLayout::Landscape);
        // The size of a QPageSize does not follow the orientation. The longer side is compared
        // with the PDF's width and the shorter with its height: A5 is about 420 by 595 points and
        // has to come out as 595 by 420.
        const QSizeF paperPt = layout.pageSize().size(QPageSize::Point);
        QVERIFY2(std::abs(info.pageSize.width() - std::max(paperPt.width(), paperPt.height())) < 1.0 &&
                     std::abs(info.pageSize.height() - std::min(paperPt.width(), paperPt.height())) < 1.0,
                 qPrintable(QStringLiteral("%1 x %2").arg(info.pageSize.width()).arg(info.pageSize.height())));
        // The long side of A5 is 210 mm, and 210 / 25.4 * 72 is about 595.3 points. This fixed
        // number also catches a page setup that was ignored, which the comparison with the
        // printer's own layout could miss.
        if (paper == QPageSize::A5) QVERIFY(std::abs(info.pageSize.width() - 595.3) < 1.0);

        // The page size handed to the drawing is the paintable area in
        // device pixels of the PDF's resolution.
        const QRectF area = layout.paintRect(QPageLayout::Point);
        // Points become device pixels by resolution / 72. Two pixels of slack allow for rounding.
        QVERIFY(std::abs(w - area.width() * tavo::kPdfResolution / 72.0) <= 2.0);
        QVERIFY(std::abs(h - area.height() * tavo::kPdfResolution / 72.0) <= 2.0);

        // Things land where they were drawn.
        constexpr int dpi = 50;
        const QImage page = tavo::test::pdfPageImage(pdf, dpi, file(QStringLiteral("seite")));
        QVERIFY(!page.isNull());
        QVERIFY(page.width() > page.height());
        // Drawing starts at the corner of the paintable area, but the image shows the whole sheet,
        // so the margin is added in points before scaling to image pixels. A margin of 36 points,
        // for example, shifts everything by 25 pixels at 50 dots per inch.
        const auto at = [&](double deviceX, double deviceY) {
            const double x = (area.left() + deviceX * 72.0 / tavo::kPdfResolution) * dpi / 72.0;
            const double y = (area.top() + deviceY * 72.0 / tavo::kPdfResolution) * dpi / 72.0;
            return page.pixel(int(x), int(y));
        };
        QVERIFY(near(at(w / 8.0, h / 8.0), Qt::black));
        QVERIFY(near(at(w * 5 / 8.0, h * 5 / 8.0), Qt::red));
        QVERIFY(near(at(w * 7 / 8.0, h / 8.0 * 7), Qt::white));
        // This pixel lies in the sheet's outermost corner, where nothing was drawn.
        QVERIFY(near(page.pixel(1, 1), Qt::white));
        QVERIFY(tavo::test::pdfText(pdf).contains(QStringLiteral("Probetext")));
        // pdfinfo lists the document's title, so this shows that the title given to PrintPage
        // reaches the file.
        QVERIFY(tavo::test::runTool(QStringLiteral("pdfinfo"), {pdf}).contains(QStringLiteral("Probeseite")));
    }

    void aCancelledDialogChangesNothing() {
        Printing printing(*ui, dialogs.get());
        tavo::test::printIntoFiles(printing);
        const QString pdf = file(QStringLiteral("erste.pdf"));
        // An accepted dialog comes first, so that there is a chosen file and a layout which the
        // cancelled ones could spoil.
        dialogs->prints.push_back({true, pdf});
        QVERIFY(printing.ExecuteDialog(nullptr, QStringLiteral("erste")));
        const QString chosen = printing.printer().outputFileName();
        const QPageLayout layout = printing.printer().pageLayout();

        dialogs->prints.push_back({false, {}});
        QVERIFY(!printing.ExecuteDialog(nullptr, QStringLiteral("zweite")));
        QCOMPARE(printing.printer().outputFileName(), chosen);
        // An empty optional is a cancelled page setup, just as an empty queue would be.
        dialogs->setups.push_back(std::nullopt);
        QVERIFY(!printing.PrinterSetup(nullptr));
        QVERIFY(printing.printer().pageLayout().isEquivalentTo(layout));
        QCOMPARE(dialogs->printAsked, 2);
        QCOMPARE(dialogs->setupAsked, 1);
        // Even the accepted dialog has left no file, since PrintPage was not called.
        QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
        QVERIFY(ui->messages.empty());
    }

    void theDialogOffersAFileNamedAfterTheDocument() {
        Printing printing(*ui, dialogs.get());
        tavo::test::printIntoFiles(printing);
        dialogs->prints.push_back({true, file(QStringLiteral("a.pdf"))});
        QVERIFY(printing.ExecuteDialog(nullptr, QStringLiteral("PID")));
        // The scripted dialog notes the offered name before it applies its answer, so this is the
        // proposal and not the file chosen. With no earlier choice the proposal lies in the home
        // folder.
        QCOMPARE(dialogs->offeredFile, QDir::home().filePath(QStringLiteral("PID.pdf")));
        // Later in the folder chosen last.
        dialogs->prints.push_back({false, {}});
        // The name already ends in .PDF, in capitals, and must not get a second ending. The
        // cancelled answer does not matter, as the proposal is noted first.
        QVERIFY(!printing.ExecuteDialog(nullptr, QStringLiteral("Messdaten.PDF")));
        QCOMPARE(dialogs->offeredFile, file(QStringLiteral("Messdaten.PDF")));
    }

    void failuresAreToldInGerman_data() {
        QTest::addColumn<QString>("pdf");  // relative: in the test's folder
        QTest::addColumn<bool>("drawThrows");
        QTest::addColumn<QString>("expected");  // %1: the file
        const QString pdfNotWritable = text(tavo::kPdfNotWritableText);

        // Root writes into any folder whatever its permission bits say;
        // sysfs takes no new files even from root.
        const QString readOnly =
            ::geteuid() == 0 ? QStringLiteral("/sys/tavo.pdf") : QStringLiteral("nur-lesen/tavo.pdf");
        // Both placeholders are filled in one call, so the %1 put in for the file is not replaced
        // again. It stays in the expected text until the test knows the full path in its temporary
        // folder.
        QTest::newRow("a folder that takes no files")
            << readOnly << false << pdfNotWritable.arg(QStringLiteral("%1"), QStringLiteral("Zugriff verweigert"));
        QTest::newRow("a folder that does not exist")
            << QStringLiteral("gibt/es/nicht/tavo.pdf") << false
            << pdfNotWritable.arg(QStringLiteral("%1"), QStringLiteral("Pfad nicht gefunden"));
        // The expected message depends on the machine: without any printer installed it is a
        // different one than with printers of which none was chosen.
        QTest::newRow("no printer and no file")
            << QString() << false
            << text(QPrinterInfo::availablePrinterNames().isEmpty() ? tavo::kNoPrinterText
                                                                    : tavo::kNoPrinterChosenText);
        // The exception's own text becomes part of the message.
        QTest::newRow("a page that cannot be drawn")
            << QStringLiteral("tavo.pdf") << true << text(tavo::kPrintFailedText).arg("kein Speicher");
    }
    void failuresAreToldInGerman() {
        QFETCH(QString, pdf);
        QFETCH(bool, drawThrows);
        QFETCH(QString, expected);
        // An empty name stays empty, because it stands for the case without a file. The absolute
        // path in sysfs is kept as it is.
        if (!pdf.isEmpty() && QDir::isRelativePath(pdf)) pdf = file(pdf);
        if (pdf.contains(QStringLiteral("nur-lesen"))) {
            // Only this row gets its folder; the row with the missing folder relies on nothing
            // being created. Owner read and execute let the folder be looked into but take no new
            // file.
            QVERIFY(QDir().mkpath(QFileInfo(pdf).path()));
            QVERIFY(QFile::setPermissions(QFileInfo(pdf).path(), QFile::ReadOwner | QFile::ExeOwner));
        }
        if (expected.contains(QStringLiteral("%1"))) expected = expected.arg(pdf);

        Printing printing(*ui, dialogs.get());
        tavo::test::printIntoFiles(printing);
        dialogs->prints.push_back({true, pdf});
        QVERIFY(printing.ExecuteDialog(nullptr, QStringLiteral("tavo")));
        // Set once more after the dialog, so that exactly this name, or none, is in force when
        // printing begins.
        printing.printer().setOutputFileName(pdf);  // also none at all
        bool drawn = false;
        QVERIFY(!printing.PrintPage(QStringLiteral("Titel"), [&](QPainter& p, int w, int h) {
            drawn = true;
            p.drawLine(0, 0, w, h);
            if (drawThrows) throw std::runtime_error("kein Speicher");
        }));
        // The drawing runs only when the target could be opened. In the first three rows it must
        // not be called at all; in the last it is called and throws.
        QCOMPARE(drawn, drawThrows);
        QCOMPARE(onlyMessage(), expected);
        if (!pdf.isEmpty()) QVERIFY(!QFileInfo::exists(pdf));
        // Hidden files are listed too, so a half-written temporary file left behind would show up
        // here.
        const QStringList left = QDir(dir->path()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(u' ')));
    }

    void aPrinterThatRefusesTheJobIsNamed() {
        // A printer that has nowhere to send the page refuses to begin it.
        ToThePrinter printing(*ui, dialogs.get());
        tavo::test::printIntoFiles(printing);
        // No dialog is used in this test; the empty file name is what leaves the printer without a
        // destination.
        printing.printer().setOutputFileName(QString());
        bool drawn = false;
        QVERIFY(!printing.PrintPage(QStringLiteral("Titel"), [&](QPainter&, int, int) { drawn = true; }));
        QVERIFY(!drawn);
        QCOMPARE(onlyMessage(), text(tavo::kRefusedUnnamedText));
    }

    void anOldPdfIsReplacedOnlyByACompleteNewOne() {
        const QString old = file(QStringLiteral("alt.pdf"));
        // Printing goes through this symbolic link, so the test also shows that the file behind it
        // is replaced and not the link itself.
        const QString link = file(QStringLiteral("verweis.pdf"));
        {
            QFile f(old);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("alte Seite");
        }
        // Group read without group write is a distinctive set, which a newly created file would be
        // unlikely to have by chance.
        const auto perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(old, perms));
        QVERIFY(QFile::link(old, link));

        Printing printing(*ui, dialogs.get());
        tavo::test::printIntoFiles(printing);
        dialogs->prints.push_back({true, link});
        QVERIFY(printing.ExecuteDialog(nullptr, QStringLiteral("x")));
        // The drawing fails after the target was opened, the moment at which a file written in
        // place would already have lost its old content.
        QVERIFY(!printing.PrintPage(QStringLiteral("Titel"),
                                    [](QPainter&, int, int) { throw std::runtime_error("abgebrochen"); }));
        QFile f(old);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("alte Seite"));
        f.close();

        // No new dialog is needed: the file chosen earlier is still set after the failed page.
        QVERIFY(printing.PrintPage(QStringLiteral("Titel"),
                                   [](QPainter& p, int w, int h) { p.fillRect(0, 0, w / 2, h / 2, Qt::blue); }));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(tavo::test::pdfInfo(old).pages, 1);
        // On Unix, Qt also reports what the current user may do, in the User flags. They were not
        // part of the set given above and are masked out before comparing.
        QCOMPARE(QFile::permissions(old) & ~(QFile::ReadUser | QFile::WriteUser), perms);
        // The two entries are the old file and the link, so neither the failed nor the successful
        // print has left a temporary file.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
    }

    void theHourglassShowsOnlyWhilePrinting_data() {
        QTest::addColumn<bool>("ownCursor");
        QTest::newRow("a window with the usual pointer") << false;
        QTest::newRow("a window with a pointer of its own") << true;
    }
    void theHourglassShowsOnlyWhilePrinting() {
        QFETCH(bool, ownCursor);
        QWidget window;
        if (ownCursor) window.setCursor(Qt::CrossCursor);
        {
            // The inner block ends the hourglass's life, and its destructor has to bring the
            // earlier pointer back.
            tavo::WaitCursorOver hourglass(window);
            QCOMPARE(window.cursor().shape(), Qt::WaitCursor);
        }
        // Without a pointer of its own, a top-level window reports the arrow, so both rows can be
        // checked through the shape.
        QCOMPARE(window.cursor().shape(), ownCursor ? Qt::CrossCursor : Qt::ArrowCursor);
    }
};

// Creates the QApplication that the widgets, fonts and printing need before the tests run.
QTEST_MAIN(PrintingTest)
#include "printing_test.moc"
