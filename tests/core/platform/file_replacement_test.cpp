// FileReplacement, the save every writer uses: links, long names, kept
// permissions, in-place writes, leftovers of killed saves, and failures that
// leave the old file as it was. The suite SaveAsUser needs an ordinary user;
// CTest runs it as one.
#include "core/platform/file_replacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/platform/io_error.h"
#include "core/platform/profile.h"
#include "core/platform/text_file.h"
#include "support/full_disk.h"
#include "support/numbered.h"
#include "support/temp_dir.h"

namespace tavo {
namespace {

namespace fs = std::filesystem;
using test::readBytes;
using test::TempDir;
using test::writeBytes;

// Directory order is unspecified, so the names are sorted to compare with fixed lists. The order
// goes by bytes, which puts capitals before small letters. Because every entry is listed, a
// forgotten temporary file makes such a comparison fail.
std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// Nothing takes the place of the old file until commit; an IoError from any of the three steps
// passes to the caller.
void save(const std::string& path, const std::string& bytes) {
    FileReplacement out(path);
    out.write(bytes);
    out.commit();
}

// The mask keeps the nine permission bits plus set-user, set-group and sticky. stat follows links,
// so a link reports the mode of its target, and a failed call is recorded and yields 0 from the
// zeroed struct.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST(FileReplacement, SavesThroughSymbolicLinksAndKeepsThem) {
    TempDir dir;
    fs::create_directory(dir.file("real"));
    const std::string real = dir.file("real/DATA.SIM");
    writeBytes(real, "old");
    ::chmod(real.c_str(), 0640);
    // A relative target counts from the folder that holds the link, not from the working directory
    // of the test.
    fs::create_symlink("real/DATA.SIM", dir.file("relative.SIM"));
    fs::create_symlink(dir.file("relative.SIM"), dir.file("chain.SIM"));  // a link to a link
    fs::create_symlink("real/NEW.SIM", dir.file("dangling.SIM"));

    save(dir.file("chain.SIM"), "new");
    // Renaming a new file onto the given path would turn the link into a plain file, so both links
    // of the chain are checked.
    EXPECT_TRUE(fs::is_symlink(dir.file("chain.SIM")));
    EXPECT_TRUE(fs::is_symlink(dir.file("relative.SIM")));
    EXPECT_EQ(readBytes(real), "new");
    EXPECT_EQ(modeOf(real), 0640u);
    // A link to a missing file creates the file it names.
    save(dir.file("dangling.SIM"), "created");
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling.SIM")));
    EXPECT_EQ(readBytes(dir.file("real/NEW.SIM")), "created");
    // Had a temporary file been left beside the real target, it would show up in this list.
    EXPECT_EQ(entries(dir.file("real")), (std::vector<std::string>{"DATA.SIM", "NEW.SIM"}));

