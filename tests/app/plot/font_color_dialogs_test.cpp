// The platform's font dialog opens on the font in use and gives it back
// unchanged on OK, also when its name stands for an installed stand-in and
// the dialog speaks German, as it does in the program.
#include <QApplication>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QTest>
#include <QTimer>
#include <optional>

#include "app/common/font_substitutes.h"
#include "app/common/translations.h"
#include "app/plot/font_color_dialogs.h"

using namespace tavo;

// Opens the standard font dialog for real and answers it from inside the event loop that runs
// while the dialog is modal. Each test therefore calls acceptWhenOpen() before chooseFont(): the
// queued callback finds the dialog, copies its font into shown_ and accepts it. The tests then
// compare two things, the font the dialog showed and the font the caller got back.
class FontColorDialogsTest : public QObject {
    Q_OBJECT

    // What the open dialog showed, read just before it is accepted.
    QFont shown_;

    // Accepts the dialog once it is open, after picking `pick` when given.
    void acceptWhenOpen(std::optional<QFont> pick = std::nullopt) {
        // `pick` is captured by value because the callback runs after this call has returned.
        QTimer::singleShot(0, this, [this, pick] {
            auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
            // Until the dialog is the active modal widget, the callback queues itself again for
            // the next pass of the event loop.
            if (dialog == nullptr) {
                acceptWhenOpen(pick);
                return;
            }
            // Read before `pick` is applied, so shown_ holds the font the dialog opened on.
            shown_ = dialog->currentFont();
            if (pick) dialog->setCurrentFont(*pick);
            dialog->accept();
        });
    }

private slots:
    void initTestCase() {
        InstallFontSubstitutes();
        // A failure here keeps QtTest from running the test functions at all.
        QVERIFY(InstallGermanTranslations(*qApp));
    }

    void okWithoutAChangeKeepsTheFont_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<bool>("italic");
        QTest::newRow("stand-in serif") << "Times New Roman" << 16 << false << false;
        QTest::newRow("stand-in serif italic (the plot's title)") << "Times New Roman" << 16 << false << true;
        QTest::newRow("stand-in sans bold") << "MS Sans Serif" << 8 << true << false;
        QTest::newRow("stand-in sans bold italic") << "MS Sans Serif" << 8 << true << true;
        QTest::newRow("installed") << "DejaVu Sans" << 12 << false << false;
        QTest::newRow("installed italic") << "DejaVu Serif" << 12 << false << true;
    }

    void okWithoutAChangeKeepsTheFont() {
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(bool, bold);
        QFETCH(bool, italic);
        QFont initial(family, points);
        initial.setBold(bold);
        initial.setItalic(italic);
        // QFontInfo names the family really used, which differs from `family` when that name is
        // substituted.
        const QString installed = QFontInfo(initial).family();

        StandardFontColorDialogs dialogs;
        acceptWhenOpen();
        const std::optional<QFont> chosen = dialogs.chooseFont(initial, nullptr);

        QCOMPARE(shown_.family(), installed);
        QCOMPARE(shown_.pointSize(), points);
        QCOMPARE(shown_.bold(), bold);
        QCOMPARE(shown_.italic(), italic);
        QVERIFY(chosen.has_value());
        // The installed family was on show, yet the result must carry the name that was passed in.
        QCOMPARE(chosen->family(), family);
        QCOMPARE(chosen->pointSize(), points);
        QCOMPARE(chosen->bold(), bold);
        QCOMPARE(chosen->italic(), italic);
    }

    void anotherFontIsTakenAsChosen() {
        StandardFontColorDialogs dialogs;
        acceptWhenOpen(QFont("DejaVu Serif", 20));
        const std::optional<QFont> chosen = dialogs.chooseFont(QFont("Times New Roman", 16), nullptr);
        QVERIFY(chosen.has_value());
        QCOMPARE(chosen->family(), QStringLiteral("DejaVu Serif"));
        QCOMPARE(chosen->pointSize(), 20);
    }
};

QTEST_MAIN(FontColorDialogsTest)
#include "font_color_dialogs_test.moc"
