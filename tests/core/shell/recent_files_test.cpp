/*
 * Pins down the recent-files list in two steps: order, repeats and the limit in memory, then the
 * trip through an INI section. A separate list object reads back what another wrote, so the
 * comparison covers what reached the file and not what the writer still holds. Files live in a
 * temporary directory.
 */
#include "core/shell/recent_files.h"

#include <gtest/gtest.h>

#include "core/platform/profile.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

using Files = std::vector<std::string>;

TEST(RecentFiles, NewestFirstWithoutRepeatsAtMostEight) {
    RecentFiles r;
    for (int i = 1; i <= 9; ++i) r.Add("/d/F" + std::to_string(i) + ".SIM");
    // The ninth Add has already pushed F1 out. Adding F5 again moves it to the front, so the count
    // stays at eight and F2 survives.
    r.Add("/d/F5.SIM");
    EXPECT_EQ(r.Files(), (Files{"/d/F5.SIM", "/d/F9.SIM", "/d/F8.SIM", "/d/F7.SIM", "/d/F6.SIM", "/d/F4.SIM",
                                "/d/F3.SIM", "/d/F2.SIM"}));
    r.Remove("/d/F9.SIM");
    EXPECT_EQ(r.Files().size(), 7u);
    EXPECT_EQ(r.Files()[1], "/d/F8.SIM");
}

TEST(RecentFiles, WriteReadsBackAndLeavesOtherSectionsAlone) {
    test::TempDir dir;
    const std::string ini = dir.file("TAVO.INI");
    writeProfileString(ini, "Files", "Last File", "/d/A.SIM");
    RecentFiles r;
    // Blanks and non-ASCII letters must survive the profile file.
    r.Add("/d/Mit Blank.SIM");
    r.Add("/d/Übung.SIM");
    r.Add("/d/A.SIM");
    r.Write(ini);
    RecentFiles shorter;
    shorter.Add("/d/B.SIM");
    RecentFiles back;
    back.Read(ini);
    EXPECT_EQ(back.Files(), r.Files());
    // A shorter list replaces the whole section: no stale File2, File3.
    shorter.Write(ini);
    back.Read(ini);
    EXPECT_EQ(back.Files(), Files{"/d/B.SIM"});
    EXPECT_EQ(getProfileString(ini, "Files", "Last File", ""), "/d/A.SIM");
}

TEST(RecentFiles, ReadSkipsGapsAndRepeatsOfAnEditedFile) {
    test::TempDir dir;
    const std::string ini = dir.file("TAVO.INI");
    // File2 is missing, File4 repeats File1 and File9 lies beyond the eight entries, so two names
    // remain.
    test::writeBytes(ini, "[Recent Files]\r\nFile1=/d/A.SIM\r\nFile3=/d/B.SIM\r\nFile4=/d/A.SIM\r\nFile9=/d/C.SIM\r\n");
    RecentFiles r;
    r.Read(ini);
    EXPECT_EQ(r.Files(), (Files{"/d/A.SIM", "/d/B.SIM"}));
}

}  // namespace
}  // namespace tavo
