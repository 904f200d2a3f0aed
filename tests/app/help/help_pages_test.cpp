// The help pages as files: every link and picture they name exists (with the
// place a "#fragment" points to), every page is a titled UTF-8 page, the
// build copies every file, every picture is shown somewhere, and the
// parameter dialog's messages are explained where a reader looks for them.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextDocumentFragment>
#include <QUrl>

#include "core/model/sim_parameters.h"
#include "support/recording_ui.h"

namespace {

// A file that cannot be opened reads as an empty one. Callers that must tell the two apart check
// for the file first, as everyLinkResolves() does.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file below `root`, as paths relative to it.
QSet<QString> filesBelow(const QString& root) {
    QSet<QString> files;
    const QDir dir(root);
    // Relative paths such as "images/name.png" let two folder trees be compared as sets.
    for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        files.insert(dir.relativeFilePath(it.next()));
    return files;
}

// Takes the pages directly in `root`, not those in folders below it, and returns bare file names
// that callers join with the folder again.
QStringList pages(const QString& root) {
    return QDir(root).entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
}

// The targets of href="..." and src="..." in a page.
QStringList linksOf(const QString& html) {
    // The value must stand in double quotes and is taken up to the closing one, with its fragment:
    // href="a.html#b" gives a.html#b.
    static const QRegularExpression link(QStringLiteral("\\b(?:href|src)\\s*=\\s*\"([^\"]*)\""));
    QStringList targets;
    for (auto it = link.globalMatch(html); it.hasNext();) targets.append(it.next().captured(1));
    return targets;
}

bool hasAnchor(const QString& html, const QString& name) {
    // Escaped so that a point or bracket in the name stands for itself. The pattern includes both
    // quotes, so "schritt1" does not match id="schritt10".
    const QString quoted = QRegularExpression::escape(name);
    return QRegularExpression(QStringLiteral("\\b(?:id|name)\\s*=\\s*\"%1\"").arg(quoted)).match(html).hasMatch();
}

}  // namespace

// The checks work on the help folder the build has filled, not on its source;
// buildCopiesEveryFile() ties the two together. The checks that go through files collect what they
// find and fail once at the end, so that one run names the whole list instead of the first case.
class HelpPagesTest : public QObject {
    Q_OBJECT

    const QString dir_ = QStringLiteral(TAVO_HELP_DIR);

private slots:
    // With no pages the loops below would have nothing to look at and would pass. A failure here
    // keeps Qt Test from running them.
    void initTestCase() { QVERIFY2(!pages(dir_).isEmpty(), qPrintable("no help pages in " + dir_)); }

