/*
 * Checks the settings behind the simulation dialog: four times kept as typed texts, two check
 * boxes, and the check that decides whether the dialog may close. Numbers are parsed out of the
 * texts, so the tests look at both the shown form and the value. Most tests set texts, trigger one
 * dialog event and read the fields back. Messages land in a recording UI, and settings are written
 * to a file in a temporary directory.
 */
#include "core/model/sim_parameters.h"

#include <gtest/gtest.h>

#include "core/platform/profile.h"
#include "support/recording_ui.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using Field = SimParameters::Field;

const char* const kOrderMessage = "Es muß Simulationsdauer > Meßintervall >= Abtastzeit > 0 gelten!";
const char* const kTooLongMessage =
    "Bei dieser Abtastzeit kann nicht so lange gemessen werden. Die Messdauer wird angepasst.";
const char* const kDividerMessage = "Das Meßintervall darf höchstens 32767 Abtastzeiten lang sein!";

class SimParametersTest : public ::testing::Test {
protected:
    // The path names no file yet, so the fields start from the defaults.
    void SetUp() override { params.FormCreate(ini); }

    // The texts bypass the key filter, so a case can hold "1e300" although KeyPress refuses the
    // "e".
    void type(const char* t, const char* d, const char* s, const char* p) {
        params.SetText(Field::SimTime, t);
        params.SetText(Field::DelayTime, d);
        params.SetText(Field::StepTime, s);
        params.SetText(Field::PlotStepTime, p);
    }

    test::TempDir dir;
    // Must stay below dir, because members are initialised in declaration order and this one calls
    // dir.file().
    std::string ini = dir.file("TAVO.INI");
    SimParameters params;
    test::RecordingUi ui;
};

TEST_F(SimParametersTest, WithoutSettingsTheDefaultsShow) {
    EXPECT_EQ(params.Text(Field::SimTime), "10.0");
    EXPECT_EQ(params.Text(Field::DelayTime), "0.0");
    EXPECT_EQ(params.Text(Field::StepTime), "0.1");
    EXPECT_EQ(params.Text(Field::PlotStepTime), "1.0");
    EXPECT_FALSE(params.Echtzeit());
    EXPECT_TRUE(params.Autostop());
    EXPECT_DOUBLE_EQ(params.Values().Time, 10.0);
    EXPECT_DOUBLE_EQ(params.Values().Step, 0.1);
}

TEST_F(SimParametersTest, SettingsAreReadAsTypedTexts) {
    // The keys are written after SetUp has already filled params, so a second object has to read
    // them.
    writeProfileString(ini, "SimParameter", "Time", "  20.5");
    writeProfileString(ini, "SimParameter", "Step", "abc");
    writeProfileString(ini, "SimParameter", "RealTime", "1");
    writeProfileString(ini, "SimParameter", "AutoStop", "0");
    writeProfileString(ini, "SimParameter", "PlotStep", "0.5");
    SimParameters p;
    p.FormCreate(ini);
    EXPECT_EQ(p.Text(Field::StepTime), "abc");
    EXPECT_DOUBLE_EQ(p.Values().Time, 20.5);
    EXPECT_DOUBLE_EQ(p.Values().Step, 0.0) << "text that is not a number counts as 0";
    EXPECT_FALSE(p.Echtzeit()) << "a step of 0 clears the real-time box";
    EXPECT_FALSE(p.EchtzeitEnabled());
    EXPECT_FALSE(p.Autostop());
}

// Time and delay get three decimals, the two steps four, each padded to eight characters. The
// width is a minimum: 16382 needs nine characters and is not cut.
TEST_F(SimParametersTest, WriteValuesUsesTheFixedWidthForms) {
    params.WriteValues({10.0, 0.0, 0.1, 1.0});
    EXPECT_EQ(params.Text(Field::SimTime), "  10.000");
    EXPECT_EQ(params.Text(Field::DelayTime), "   0.000");
    EXPECT_EQ(params.Text(Field::StepTime), "  0.1000");
    EXPECT_EQ(params.Text(Field::PlotStepTime), "  1.0000");
    EXPECT_DOUBLE_EQ(params.Values().Step, 0.1) << "written texts are parsed again";
    params.WriteValues({16382.0, 0.0, 1.0, 1.0});
    EXPECT_EQ(params.Text(Field::SimTime), "16382.000");
}

// The limit itself is allowed: 0.01 keeps the box, 0.0099 clears and disables it. Raising the step
// again only enables the box, so the user has to tick it anew.
TEST_F(SimParametersTest, RealTimeBoxFollowsTheLimitOfOneHundredthSecond) {
    params.SetText(Field::StepTime, "0.01");
    params.SetEchtzeit(true);
    ASSERT_TRUE(params.Echtzeit()) << "a typed 0.01 passes the limit";

    params.SetText(Field::StepTime, "0.0099");
    EXPECT_FALSE(params.Echtzeit());
    EXPECT_FALSE(params.EchtzeitEnabled());

    params.SetText(Field::StepTime, "0.01");
    EXPECT_TRUE(params.EchtzeitEnabled());
    EXPECT_FALSE(params.Echtzeit()) << "enabling again keeps it cleared";
}

// A comma becomes a decimal point. A refused key comes back as the zero character, which is why
// EXPECT_FALSE works on the result.
TEST_F(SimParametersTest, KeyFilter) {
    EXPECT_EQ(SimParameters::KeyPress(','), '.');
    EXPECT_EQ(SimParameters::KeyPress('.'), '.');
    EXPECT_EQ(SimParameters::KeyPress('\b'), '\b');
    for (char c = '0'; c <= '9'; ++c) EXPECT_EQ(SimParameters::KeyPress(c), c);
    for (char c : {'-', '+', 'e', 'E', ' ', 'a', '\r'}) EXPECT_FALSE(SimParameters::KeyPress(c)) << c;
}