    fs::create_symlink("loop-b", dir.file("loop-a"));
    fs::create_symlink("loop-a", dir.file("loop-b"));
    // Two links that name each other lead to no file, so the save has to give up with an error
    // instead of following them forever.
    EXPECT_THROW(save(dir.file("loop-a"), "x"), IoError);
}

TEST(FileReplacement, EveryNameThatFitsTheFolderCanBeSaved) {
    TempDir dir;
    // The ending takes 4 characters, so length 5 is "n.PLT". A temporary name adds 16 characters:
    // a name of 239 just reaches 255, while one of 240 would need 256 and has to be shortened. The
    // values lie on both sides of that border and at the upper limit.
    for (const std::size_t length : {5u, 239u, 240u, 245u, 250u, 254u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".PLT";
        const std::string content = test::numbered("v", static_cast<long>(length));
        save(dir.file(name), content);
        EXPECT_EQ(readBytes(dir.file(name)), content) << length;
        save(dir.file(name), "again");  // over an existing file as well
        EXPECT_EQ(readBytes(dir.file(name)), "again") << length;
        fs::remove(dir.file(name));
        // With the saved file removed the folder must be empty, which shows that the shortened
        // temporary names were cleared away too.
        EXPECT_TRUE(entries(dir.path()).empty()) << length;
    }
    try {
        save(dir.file(std::string(256, 'n')), "x");
        ADD_FAILURE() << "a name longer than the folder holds was saved";
    } catch (const IoError& e) {
        EXPECT_EQ(e.code(), IoErrorCode::InvalidFileName);
    }
}

TEST(FileReplacement, TemporaryNamesFitAndTellTheirTarget) {
    // Multi-byte characters at the cut stay whole.
    std::string umlauts;
    while (umlauts.size() < 255) umlauts += "\xC3\xA4";
    // Each character takes 2 bytes, so the loop stops at 256; cutting to 254 leaves 127 whole
    // characters in a name that still fits.
    umlauts.resize(254);
    const std::string longA = std::string(250, 'a') + "1";
    const std::string longB = std::string(250, 'a') + "2";
    for (const std::string& name : {std::string("x"), std::string(239, 'b'), longA, longB, umlauts}) {
        const std::string stem = detail::tempStem(name, 255);
        // The 16 is the length of the tail built below: a dot, six characters, another dot and the
        // eight of "tavo-tmp".
        EXPECT_LE(stem.size() + 16, 255u) << name;
        EXPECT_EQ(stem.rfind(name.substr(0, 8), 0), 0u) << "the stem starts with the name";
        const std::string temp = stem + ".Ab3x9Z.tavo-tmp";
        EXPECT_TRUE(detail::isTempName(temp, stem));
        // Recognition has to be exact at both ends, or a save could take a user's file or another
        // target's temporary file for its own leftover.
        EXPECT_FALSE(detail::isTempName(stem + ".Ab3x9Z.tavo-tmpx", stem));
        EXPECT_FALSE(detail::isTempName(stem + "x.Ab3x9Z.tavo-tmp", stem));
        if (name == umlauts) {
            // Nine bytes of the shortened stem are counted as an addition to the name; the rest
            // must be even, since each character has 2 bytes. At the longest stem of 239 that
            // leaves 230 bytes, or 115 characters.
            EXPECT_EQ((stem.size() - 9) % 2, 0u) << "cut between two characters";
        }
    }
    // The two names differ only in their last byte, which the cut drops, so the stem needs
    // something more than the leading part to tell them apart.
    EXPECT_NE(detail::tempStem(longA, 255), detail::tempStem(longB, 255));
    EXPECT_EQ(detail::tempStem(std::string(239, 'b'), 255), std::string(239, 'b'));
}

TEST(FileReplacement, TheTemporaryFileIsRecognisableAndGoesWithoutCommit) {
    TempDir dir;
    const std::string f = dir.file("old.SIM");
    writeBytes(f, "old contents");
    {
        // The inner block ends the object's life without a commit, and its destructor has to
        // remove the temporary file.
        FileReplacement out(f);
        out.write(std::string(100000, 'x'));  // more than one buffer reaches the disk
        const auto names = entries(dir.path());
        // The target's name is the beginning of the temporary one and therefore sorts first, so
        // names[1] is the temporary file.
        ASSERT_EQ(names.size(), 2u);
        EXPECT_TRUE(detail::isTempName(names[1], "old.SIM")) << names[1];
    }
    EXPECT_EQ(readBytes(f), "old contents");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"old.SIM"});
}

