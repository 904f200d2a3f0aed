/*
 * Pins down where the program keeps its settings file and where its file dialogs start, depending
 * on what it may write. The tests build a program folder, a configuration folder and a home folder
 * in a temporary directory, restrict permissions and ask ChooseIniFile or ChooseUseDataPath for a
 * path. The larger ones pass that path to a Settings object in the order of a program run:
 * SetIniFile, ReadAtStart, then WriteAtEnd. getProfileString then looks into the chosen file
 * directly. Tests that depend on permission bits use the fixture IniLocationAsUser, because those
 * bits do not stop the superuser.
 */
#include "core/shell/ini_location.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "core/platform/profile.h"
#include "core/settings/settings.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

TEST(ChooseIniFile, ProgramFolderWhenItCanBeWritten) {
    test::TempDir dir;
    // The expected path is the folder plus the bare file name, so the trailing slash belongs to
    // the argument.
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
    // An empty or relative value counts as not set, so the choice falls back to .config below the
    // home folder. A relative path would otherwise depend on the directory the program was started
    // in.
    const Case cases[] = {
        {"XDG_CONFIG_HOME set", config, config + "/TAVO/TAVO.INI"},
        {"XDG_CONFIG_HOME empty", "", home + "/.config/TAVO/TAVO.INI"},
        {"XDG_CONFIG_HOME relative", "relative/config", home + "/.config/TAVO/TAVO.INI"},
    };
    for (const Case& c : cases) {
        const std::string ini = ChooseIniFile(programDir, c.configHome, home);
        EXPECT_EQ(ini, c.expected) << c.name;
        // The folder has to exist once the path is returned, although none of config, home or
        // their subfolders was created here.
        EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(ini).parent_path())) << c.name;
    }
}

// An installed copy: its folder belongs to someone else. The suite needs an
// ordinary user; CTest runs it as one.
class IniLocationAsUser : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so no expectation fails merely
        // because root can write everywhere.
        if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser; CTest runs this as nobody";
    }
};

TEST_F(IniLocationAsUser, ReadOnlyProgramFolderOrFileSendsTheSettingsToTheConfigurationFolder) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    const std::string kept = "[Path]\r\nUseDataPath=/messplatz/DATA/\r\n\r\n[Setup]\r\nWorkGrid=16\r\n";
    const auto ownerRead = fs::perms::owner_read;
    const auto ownerReadExec = fs::perms::owner_read | fs::perms::owner_exec;
    struct Case {
        const char* name;
        fs::perms folder;
        const char* file;  // nullptr: no TAVO.INI in the program folder
        // Applied only when there is a file; the row without one passes none as a filler.
        fs::perms fileBits;
        // True where the program folder's file can be read, so its data path and grid of 16 carry
        // over. False expects the defaults: DATA/ below the program folder and a grid of 8.
        bool startsFromTheFile;
    };
    const Case cases[] = {
        {"folder without write permission", ownerReadExec, nullptr, fs::perms::none, false},
        {"folder without write permission, with a settings file", ownerReadExec, kept.c_str(), ownerRead, true},
        {"settings file without write permission", fs::perms::owner_all, kept.c_str(), ownerRead, true},
        {"settings file that cannot be read either", fs::perms::owner_all, kept.c_str(), fs::perms::none, false},
        // Its settings cannot be read, and every write of one key would
        // read the file first and fail.
        {"settings file that can be written but not read", fs::perms::owner_all, kept.c_str(), fs::perms::owner_write,
         false},
    };
    for (const Case& c : cases) {
        // Each row gets folders of its own, named after the case. A settings file left in a shared
        // configuration folder would be kept by the next row and hide what that row checks.
        const std::string programDir = dir.file(std::string("prog ") + c.name + "/");
        const std::string config = dir.file(std::string("config ") + c.name);
        fs::create_directories(programDir);
        if (c.file != nullptr) {
            test::writeBytes(programDir + "TAVO.INI", c.file);
            fs::permissions(programDir + "TAVO.INI", c.fileBits);
        }
        // The folder is locked last, since creating TAVO.INI in it needs write permission on the
        // folder.
        fs::permissions(programDir, c.folder);
        const std::string ini = ChooseIniFile(programDir, config, dir.file("home"));
        EXPECT_EQ(ini, config + "/TAVO/TAVO.INI") << c.name;
        Settings settings(programDir);
        settings.SetIniFile(ini);
        settings.ReadAtStart();
        // The paths, times and grid of the program folder's file are the
        // ones the program starts with.
        EXPECT_EQ(settings.UseDataPath(), c.startsFromTheFile ? "/messplatz/DATA/" : programDir + "DATA/") << c.name;
        EXPECT_EQ(settings.ReadWorkGrid(), c.startsFromTheFile ? 16 : 8) << c.name;
        // Ending the program writes there without a failure.
        settings.SetUseDataPath("/anderswo/");
        EXPECT_NO_THROW(settings.WriteAtEnd()) << c.name;
        EXPECT_EQ(getProfileString(ini, "Path", "UseDataPath", ""), "/anderswo/") << c.name;

        // The copy is made once: the next start keeps what this one wrote.
        fs::permissions(programDir, fs::perms::owner_all);
        // Reading the original back needs permissions that some rows took away. They are granted
        // for the comparison, which shows the file was not altered, and then set back so that the
        // second choice meets the same situation as the first.
        if (c.file != nullptr) {
            fs::permissions(programDir + "TAVO.INI", fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(test::readBytes(programDir + "TAVO.INI"), c.file) << c.name;
            fs::permissions(programDir + "TAVO.INI", c.fileBits);
        }
        fs::permissions(programDir, c.folder);
        EXPECT_EQ(ChooseIniFile(programDir, config, dir.file("home")), ini) << c.name;
        // Had the second call copied again, rows that start from the file would show
        // /messplatz/DATA/ here.
        EXPECT_EQ(getProfileString(ini, "Path", "UseDataPath", ""), "/anderswo/") << c.name;
        // Entries of a folder can be deleted only with write permission on it, so the permission
        // comes back before the temporary directory goes.
        fs::permissions(programDir, fs::perms::owner_all);
    }
}