struct CloseCase {
    const char* name;
    const char* time;
    const char* step;
    const char* plotStep;
    bool closes;
    const char* message;  // nullptr: none
};

// Joins the fixture with the parameter interface, so that each case gets fresh params and an empty
// message list.
class SimParametersCloseTest : public SimParametersTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(SimParametersCloseTest, CloseCheck) {
    const CloseCase& c = GetParam();
    type(c.time, "0.0", c.step, c.plotStep);
    EXPECT_EQ(params.FormCloseQuery(ui), c.closes);
    if (c.message) {
        // ASSERT rather than EXPECT, since messages[0] must not be read when nothing was recorded.
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_EQ(ui.messages[0].caption, "Information");
        EXPECT_EQ(ui.messages[0].kind, MsgKind::Information);
        EXPECT_EQ(ui.messages[0].helpContext, 1021);
    } else {
        EXPECT_TRUE(ui.messages.empty());
    }
}

// The order is checked on the values, so "x" counts as 0 and fails. The length limit depends on
// Time / PlotStep: 16382 / 1 gives 16383 points with the one at the start and passes, and 10 /
// 3.2767 passes although 10 / 0.0001 is 100000. In HugeQuotient the order holds but the quotient
// overflows a double. For the divider, 32767.5 / 1 rounds to 32768, one beyond the 16-bit limit,
// while about three points keep the length check quiet.
INSTANTIATE_TEST_SUITE_P(
    Cases, SimParametersCloseTest,
    ::testing::Values(CloseCase{"Defaults", "10.0", "0.1", "1.0", true, nullptr},
                      CloseCase{"TimeEqualsPlotStep", "1.0", "0.1", "1.0", false, kOrderMessage},
                      CloseCase{"PlotStepBelowStep", "10", "0.5", "0.4", false, kOrderMessage},
                      CloseCase{"PlotStepEqualsStep", "10", "0.5", "0.5", true, nullptr},
                      CloseCase{"StepZero", "10", "0", "0", false, kOrderMessage},
                      CloseCase{"StepNotANumber", "10", "x", "1", false, kOrderMessage},
                      CloseCase{"Exactly16383Points", "16382", "1", "1", true, nullptr},
                      CloseCase{"TooManyPoints", "20000", "1", "1", false, kTooLongMessage},
                      CloseCase{"HugeQuotient", "1e300", "1e-300", "1e-300", false, kTooLongMessage},
                      // A run records every PlotStep / Step-th sample, a 16-bit count.
                      CloseCase{"IntervalOf32767Steps", "10", "0.0001", "3.2767", true, nullptr},
                      CloseCase{"IntervalRoundingTo32768Steps", "100000", "1", "32767.5", false, kDividerMessage},
                      CloseCase{"IntervalOf100000Steps", "1", "0.000001", "0.1", false, kDividerMessage}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimParametersTest, TooLongMeasurementIsShortenedInTheField) {
    type("20000", "2.5", "1", "1");
    EXPECT_FALSE(params.FormCloseQuery(ui));
    EXPECT_EQ(params.Text(Field::SimTime), "16382.000");
    EXPECT_EQ(params.Text(Field::DelayTime), "   2.500");
    EXPECT_TRUE(params.FormCloseQuery(ui)) << "the shortened time passes";
}

// OK stores the texts exactly as typed, "1.0" and not "   1.000", and does so even when the close
// check then refuses them.
TEST_F(SimParametersTest, OkWritesTheKeysBeforeTheCheck) {
    type("1.0", "0.0", "0.1", "1.0");  // refused by the close check
    params.OKBtnClick(ini);
    EXPECT_FALSE(params.FormCloseQuery(ui));
    EXPECT_EQ(getProfileString(ini, "SimParameter", "Time", "?"), "1.0");
    EXPECT_EQ(getProfileString(ini, "SimParameter", "Delay", "?"), "0.0");
    EXPECT_EQ(getProfileString(ini, "SimParameter", "Step", "?"), "0.1");
    EXPECT_EQ(getProfileString(ini, "SimParameter", "PlotStep", "?"), "1.0");
    EXPECT_EQ(getProfileString(ini, "SimParameter", "RealTime", "?"), "0");
    EXPECT_EQ(getProfileString(ini, "SimParameter", "AutoStop", "?"), "1");
}

TEST_F(SimParametersTest, CancelRestoresTheTimesOfTheShowingButKeepsTheBoxes) {
    // FormShow takes the snapshot that Cancel goes back to, so it has to run before the typing.
    params.FormShow();
    type("30", "1", "0.2", "2");
    params.SetEchtzeit(true);
    params.SetAutostop(false);
    params.CancelBtnClick();
    // The times return through the fixed-width form, hence "  10.000" where "10.0" stood before.
    // Both the typed step of 0.2 and the restored 0.1 lie above the real-time limit, so neither
    // clears the box.
    EXPECT_EQ(params.Text(Field::SimTime), "  10.000");
    EXPECT_EQ(params.Text(Field::StepTime), "  0.1000");
    EXPECT_DOUBLE_EQ(params.Values().PlotStep, 1.0);
    EXPECT_TRUE(params.Echtzeit());
    EXPECT_FALSE(params.Autostop());
    EXPECT_TRUE(params.FormCloseQuery(ui));
    EXPECT_FALSE(std::filesystem::exists(ini)) << "Cancel writes no settings";
}

}  // namespace
}  // namespace tavo
