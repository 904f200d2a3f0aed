// The boot list: the text change itself, and the list read and written whole
// in system.ini however long it is.
#include "driver/boot_list.h"

#include <gtest/gtest.h>

#include "driver_test_support.h"

namespace tavo::driver {
namespace {

// Runs changeBootList() on literal lists, then updateBootList() on a temporary system.ini, and
// compares the results byte for byte. The fixture's TempSystemIni sets TAVO_SYSTEM_INI before a
// test body runs, so updateBootList() needs no path; a test prepares the file with write() and
// checks it with read(). Both follow one rule: Add puts a blank and dummy.drv at the end unless
// that text already occurs somewhere, and Remove cuts out the first occurrence but leaves the
// blanks around it.
TEST(ChangeBootList, AddAndRemoveAsPlainCaseSensitiveText) {
    struct {
        const char* list;
        BootListChange change;
        const char* result;
    } const cases[] = {
        {"", BootListChange::Add, " dummy.drv"},
        {"mmsystem.dll", BootListChange::Add, "mmsystem.dll dummy.drv"},
        {"mmsystem.dll dummy.drv", BootListChange::Add, "mmsystem.dll dummy.drv"},
        {"dummy.drv mmsystem.dll", BootListChange::Add, "dummy.drv mmsystem.dll"},
        {"xdummy.drvx", BootListChange::Add, "xdummy.drvx"},  // a substring is enough
        {"DUMMY.DRV", BootListChange::Add, "DUMMY.DRV dummy.drv"},
        {"mmsystem.dll dummy.drv", BootListChange::Remove, "mmsystem.dll "},
        {"dummy.drv mmsystem.dll", BootListChange::Remove, " mmsystem.dll"},
        {"a dummy.drv b dummy.drv", BootListChange::Remove, "a  b dummy.drv"},  // first only
        {"xdummy.drvx", BootListChange::Remove, "xx"},
        {"DUMMY.DRV", BootListChange::Remove, "DUMMY.DRV"},
        {"", BootListChange::Remove, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(changeBootList(c.list, c.change), c.result);
    }
}

class BootListFileTest : public ::testing::Test {
protected:
    test::TempSystemIni ini;
};

TEST_F(BootListFileTest, WrittenBackAlsoWhenNothingChanged) {
    ini.write("[boot]\r\ndrivers=mmsystem.dll\r\n");
    ASSERT_TRUE(updateBootList(BootListChange::Remove));
    EXPECT_EQ(ini.read(), "[boot]\r\ndrivers=mmsystem.dll\r\n");
    ::unlink(ini.path().c_str());
    // With no file at all Remove still succeeds, and creates one holding an empty drivers key.
    ASSERT_TRUE(updateBootList(BootListChange::Remove));
    EXPECT_EQ(ini.read(), "[boot]\r\ndrivers=\r\n");
}

TEST_F(BootListFileTest, AListLongerThanAnyBufferIsNeitherCutNorOverrun) {
    std::string list;
    // Every entry ends in a blank; the last blank is taken off below because Add puts its own in
    // front of dummy.drv.
    for (int i = 0; list.size() < 5000; ++i) list += "driver" + std::to_string(i) + ".drv ";
    list.pop_back();
    ini.write("[boot]\r\ndrivers=" + list + "\r\n");

    ASSERT_TRUE(updateBootList(BootListChange::Add));
    EXPECT_EQ(ini.read(), "[boot]\r\ndrivers=" + list + " dummy.drv\r\n");
    ASSERT_TRUE(updateBootList(BootListChange::Add));
    EXPECT_EQ(ini.read(), "[boot]\r\ndrivers=" + list + " dummy.drv\r\n");
    ASSERT_TRUE(updateBootList(BootListChange::Remove));
    EXPECT_EQ(ini.read(), "[boot]\r\ndrivers=" + list + " \r\n");
}

TEST_F(BootListFileTest, AnUnwritableFileIsReported) {
    // A folder in the file's place makes writing fail even for root, whom permission bits would
    // not stop.
    ASSERT_EQ(::mkdir(ini.path().c_str(), 0700), 0);
    EXPECT_FALSE(updateBootList(BootListChange::Add));
}

}  // namespace
}  // namespace tavo::driver