TEST(FileReplacement, ASuccessfulSaveRemovesTheLeftoversOfKilledSaves) {
    TempDir dir;
    const std::string f = dir.file("DATA.SIM");
    writeBytes(dir.file("DATA.SIM.k1lled.tavo-tmp"), "half");
    writeBytes(dir.file("DATA.SIM.dead02.tavo-tmp"), "half");
    writeBytes(dir.file("OTHER.SIM.k1lled.tavo-tmp"), "another target's");
    writeBytes(dir.file("DATA.SIM.notours"), "the user's");
    // A save still running holds the lock on its file.
    writeBytes(dir.file("DATA.SIM.runnin.tavo-tmp"), "in use");
    const int held = ::open(dir.file("DATA.SIM.runnin.tavo-tmp").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // flock locks belong to the open file, not to the process. A second open of the same file
    // conflicts with this one even here, which lets the test play the part of another running
    // save.
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // The target does not exist yet, so clearing leftovers must work for a first save as well.
    save(f, "new");
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"DATA.SIM", "DATA.SIM.notours", "DATA.SIM.runnin.tavo-tmp",
                                                             "OTHER.SIM.k1lled.tavo-tmp"}));
    ::close(held);
    // Closing the descriptor gave up the lock, so the file that was in use before now counts as a
    // leftover.
    save(f, "newer");
    EXPECT_EQ(entries(dir.path()),
              (std::vector<std::string>{"DATA.SIM", "DATA.SIM.notours", "OTHER.SIM.k1lled.tavo-tmp"}));
}

TEST(FileReplacement, ASaveKilledHalfWayIsClearedByTheNextOne) {
    TempDir dir;
    const std::string f = dir.file("MESSUNG.PLT");
    writeBytes(f, "old");
    for (int kill = 0; kill < 3; ++kill) {
        // A real child process is needed because SIGKILL ends it without running a destructor,
        // which leaves the temporary file behind.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileReplacement out(f);
            out.write(std::string(200000, 'x'));
            ::raise(SIGKILL);  // no destructor, no commit
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Confirms that the signal ended the child, so the state examined below is that of an
        // interrupted save.
        ASSERT_TRUE(WIFSIGNALED(status));
    }
    // The later children did not remove the files of the earlier ones: opening and writing clear
    // nothing, only the completed save below does.
    EXPECT_EQ(entries(dir.path()).size(), 4u) << "three leftovers beside the file";
    EXPECT_EQ(readBytes(f), "old");
    save(f, "new");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"MESSUNG.PLT"});
    EXPECT_EQ(readBytes(f), "new");
}

TEST(FileReplacement, APipeIsWrittenToNotReplaced) {
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("pipe", dir.file("link"));
    std::string got;
    // Opening a pipe for writing waits until someone opens it for reading, so the reader needs its
    // own thread and must start before the save.
    std::thread reader([&] { got = readBytes(fifo); });
    save(dir.file("link"), "through the pipe");
    // The reader finishes once the writing end is closed; got may be looked at only after the
    // join, because the other thread fills it.
    reader.join();
    EXPECT_EQ(got, "through the pipe");
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"link", "pipe"}));
}

TEST(FileReplacement, OpenErrors) {
    TempDir dir;
    writeBytes(dir.file("plain"), "x");
    fs::create_directory(dir.file("folder"));
    // A missing folder and a plain file used as a folder both count as a path not found. A target
    // that is itself a folder is refused access, with or without a slash at the end.
    const std::pair<std::string, IoErrorCode> table[] = {
        {dir.file("no-folder") + "/a.SIM", IoErrorCode::PathNotFound},
        {dir.file("plain") + "/a.SIM", IoErrorCode::PathNotFound},
        {dir.file("folder"), IoErrorCode::AccessDenied},
        {dir.file("folder") + "/", IoErrorCode::AccessDenied},
    };
    for (const auto& [path, code] : table) {
        try {
            // The constructor alone has to raise the error, so a caller learns of a bad path
            // before it writes anything.
            FileReplacement out(path);
            ADD_FAILURE() << path;
        } catch (const IoError& e) {
            EXPECT_EQ(e.code(), code) << path;
        }
    }
    EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"folder", "plain"}));
}

TEST(FileReplacement, ANewFileGetsWhatTheUmaskGives) {
    TempDir dir;
    for (const mode_t mask : {022u, 027u, 077u}) {
        // The umask belongs to the whole process, so the old value is kept and put back straight
        // after the save.
        const mode_t old = ::umask(mask);
        // Each mask gets a file name of its own, since saving over an existing file would keep
        // that file's permissions instead.
        const std::string f = dir.file("NEU" + std::to_string(mask) + ".SIM");
        save(f, "new");
        ::umask(old);
        // A mask of 022 gives 0644, 027 gives 0640 and 077 gives 0600.
        EXPECT_EQ(modeOf(f), 0666u & ~mask) << std::oct << mask;
    }
}

