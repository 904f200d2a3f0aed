// DUMMY.DRV as the engine meets it: loaded with dlopen from the program
// folder, its entry points looked up by name, and a whole lifecycle of
// messages against a temporary system.ini, with the debug lines caught from
// standard error.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "driver/drv_protocol.h"
#include "driver_test_support.h"

namespace {

using tavo::test::ScopedEnv;
using tavo::test::StderrCapture;
using tavo::test::TempSystemIni;

// Loads the built module, sends it driver messages through its C entry points, and compares return
// values, system.ini and the exact debug text. line() builds the text expected for one message,
// with both parameters as eight hex digits and the unusual \n\r at the end. The fixture clears the
// display variables before each test, so a request for the dialog has to come back with -1. A test
// writes system.ini before DRV_LOAD, which reads it, and calls load() before send(). The last two
// tests look at the module file with nm and objcopy and do not load it.
std::string line(const std::string& label, uint32_t lParam1, uint32_t lParam2) {
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, "\tlParam1 = %08x, lParam2 = %08x\n\r", lParam1, lParam2);
    return "PORTDRV: " + label + numbers;
}

class DriverModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No window system: the dialog cannot be shown here.
        env.clear("DISPLAY");
        env.clear("WAYLAND_DISPLAY");
        env.clear("QT_QPA_PLATFORM");
    }
    void TearDown() override {
        // Closes the module when a test ended early or never called unload(). The fixture's
        // members still exist here, so the module is unloaded while TAVO_SYSTEM_INI names the
        // temporary file.
        if (module) dlclose(module);
    }

    void load() {
        module = dlopen(TAVO_DUMMY_DRV, RTLD_NOW | RTLD_LOCAL);
        // A failed ASSERT only leaves load(), so the test body goes on with null entry points.
        ASSERT_NE(module, nullptr) << dlerror();
        driverProc = reinterpret_cast<TavoDriverProc>(dlsym(module, TAVO_DRIVER_PROC_NAME));
        configureDialog = reinterpret_cast<TavoConfigureDialog>(dlsym(module, TAVO_CONFIGURE_DIALOG_NAME));
        ASSERT_NE(driverProc, nullptr);
        ASSERT_NE(configureDialog, nullptr);
    }
    void unload() {
        ASSERT_EQ(dlclose(module), 0);
        // Keeps TearDown() from closing the same handle twice.
        module = nullptr;
    }
    int32_t send(uint16_t message, int32_t lParam1 = 0, int32_t lParam2 = 0) {
        return driverProc(1, 1, message, lParam1, lParam2);
    }

    ScopedEnv env;
    TempSystemIni ini;
    void* module = nullptr;
    TavoDriverProc driverProc = nullptr;
    TavoConfigureDialog configureDialog = nullptr;
};

