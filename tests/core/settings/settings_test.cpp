#include "core/settings/settings.h"

#include <gtest/gtest.h>

#include <string>

#include "core/platform/io_error.h"
#include "core/platform/profile.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

class SettingsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string programDir() const { return dir.path().string() + "/"; }
};

TEST_F(SettingsTest, FirstStartUsesDefaultsBelowProgramDirAndWritesPathAndFilesAtEnd) {
    Settings s(programDir());
    s.ReadAtStart();
    EXPECT_EQ(s.RefDataPath(), programDir() + "LIB/");
    EXPECT_EQ(s.UseDataPath(), programDir() + "DATA/");
    EXPECT_EQ(s.ObjectDatabase(), programDir() + "LIB/DEFAULT.OBD");
    EXPECT_EQ(s.LastFile(), "");
    EXPECT_EQ(s.DriverName(), programDir() + "DUMMY.DRV");
    EXPECT_FALSE(std::filesystem::exists(s.IniFile())) << "reading must not create the file";

    s.WriteAtEnd();
    EXPECT_EQ(test::readBytes(s.IniFile()),
              "[Path]\r\nRefDataPath=" + programDir() + "LIB/\r\nUseDataPath=" + programDir() +
                  "DATA/\r\n\r\n[Files]\r\nObject Database=" + programDir() + "LIB/DEFAULT.OBD\r\nLast File=\r\n");
}

TEST_F(SettingsTest, ObjectDatabaseDefaultFollowsTheRefDataPathJustRead) {
    Settings s(programDir());
    writeProfileString(s.IniFile(), "Path", "RefDataPath", "/opt/lib/");
    s.ReadAtStart();
    EXPECT_EQ(s.ObjectDatabase(), "/opt/lib/DEFAULT.OBD");
}

TEST_F(SettingsTest, LongNamesAreHeldWholeAndUnholdableNamesRefused) {
    Settings s(programDir());
    const std::string longName = "/data/" + std::string(100, 'x') + "/" + std::string(200, 'y') + ".OBD";
    writeProfileString(s.IniFile(), "Files", "Object Database", longName);
    s.ReadAtStart();
    EXPECT_EQ(s.ObjectDatabase(), longName) << "no cut at 79 or 255 characters";

    s.SetLastFile(longName);
    EXPECT_EQ(s.LastFile(), longName);
    const std::string componentTooLong = "/data/" + std::string(300, 'z') + ".SIM";
    try {
        s.SetLastFile(componentTooLong);
        FAIL() << "a name the platform cannot hold must be refused";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Ungültiger Dateiname");
    }
    EXPECT_EQ(s.LastFile(), longName);

    writeProfileString(s.IniFile(), "Driver", "Drivername", componentTooLong);
    s.ReadAtStart();
    EXPECT_EQ(s.DriverName(), programDir() + "DUMMY.DRV");
}

// The palette's subsystem folder: TEILSYS/ beside the object library while
// TAVO.INI has no key (and then none is written), else the key's folder;
// an empty key is the default again.
TEST_F(SettingsTest, SubsystemPathDefaultsBesideTheLibraryAndIsKeptOnceSet) {
    Settings s(programDir());
    s.ReadAtStart();
    EXPECT_EQ(s.SubsystemPath(), programDir() + "LIB/TEILSYS/");
    s.SetObjectDatabase("/opt/bib/EIGENE.OBD");
    EXPECT_EQ(s.SubsystemPath(), "/opt/bib/TEILSYS/");
    s.WriteAtEnd();
    EXPECT_EQ(getProfileString(s.IniFile(), "Path", "SubsystemPath", "fehlt", 1000), "fehlt");

    s.SetSubsystemPath("/home/r/teile");
    EXPECT_EQ(s.SubsystemPath(), "/home/r/teile/");
    s.WriteSubsystemPath();
    Settings again(programDir());
    again.ReadAtStart();
    EXPECT_EQ(again.SubsystemPath(), "/home/r/teile/");
    EXPECT_EQ(again.StoredSubsystemPath(), "/home/r/teile");

    EXPECT_THROW(again.SetSubsystemPath("/data/" + std::string(300, 'z')), IoError);
    EXPECT_EQ(again.StoredSubsystemPath(), "/home/r/teile");

    again.SetSubsystemPath("");
    again.WriteAtEnd();
    Settings third(programDir());
    third.ReadAtStart();
    EXPECT_EQ(third.SubsystemPath(), "/opt/bib/TEILSYS/");
}

TEST_F(SettingsTest, WindowAndSetupKeysWithDefaultsAndHexValues) {
    Settings s(programDir());
    const WindowPlacement work = s.ReadWorksheetPlacement();
    EXPECT_EQ(work.X, 100);
    EXPECT_EQ(work.Y, 100);
    EXPECT_EQ(work.H, 200);
    EXPECT_EQ(work.W, 200);
    const WindowPlacement bar = s.ReadPaletteWindowPlacement();
    EXPECT_EQ(bar.X, 10);
    EXPECT_EQ(bar.Y, 100);
    EXPECT_EQ(bar.H, 200);
    EXPECT_EQ(bar.W, 200);
    EXPECT_EQ(s.ReadWorkGrid(), 8);
    EXPECT_EQ(s.ReadVisualUpdate(), 500);

    writeProfileString(s.IniFile(), "Setup", "WorkGrid", "0x10");
    writeProfileString(s.IniFile(), "Setup", "VisualUpdate", "schnell");
    EXPECT_EQ(s.ReadWorkGrid(), 16);
    EXPECT_EQ(s.ReadVisualUpdate(), 500);

    s.WriteWorksheetPlacement({-5, 7, 300, 400});
    const WindowPlacement back = s.ReadWorksheetPlacement();
    EXPECT_EQ(back.X, -5);
    EXPECT_EQ(back.Y, 7);
    EXPECT_EQ(back.H, 300);
    EXPECT_EQ(back.W, 400);
    s.WriteSetup(1, 2000);
    EXPECT_EQ(s.ReadWorkGrid(), 1);
    EXPECT_EQ(s.ReadVisualUpdate(), 2000);
}

TEST_F(SettingsTest, FailedWriteNamesTheSettingsFile) {
    test::writeBytes(dir.file("plain"), "x");
    Settings s(dir.file("plain") + "/");  // the "folder" is a file
    try {
        s.WriteAtEnd();
        FAIL() << "writing below a file must fail";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), "Kann nicht nach " + s.IniFile() + " schreiben");
    }
}

TEST(ProgramDir, IsTheFolderOfTheProgramWithItsSeparator) {
    EXPECT_EQ(ProgramDirOf("/work/build/TAVO/TAVO1"), "/work/build/TAVO/");
    EXPECT_EQ(ProgramDirOf("TAVO1"), "./");
    const std::string here = CurrentProgramDir();
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(here.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(here));
}

}  // namespace
}  // namespace tavo
