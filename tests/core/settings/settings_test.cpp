/*
 * Runs Settings against real INI files in a temporary folder and compares both the values it hands
 * out and the bytes it leaves on disk. A typical test writes keys with writeProfileString, calls
 * ReadAtStart, changes values through the setters and then calls WriteAtEnd. The second fixture
 * adds a step between reading and setting: UseOwnFilesForStalePaths swaps unusable stored paths
 * for the program's own files during the run, while the INI file keeps the old text. The last test
 * covers how the program folder itself is found.
 */
#include "core/settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/platform/io_error.h"
#include "core/platform/profile.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // The trailing slash is part of the value, because the expectations append "LIB/" or
    // "DUMMY.DRV" straight to it.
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
    // Comparing bytes pins the CRLF line ends, the blank line between sections, the key order and
    // the empty "Last File=" entry. It also shows that WriteAtEnd adds no Driver section and no
    // SubsystemPath key here.
    EXPECT_EQ(test::readBytes(s.IniFile()),
              "[Path]\r\nRefDataPath=" + programDir() + "LIB/\r\nUseDataPath=" + programDir() +
                  "DATA/\r\n\r\n[Files]\r\nObject Database=" + programDir() + "LIB/DEFAULT.OBD\r\nLast File=\r\n");
}

TEST_F(SettingsTest, ObjectDatabaseDefaultFollowsTheRefDataPathJustRead) {
    Settings s(programDir());
    // Only the folder is stored, so the library name has to be built from it: "/opt/lib/" plus
    // "DEFAULT.OBD", not the program folder's LIB/.
    writeProfileString(s.IniFile(), "Path", "RefDataPath", "/opt/lib/");
    s.ReadAtStart();
    EXPECT_EQ(s.ObjectDatabase(), "/opt/lib/DEFAULT.OBD");
}

TEST_F(SettingsTest, LongNamesAreHeldWholeAndUnholdableNamesRefused) {
    Settings s(programDir());
    // The whole name has 6 + 100 + 1 + 200 + 4 = 311 characters, but its longest component has
    // only 204. That stays below the usual limit of 255 per component, so the platform can hold
    // it.
    const std::string longName = "/data/" + std::string(100, 'x') + "/" + std::string(200, 'y') + ".OBD";
    writeProfileString(s.IniFile(), "Files", "Object Database", longName);
    s.ReadAtStart();
    EXPECT_EQ(s.ObjectDatabase(), longName) << "no cut at 79 or 255 characters";

    s.SetLastFile(longName);
    EXPECT_EQ(s.LastFile(), longName);
    // Here a single component has 304 characters, which is over that limit although the whole path
    // is shorter than longName.
    const std::string componentTooLong = "/data/" + std::string(300, 'z') + ".SIM";
    try {
        s.SetLastFile(componentTooLong);
        FAIL() << "a name the platform cannot hold must be refused";
    } catch (const IoError& e) {
        EXPECT_STREQ(e.what(), "Ungültiger Dateiname");
    }
    // A refused name leaves the previous value in place.
    EXPECT_EQ(s.LastFile(), longName);

    // Writing the key directly goes around the setter's check. ReadAtStart then has to cope with
    // the bad name itself: it does not throw but falls back to the default driver.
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
    // The default follows the current library, so changing the library moves it without another
    // read: "/opt/bib/EIGENE.OBD" gives "/opt/bib/TEILSYS/".
    s.SetObjectDatabase("/opt/bib/EIGENE.OBD");
    EXPECT_EQ(s.SubsystemPath(), "/opt/bib/TEILSYS/");
    s.WriteAtEnd();
    // "fehlt" comes back only if the key is absent; an empty default could not tell a missing key
    // from an empty one.
    EXPECT_EQ(getProfileString(s.IniFile(), "Path", "SubsystemPath", "fehlt", 1000), "fehlt");

    s.SetSubsystemPath("/home/r/teile");
    EXPECT_EQ(s.SubsystemPath(), "/home/r/teile/");
    s.WriteSubsystemPath();
    // A fresh object proves that the value went through the file. StoredSubsystemPath returns the
    // text as it was set, while SubsystemPath adds the closing slash.
    Settings again(programDir());
    again.ReadAtStart();
    EXPECT_EQ(again.SubsystemPath(), "/home/r/teile/");
    EXPECT_EQ(again.StoredSubsystemPath(), "/home/r/teile");

    EXPECT_THROW(again.SetSubsystemPath("/data/" + std::string(300, 'z')), IoError);
    EXPECT_EQ(again.StoredSubsystemPath(), "/home/r/teile");

    // Clearing the path must reach the file through WriteAtEnd, or the third object would still
    // read "/home/r/teile". Its default lies below /opt/bib because the first WriteAtEnd stored
    // that library.
    again.SetSubsystemPath("");
    again.WriteAtEnd();
    Settings third(programDir());
    third.ReadAtStart();
    EXPECT_EQ(third.SubsystemPath(), "/opt/bib/TEILSYS/");
}

