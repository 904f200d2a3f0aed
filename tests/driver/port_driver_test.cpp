// The driver procedure: each message's answer and debug line, the I/O
// request encoding, and the settings read and written on the way.
#include "driver/port_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "driver/drv_protocol.h"
#include "driver_test_support.h"

namespace tavo::driver {
namespace {

using test::TempSystemIni;

// Answers with values no dummy would give, so a test sees both that the
// routine ran and that its answer is the message result.
class RecordingCard final : public IoCard {
public:
    // Each routine answers with its own base plus the channel, so a result alone names the routine
    // and channel: 1005 is this one on channel 5, 2007 is writeAnalogOutput on channel 7. The
    // bases lie 1000 or more apart and a channel is at most 255, so the answers cannot overlap.
    int32_t readAnalogInput(uint8_t c) override { return note("readAnalogInput", c, 0, 1000 + c); }
    int32_t writeAnalogOutput(uint8_t c, int32_t v) override { return note("writeAnalogOutput", c, v, 2000 + c); }
    int32_t readDigitalInput(uint8_t c) override { return note("readDigitalInput", c, 0, 3000 + c); }
    int32_t writeDigitalOutput(uint8_t c, int32_t v) override { return note("writeDigitalOutput", c, v, 4000 + c); }
    int32_t readCounter(uint8_t c) override { return note("readCounter", c, 0, 5000 + c); }
    // Takes no channel or value, so its call is noted with zeros and its answer is the bare base.
    int32_t resetCard() override { return note("resetCard", 0, 0, 15000); }

    // One text per routine run, in call order. Tests that loop over cases clear it between them
    // and compare the whole list, so a second, unexpected call shows up too.
    std::vector<std::string> calls;

private:
    // Notes the call as text and hands back the answer chosen by the routine. std::to_string
    // prints the uint8_t channel as a number, so channel 7 with value -42 becomes
    // "writeAnalogOutput(7,-42)" and not a control character.
    int32_t note(const char* name, uint8_t channel, int32_t value, int32_t answer) {
        calls.push_back(std::string(name) + "(" + std::to_string(channel) + "," + std::to_string(value) + ")");
        return answer;
    }
};

class PortDriverTest : public ::testing::Test {
protected:
    // The driver is declared before the card, the line list and the dialog answer that it refers
    // to. They are only bound here; the lambdas may run once the whole fixture is constructed,
    // which holds for messages sent from a test body.
    PortDriver driver{[this](std::string_view line) { lines.emplace_back(line); }, card,
                      [this](PortDriver&) {
                          // Counted at the moment the dialog is called, so a test can tell a line
                          // written before the dialog from one written after it.
                          linesWhenConfigured = lines.size();
                          return configureAnswer;
                      }};
    // Driver id and handle are fixed, arbitrary values; the tests vary just the message and its
    // two parameters.
    int32_t send(uint16_t message, int32_t lParam1 = 0, int32_t lParam2 = 0) {
        return driver.driverProc(0x11223344, 0x5566, message, lParam1, lParam2);
    }
    // Sets the flag in the running state directly, so a test gets debug lines without a settings
    // file or a load.
    void debugOn() { driver.state().debug = true; }

