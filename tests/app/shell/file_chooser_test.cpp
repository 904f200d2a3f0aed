// The file dialogs in German under a system of another language (CTest runs
// this under LANG=en_US.UTF-8 and under LANG=C): sizes, kinds and dates as
// German texts, and every column of the file list wide enough for them.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include "app/common/translations.h"
#include "app/shell/file_chooser.h"

namespace tavo {

namespace {

// Checks the texts a German file list shows and the widths of its columns. The size and date
// functions are called directly, while the list is read from a real dialog over temporary folders
// filled here. ChooseOpen blocks while its dialog is open, so each dialog test first queues a zero
// timer. Its lambda then runs inside the dialog's event loop, copies what the list shows into the
// test's locals and rejects the dialog. The checks follow once ChooseOpen has returned.
void writeFile(const QString& path, qint64 bytes, const QDateTime& modified) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QVERIFY(f.write(QByteArray(bytes, 'x')) == bytes);
    f.close();
    // Opened a second time because writing sets the modification time anew, and setFileTime needs
    // an open file. ReadWrite keeps the content, where WriteOnly would empty it.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

}  // namespace

// The folder and the date are shared by the tests; initTestCase fills the folder once with four
// files and a subfolder, and the expected rows depend on exactly these.
class FileChooserTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // Without a time zone this is local time, so the expected text 02.01.2027 14:05 holds in
    // whatever zone the test runs.
    const QDateTime modified_{QDate(2027, 1, 2), QTime(14, 5)};

private slots:
    void initTestCase() {
        // Comes before any dialog exists, so that the dialogs are built with the German texts in
        // place.
        InstallGermanTranslations(*qApp);
        // The point of these tests: the system does not speak German.
        QVERIFY2(QLocale::system().language() != QLocale::German, qPrintable(QLocale::system().name()));
        QVERIFY(dir_.isValid());
        writeFile(dir_.filePath(QStringLiteral("PT1.SIM")), 809, modified_);
        writeFile(dir_.filePath(QStringLiteral("regler.sim")), 1761, modified_);
        writeFile(dir_.filePath(QStringLiteral("MESSUNG.PLT")), 3 * 1024 * 1024 + 1, modified_);
        writeFile(dir_.filePath(QStringLiteral("notiz.txt")), 1, modified_);
        QVERIFY(QDir(dir_.path()).mkdir(QStringLiteral("Alte Messungen")));
    }