TEST_F(DriverModuleTest, AWholeLifecycleWithDebugOutputOn) {
    // DebugMsgs with an empty value counts as on.
    ini.write("[Dummy]\r\nDebugMsgs=\r\nAdress=848\r\n[boot]\r\ndrivers=mmsystem.dll dummy.drv\r\n");
    StderrCapture err;
    load();
    EXPECT_EQ(send(DRV_LOAD, 0x1234, 0x5678), 1);
    EXPECT_EQ(send(DRV_ENABLE), 1);
    EXPECT_EQ(send(DRV_OPEN, 0, 0x12), 1);
    EXPECT_EQ(send(DRV_QUERYCONFIGURE), 1);
    EXPECT_EQ(send(DRV_CONFIGURE), -1);
    // tavoRequest() puts the request into the high byte and the channel into the low one: analog
    // input on channel 3 is 0x0103, analog output on channel 4 is 0x0204.
    EXPECT_EQ(send(DRV_USER, tavoRequest(TAVO_REQ_ANALOG_IN, 3)), 0);
    EXPECT_EQ(send(DRV_USER, tavoRequest(TAVO_REQ_ANALOG_OUT, 4), 4711), 0);
    EXPECT_EQ(send(DRV_USER, 0x0105), 0);
    EXPECT_EQ(send(DRV_USER, 0x00030105), 0);
    EXPECT_EQ(send(DRV_USER, tavoRequest(TAVO_REQ_RESET, 0)), 0);
    // A message number the driver does not know returns 0 and is logged with its number in hex.
    EXPECT_EQ(send(0x0800, 5, 6), 0);
    EXPECT_EQ(send(DRV_POWER), 1);
    EXPECT_EQ(send(DRV_EXITSESSION), 0);
    EXPECT_EQ(send(DRV_EXITAPPLICATION, DRVEA_ABNORMALEXIT), 0);
    EXPECT_EQ(send(DRV_EXITAPPLICATION, DRVEA_NORMALEXIT), 0);
    EXPECT_EQ(send(DRV_CLOSE), 1);
    EXPECT_EQ(send(DRV_DISABLE), 1);
    EXPECT_EQ(send(DRV_FREE), 1);

    // DRV_INSTALL writes DebugMsgs=0 to the file, yet the running driver keeps its flag, so
    // DRV_REMOVE is still logged below.
    EXPECT_EQ(send(DRV_INSTALL), 1);
    EXPECT_EQ(ini.read(),
              "[Dummy]\r\nDebugMsgs=0\r\nAdress=848\r\nLoadAtBoot=0\r\n[boot]\r\ndrivers=mmsystem.dll dummy.drv\r\n");
    // Removing takes out the whole [Dummy] section and the name in the boot list.
    EXPECT_EQ(send(DRV_REMOVE), 0);
    EXPECT_EQ(ini.read(), "[boot]\r\ndrivers=mmsystem.dll \r\n");

    EXPECT_EQ(configureDialog(nullptr), -1);
    // Must come before err.text(), because the closing _WEP line is written while the module is
    // unloaded.
    unload();

    // DRV_LOAD gives two lines, the driver's name with zeros and then its own. The value 4711
    // appears as 00001267.
    const std::string expected =
        line("TAVO Driver DUMMY\t", 0, 0) + line("DRV_LOAD\t", 0x1234, 0x5678) + line("DRV_ENABLE\t", 0, 0) +
        "PORTDRV: DRV_OPEN\t\tlParam1 = 00000000, lParam2 = 00000012\n\r" + line("DRV_QUERYCONFIGURE", 0, 0) +
        line("DRV_CONFIGURE\t", 0, 0) + line("DRV_USER", 0x0103, 0) + line("DRV_USER", 0x0204, 4711) +
        line("DRV_USER", 0x0105, 0) + line("DRV_USER", 0x00030105, 0) + line("DRV_USER", 0x0F00, 0) +
        "PORTDRV: Untrapped message: 800\tlParam1 = 00000005, lParam2 = 00000006\n\r" + line("DRV_POWER\t", 0, 0) +
        line("DRV_EXITSESSION", 0, 0) + line("DRV_EXITAPPLICATION", 2, 0) + "\t\tDRVEA_ABNORMALEXIT\n\r" +
        line("DRV_EXITAPPLICATION", 1, 0) + "\t\tDRVEA_NORMALEXIT\n\r" + line("DRV_CLOSE\t", 0, 0) +
        line("DRV_DISABLE\t", 0, 0) + line("DRV_FREE\t", 0, 0) + line("DRV_INSTALL\t", 0, 0) +
        line("DRV_REMOVE\t", 0, 0) + "PORTDRV: _WEP\n\r";
    EXPECT_EQ(err.text(), expected);
}