    TempSystemIni ini;
    RecordingCard card;
    std::vector<std::string> lines;
    // Also the reason why DRV_CONFIGURE is listed with result 1 in kMessages.
    int32_t configureAnswer = 1;
    std::size_t linesWhenConfigured = 0;
};

TEST(DebugLineFormat, ModuleLabelTabsAndEightHexDigits) {
    // The label brings a tab of its own and the formatter adds another, hence two tabs here and
    // one for DRV_USER below.
    EXPECT_EQ(formatDebugLine("DRV_OPEN\t", 0, 0x12),
              "PORTDRV: DRV_OPEN\t\tlParam1 = 00000000, lParam2 = 00000012\n\r");
    // Negative parameters are shown as their 32 bits, lower case.
    EXPECT_EQ(formatDebugLine("DRV_USER", -1, INT32_MIN),
              "PORTDRV: DRV_USER\tlParam1 = ffffffff, lParam2 = 80000000\n\r");
    // Leading zeros are kept, so the parameter columns stay eight digits wide.
    EXPECT_EQ(formatDebugLine("X", 0x00ABCDEF, 0x7FFFFFFF), "PORTDRV: X\tlParam1 = 00abcdef, lParam2 = 7fffffff\n\r");
}

struct MessageCase {
    uint16_t message;
    // Includes the trailing tab where the driver's line has one, since the expected line is built
    // from this text by formatDebugLine.
    const char* label;
    int32_t result;
};

// Every message except DRV_LOAD (which reads settings and writes two lines)
// and DRV_EXITAPPLICATION (which may write two).
const MessageCase kMessages[] = {
    {DRV_ENABLE, "DRV_ENABLE\t", 1},
    {DRV_OPEN, "DRV_OPEN\t", 1},
    {DRV_CLOSE, "DRV_CLOSE\t", 1},
    {DRV_DISABLE, "DRV_DISABLE\t", 1},
    {DRV_FREE, "DRV_FREE\t", 1},
    {DRV_CONFIGURE, "DRV_CONFIGURE\t", 1},
    {DRV_QUERYCONFIGURE, "DRV_QUERYCONFIGURE", 1},
    {DRV_INSTALL, "DRV_INSTALL\t", 1},
    {DRV_REMOVE, "DRV_REMOVE\t", 0},
    {DRV_EXITSESSION, "DRV_EXITSESSION", 0},
    {DRV_POWER, "DRV_POWER\t", 1},
    {DRV_USER, "DRV_USER", 0},
    {0x0000, "Untrapped message: 0", 0},
    {0x000D, "Untrapped message: d", 0},
    {0x000E, "Untrapped message: e", 0},
    {0x0010, "Untrapped message: 10", 0},
    {0x0800, "Untrapped message: 800", 0},
    {0x3FFF, "Untrapped message: 3fff", 0},
    {0x4001, "Untrapped message: 4001", 0},
    {0xFFFF, "Untrapped message: ffff", 0},
};

TEST_F(PortDriverTest, WithDebugOnEachMessageWritesExactlyItsLine) {
    debugOn();
    // One driver takes the whole table in order, so the debug flag must also survive DRV_DISABLE,
    // DRV_FREE, DRV_INSTALL and DRV_REMOVE; otherwise the later entries would find no line.
    for (const MessageCase& c : kMessages) {
        SCOPED_TRACE(c.label);
        lines.clear();
        // For DRV_USER these parameters would be request 0x03 on channel 0 and answer 3000 if the
        // high word were ignored. The 1 in the high word keeps the card out, which is why the
        // table can expect 0.
        EXPECT_EQ(send(c.message, 0x00010300, 0x12), c.result);
        // Stops the test on a wrong count, as lines[0] must not be read from an empty list.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], formatDebugLine(c.label, 0x00010300, 0x12));
    }
}

TEST_F(PortDriverTest, WithDebugOffNoMessageWritesAnything) {
    for (const MessageCase& c : kMessages) {
        SCOPED_TRACE(c.label);
        // With lParam1 = 2, DRV_USER sees request code 0 on channel 2, which reaches no routine,
        // so the table's result 0 holds here as well.
        EXPECT_EQ(send(c.message, 2, 0x12), c.result);
    }
    // Sent with a known kind of exit, which would write two lines if debug were on.
    EXPECT_EQ(send(DRV_EXITAPPLICATION, DRVEA_ABNORMALEXIT), 0);
    EXPECT_EQ(driver.unload(), 1);
    EXPECT_TRUE(lines.empty());
}

TEST_F(PortDriverTest, ExitApplicationNamesTheKindOfExit) {
    debugOn();
    struct {
        int32_t lParam1;
        // Lines expected after the message's own line; empty when the value names no known exit.
        std::vector<std::string> extra;
    } const cases[] = {
        {1, {"\t\tDRVEA_NORMALEXIT\n\r"}},
        {2, {"\t\tDRVEA_ABNORMALEXIT\n\r"}},
        {0, {}},
        {3, {}},
        {0x00010001, {}},  // the high word must be 0
        {0x00020002, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lParam1);
        lines.clear();
        EXPECT_EQ(send(DRV_EXITAPPLICATION, c.lParam1, 7), 0);
        // Comparing the complete list checks three things at once: the message line comes first,
        // the kind of exit follows it, and nothing else is written.
        std::vector<std::string> expected{formatDebugLine("DRV_EXITAPPLICATION", c.lParam1, 7)};
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(lines, expected);
    }
}

TEST_F(PortDriverTest, LoadReadsTheFlagFirstAndShowsZerosOnTheFirstLine) {
    ini.write("[Dummy]\r\nDebugMsgs=1\r\nAdress=800\r\n");
    // Debug is still off when the message arrives, so both lines can appear only if DebugMsgs was
    // read from the file before the first one was written.
    EXPECT_EQ(send(DRV_LOAD, 0x1234, 0x5678), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{formatDebugLine("TAVO Driver DUMMY\t", 0, 0),
                                               formatDebugLine("DRV_LOAD\t", 0x1234, 0x5678)}));
    EXPECT_EQ(driver.state().ioAddress, 800);