TEST_F(SettingsTest, WindowAndSetupKeysWithDefaultsAndHexValues) {
    Settings s(programDir());
    // No ReadAtStart comes first: these readers go to the file on each call, which is why the keys
    // changed below take effect at once.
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

    // "0x10" is read as hexadecimal 16, whereas "schnell" is no number and yields the default 500.
    writeProfileString(s.IniFile(), "Setup", "WorkGrid", "0x10");
    writeProfileString(s.IniFile(), "Setup", "VisualUpdate", "schnell");
    EXPECT_EQ(s.ReadWorkGrid(), 16);
    EXPECT_EQ(s.ReadVisualUpdate(), 500);

    // The braces fill the fields in the order X, Y, H, W. The negative X checks that the sign
    // survives the trip through the file.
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
    // A regular file in place of the folder makes the write fail whatever rights the test runs
    // with.
    test::writeBytes(dir.file("plain"), "x");
    Settings s(dir.file("plain") + "/");  // the "folder" is a file
    try {
        s.WriteAtEnd();
        FAIL() << "writing below a file must fail";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), "Kann nicht nach " + s.IniFile() + " schreiben");
    }
}

// A settings file shared with another installation, or left behind by one
// that was removed: the program folder P holds its own library, folder and
// driver; A is another program folder; E holds a library of the person's
// own; W does not exist.
class StalePathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Folders are made before the files that go into them. W is deliberately left out, so any
        // path below it is missing.
        for (const char* folder : {"P/LIB", "P/DATA", "A/LIB", "A/DATA", "E"}) fs::create_directories(dir.file(folder));
        for (const char* file : {"P/TAVO1", "P/LIB/DEFAULT.OBD", "P/DUMMY.DRV", "A/TAVO1", "A/LIB/DEFAULT.OBD",
                                 "A/LIB/EXTRA.OBD", "A/DUMMY.DRV", "E/MEIN.OBD", "E/MEIN.DRV"})
            test::writeBytes(dir.file(file), "x");
        // The target comes first, then the link: L leads to P, so the same files can be reached
        // under a path whose text differs.
        fs::create_directory_symlink(dir.file("P"), dir.file("L"));
    }
    // "@" stands for the temporary folder.
    std::string at(const std::string& name) const {
        std::string s = name;
        const auto i = s.find('@');
        if (i != std::string::npos) s.replace(i, 1, dir.path().string());
        return s;
    }
    test::TempDir dir;
};

