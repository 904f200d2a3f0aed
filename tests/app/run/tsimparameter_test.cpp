// The simulation parameter dialog: what it shows, the key filter, OK and
// Cancel, and the close check that keeps it open.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/run/tsimparameter.h"
#include "core/model/sim_parameters.h"
#include "core/platform/profile.h"
#include "core/settings/settings.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

using namespace tavo;

// Drives the dialog with real key presses and mouse clicks and compares three places: the text in
// the fields, the values in SimParameters and the keys in the settings file. Typed values reach
// SimParameters at once, whereas the file is written only by an OK that passes the check. Cancel
// puts the times back; closing the window runs the check but keeps them. init gives each test an
// empty folder and a visible dialog, so no test sees another's settings.
class TSimParameterTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<SimParameters> params;
    std::unique_ptr<test::RecordingUi> ui;
    std::unique_ptr<TSimParameter> dialog;

    // Reads from the file itself, not from the dialog. The default "<fehlt>" tells a key that was
    // never written from one with an empty value.
    std::string key(const char* name) const {
        return getProfileString(settings->IniFile(), "SimParameter", name, "<fehlt>");
    }
    // Types character by character, because setText would bypass the key filter. The field is
    // empty for a moment and then takes on partial values, such as 2 on the way to 20.
    void retype(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

private slots:
    void init() {
        dir = std::make_unique<test::TempDir>();
        settings = std::make_unique<Settings>(dir->path().string());
        params = std::make_unique<SimParameters>();
        ui = std::make_unique<test::RecordingUi>();
        dialog = std::make_unique<TSimParameter>(*params, *settings, *ui);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }

    void showsTheDefaults() {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Simulationsparameter"));
        QCOMPARE(dialog->SimTime()->text(), QStringLiteral("10.0"));
        QCOMPARE(dialog->DelayTime()->text(), QStringLiteral("0.0"));
        QCOMPARE(dialog->StepTime()->text(), QStringLiteral("0.1"));
        QCOMPARE(dialog->PlotStepTime()->text(), QStringLiteral("1.0"));
        QVERIFY(!dialog->Echtzeit()->isChecked());
        QVERIFY(dialog->Autostop()->isChecked());
    }

    void keyFilterTurnsCommasIntoPointsAndSwallowsTheRest() {
        // The letters and the minus are dropped and the comma becomes a point, leaving 12.5. The
        // value below is there without an OK.
        retype(dialog->SimTime(), QStringLiteral("1a2,5-x"));
        QCOMPARE(dialog->SimTime()->text(), QStringLiteral("12.5"));
        QCOMPARE(params->Values().Time, 12.5);
        // Delete and the cursor keys are editing, not typing.
        QTest::keyClick(dialog->SimTime(), Qt::Key_Left);
        // Left has put the cursor before the 5, so Delete removes just that digit.
        QTest::keyClick(dialog->SimTime(), Qt::Key_Delete);
        QCOMPARE(dialog->SimTime()->text(), QStringLiteral("12."));
    }

    void realTimeBoxFollowsTheSampleTime() {
        dialog->Echtzeit()->setChecked(true);
        QVERIFY(params->Echtzeit());
        // Just below the limit of 0.01, which itself is allowed again further down. Going under it
        // clears the tick, and coming back enables the box without restoring it.
        retype(dialog->StepTime(), QStringLiteral("0.0099"));
        QVERIFY(!dialog->Echtzeit()->isEnabled());
        QVERIFY(!dialog->Echtzeit()->isChecked());
        retype(dialog->StepTime(), QStringLiteral("0.01"));
        QVERIFY(dialog->Echtzeit()->isEnabled());
        QVERIFY(!dialog->Echtzeit()->isChecked());
    }

    void okWritesTheKeysAndCloses() {
        retype(dialog->SimTime(), QStringLiteral("20"));
        dialog->Echtzeit()->setChecked(true);
        QTest::mouseClick(dialog->OKBtn(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(key("Time"), std::string("20"));
        QCOMPARE(key("RealTime"), std::string("1"));
        QCOMPARE(key("AutoStop"), std::string("1"));
        QVERIFY(ui->messages.empty());
    }

    void cancelPutsTheTimesBackAndWritesNothing() {
        retype(dialog->PlotStepTime(), QStringLiteral("2"));
        dialog->Autostop()->setChecked(false);
        QTest::mouseClick(dialog->CancelBtn(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(params->Values().PlotStep, 1.0);
        // The restored time is written in a different format from the 1.0 shown at the start.
        QCOMPARE(dialog->PlotStepTime()->text(), QStringLiteral("  1.0000"));
        // Only the times are put back; the check box keeps its new state.
        QVERIFY(!params->Autostop());
        QCOMPARE(key("Time"), std::string("<fehlt>"));
    }

    void escapeIsCancel() {
        retype(dialog->SimTime(), QStringLiteral("30"));
        QTest::keyClick(dialog.get(), Qt::Key_Escape);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(params->Values().Time, 10.0);
    }

    void closeCheckKeepsTheDialogOpen() {
        // The measuring interval is 1.0 by default and the duration must be greater, so an equal 1
        // is refused.
        retype(dialog->SimTime(), QStringLiteral("1"));
        QTest::mouseClick(dialog->OKBtn(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(ui->texts(),
                 std::vector<std::string>{"Es muß Simulationsdauer > Meßintervall >= Abtastzeit > 0 gelten!"});
        // A refused value does not reach the settings file: a Cancel now
        // would otherwise leave it there for the next start.
        QCOMPARE(key("Time"), std::string("<fehlt>"));
        QCOMPARE(key("Step"), std::string("<fehlt>"));

        ui->messages.clear();
        // Too long a time is cut to 16382.000 with a message, and the dialog stays open. The
        // second OK accepts the shortened value.
        retype(dialog->SimTime(), QStringLiteral("20000"));
        QTest::mouseClick(dialog->OKBtn(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->SimTime()->text(), QStringLiteral("16382.000"));
        QCOMPARE(ui->messages.size(), size_t(1));
        QCOMPARE(key("Time"), std::string("<fehlt>"));
        QTest::mouseClick(dialog->OKBtn(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        // What was written is the shortened time that passed the check.
        QCOMPARE(key("Time"), std::string("16382.000"));
    }

    void refusedOkThenCancelKeepsTheSettingsFile() {
        // Breaks the last part of the rule, a sample time above 0.
        retype(dialog->StepTime(), QStringLiteral("0"));
        QTest::mouseClick(dialog->OKBtn(), Qt::LeftButton);
        QVERIFY(dialog->isVisible());
        QTest::mouseClick(dialog->CancelBtn(), Qt::LeftButton);
        QVERIFY(!dialog->isVisible());
        QCOMPARE(params->Values().Step, 0.1);
        QCOMPARE(key("Step"), std::string("<fehlt>"));
        // A new object reading the same file plays the next program start, which must find the
        // default step.
        SimParameters next;
        next.FormCreate(settings->IniFile());
        QCOMPARE(next.Values().Step, 0.1);
    }

    void closeBoxRunsTheCheckWithoutPuttingBack() {
        retype(dialog->SimTime(), QStringLiteral("0"));
        dialog->close();
        QVERIFY(dialog->isVisible());
        retype(dialog->SimTime(), QStringLiteral("5"));
        // 5 exceeds the interval of 1.0, so this close goes through and, unlike Cancel, leaves the
        // new time in place.
        dialog->close();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(params->Values().Time, 5.0);
    }
};

QTEST_MAIN(TSimParameterTest)
#include "tsimparameter_test.moc"