    // Switched off in the file: the next load is silent at once.
    ini.write("[Dummy]\r\nDebugMsgs=0\r\n");
    // Drops the two lines of the first load, so that an empty list afterwards speaks for the
    // second load alone.
    lines.clear();
    EXPECT_EQ(send(DRV_LOAD), 1);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(driver.state().debug);
    // The new file has no Adress key. The address goes back to the default 768 rather than keeping
    // the 800 of the earlier load.
    EXPECT_EQ(driver.state().ioAddress, 768);
}

// The first character after leading blanks decides: "007" and "  0  " switch debug off, while
// "off" and an empty value switch it on. A missing file, section or key counts as off, so a
// missing key and an empty one differ.
TEST_F(PortDriverTest, DebugMsgsIsOnUnlessItStartsWithZero) {
    struct {
        const char* file;
        bool on;
    } const cases[] = {
        {"", false},             // no file
        {"[Dummy]\r\n", false},  // no key
        {"[Dummy]\r\nDebugMsgs=0\r\n", false},
        {"[Dummy]\r\nDebugMsgs=1\r\n", true},
        {"[Dummy]\r\nDebugMsgs=\r\n", true},      // present but empty
        {"[Dummy]\r\nDebugMsgs=\"\"\r\n", true},  // empty in quotes
        {"[Dummy]\r\nDebugMsgs=007\r\n", false},
        {"[Dummy]\r\nDebugMsgs=  0  \r\n", false},
        {"[Dummy]\r\nDebugMsgs=off\r\n", true},
        {"[dummy]\r\ndebugmsgs=1\r\n", true},  // names regardless of case
        {"[Other]\r\nDebugMsgs=1\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // An empty text stands for no file at all, so the file left by the previous case has to be
        // removed.
        if (*c.file)
            ini.write(c.file);
        else
            ::unlink(ini.path().c_str());
        // Starts from the opposite of the expected flag; a load that left the flag untouched would
        // otherwise pass.
        driver.state().debug = !c.on;
        send(DRV_LOAD);
        EXPECT_EQ(driver.state().debug, c.on);
    }
}

// Digits count up to the first character that is not one, so "12abc" gives 12. Text without a
// leading digit, a sign or a number above 65535 gives 768; 65536 must not wrap round to 0. A
// hexadecimal prefix without digits, as in "0xZZ", gives 0 and not the default.
TEST(IoAddressValue, NumbersAndTheSafeDefault) {
    struct {
        const char* value;
        uint16_t address;
    } const cases[] = {
        {"768", 768},     {"848", 848},
        {"1000", 1000},   {"0", 0},
        {"65535", 65535}, {"0x310", 0x310},
        {"0X350", 0x350}, {"12abc", 12},
        {"abc", 768},     {"", 768},
        {"-5", 768},      {"+5", 768},
        {"65536", 768},   {"99999999999999999999999", 768},
        {"0xZZ", 0},      {"\xff\xfe", 768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ioAddressFromValue(c.value), c.address);
    }
}

TEST_F(PortDriverTest, LoadTakesTheAddressFromTheFile) {
    EXPECT_EQ(driver.state().ioAddress, 0);  // nothing until loaded
    ini.write("[Dummy]\r\nAdress=not a number\r\n");
    send(DRV_LOAD);
    EXPECT_EQ(driver.state().ioAddress, 768);
    // Blanks around the value are dropped before it is converted; the load also has to replace the
    // 768 set by the one before.
    ini.write("[Dummy]\r\nAdress=  832 \r\n");
    send(DRV_LOAD);
    EXPECT_EQ(driver.state().ioAddress, 832);
}

TEST_F(PortDriverTest, UserRequestsReachTheirRoutineOnlyWithAZeroHighWord) {
    struct {
        // The low byte is the channel, the next byte the request code, and the high word must be
        // 0. So 0x0480 is request 0x04 on channel 0x80, recorded as writeDigitalOutput on channel
        // 128 with answer 4000 + 128 = 4128.
        int32_t lParam1;
        int32_t lParam2;
        const char* call;  // nullptr: no routine runs
        int32_t result;
    } const cases[] = {
        {0x0100, 0, "readAnalogInput(0,0)", 1000},
        {0x01FF, 0, "readAnalogInput(255,0)", 1255},
        {0x0207, 42, "writeAnalogOutput(7,42)", 2007},
        {0x0207, -42, "writeAnalogOutput(7,-42)", 2007},
        {0x0301, 0, "readDigitalInput(1,0)", 3001},
        {0x0480, 0x7FFFFFFF, "writeDigitalOutput(128,2147483647)", 4128},
        {0x0505, 0, "readCounter(5,0)", 5005},
        {0x0F00, 9, "resetCard(0,0)", 15000},
        {0x0F33, 9, "resetCard(0,0)", 15000},  // reset takes no channel
        {0x00010105, 0, nullptr, 0},
        {0x01000105, 0, nullptr, 0},
        {static_cast<int32_t>(0x80000105u), 0, nullptr, 0},
        {-1, 0, nullptr, 0},
        {0x1000, 0, nullptr, 0},
        {0x2000, 0, nullptr, 0},
        {0x3000, 0, nullptr, 0},
        {0x4000, 0, nullptr, 0},
        {0x5005, 0, nullptr, 0},
        {0x0000, 0, nullptr, 0},
        {0x0600, 0, nullptr, 0},
        {0x0E00, 0, nullptr, 0},
        {0x6000, 0, nullptr, 0},
        {0xFF00, 0, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lParam1);
        // Without this a case that runs no routine would still see the call of the one before it.
        card.calls.clear();
        EXPECT_EQ(send(DRV_USER, c.lParam1, c.lParam2), c.result);
        // The result is not enough for the rejected requests: the empty call list proves that the
        // card was not touched, not merely that 0 came back.
        if (c.call)
            EXPECT_EQ(card.calls, std::vector<std::string>{c.call});
        else
            EXPECT_TRUE(card.calls.empty());
    }
}

TEST_F(PortDriverTest, RequestCodeAndChannelComeFromTheirOwnBytes) {
    // 0x0105: request 0x01 on channel 5, not request 0x05.
    EXPECT_EQ(send(DRV_USER, 0x0105), 1005);
    EXPECT_EQ(card.calls, std::vector<std::string>{"readAnalogInput(5,0)"});
    // A channel above 255 cannot be encoded; tavoRequest keeps it to 8 bits
    // so it never spills into the request code.
    card.calls.clear();
    // 300 is 0x12C, of which 0x2C = 44 remains after the mask. Added unmasked to request 0x03 in
    // the upper byte it would give 0x042C, a write to a digital output instead of a read.
    EXPECT_EQ(send(DRV_USER, tavoRequest(TAVO_REQ_DIGITAL_IN, 300)), 3000 + (300 & 0xFF));
    EXPECT_EQ(card.calls, std::vector<std::string>{"readDigitalInput(44,0)"});
}

TEST(DummyCardRequests, EveryRequestIsAnsweredWithZero) {
    DummyCard card;
    // Lines are thrown away and there is no dialog; DRV_USER needs neither.
    PortDriver driver([](std::string_view) {}, card, nullptr);
    // Mixes requests that reach a card routine, such as 0x0205 and 0x0F00, with codes that reach
    // none, such as 0x1000. With this card the caller cannot tell the two apart by the answer.
    for (int32_t request : {0x0100, 0x0205, 0x03FF, 0x0401, 0x0502, 0x0F00, 0x1000, 0x5000, 0x7F7F})
        EXPECT_EQ(driver.driverProc(0, 0, DRV_USER, request, 12345), 0) << request;
}

TEST_F(PortDriverTest, ConfigureWritesItsLineFirstAndAnswersWithTheDialogsResult) {
    debugOn();
    // Covers a positive, a zero and a negative answer, so a driver that turned the dialog's result
    // into a plain yes or no would fail.
    for (int32_t answer : {1, 0, -1}) {
        // The count taken inside the dialog is compared with 1, so lines from the previous round
        // must be gone.
        lines.clear();
        configureAnswer = answer;
        EXPECT_EQ(send(DRV_CONFIGURE, 0, 0), answer);
        EXPECT_EQ(linesWhenConfigured, 1u);
    }
    DummyCard dummy;
    // Without a dialog callback the message is answered with -1, the same value a dialog itself
    // can return.
    PortDriver noDialog([](std::string_view) {}, dummy, nullptr);
    EXPECT_EQ(noDialog.driverProc(0, 0, DRV_CONFIGURE, 0, 0), -1);
}

TEST_F(PortDriverTest, InstallResetsTheFlagsInTheFileOnly) {
    ini.write("; kept\r\n[Dummy]\r\nAdress=848\r\nDebugMsgs=1\r\n[boot]\r\ndrivers=mmsystem.dll\r\n");
    debugOn();
    EXPECT_EQ(send(DRV_INSTALL), 1);
    // DebugMsgs is changed where it stands, LoadAtBoot is added at the end of its section, and the
    // comment, the address and the other section stay byte for byte.
    EXPECT_EQ(ini.read(),
              "; kept\r\n[Dummy]\r\nAdress=848\r\nDebugMsgs=0\r\nLoadAtBoot=0\r\n[boot]\r\ndrivers=mmsystem.dll\r\n");
    // The running driver keeps its flag until it is loaded again.
    lines.clear();
    // One line from an ordinary message shows that debug is still on although the file now says 0.
    send(DRV_OPEN);
    EXPECT_EQ(lines.size(), 1u);
}

TEST_F(PortDriverTest, RemoveDeletesTheSectionAndLeavesTheBlankInTheBootList) {
    ini.write(
        "[boot]\r\ndrivers=mmsystem.dll dummy.drv\r\n[Dummy]\r\nDebugMsgs=1\r\nAdress=800\r\n"
        "[Other]\r\nkey=value\r\n");
    // 0 is the normal answer to this message, as in kMessages, and does not signal a failure.
    EXPECT_EQ(send(DRV_REMOVE), 0);
    // The whole [Dummy] section goes, heading included. In the boot list only the driver's name is
    // cut out, so the blank that separated it from mmsystem.dll stays.
    EXPECT_EQ(ini.read(), "[boot]\r\ndrivers=mmsystem.dll \r\n[Other]\r\nkey=value\r\n");
}

TEST_F(PortDriverTest, UnloadWritesTheExitLineWhileDebugIsOn) {
    EXPECT_EQ(driver.unload(), 1);
    EXPECT_TRUE(lines.empty());
    debugOn();
    EXPECT_EQ(driver.unload(), 1);
    // This line carries no parameters, so it is compared as plain text and not through
    // formatDebugLine.
    EXPECT_EQ(lines, std::vector<std::string>{"PORTDRV: _WEP\n\r"});
}

// A settings file in any state: the driver answers as with a missing one.
class BrokenSystemIniTest : public PortDriverTest {};

TEST_F(BrokenSystemIniTest, AFolderInPlaceOfTheFile) {
    // The path exists but can be neither read nor written as a file, which is a different failure
    // from a missing one.
    ASSERT_EQ(::mkdir(ini.path().c_str(), 0700), 0);
    EXPECT_EQ(send(DRV_LOAD), 1);
    EXPECT_FALSE(driver.state().debug);
    EXPECT_EQ(driver.state().ioAddress, 768);
    // Install and remove give their usual answers even though nothing can be saved; a failed write
    // is not reported through the message result.
    EXPECT_EQ(send(DRV_INSTALL), 1);
    EXPECT_EQ(send(DRV_REMOVE), 0);
}

TEST_F(BrokenSystemIniTest, AnUnreadableFile) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    ini.write("[Dummy]\r\nDebugMsgs=1\r\nAdress=800\r\n");
    // With no permission bits the content cannot be read, so the values 1 and 800 just written
    // must not show up in the state below.
    ASSERT_EQ(::chmod(ini.path().c_str(), 0), 0);
    EXPECT_EQ(send(DRV_LOAD), 1);
    EXPECT_FALSE(driver.state().debug);
    EXPECT_EQ(driver.state().ioAddress, 768);
    EXPECT_EQ(send(DRV_INSTALL), 1);
    EXPECT_EQ(send(DRV_REMOVE), 0);
}

TEST_F(BrokenSystemIniTest, AFileInAReadOnlyFolderIsReadAndLeftAlone) {
    const std::string before = "[Dummy]\r\nDebugMsgs=1\r\nAdress=800\r\n[boot]\r\ndrivers=a dummy.drv\r\n";
    ini.write(before);
    ASSERT_EQ(::chmod(ini.path().c_str(), 0400), 0);
    // A read-only file in a read-only folder rules out both ways to save: writing in place and
    // putting a new file beside it. The folder keeps its search right, so reading still works.
    ASSERT_EQ(::chmod(ini.dir().path().c_str(), 0500), 0);
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    EXPECT_EQ(send(DRV_LOAD), 1);
    // Unlike the unreadable file, this one has its values taken over in full.
    EXPECT_TRUE(driver.state().debug);
    EXPECT_EQ(driver.state().ioAddress, 800);
    EXPECT_EQ(send(DRV_INSTALL), 1);
    EXPECT_EQ(send(DRV_REMOVE), 0);
    EXPECT_EQ(ini.read(), before);
}

// Ordinary users, as CTest runs them: a save respects the file's own rights.
class SystemIniAsUser : public PortDriverTest {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests of this class need
        // no check of their own.
        if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser; CTest runs this as nobody";
    }
};