TEST_F(StalePathsTest, GoneAndForeignDefaultsGiveWayForThisRunAndStayInTheFile) {
    // The first four paths go into the INI file in the order folder, library, driver, data folder;
    // the next four are the values expected in that same order.
    struct Case {
        const char* name;
        const char* refDataPath;
        const char* objectDatabase;
        const char* driver;
        const char* useDataPath;
        // What this run uses, and the fallbacks: key and run-time text ("" for
        // another installation's default).
        const char* usedRef;
        const char* usedLibrary;
        const char* usedDriver;
        const char* usedData;
        // The vectors are compared whole, so the order counts too: library, RefDataPath, driver,
        // UseDataPath.
        std::vector<std::pair<std::string, std::string>> fallbacks;
    };
    // Each path is judged on its own. If its folder is missing the text is "Pfad nicht gefunden",
    // as for W/DUMMY.DRV; if only the file is missing it is "Datei nicht gefunden", as for
    // E/WEG.DRV. Defaults of A give way although they exist, but A/LIB/EXTRA.OBD stays because it
    // is not a default. A missing UseDataPath is kept, and only one that belongs to another
    // installation is replaced.
    const Case cases[] = {
        {"everything there",
         "@/E/",
         "@/E/MEIN.OBD",
         "@/E/MEIN.DRV",
         "@/E/",
         "@/E/",
         "@/E/MEIN.OBD",
         "@/E/MEIN.DRV",
         "@/E/",
         {}},
        {"removed installation",
         "@/W/LIB/",
         "@/W/LIB/DEFAULT.OBD",
         "@/W/DUMMY.DRV",
         "@/E/",
         "@/P/LIB/",
         "@/P/LIB/DEFAULT.OBD",
         "@/P/DUMMY.DRV",
         "@/E/",
         {{"Object Database", "Pfad nicht gefunden"},
          {"RefDataPath", "Pfad nicht gefunden"},
          {"Drivername", "Pfad nicht gefunden"}}},
        {"own library there, its folder gone",
         "@/W/",
         "@/E/MEIN.OBD",
         "@/E/MEIN.DRV",
         "@/E/",
         "@/P/LIB/",
         "@/E/MEIN.OBD",
         "@/E/MEIN.DRV",
         "@/E/",
         {{"RefDataPath", "Pfad nicht gefunden"}}},
        {"driver gone from a folder that is there",
         "@/E/",
         "@/E/MEIN.OBD",
         "@/E/WEG.DRV",
         "@/E/",
         "@/E/",
         "@/E/MEIN.OBD",
         "@/P/DUMMY.DRV",
         "@/E/",
         {{"Drivername", "Datei nicht gefunden"}}},
        {"library file gone",
         "@/E/",
         "@/E/WEG.OBD",
         "@/E/MEIN.DRV",
         "@/E/",
         "@/E/",
         "@/P/LIB/DEFAULT.OBD",
         "@/E/MEIN.DRV",
         "@/E/",
         {{"Object Database", "Datei nicht gefunden"}}},
        {"another installation's defaults",
         "@/A/LIB/",
         "@/A/LIB/DEFAULT.OBD",
         "@/A/DUMMY.DRV",
         "@/A/DATA/",
         "@/P/LIB/",
         "@/P/LIB/DEFAULT.OBD",
         "@/P/DUMMY.DRV",
         "@/P/DATA/",
         {{"Object Database", ""}, {"RefDataPath", ""}, {"Drivername", ""}, {"UseDataPath", ""}}},
        {"a library chosen in another installation",
         "@/A/LIB/",
         "@/A/LIB/EXTRA.OBD",
         "@/E/MEIN.DRV",
         "@/E/",
         "@/P/LIB/",
         "@/A/LIB/EXTRA.OBD",
         "@/E/MEIN.DRV",
         "@/E/",
         {{"RefDataPath", ""}}},
        {"this program folder by another name",
         "@/L/LIB/",
         "@/L/LIB/DEFAULT.OBD",
         "@/L/DUMMY.DRV",
         "@/L/DATA/",
         "@/L/LIB/",
         "@/L/LIB/DEFAULT.OBD",
         "@/L/DUMMY.DRV",
         "@/L/DATA/",
         {}},
        {"a missing start folder of the dialogs",
         "@/E/",
         "@/E/MEIN.OBD",
         "@/E/MEIN.DRV",
         "@/W/",
         "@/E/",
         "@/E/MEIN.OBD",
         "@/E/MEIN.DRV",
         "@/W/",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is passed without a closing slash here, yet the expected paths still read
        // "P/LIB/".
        Settings s(dir.file("P"));
        // One INI file per case keeps the cases apart, as they share P. It must be set before the
        // keys are written, since they go to whatever IniFile returns.
        s.SetIniFile(dir.file(std::string(c.name) + ".INI"));
        writeProfileString(s.IniFile(), "Path", "RefDataPath", at(c.refDataPath));
        writeProfileString(s.IniFile(), "Path", "UseDataPath", at(c.useDataPath));
        writeProfileString(s.IniFile(), "Files", "Object Database", at(c.objectDatabase));
        // WriteAtEnd writes this key even when it is empty, so it has to be present beforehand for
        // the byte comparison to hold.
        writeProfileString(s.IniFile(), "Files", "Last File", "");
        writeProfileString(s.IniFile(), "Driver", "Drivername", at(c.driver));
        const std::string before = test::readBytes(s.IniFile());
        s.ReadAtStart();
        std::vector<std::pair<std::string, std::string>> got;
        for (const PathFallback& f : s.UseOwnFilesForStalePaths())
            got.emplace_back(f.Key, f.Missing ? ioErrorText(*f.Missing) : "");
        EXPECT_EQ(got, c.fallbacks);
        EXPECT_EQ(s.RefDataPath(), at(c.usedRef));
        EXPECT_EQ(s.ObjectDatabase(), at(c.usedLibrary));
        EXPECT_EQ(s.DriverName(), at(c.usedDriver));
        EXPECT_EQ(s.UseDataPath(), at(c.usedData));
        // The run may be using P's library by now, but writing must put back the stored text, such
        // as the path below W.
        s.WriteAtEnd();
        EXPECT_EQ(test::readBytes(s.IniFile()), before) << "the stored paths stay until they are set anew";
    }
}

TEST_F(StalePathsTest, WithoutOwnFilesTheStoredPathsStand) {
    // E has neither LIB/DEFAULT.OBD nor DUMMY.DRV, so there is nothing to fall back to: the list
    // stays empty and the missing paths remain in use.
    Settings s(dir.file("E"));
    writeProfileString(s.IniFile(), "Files", "Object Database", dir.file("W/LIB/DEFAULT.OBD"));
    writeProfileString(s.IniFile(), "Driver", "Drivername", dir.file("W/DUMMY.DRV"));
    s.ReadAtStart();
    EXPECT_TRUE(s.UseOwnFilesForStalePaths().empty());
    EXPECT_EQ(s.ObjectDatabase(), dir.file("W/LIB/DEFAULT.OBD"));
    EXPECT_EQ(s.DriverName(), dir.file("W/DUMMY.DRV"));
}

TEST_F(StalePathsTest, AValueSetAnewReplacesTheStoredOne) {
    Settings s(dir.file("P"));
    writeProfileString(s.IniFile(), "Path", "RefDataPath", dir.file("W/LIB/"));
    writeProfileString(s.IniFile(), "Files", "Object Database", dir.file("W/LIB/DEFAULT.OBD"));
    writeProfileString(s.IniFile(), "Driver", "Drivername", dir.file("W/DUMMY.DRV"));
    s.ReadAtStart();
    // The three are the library, its folder and the driver. UseDataPath is not stored, and its
    // default P/DATA exists.
    ASSERT_EQ(s.UseOwnFilesForStalePaths().size(), 3u);

    // Opening a library also ends the gone library folder, which nothing
    // else in the program could replace.
    s.SetObjectDatabase(dir.file("E/MEIN.OBD"));
    s.SetDriverName(dir.file("E/MEIN.DRV"));
    // Setting the library settles two entries, its own and RefDataPath, and setting the driver
    // settles the third.
    EXPECT_TRUE(s.Fallbacks().empty());
    EXPECT_EQ(s.RefDataPath(), dir.file("E/"));
    s.WriteAtEnd();
    // The driver name needs its own call, as WriteAtEnd does not store it.
    s.WriteDriverName();
    EXPECT_EQ(getProfileString(s.IniFile(), "Files", "Object Database", ""), dir.file("E/MEIN.OBD"));
    EXPECT_EQ(getProfileString(s.IniFile(), "Path", "RefDataPath", ""), dir.file("E/"));
    EXPECT_EQ(getProfileString(s.IniFile(), "Driver", "Drivername", ""), dir.file("E/MEIN.DRV"));
}

TEST(ProgramDir, IsTheFolderOfTheProgramWithItsSeparator) {
    EXPECT_EQ(ProgramDirOf("/work/build/TAVO/TAVO1"), "/work/build/TAVO/");
    // A bare name has no folder part, so the current folder stands in and the result still ends in
    // a slash.
    EXPECT_EQ(ProgramDirOf("TAVO1"), "./");
    const std::string here = CurrentProgramDir();
    // This has to stop the test on failure, because calling back() on an empty string is
    // undefined.
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(here.back(), '/');
    EXPECT_TRUE(std::filesystem::is_directory(here));
}

}  // namespace
}  // namespace tavo