// A group this process may give a file other than its own: any for the
// superuser, else one it belongs to besides; its own where it has no other.
gid_t anotherGroup() {
    if (::geteuid() == 0) return ::getegid() == 4242 ? 4243 : 4242;
    // The first call only asks for the number of groups and the second fills the list. A result of
    // -1 is raised to 0, so an error ends as an empty list and the process's own group is used.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    groups.resize(static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
    for (const gid_t g : groups)
        if (g != ::getegid()) return g;
    return ::getegid();
}

// An owner this process may give a file: any for the superuser (who saves
// a person's file for them and must leave it theirs), else only its own.
uid_t anotherOwner() { return ::geteuid() == 0 ? 4242 : ::geteuid(); }

TEST(FileReplacement, TheNewFileKeepsTheOldOwnerAndGroupWhereAllowed) {
    TempDir dir;
    const std::string f = dir.file("DATA.PLT");
    writeBytes(f, "old");
    const uid_t owner = anotherOwner();
    const gid_t group = anotherGroup();
    ASSERT_EQ(::chown(f.c_str(), owner, group), 0);
    // Set after the owner change, because chown may clear the set-group bit.
    ASSERT_EQ(::chmod(f.c_str(), 02660), 0);
    save(f, "new");
    struct stat st {};
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, owner);
    EXPECT_EQ(st.st_gid, group);
    EXPECT_EQ(st.st_mode & 07777, 02660u) << "with the set-group bit";
    EXPECT_EQ(readBytes(f), "new");
}

// ---- as an ordinary user ------------------------------------------------

class SaveAsUser : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping inside SetUp keeps GoogleTest from running the test body.
        if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser; CTest runs this as nobody";
    }
};

// The program's writers over one save, each with the text of its failure.
struct Writer {
    const char* name;
    std::function<void(const std::string&)> save;
    // Takes the path because the message of writeProfileString names the file, while the other two
    // writers give a fixed text.
    std::function<std::string(const std::string&)> refusal;
};

const Writer kWriters[] = {
    {"FileReplacement", [](const std::string& f) { save(f, "new"); },
     [](const std::string&) { return std::string("Zugriff verweigert"); }},
    {"TextWriter",
     [](const std::string& f) {
         TextWriter w(f);
         w.writeLine("new");
         w.commit();
     },
     [](const std::string&) { return std::string("Zugriff verweigert"); }},
    {"profile", [](const std::string& f) { writeProfileString(f, "A", "k", "new"); },
     [](const std::string& f) { return "Kann nicht nach " + f + " schreiben"; }},
};

// Replacing a file by renaming needs write permission on the folder only, so the file's own
// protection counts for nothing unless the save looks at it. Each writer is tried directly and
// through a link.
TEST_F(SaveAsUser, AWriteProtectedFileIsRefusedAndLeftAlone) {
    for (const Writer& w : kWriters) {
        TempDir dir;
        const std::string f = dir.file("TAVO.INI");
        writeBytes(f, "[A]\r\nk=old\r\n");
        ::chmod(f.c_str(), 0444);
        fs::create_symlink("TAVO.INI", dir.file("link.INI"));
        for (const std::string& target : {f, dir.file("link.INI")}) {
            try {
                w.save(target);
                ADD_FAILURE() << w.name << " replaced a write-protected file through " << target;
            } catch (const IoError& e) {
                // The message names the path the caller gave, so through the link it shows the
                // link and not the file behind it.
                EXPECT_EQ(e.what(), w.refusal(target)) << w.name;
            }
        }
        EXPECT_EQ(readBytes(f), "[A]\r\nk=old\r\n") << w.name;
        EXPECT_EQ(modeOf(f), 0444u) << w.name;
        EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"TAVO.INI", "link.INI"})) << w.name;
    }
}