TEST_F(SystemIniAsUser, AWriteProtectedFileIsLeftAloneInAnyFolder) {
    const std::string before = "[Dummy]\r\nDebugMsgs=1\r\n[boot]\r\ndrivers=a dummy.drv\r\n";
    ini.write(before);
    // The folder stays writable, so replacing the file with a new one would succeed despite its
    // mode. The test demands that the file's own write protection is respected all the same.
    ASSERT_EQ(::chmod(ini.path().c_str(), 0444), 0);
    EXPECT_EQ(send(DRV_INSTALL), 1);
    EXPECT_EQ(send(DRV_REMOVE), 0);
    EXPECT_EQ(ini.read(), before);
    const std::filesystem::directory_iterator folder(ini.dir().path());
    // Just the settings file may be in the folder; a temporary file left by a refused save would
    // make the count 2.
    EXPECT_EQ(std::distance(begin(folder), end(folder)), 1) << "nothing beside it";
}

TEST_F(SystemIniAsUser, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    ini.write("[Dummy]\r\nDebugMsgs=1\r\nAdress=800\r\n[boot]\r\ndrivers=a dummy.drv\r\n");
    // No file can be created in the folder now, but the existing one may still be written, so the
    // changes have to go into it directly.
    ASSERT_EQ(::chmod(ini.dir().path().c_str(), 0500), 0);
    EXPECT_EQ(send(DRV_INSTALL), 1);
    EXPECT_EQ(send(DRV_REMOVE), 0);
    // State after both messages: the values written by the install disappear again with the
    // section, and the boot list loses the driver's name.
    EXPECT_EQ(ini.read(), "[boot]\r\ndrivers=a \r\n");
}

