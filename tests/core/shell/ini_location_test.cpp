#include "core/shell/ini_location.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/temp_dir.h"

namespace tavo {
namespace {

TEST(ChooseIniFile, ProgramFolderWhenItCanBeWritten) {
    test::TempDir dir;
    const std::string programDir = dir.path().string() + "/";
    EXPECT_EQ(ChooseIniFile(programDir, "/nowhere/config", "/nowhere"), programDir + "TAVO.INI");
}

TEST(ChooseIniFile, ConfigurationFolderWhenTheProgramFolderCannotBeWritten) {
    test::TempDir dir;
    // A folder that does not exist cannot be written, whoever runs the test.
    const std::string programDir = dir.file("installed/TAVO/");
    const std::string config = dir.file("config");
    const std::string home = dir.file("home");

    struct Case {
        const char* name;
        std::string configHome;
        std::string expected;
    };
    const Case cases[] = {
        {"XDG_CONFIG_HOME set", config, config + "/TAVO/TAVO.INI"},
        {"XDG_CONFIG_HOME empty", "", home + "/.config/TAVO/TAVO.INI"},
        {"XDG_CONFIG_HOME relative", "relative/config", home + "/.config/TAVO/TAVO.INI"},
    };
    for (const Case& c : cases) {
        const std::string ini = ChooseIniFile(programDir, c.configHome, home);
        EXPECT_EQ(ini, c.expected) << c.name;
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(ini).parent_path())) << c.name;
    }
}

}  // namespace
}  // namespace tavo
