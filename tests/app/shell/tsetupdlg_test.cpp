// The setup dialog: what its creation applies, OK and Cancel, the keys.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include "app/shell/tsetupdlg.h"
#include "core/platform/profile.h"
#include "core/settings/settings.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

using namespace tavo;

// Each case makes a dialog over a fresh profile and compares three things: which buttons are
// checked, what was handed to the callbacks and what the profile holds. A case that needs stored
// values writes them before make(), because creation reads and applies them.
class TSetupDlgTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<Settings> settings;
    test::RecordingUi ui;
    std::vector<int> grids;
    std::vector<int> cycles;

    std::unique_ptr<TSetupDlg> make() {
        // The callbacks append each value they get. The size of a list tells how often something
        // was applied and back() what was applied last; creation alone already leaves one entry in
        // each.
        auto d = std::make_unique<TSetupDlg>(
            *settings, ui, [this](int g) { grids.push_back(g); }, [this](int c) { cycles.push_back(c); });
        d->show();
        return d;
    }
    // -1 stands for a key that was never written, which none of the choices uses.
    long stored(const char* key) const { return getProfileInt(settings->IniFile(), "Setup", key, -1); }

private slots:
    // The recorder ui is not renewed here, so its messages carry over from one case to the next.
    void init() {
        dir = std::make_unique<test::TempDir>();
        settings = std::make_unique<Settings>(dir->path().string());
        grids.clear();
        cycles.clear();
    }

    void pagesAndDefaults() {
        auto d = make();
        QCOMPARE(d->windowTitle(), QStringLiteral("Allgemeine Einstellungen des Systems"));
        QCOMPARE(d->Notebook()->tabText(0), QStringLiteral("Arbeitsfläche"));
        QCOMPARE(d->Notebook()->tabText(1), QStringLiteral("visuelle Blöcke"));
        QVERIFY(d->Grid(1)->isChecked());
        QVERIFY(d->Time(2)->isChecked());
        // The defaults are applied on creation, without OK: grid button 1 means 8 and time button
        // 2 means 500.
        QCOMPARE(grids, std::vector<int>{8});
        QCOMPARE(cycles, std::vector<int>{500});
        QCOMPARE(d->size(), QSize(427, 273));
    }

    void storedValuesOutsideTheChoicesApplyUntilOk() {
        // Neither 300 nor 4 has a button. Both are applied as stored while the default buttons are
        // checked, and OK then replaces them with the values of those buttons, 500 and 8.
        writeProfileString(settings->IniFile(), "Setup", "VisualUpdate", "300");
        writeProfileString(settings->IniFile(), "Setup", "WorkGrid", "4");
        auto d = make();
        QCOMPARE(cycles, std::vector<int>{300});
        QCOMPARE(grids, std::vector<int>{4});
        QVERIFY(d->Time(2)->isChecked());
        QVERIFY(d->Grid(1)->isChecked());
        QTest::mouseClick(d->OKBtn(), Qt::LeftButton);
        QVERIFY(!d->isVisible());
        QCOMPARE(stored("VisualUpdate"), 500L);
        QCOMPARE(stored("WorkGrid"), 8L);
        QCOMPARE(cycles.back(), 500);
        QCOMPARE(grids.back(), 8);
    }

    void cancelKeepsTheButtonsAndChangesNothing() {
        auto d = make();
        d->Grid(2)->setChecked(true);
        d->Time(4)->setChecked(true);
        QTest::mouseClick(d->CancelBtn(), Qt::LeftButton);
        QVERIFY(!d->isVisible());
        // Cancel leaves the key unwritten, and the single entry in grids is the one from creation.
        QCOMPARE(stored("WorkGrid"), -1L);
        QCOMPARE(grids.size(), size_t(1));
        // The same dialog object is shown again, so it still has the buttons chosen before Cancel,
        // and OK now applies them: 16 and 2000.
        d->show();
        QVERIFY(d->Grid(2)->isChecked());
        QTest::mouseClick(d->OKBtn(), Qt::LeftButton);
        QCOMPARE(stored("WorkGrid"), 16L);
        QCOMPARE(stored("VisualUpdate"), 2000L);
        QCOMPARE(grids.back(), 16);
        QCOMPARE(cycles.back(), 2000);
    }

    // The page "Teilsysteme": empty shows the default, OK stores a folder
    // typed in and tells the palette; a name the platform cannot hold keeps
    // the dialog open on that page with the message.
    void subsystemFolderIsStoredOnOk() {
        auto d = make();
        int told = 0;
        d->OnSubsystemFolderChanged = [&told] { ++told; };
        QCOMPARE(d->Notebook()->tabText(2), QStringLiteral("Teilsysteme"));
        QCOMPARE(d->SubsystemFolder()->text(), QString());
        // An empty field means the default folder, which the placeholder makes visible without
        // storing it.
        QCOMPARE(d->SubsystemFolder()->placeholderText().toStdString(), settings->SubsystemPath());

        // A single name of 300 characters is longer than the 255 bytes that common file systems
        // allow.
        d->SubsystemFolder()->setText(QString::fromStdString("/daten/" + std::string(300, 'z')));
        QTest::mouseClick(d->OKBtn(), Qt::LeftButton);
        QVERIFY(d->isVisible());
        // The test never turns to this page itself, so the dialog has brought it to the front.
        QCOMPARE(d->Notebook()->currentIndex(), 2);
        QCOMPARE(ui.texts(), std::vector<std::string>{"Ungültiger Dateiname"});
        QCOMPARE(told, 0);

        d->SubsystemFolder()->setText(QStringLiteral("/daten/teile"));
        QTest::mouseClick(d->OKBtn(), Qt::LeftButton);
        QVERIFY(!d->isVisible());
        QCOMPARE(told, 1);
        // The setting ends in a slash for appending names, while the profile keeps the text as it
        // was typed.
        QCOMPARE(settings->SubsystemPath(), std::string("/daten/teile/"));
        QCOMPARE(getProfileString(settings->IniFile(), "Path", "SubsystemPath", "", 1000), std::string("/daten/teile"));
        // OK again without a change tells nobody.
        d->show();
        QTest::mouseClick(d->OKBtn(), Qt::LeftButton);
        QCOMPARE(told, 1);
    }

    void unusableStoredGridOrCycleFallsBack() {
        // Zero and a negative number are no usable cycle or grid, so the defaults apply, unlike
        // 300 and 4, which have no button but are used.
        writeProfileString(settings->IniFile(), "Setup", "VisualUpdate", "0");
        writeProfileString(settings->IniFile(), "Setup", "WorkGrid", "-8");
        auto d = make();
        QCOMPARE(cycles, std::vector<int>{500});
        QCOMPARE(grids, std::vector<int>{8});
    }
};

QTEST_MAIN(TSetupDlgTest)
#include "tsetupdlg_test.moc"