TEST_F(BrokenSystemIniTest, GarbageAroundTheKeys) {
    std::string garbage;
    // 7919 is odd, so each run of 256 steps passes through every byte value once, including NUL,
    // line ends and brackets; 4096 bytes hold 16 such runs.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    using namespace std::string_literals;
    // The s suffix makes a std::string of known length, so the NUL bytes stay in; a plain literal
    // would end at the first one. The lines between are damaged too: a heading without its
    // bracket, a key without a value and a value without a key.
    ini.write(garbage + "\r\n[Dummy\r\nAdress\r\n=5\r\n\0\0\0\r\n"s + garbage);
    EXPECT_EQ(send(DRV_LOAD), 1);
    EXPECT_EQ(driver.state().ioAddress, 768);
    EXPECT_EQ(send(DRV_INSTALL), 1);
    EXPECT_EQ(send(DRV_REMOVE), 0);
    // Loads once more after install and remove have worked on the damaged file, to see that what
    // they left can still be read and gives debug off.
    EXPECT_EQ(send(DRV_LOAD), 1);
    EXPECT_FALSE(driver.state().debug);
}

TEST_F(BrokenSystemIniTest, AnEnormousFileWithTheKeysAtItsEnd) {
    std::string big;
    big.reserve(16u << 20);
    // Fills 16 MiB with sections that carry the same key names but other values, so a search that
    // ignored the section would find DebugMsgs=0 and address 1.
    for (int i = 0; big.size() < (16u << 20); ++i)
        big += "[Section" + std::to_string(i) + "]\r\nDebugMsgs=0\r\nAdress=1\r\n" + std::string(200, 'x') + "\r\n";
    big += "[Dummy]\r\nDebugMsgs=1\r\nAdress=" + std::string(100000, '9') + "\r\n";
    ini.write(big);
    EXPECT_EQ(send(DRV_LOAD), 1);
    // The 1 can come only from the last section, so the reader got through the whole file and
    // matched the section name.
    EXPECT_TRUE(driver.state().debug);
    EXPECT_EQ(driver.state().ioAddress, 768);  // far too large for an address
}

}  // namespace
}  // namespace tavo::driver