TEST_F(IniLocationAsUser, WithoutRoomForACopyTheProgramFolderFileIsRead) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    const std::string programDir = dir.file("prog/");
    fs::create_directories(programDir);
    test::writeBytes(programDir + "TAVO.INI", "[Setup]\r\nWorkGrid=16\r\n");
    fs::permissions(programDir + "TAVO.INI", fs::perms::owner_read);
    const std::string config = dir.file("config");
    fs::create_directories(config + "/TAVO");
    // The target folder exists but accepts no new file, so the copy must fail. The read-only file
    // in the program folder is then still the better choice, as its grid of 16 can be read.
    fs::permissions(config + "/TAVO", fs::perms::owner_read | fs::perms::owner_exec);
    const std::string ini = ChooseIniFile(programDir, config, dir.file("home"));
    fs::permissions(config + "/TAVO", fs::perms::owner_all);
    EXPECT_EQ(ini, programDir + "TAVO.INI");
    Settings settings(programDir);
    settings.SetIniFile(ini);
    EXPECT_EQ(settings.ReadWorkGrid(), 16);
    EXPECT_FALSE(fs::exists(config + "/TAVO/TAVO.INI"));
}

TEST(ChooseUseDataPath, AWritableProgramFolderKeepsItsDataFolder) {
    test::TempDir dir;
    const std::string programDir = dir.path().string() + "/";
    EXPECT_EQ(ChooseUseDataPath(programDir, dir.file("home")), programDir + "DATA/");
    // Without a trailing slash the result is the same, so the function adds the separator itself.
    // The empty home folder does not matter while the program folder can be written.
    EXPECT_EQ(ChooseUseDataPath(dir.path().string(), ""), programDir + "DATA/");
}

// An installed copy starts Open and Save As in the person's own folder; a
// folder TAVO.INI names still wins, and the examples stay where they are.
TEST_F(IniLocationAsUser, AnInstalledCopyStartsTheFileDialogsInTheHomeFolder) {
    namespace fs = std::filesystem;
    test::TempDir dir;
    const std::string programDir = dir.file("installed/");
    const std::string home = dir.file("home");
    fs::create_directories(programDir + "DATA");
    fs::create_directories(home);
    test::writeBytes(programDir + "DATA/PID.SIM", "[VERSION]\r\n");
    // Locked only after DATA and its file exist. Read and execute still let the program list the
    // folder and reach the examples.
    fs::permissions(programDir, fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_EQ(ChooseUseDataPath(programDir, home), home + "/");
    EXPECT_EQ(ChooseUseDataPath(programDir, ""), programDir + "DATA/") << "without a home folder";

    const std::string ini = ChooseIniFile(programDir, dir.file("config"), home);
    Settings settings(programDir);
    settings.SetIniFile(ini);
    // The default is set before ReadAtStart, so a path in the file can replace it. With none
    // there, the home folder stays in force and WriteAtEnd stores it.
    settings.SetDefaultUseDataPath(ChooseUseDataPath(programDir, home));
    EXPECT_EQ(settings.UseDataPath(), home + "/");
    settings.ReadAtStart();
    EXPECT_EQ(settings.UseDataPath(), home + "/");
    EXPECT_EQ(settings.RefDataPath(), programDir + "LIB/");
    settings.WriteAtEnd();
    EXPECT_EQ(getProfileString(ini, "Path", "UseDataPath", ""), home + "/");

    // Stands for a folder the person picked. A fresh Settings object given the same default must
    // prefer it to the home folder.
    writeProfileString(ini, "Path", "UseDataPath", dir.file("chosen/"));
    Settings again(programDir);
    again.SetIniFile(ini);
    again.SetDefaultUseDataPath(ChooseUseDataPath(programDir, home));
    again.ReadAtStart();
    EXPECT_EQ(again.UseDataPath(), dir.file("chosen/"));

    EXPECT_EQ(test::readBytes(programDir + "DATA/PID.SIM"), "[VERSION]\r\n");
    fs::permissions(programDir, fs::perms::owner_all);
}

}  // namespace
}  // namespace tavo
