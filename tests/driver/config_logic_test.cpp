// The configuration dialog's rules without a window: what it shows when it
// opens and what OK stores.
#include "driver/config_logic.h"

#include <gtest/gtest.h>

#include <vector>

#include "driver/dialog_resource.h"
#include "driver/drv_protocol.h"
#include "driver_test_support.h"

namespace tavo::driver {
namespace {

// Checks the two steps around the dialog with plain values: initialChoices() turns the driver
// state and system.ini into DialogChoices, and applyOk() puts edited choices back into both. The
// mapping between button ids and port addresses that both depend on is tested first. The fixture
// tests share one DriverState and one temporary file, so a later step in a test starts from what
// the earlier applyOk() left. Expected files are compared whole, which also fixes the order of the
// keys.
TEST(AddressButtons, EachButtonStandsForTheAddressItShows) {
    for (const DialogControl& c : kDialogControls) {
        if (c.kind != ControlKind::RadioButton) continue;
        SCOPED_TRACE(c.text);
        // Base 16 accepts the 0x in front of the button's text.
        EXPECT_EQ(std::stoi(c.text, nullptr, 16), addressOfButton(c.id));
        EXPECT_EQ(addressButtonFor(addressOfButton(c.id)), c.id);
    }
}

// Each button covers the 8 addresses from its own up to the next: 772 is 0x304 and 0x307 still
// belongs to 0x300, while 0x308 is the next button. The last one covers 0x350 alone, so 0x351 has
// none, and 0 means no button.
TEST(AddressButtons, InBetweenAddressesRoundDownOutsideOnesHaveNone) {
    struct {
        uint16_t address;
        int button;
    } const cases[] = {
        {772, 1004}, {0x307, 1004}, {0x308, 1005}, {0x34F, 1013}, {0x350, 1014},
        {0x351, 0},  {0x2FF, 0},    {0, 0},        {1000, 0},     {0xFFFF, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(addressButtonFor(c.address), c.button) << c.address;
}

class ConfigLogicTest : public ::testing::Test {
protected:
    // Reads the state and the file anew at every call, as a freshly opened dialog would.
    DialogChoices opened() const { return initialChoices(state); }

    test::TempSystemIni ini;
    DriverState state;
};

TEST_F(ConfigLogicTest, OpeningShowsTheFlagTheBootKeyAndTheAddress) {
    struct {
        bool debug;
        uint16_t address;
        const char* file;
        // The order is debug box, load box, address button.
        DialogChoices shown;
    } const cases[] = {
        {false, 0x300, "", {false, false, 1004}},
        {true, 848, "[Dummy]\r\nLoadAtBoot=1\r\n", {true, true, 1014}},
        {false, 772, "[Dummy]\r\nLoadAtBoot=0\r\n", {false, false, 1004}},
        {true, 1000, "[Dummy]\r\nLoadAtBoot=\r\n", {true, true, 0}},  // empty is on
        {false, 0x2F8, "[Dummy]\r\nLoadAtBoot=yes\r\n", {false, true, 0}},
        {false, 0x320, "[Dummy]\r\nDebugMsgs=1\r\n", {false, false, 1008}},  // the flag, not the key
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ini.write(c.file);
        state.debug = c.debug;
        state.ioAddress = c.address;
        EXPECT_EQ(opened(), c.shown);
    }
}

TEST_F(ConfigLogicTest, OkWritesTheFlagAndTheChosenAddressInDecimal) {
    ini.write("[Dummy]\r\nAdress=848\r\n");
    state.ioAddress = 848;
    DialogChoices choices = opened();
    EXPECT_EQ(choices.addressButton, 1014);
    choices.addressButton = 1012;  // "0x340"
    choices.debugMessages = true;
    applyOk(state, choices);
    EXPECT_EQ(state.ioAddress, 832);
    EXPECT_TRUE(state.debug);
    EXPECT_EQ(ini.read(), "[Dummy]\r\nAdress=832\r\nDebugMsgs=1\r\n");

    // The address is not chosen again here; button 1012 is still in the choices and gives 832 once
    // more.
    choices.debugMessages = false;
    applyOk(state, choices);
    EXPECT_FALSE(state.debug);
    EXPECT_EQ(ini.read(), "[Dummy]\r\nAdress=832\r\nDebugMsgs=0\r\n");
}

TEST_F(ConfigLogicTest, WithNoButtonCheckedTheAddressIsKept) {
    state.ioAddress = 1000;
    const DialogChoices choices = opened();
    EXPECT_EQ(choices.addressButton, 0);
    applyOk(state, choices);
    EXPECT_EQ(state.ioAddress, 1000);
    // The address is written even without a checked button, with the value the state already had.
    EXPECT_EQ(ini.read(), "[Dummy]\r\nDebugMsgs=0\r\nAdress=1000\r\n");
}

TEST_F(ConfigLogicTest, TheBootListChangesOnlyWhenTheBoxChanges) {
    ini.write("[boot]\r\ndrivers=mmsystem.dll\r\n[Dummy]\r\nLoadAtBoot=0\r\n");
    state.ioAddress = 0x300;

    DialogChoices choices = opened();
    // The file says 0 and the choice says 1; this difference is what makes applyOk() touch the
    // boot list and the key.
    choices.loadAtBoot = true;
    applyOk(state, choices);
    EXPECT_TRUE(state.bootFlag);
    const std::string ticked =
        "[boot]\r\ndrivers=mmsystem.dll dummy.drv\r\n[Dummy]\r\nLoadAtBoot=1\r\nDebugMsgs=0\r\nAdress=768\r\n";
    EXPECT_EQ(ini.read(), ticked);

    // Still ticked: the key and the list are not written again, so even a
    // list edited meanwhile stays as it is.
    ini.write("[boot]\r\ndrivers=mmsystem.dll\r\n[Dummy]\r\nLoadAtBoot=1\r\nDebugMsgs=0\r\nAdress=768\r\n");
    choices = opened();
    EXPECT_TRUE(choices.loadAtBoot);
    applyOk(state, choices);
    EXPECT_EQ(ini.read(), "[boot]\r\ndrivers=mmsystem.dll\r\n[Dummy]\r\nLoadAtBoot=1\r\nDebugMsgs=0\r\nAdress=768\r\n");

    // The list is put back with dummy.drv in it, so that clearing the box has something to remove.
    // The blank in front of the name stays behind.
    ini.write(ticked);
    choices = opened();
    choices.loadAtBoot = false;
    applyOk(state, choices);
    EXPECT_FALSE(state.bootFlag);
    EXPECT_EQ(ini.read(),
              "[boot]\r\ndrivers=mmsystem.dll \r\n[Dummy]\r\nLoadAtBoot=0\r\nDebugMsgs=0\r\nAdress=768\r\n");
}

TEST_F(ConfigLogicTest, TheNewDebugFlagDecidesTheVeryNextMessage) {
    std::vector<std::string> lines;
    DummyCard card;
    // The driver's debug lines go into the vector and not to standard error, so they can be
    // counted.
    PortDriver driver([&lines](std::string_view line) { lines.emplace_back(line); }, card, nullptr);
    driver.driverProc(0, 0, DRV_LOAD, 0, 0);
    ASSERT_TRUE(lines.empty());

    // The choices are applied to the driver's own state, not to the fixture's, so the next message
    // sees them without another DRV_LOAD.
    DialogChoices choices = initialChoices(driver.state());
    choices.debugMessages = true;
    applyOk(driver.state(), choices);
    driver.driverProc(0, 0, DRV_OPEN, 0, 0x12);
    EXPECT_EQ(lines, std::vector<std::string>{formatDebugLine("DRV_OPEN\t", 0, 0x12)});

    choices.debugMessages = false;
    applyOk(driver.state(), choices);
    driver.driverProc(0, 0, DRV_CLOSE, 0, 0);
    // Still the one line from DRV_OPEN: DRV_CLOSE added nothing.
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(ConfigLogicTest, OkOnAnUnwritableFileStillSetsTheDriverState) {
    ASSERT_EQ(::mkdir(ini.path().c_str(), 0700), 0);
    state.ioAddress = 0x300;
    // The state must take the new values although none of them can be saved. Button 1010 is 0x300
    // + 6 * 8 = 0x330.
    applyOk(state, {true, true, 1010});
    EXPECT_TRUE(state.debug);
    EXPECT_TRUE(state.bootFlag);
    EXPECT_EQ(state.ioAddress, 0x330);
}

}  // namespace
}  // namespace tavo::driver