TEST_F(SaveAsUser, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
    for (const Writer& w : kWriters) {
        TempDir dir;
        const std::string f = dir.file("TAVO.INI");
        // The old value is longer than the new one, so writing over it without cutting the file
        // would leave a visible tail.
        writeBytes(f, "[A]\r\nk=a much longer old value than the new one\r\n");
        ::chmod(f.c_str(), 0604);
        ::chmod(dir.path().c_str(), 0555);
        w.save(f);
        EXPECT_NE(readBytes(f).find("new"), std::string::npos) << w.name;
        // The word occurs only in the old value, so its absence shows that nothing of that value
        // remains.
        EXPECT_EQ(readBytes(f).find("longer"), std::string::npos) << w.name << ": the old tail is cut off";
        EXPECT_EQ(modeOf(f), 0604u) << w.name;
        EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"TAVO.INI"}) << w.name;

        // A new file cannot be made there at all.
        try {
            // There is no existing file to write into, and the folder takes no new one, so both
            // ways of saving are closed.
            w.save(dir.file("NEW.INI"));
            ADD_FAILURE() << w.name << " created a file in a read-only folder";
        } catch (const IoError& e) {
            EXPECT_EQ(e.what(), w.refusal(dir.file("NEW.INI"))) << w.name;
        }
        ::chmod(dir.path().c_str(), 0755);
    }
}

// A save in place keeps a copy of the old content in the temporary folder
// ($TMPDIR) until the new content is on disk.
class InPlaceSave : public SaveAsUser {
protected:
    void SetUp() override {
        SaveAsUser::SetUp();
        // The skip in the base class returns only from its own SetUp, so this one has to ask
        // before it goes on.
        if (IsSkipped()) return;
        fs::create_directories(folder());
        fs::create_directories(temp());
        // The file has to be made before the folder loses its write permission in the next step.
        writeBytes(file(), oldContent());
        ::chmod(folder().c_str(), 0555);
        const char* before = std::getenv("TMPDIR");
        // The text is copied because setenv may invalidate the pointer that getenv returned.
        if (before) oldTmpdir_ = before;
        // Tells a variable that was empty from one that was not set, so TearDown can choose
        // between setting and removing it.
        hadTmpdir_ = before != nullptr;
        ::setenv("TMPDIR", temp().c_str(), 1);
    }
    void TearDown() override {
        if (hadTmpdir_)
            ::setenv("TMPDIR", oldTmpdir_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
        ::chmod(folder().c_str(), 0755);
        ::chmod(temp().c_str(), 0755);
    }
    std::string folder() const { return dir_.file("read-only"); }
    std::string temp() const { return dir_.file("tmp"); }
    std::string file() const { return folder() + "/PID.SIM"; }
    // The old content has 3020 bytes and the new one 1020, so writing in place leaves 2000 old
    // bytes at the end until the file is cut.
    static std::string oldContent() { return std::string(3000, 'o') + "end of the old file\n"; }
    static std::string newContent() { return std::string(1000, 'n') + "end of the new file\n"; }

    TempDir dir_;
    std::string oldTmpdir_;
    bool hadTmpdir_ = false;
};

// The writer is ended after each step of the save; whatever the file holds
// then, the old content is whole in the copy, and the next save completes
// the file and clears the copy away.
TEST_F(InPlaceSave, KilledAtAnyStepTheOldContentSurvivesInTheCopy) {
    using Step = FileReplacement::InPlaceStep;
    struct Case {
        const char* name;
        Step killAt;
        // When this and the next flag are both false, the file must hold a mixture that equals
        // neither content.
        bool fileIsOld;
        bool fileIsNew;
    };
    // In order: the copy exists and the file is untouched; part of the new content lies over the
    // old; all 1020 new bytes are written but 2000 old ones follow; the file is cut to its new
    // length; the result is synced. Only from the cut onward does the file equal the new content.
    const Case cases[] = {
        {"copy kept", Step::CopyKept, true, false},
        {"half written", Step::HalfWritten, false, false},
        {"written, old tail still there", Step::Written, false, false},
        {"cut", Step::Cut, false, true},
        {"synced", Step::Synced, false, true},
    };
    for (const Case& c : cases) {
        ::chmod(folder().c_str(), 0755);
        // The case before this one ended with another save, so the old content has to be put back
        // first.
        writeBytes(file(), oldContent());
        ::chmod(folder().c_str(), 0555);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The callback is told of each step, and the child ends itself at the one under test.
            FileReplacement out(file(), [&](Step at) {
                if (at == c.killAt) ::raise(SIGKILL);
            });
            out.write(newContent());
            out.commit();
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child that gets past commit leaves through _exit(0), so this fails if the chosen step
        // was never reported.
        ASSERT_TRUE(WIFSIGNALED(status)) << c.name;

        const std::string now = readBytes(file());
        // Both comparisons are checked against their flags, so a file that is complete too early
        // fails as much as one that is not complete in time.
        EXPECT_EQ(now == oldContent(), c.fileIsOld) << c.name;
        EXPECT_EQ(now == newContent(), c.fileIsNew) << c.name;
        const std::vector<std::string> copies = entries(temp());
        ASSERT_EQ(copies.size(), 1u) << c.name;
        EXPECT_EQ(copies[0].rfind("PID.SIM~", 0), 0u) << copies[0];
        EXPECT_EQ(readBytes(temp() + "/" + copies[0]), oldContent()) << c.name;
        EXPECT_EQ(entries(folder()), std::vector<std::string>{"PID.SIM"}) << c.name;

        save(file(), "next save");
        EXPECT_EQ(readBytes(file()), "next save") << c.name;
        EXPECT_TRUE(entries(temp()).empty()) << c.name << ": the dead save's copy goes with the next save";
    }
}

// Where no copy can be had, the file is not touched, and the message says why
// and what to do.
TEST_F(InPlaceSave, WithoutRoomForTheCopyTheFileIsLeftAlone) {
    ::chmod(temp().c_str(), 0555);
    try {
        // Neither the file's folder nor the temporary one accepts a new file now, so the save has
        // to fail before it changes a byte of the target.
        save(file(), newContent());
        ADD_FAILURE() << "wrote in place without a copy";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Der Ordner von " + file() + " nimmt keine neue Datei an, und im temporären Ordner " + temp() +
                      " lässt sich keine Kopie des alten Inhalts anlegen. Die Datei bleibt unverändert; speichern "
                      "Sie sie unter einem anderen Namen in einem anderen Ordner.");
    }
    EXPECT_EQ(readBytes(file()), oldContent());
    EXPECT_TRUE(entries(temp()).empty());
}