    void everyLinkResolves() {
        QStringList broken;
        for (const QString& page : pages(dir_)) {
            const QString html = QString::fromUtf8(readAll(QDir(dir_).filePath(page)));
            for (const QString& target : linksOf(html)) {
                const QUrl url(target);
                // A target with a scheme, or one starting with a slash, leads out of the folder
                // and counts as broken even if it exists.
                if (!url.scheme().isEmpty() || target.startsWith(QLatin1Char('/'))) {
                    broken << page + ": " + target + " (outside the help folder)";
                    continue;
                }
                const QString path = url.path();
                // A bare "#place" has an empty path and means the page it stands on.
                const QString file = path.isEmpty() ? QDir(dir_).filePath(page) : QDir(dir_).filePath(path);
                if (!QFileInfo(file).isFile()) {
                    broken << page + ": " + target + " (no such file)";
                    continue;
                }
                // The place is looked for in the page the link leads to, not in the one that holds
                // the link.
                if (url.hasFragment() && !hasAnchor(QString::fromUtf8(readAll(file)), url.fragment()))
                    broken << page + ": " + target + " (no such place on the page)";
            }
        }
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QLatin1Char('\n'))));
    }

    void everyPageIsATitledUtf8Page() {
        QStringList faults;
        // The \S asks for at least one visible character, so a title of blanks counts as none.
        static const QRegularExpression title(QStringLiteral("<title>\\s*([^<]*\\S)\\s*</title>"));
        for (const QString& page : pages(dir_)) {
            const QByteArray bytes = readAll(QDir(dir_).filePath(page));
            const QString html = QString::fromUtf8(bytes);
            // Decoding replaces invalid bytes with a substitute character, which encodes to other
            // bytes than those read, so the comparison fails for a page in another encoding.
            if (html.toUtf8() != bytes) faults << page + ": not UTF-8";
            if (!html.contains(QLatin1String("<meta charset=\"utf-8\">"))) faults << page + ": no UTF-8 declaration";
            if (!title.match(html).hasMatch()) faults << page + ": no title";
            if (!html.contains(QLatin1String("<h1>"))) faults << page + ": no heading";
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void buildCopiesEveryFile() {
        const QSet<QString> source = filesBelow(QStringLiteral(TAVO_HELP_SOURCE_DIR));
        const QSet<QString> copied = filesBelow(dir_);
        QStringList missing = QStringList(source.begin(), source.end());
        // Compared one way: a file that is in the program folder but not in the source is not
        // reported.
        missing.removeIf([&](const QString& f) { return copied.contains(f); });
        // A QSet has no fixed order; sorted, the message reads the same from run to run.
        missing.sort();
        QVERIFY2(missing.isEmpty(), qPrintable("not copied into the program folder: " + missing.join(", ")));
    }

    void everyPictureIsShown() {
        QSet<QString> shown;
        // Targets of href count as well as those of src, so a picture that a page merely links to
        // is taken as shown.
        for (const QString& page : pages(dir_))
            for (const QString& target : linksOf(QString::fromUtf8(readAll(QDir(dir_).filePath(page)))))
                shown.insert(QUrl(target).path());
        QStringList unused;
        // These paths are relative to the images folder, while the pages name them from the help
        // folder, so the prefix is put back before comparing.
        for (const QString& f : filesBelow(QDir(dir_).filePath(QStringLiteral("images"))))
            if (!shown.contains(QStringLiteral("images/") + f)) unused << f;
        unused.sort();
        QVERIFY2(unused.isEmpty(), qPrintable("pictures no page shows: " + unused.join(", ")));
    }

    // Each refusal of the parameter dialog's close check, provoked as a
    // person would and taken from the box it shows, stands word for word in
    // the list of messages and on the dialog's own page.
    void parameterDialogMessagesAreExplained_data() {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("plotStep");
        // The plot step is as long as the whole time.
        QTest::newRow("times out of order") << "1.0"
                                            << "0.1"
                                            << "1.0";
        // 4.0 / 0.0001 gives 40000 steps in an interval, while 100.0 / 4.0 gives just 25 points,
        // so the step limit is what refuses it.
        QTest::newRow("interval of more than 32767 steps") << "100.0"
                                                           << "0.0001"
                                                           << "4.0";
        // 20000.0 / 1.0 gives 20000 points with one step each, so it is the number of points that
        // is refused.
        QTest::newRow("more points than a plotter holds") << "20000.0"
                                                          << "1.0"
                                                          << "1.0";
    }

    void parameterDialogMessagesAreExplained() {
        QFETCH(QString, time);
        QFETCH(QString, step);
        QFETCH(QString, plotStep);
        tavo::SimParameters params;
        using Field = tavo::SimParameters::Field;
        params.SetText(Field::SimTime, time.toStdString());
        params.SetText(Field::StepTime, step.toStdString());
        params.SetText(Field::PlotStepTime, plotStep.toStdString());
        tavo::test::RecordingUi ui;
        // False means the dialog may not close. The text is taken from the box it shows, so a
        // message reworded in the program fails here until both pages say the same.
        QVERIFY(!params.FormCloseQuery(ui));
        QCOMPARE(ui.messages.size(), std::size_t{1});
        const QString message = QString::fromStdString(ui.messages[0].text);
        for (const char* page : {"meldungen.html", "simulationsparameter.html"}) {
            const QString html = QString::fromUtf8(readAll(QDir(dir_).filePath(QLatin1String(page))));
            // Compared as plain text with runs of white space made one blank, so that markup,
            // entities and line breaks in the page source do not matter.
            const QString text = QTextDocumentFragment::fromHtml(html).toPlainText().simplified();
            QVERIFY2(text.contains(message), qPrintable(QLatin1String(page) + ": " + message));
        }
    }
};

QTEST_MAIN(HelpPagesTest)
#include "help_pages_test.moc"