    void sizesAndDates_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << qint64(0) << QStringLiteral("0 Bytes");
        QTest::newRow("one byte") << qint64(1) << QStringLiteral("1 Byte");
        QTest::newRow("below a KiB") << qint64(809) << QStringLiteral("809 Bytes");
        QTest::newRow("one KiB") << qint64(1024) << QStringLiteral("1,00 KiB");
        // 1761 / 1024 = 1.7197, rounded to two places.
        QTest::newRow("a decimal comma") << qint64(1761) << QStringLiteral("1,72 KiB");
        QTest::newRow("MiB") << qint64(3 * 1024 * 1024 + 1) << QStringLiteral("3,00 MiB");
        // The qint64 comes first so that the whole product is computed in 64 bits; as int it would
        // overflow. 1500 GiB / 1024 = 1.4648 TiB.
        QTest::newRow("TiB") << qint64(1500) * 1024 * 1024 * 1024 << QStringLiteral("1,46 TiB");
    }

    void sizesAndDates() {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(GermanDataSize(bytes), text);
        QCOMPARE(GermanDateTime(modified_), QStringLiteral("02.01.2027 14:05"));
    }

    // The dialog as the person sees it: the list of the folder, in German,
    // no column cut.
    void theDialogSpeaksGermanAndShowsWholeColumns() {
        DialogFileChooser chooser(nullptr);
        FileDialogRequest request;
        request.Title = "Verzeichnis Auswahl";
        request.Folder = dir_.path().toStdString();
        request.Filters = {
            {"Simulation [*.SIM]", {"*.SIM"}}, {"Plot Daten [*.PLT]", {"*.PLT"}}, {"Alle Dateien", {"*"}}};
        QMap<QString, QStringList> rows;
        QStringList cut;
        // The lambda captures locals by reference, which is sound because ChooseOpen keeps this
        // function on the stack until the dialog ends.
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            // The filter of all files, to see every kind.
            dialog->selectNameFilter(dialog->nameFilters().last());
            // "treeView" is the object name inside Qt's own file dialog; a native system dialog
            // would have no such child.
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            QAbstractItemModel* model = list->model();
            const QModelIndex root = list->rootIndex();
            // The model reads the folder in the background, so the rows arrive while the event
            // loop runs. Waits at most 200 * 20 ms = 4 s for the four files and the folder.
            for (int tries = 0; tries < 200 && model->rowCount(root) < 5; ++tries) QTest::qWait(20);
            QTest::qWait(50);
            for (int r = 0; r < model->rowCount(root); ++r) {
                QStringList texts;
                // Columns 1 to 3 hold size, kind and date; the name in column 0 becomes the key.
                for (int c = 1; c < 4; ++c) texts << model->index(r, c, root).data().toString();
                rows.insert(model->index(r, 0, root).data().toString(), texts);
            }
            // A text needs its advance and the cell's margins; a name also
            // its icon.
            const QFontMetrics metrics(list->font());
            for (int c = 0; c < 4; ++c) {
                // Starts from the width the header needs, so a column of short texts must still
                // show its title whole.
                int needed = list->header()->sectionSizeHint(c);
                for (int r = 0; r < model->rowCount(root); ++r)
                    needed = std::max(needed, metrics.horizontalAdvance(model->index(r, c, root).data().toString()) +
                                                  6 + (c == 0 ? list->iconSize().width() : 0));
                if (list->columnWidth(c) < needed) cut << model->headerData(c, Qt::Horizontal).toString();
            }
            // Ends the modal loop; without it ChooseOpen would not return. A rejected dialog
            // yields no choice, as checked below.
            dialog->reject();
        });
        QVERIFY(!chooser.ChooseOpen(request));
        // Also catches a lambda that found no dialog: the list of cut columns would then be empty
        // and pass by itself.
        QCOMPARE(rows.size(), 5);
        const QString date = QStringLiteral("02.01.2027 14:05");
        QCOMPARE(rows.value(QStringLiteral("PT1.SIM")), QStringList({"809 Bytes", "Simulation", date}));
        // The lower-case extension gets the same kind as the upper-case one.
        QCOMPARE(rows.value(QStringLiteral("regler.sim")), QStringList({"1,72 KiB", "Simulation", date}));
        QCOMPARE(rows.value(QStringLiteral("MESSUNG.PLT")), QStringList({"3,00 MiB", "Plot Daten", date}));
        // A kind of file the program does not know, by its German name.
        const QStringList note = rows.value(QStringLiteral("notiz.txt"));
        QCOMPARE(note.value(0), QStringLiteral("1 Byte"));
        QCOMPARE(note.value(1), QStringLiteral("Einfaches Textdokument"));
        QCOMPARE(rows.value(QStringLiteral("Alte Messungen")).value(1), QStringLiteral("Ordner"));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(", "))));
    }

    // One very long name must not push size, kind and date out of sight:
    // they stay whole in the list, the name gives way and shows in full as
    // a tooltip.
    void aLongNameLeavesTheOtherColumnsInView() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString longName = QStringLiteral(
            "Regelkreis mit Störgrößenaufschaltung und Vorsteuerung, Messreihe über drei Tage "
            "mit allen Übergängen und Sprüngen der Führungsgröße.SIM");
        writeFile(dir.filePath(longName), 2500, modified_);
        // Sizes run from 37 to 1480 bytes, so from n = 28 (1036 bytes) on they pass 1 KiB. With
        // the long name the folder holds 41 files, the count awaited below.
        for (int n = 1; n <= 40; ++n) writeFile(dir.filePath(QStringLiteral("M%1.SIM").arg(n)), 37 * n, modified_);
        DialogFileChooser chooser(nullptr);
        FileDialogRequest request;
        request.Title = "Verzeichnis Auswahl";
        request.Folder = dir.path().toStdString();
        request.Filters = {{"Simulation [*.SIM]", {"*.SIM"}}};
        QStringList outOfView;
        QString tip;
        int nameWidth = 0;
        QTimer::singleShot(0, this, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
            QAbstractItemModel* model = list->model();
            const QModelIndex root = list->rootIndex();
            for (int tries = 0; tries < 200 && model->rowCount(root) < 41; ++tries) QTest::qWait(20);
            QTest::qWait(50);
            // A column is in view when its left edge is not scrolled off and its right edge lies
            // within the viewport.
            for (int c = 1; c < 4; ++c)
                if (list->columnViewportPosition(c) < 0 ||
                    list->columnViewportPosition(c) + list->columnWidth(c) > list->viewport()->width())
                    outOfView << model->headerData(c, Qt::Horizontal).toString();
            nameWidth = list->columnWidth(0);
            // Found by name, so the sort order of the list does not matter.
            for (int r = 0; r < model->rowCount(root); ++r)
                if (model->index(r, 0, root).data().toString() == longName)
                    tip = model->index(r, 0, root).data(Qt::ToolTipRole).toString();
            dialog->reject();
        });
        QVERIFY(!chooser.ChooseOpen(request));
        QVERIFY2(outOfView.isEmpty(), qPrintable(outOfView.join(QStringLiteral(", "))));
        // Keeps the name column from being squeezed away to make room for the others; 0 means the
        // dialog was never reached.
        QVERIFY2(nameWidth >= 150, qPrintable(QString::number(nameWidth)));
        QCOMPARE(tip, longName);
    }
};

}  // namespace tavo

QTEST_MAIN(tavo::FileChooserTest)
#include "file_chooser_test.moc"