// A disk that fills up half-way through the new content: the old content is
// put back from the copy and the save fails as a write does.
TEST_F(InPlaceSave, AFailedWriteInPlacePutsTheOldContentBack) {
    const std::string longer = std::string(6000, 'n');
    try {
        // The limit is 3120 bytes, above the 3020 of the old content and below the 6000 of the new
        // one, so the copy fits and the new content does not. The object lives only inside the try
        // block, so the limit is gone before the checks below.
        test::FullDisk disk(oldContent().size() + 100);
        save(file(), longer);
        ADD_FAILURE() << "the full disk went unnoticed";
    } catch (const IoError& e) {
        EXPECT_EQ(std::string(e.what()), "Schreibfehler");
    }
    EXPECT_EQ(readBytes(file()), oldContent());
    // Once the old content is back in the file the copy has served its purpose and must not stay
    // behind.
    EXPECT_TRUE(entries(temp()).empty());
}

TEST_F(SaveAsUser, NewFilesKeepTheOldBits) {
    TempDir dir;
    const std::string f = dir.file("DATA.PLT");
    // Under a usual umask of 022 a new file would get 0644, which is none of these modes, so the
    // save must carry the bits over itself.
    for (const mode_t mode : {0600u, 0640u, 0664u, 0604u}) {
        writeBytes(f, "old");
        ::chmod(f.c_str(), mode);
        save(f, "new");
        EXPECT_EQ(modeOf(f), mode);
        EXPECT_EQ(readBytes(f), "new");
    }
}

}  // namespace
}  // namespace tavo
