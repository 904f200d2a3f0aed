// Where system.ini is looked for, and that the driver's own folder is made
// when it writes there first.
#include "driver/system_ini.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "driver_test_support.h"

namespace tavo::driver {
namespace {

using test::ScopedEnv;
using test::TempDir;

// All three variables are set at first and then taken away one by one, so each step shows which
// source comes next.
TEST(SystemIniPath, NamedFileThenConfigFolderThenHome) {
    ScopedEnv env;
    env.set("HOME", "/home/someone");

    env.set("TAVO_SYSTEM_INI", "/tmp/elsewhere.ini");
    env.set("XDG_CONFIG_HOME", "/xdg");
    EXPECT_EQ(systemIniPath(), "/tmp/elsewhere.ini");
    EXPECT_FALSE(isDefaultSystemIni(systemIniPath()));

    // An empty variable counts as not set; the cleared one below has to give the same path.
    env.set("TAVO_SYSTEM_INI", "");
    EXPECT_EQ(systemIniPath(), "/xdg/TAVO/system.ini");
    EXPECT_TRUE(isDefaultSystemIni(systemIniPath()));

    env.clear("TAVO_SYSTEM_INI");
    EXPECT_EQ(systemIniPath(), "/xdg/TAVO/system.ini");

    env.set("XDG_CONFIG_HOME", "relative/folder");  // not absolute: ignored
    EXPECT_EQ(systemIniPath(), "/home/someone/.config/TAVO/system.ini");

    env.clear("XDG_CONFIG_HOME");
    EXPECT_EQ(systemIniPath(), "/home/someone/.config/TAVO/system.ini");
}

TEST(SystemIniPath, TheDefaultFolderIsMadeOnTheFirstWrite) {
    TempDir home;
    ScopedEnv env;
    env.clear("TAVO_SYSTEM_INI");
    env.clear("XDG_CONFIG_HOME");
    // Points the default path into an empty temporary folder, so the missing .config folder can be
    // observed.
    env.set("HOME", home.path().string());

    // With no file to read, the default passed as the third argument comes back.
    EXPECT_EQ(readIniString("Dummy", "Adress", "768", 255), "768");
    EXPECT_FALSE(std::filesystem::exists(home.path() / ".config"));  // reading makes nothing
    ASSERT_TRUE(writeIniString("Dummy", "Adress", "800"));
    // The new file gets its section heading first and CR LF line ends.
    EXPECT_EQ(test::readBytes(home.file(".config/TAVO/system.ini")), "[Dummy]\r\nAdress=800\r\n");
}

TEST(SystemIniPath, ANamedFileInAMissingFolderIsNotWritten) {
    TempDir dir;
    ScopedEnv env;
    env.set("TAVO_SYSTEM_INI", dir.file("missing/system.ini"));
    // Folders are made for the default path alone. A file named through the variable needs an
    // existing folder, so a mistyped path fails instead of creating a tree.
    EXPECT_FALSE(writeIniString("Dummy", "Adress", "800"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing"));
    EXPECT_EQ(readIniString("Dummy", "Adress", "768", 255), "768");
    EXPECT_TRUE(deleteIniSection("Dummy"));  // nothing to delete in a missing file
}

}  // namespace
}  // namespace tavo::driver