TEST_F(DriverModuleTest, WithDebugOutputOffNothingIsWritten) {
    ini.write("[Dummy]\r\nDebugMsgs=0\r\n");
    StderrCapture err;
    load();
    const int messages[] = {DRV_LOAD,  DRV_ENABLE,          DRV_OPEN,  DRV_QUERYCONFIGURE, DRV_CONFIGURE,
                            DRV_USER,  DRV_EXITAPPLICATION, DRV_CLOSE, DRV_DISABLE,        DRV_FREE,
                            DRV_POWER, DRV_EXITSESSION,     0x0800};
    // lParam1 is 2 for all of them, which for DRV_EXITAPPLICATION is the abnormal exit, so its
    // extra line must be silent too.
    for (int message : messages) send(static_cast<uint16_t>(message), 2, 0);
    unload();
    EXPECT_EQ(err.text(), "");
}

TEST_F(DriverModuleTest, EachLoadOfTheModuleStartsWithTheInitialState) {
    ini.write("[Dummy]\r\nDebugMsgs=1\r\n");
    {
        // A capture of its own for the first load; it ends with the block, so none of its lines
        // reach the second one.
        StderrCapture err;
        load();
        send(DRV_LOAD);
        unload();
        EXPECT_EQ(err.text(), line("TAVO Driver DUMMY\t", 0, 0) + line("DRV_LOAD\t", 0, 0) + "PORTDRV: _WEP\n\r");
    }
    StderrCapture err;
    load();
    send(DRV_OPEN);  // no DRV_LOAD yet: debug output is off
    // If the first dlclose() had left the module in memory, its debug flag would still be on and
    // lines would show up here.
    unload();
    EXPECT_EQ(err.text(), "");
}

TEST_F(DriverModuleTest, NoWindowSystemMeansNoDialog) {
    load();
    // A null pointer unsets the variable, while an empty string sets it to nothing; neither may
    // count as a window system.
    struct {
        const char* display;
        const char* wayland;
    } const cases[] = {
        {nullptr, nullptr},
        {":4711", nullptr},  // no such X server
        {"", ""},
        {"garbage", nullptr},
        {":x.y", nullptr},
        {nullptr, "wayland-4711"},  // no such compositor socket
        {nullptr, "/nonexistent/wayland-0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display ? c.display : "(unset)");
        if (c.display)
            env.set("DISPLAY", c.display);
        else
            env.clear("DISPLAY");
        if (c.wayland)
            env.set("WAYLAND_DISPLAY", c.wayland);
        else
            env.clear("WAYLAND_DISPLAY");
        // The module stays loaded over all cases, so the environment has to be looked at again at
        // every call.
        EXPECT_EQ(send(DRV_CONFIGURE), -1);
        EXPECT_EQ(configureDialog(nullptr), -1);
    }
}

TEST_F(DriverModuleTest, OnlyTheTwoEntryPointsAreExported) {
    const std::string command = "nm -D --defined-only '" TAVO_DUMMY_DRV "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::set<std::string> exported;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        char kind = 0;
        char name[4000];
        // A line of nm is address, kind and name. Absolute symbols (A), such as version names, are
        // not entry points and are skipped. The width 3999 leaves room for the terminating zero.
        if (std::sscanf(buffer, "%*s %c %3999s", &kind, name) == 2 && kind != 'A') exported.insert(name);
    }
    // popen() succeeds even if the command cannot be run; only the exit status shows that nm
    // worked.
    ASSERT_EQ(pclose(pipe), 0);
    EXPECT_EQ(exported, (std::set<std::string>{"ConfigureDialog", "DriverProc"}));
}

TEST(DriverModuleFile, CarriesItsDescription) {
    FILE* pipe = popen("objcopy -O binary --only-section=.tavo.description '" TAVO_DUMMY_DRV "' /dev/stdout", "r");
    ASSERT_NE(pipe, nullptr);
    std::string bytes;
    char buffer[256];
    // Read as raw bytes, since the section contains a zero byte.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);
    // The text has 41 characters; the length 42 takes in the terminating zero, which is part of
    // the section.
    EXPECT_EQ(bytes, std::string("Foo[Bar]:This section makes no difference", 42));
}

}  // namespace
