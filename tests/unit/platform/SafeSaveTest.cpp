#include "platform/SafeSave.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/FileSeam.h"

namespace fs = std::filesystem;
using dos::SaveResult;
using dos::SaveTextFile;
using dos::seam::Call;

namespace {

// Used as both user and group number; chown takes plain numbers, so no account of that number has
// to exist.
constexpr uid_t kNobody = 65534;

std::string Read(const std::string& path) {
    // A file that cannot be opened also reads as an empty string, so an empty result does not
    // prove that the file is there.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& text) {
    // The stream is a temporary that is destroyed at the end of this statement, so the text is
    // flushed and the file closed before Write returns.
    std::ofstream(path, std::ios::binary) << text;
}

struct stat Stat(const std::string& path) {
    struct stat st {};
    // lstat describes a link itself, not its target. If it fails, the caller gets the zeroed
    // struct along with a test failure.
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// Names in dir other than the ones given: a save leaves nothing behind.
std::vector<std::string> Others(const std::string& dir, std::initializer_list<std::string> known) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            out.push_back(name);
    }
    return out;
}

// Runs body in a child process (limits set there stay there); its result
// is the child's exit status.
int RunInChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // The child must leave by _exit: going on would run the remaining tests a second time, and a
    // normal exit would flush copied output buffers again.
    if (pid == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 98 stands for a child ended by a signal, apart from the 0 and 1 that the body returns.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// A text past the first 32000-byte block and past 1 MiB, with marks there.
std::string LongText(char fill) {
    // Offset 35000 is 3000 bytes into the second block, and 1048600 is 24 bytes past 1 MiB. The
    // marks show a block that is lost, repeated or misplaced, which an even fill would hide if the
    // length still matched.
    std::string text(1100000, fill);
    text[35000] = '#';
    text[1048600] = '@';
    return text;
}

// A terminal of the test's own: a character device that takes what is
// written to it, for the save's device path.
class OwnTerminal {
public:
    OwnTerminal() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            if (const char* name = ::ptsname(master))
                path = name;
    }
    ~OwnTerminal() {
        if (master >= 0)
            ::close(master);
    }
    OwnTerminal(const OwnTerminal&) = delete;
    OwnTerminal& operator=(const OwnTerminal&) = delete;
    int master = -1;
    std::string path; // empty when the system gave none
};

class SafeSaveTest : public ::testing::Test {
protected:
    // Only names the file; a test that needs it to exist beforehand writes it.
    void SetUp() override { path = dir.path() + "/marks.txt"; }
    testsupport::TempDir dir;
    std::string path;
};

TEST_F(SafeSaveTest, NewAndReplacedFilesHoldTheTextAndKeepTheirMode) {
    ASSERT_EQ(SaveTextFile(path.c_str(), "one\r\n"), SaveResult::saved);
    EXPECT_EQ(Read(path), "one\r\n");
    // The mask can be read only by setting it, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 a new file must have 0644. The 07777 takes the file type bits out of
    // st_mode.
    EXPECT_EQ(Stat(path).st_mode & 07777, 0666 & ~mask);

    // A common mask such as 022 would turn 0660 into 0640, so the old mode has to be set on the
    // saved file, not merely asked for when it is created.
    for (const mode_t mode : {0600, 0640, 0604, 0660}) {
        SCOPED_TRACE(mode);
        ::chmod(path.c_str(), mode);
        // The fill is a letter from a to g, so it can never equal the marks in LongText.
        const std::string text = LongText(static_cast<char>('a' + mode % 7));
        ASSERT_EQ(SaveTextFile(path.c_str(), text), SaveResult::saved);
        EXPECT_EQ(Read(path), text);
        EXPECT_EQ(Stat(path).st_mode & 07777, mode);
    }
    ASSERT_EQ(SaveTextFile(path.c_str(), ""), SaveResult::saved);
    // Asking for the size fails on a missing file, where Read would give the same empty string.
    EXPECT_EQ(fs::file_size(path), 0u);
    EXPECT_TRUE(Others(dir.path(), {"marks.txt"}).empty());
}

TEST_F(SafeSaveTest, LinksAtTheTemporaryNamesAreNeverFollowed) {
    // Whatever a temporary name was or could be, a link there is left alone.
    const std::string victim = dir.path() + "/victim";
    Write(victim, "precious");
    Write(path, "old\r\n");
    for (const char* suffix : {".saving", ".tmp", ".XXXXXX", "~"})
        fs::create_symlink(victim, path + suffix);
    ASSERT_EQ(SaveTextFile(path.c_str(), "new\r\n"), SaveResult::saved);
    EXPECT_EQ(Read(path), "new\r\n");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(Read(victim), "precious");
    for (const char* suffix : {".saving", ".tmp", ".XXXXXX", "~"})
        EXPECT_TRUE(fs::is_symlink(path + suffix)) << suffix;
}

TEST_F(SafeSaveTest, ALinkNamedByTheUserIsWrittenThroughAndStays) {
    const std::string sub = dir.path() + "/real";
    fs::create_directory(sub);
    Write(sub + "/marks.txt", "old\r\n");
    fs::create_symlink("real/marks.txt", path); // relative to the link's directory
    ASSERT_EQ(SaveTextFile(path.c_str(), "new\r\n"), SaveResult::saved);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(Read(sub + "/marks.txt"), "new\r\n");
    // Looks beside the target rather than the link, as that is the directory of the file being
    // written.
    EXPECT_TRUE(Others(sub, {"marks.txt"}).empty());

    // A link to a file not there yet makes it.
    const std::string dangling = dir.path() + "/dangling";
    fs::create_symlink(sub + "/later.txt", dangling);
    ASSERT_EQ(SaveTextFile(dangling.c_str(), "x\r\n"), SaveResult::saved);
    EXPECT_EQ(Read(sub + "/later.txt"), "x\r\n");
    EXPECT_TRUE(fs::is_symlink(dangling));

    // A loop of links is refused.
    fs::create_symlink(dir.path() + "/loop2", dir.path() + "/loop1");
    fs::create_symlink(dir.path() + "/loop1", dir.path() + "/loop2");
    EXPECT_EQ(SaveTextFile((dir.path() + "/loop1").c_str(), "x"), SaveResult::cannot_open);
}

TEST_F(SafeSaveTest, AFileWithOtherHardLinksIsRewrittenInPlace) {
    Write(path, std::string(5000, 'o'));
    const std::string other = dir.path() + "/other-name";
    fs::create_hard_link(path, other);
    // Renaming a new file over path would give it another inode and leave the second name with the
    // old text, so the inode and the link count must both stay.
    const ino_t inode = Stat(path).st_ino;
    // The long text grows the file and the short one shrinks it from 1100000 bytes to 7; without a
    // cut to length the old tail would still be there.
    for (const std::string& text : {LongText('n'), std::string("short\r\n")}) {
        ASSERT_EQ(SaveTextFile(path.c_str(), text), SaveResult::saved);
        EXPECT_EQ(Read(path), text);
        EXPECT_EQ(Read(other), text);
        EXPECT_EQ(Stat(path).st_ino, inode);
        EXPECT_EQ(Stat(path).st_nlink, 2u);
    }
    EXPECT_TRUE(Others(dir.path(), {"marks.txt", "other-name"}).empty());
}

TEST_F(SafeSaveTest, AWritableFileInADirectoryThatIsNotIsRewrittenInPlace) {
    const std::string locked = dir.path() + "/locked";
    fs::create_directory(locked);
    const std::string file = locked + "/marks.txt";
    Write(file, "old line\r\n");
    const std::string text = LongText('r');
    // Root may create files in a directory whatever its mode, so the refusal needs a user without
    // that right. The mode is set back at the end so that the directory's contents can be removed
    // again.
    testsupport::AsUnprivilegedUser({dir.path()}, [&] {
        ::chmod(locked.c_str(), 0555);
        // The directory really refuses a new file.
        ASSERT_LT(::open((locked + "/probe").c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600), 0);
        EXPECT_EQ(SaveTextFile(file.c_str(), text), SaveResult::saved);
        EXPECT_EQ(Read(file), text);
        // A new file there cannot be made.
        EXPECT_EQ(SaveTextFile((locked + "/new.txt").c_str(), "x"), SaveResult::cannot_open);
        ::chmod(locked.c_str(), 0755);
    });
    EXPECT_EQ(Read(file), text);
    EXPECT_TRUE(Others(locked, {"marks.txt"}).empty());
}

TEST_F(SafeSaveTest, AFileTheUserMayNotWriteKeepsItsContents) {
    Write(path, "kept\r\n");
    testsupport::AsUnprivilegedUser({dir.path()}, [&] {
        ::chmod(path.c_str(), 0444);
        // The directory is writable, so a rename over the file would succeed despite its mode; the
        // save has to respect the file's own permission.
        EXPECT_EQ(SaveTextFile(path.c_str(), "lost"), SaveResult::cannot_open);
        ::chmod(path.c_str(), 0644);
    });
    EXPECT_EQ(Read(path), "kept\r\n");
    EXPECT_TRUE(Others(dir.path(), {"marks.txt"}).empty());
}

TEST_F(SafeSaveTest, AFailedWriteLeavesTheOldContents) {
    // Writes past 4096 bytes fail, as on a full disk: both ways of saving
    // keep what was there and leave nothing beside it.
    Write(path, "old\r\n");
    const std::string linked = dir.path() + "/linked.txt";
    // The second name makes this file take the in-place way, while path, with one name, is
    // replaced. Its 3000 bytes are below the limit set in the child.
    Write(linked, std::string(3000, 'L'));
    fs::create_hard_link(linked, dir.path() + "/second");
    const int result = RunInChild([&] {
        // By default this signal would end the child at the limit; ignored, it lets the write fail
        // with an error that SaveTextFile can report.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const std::string text(10000, 'n');
        const bool both = SaveTextFile(path.c_str(), text) == SaveResult::write_failed &&
                          SaveTextFile(linked.c_str(), text) == SaveResult::write_failed;
        // A failed expectation in the child would not be counted by the parent, so the outcome
        // travels as the exit status.
        return both ? 0 : 1;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Read(path), "old\r\n");
    EXPECT_EQ(Read(linked), std::string(3000, 'L'));
    EXPECT_TRUE(Others(dir.path(), {"marks.txt", "linked.txt", "second"}).empty());
}

TEST_F(SafeSaveTest, DevicesAndOtherKindsOfFile) {
    EXPECT_EQ(SaveTextFile("/dev/null", "gone\r\n"), SaveResult::saved);

    // A device that fails a write, a flush or the close says so.
    const OwnTerminal terminal;
    if (terminal.path.empty()) {
        ADD_FAILURE() << "no terminal to write to";
    } else {
        const dos::seam::Scope seam;
        ASSERT_EQ(SaveTextFile(terminal.path.c_str(), "shown\r\n"), SaveResult::saved);
        EXPECT_GE(dos::seam::Calls(Call::Sync), 1);
        for (const dos::seam::Fault& fault :
             {dos::seam::Fault{Call::Write, 1, ENOSPC, -1},
              dos::seam::Fault{Call::Write, 1, EIO, 3}, dos::seam::Fault{Call::Sync, 1, EIO, -1},
              dos::seam::Fault{Call::Close, 1, EIO, -1}}) {
            SCOPED_TRACE(static_cast<int>(fault.call));
            dos::seam::Plan(fault);
            EXPECT_EQ(SaveTextFile(terminal.path.c_str(), "no room\r\n"), SaveResult::write_failed);
            dos::seam::Clear();
        }
        EXPECT_TRUE(fs::is_character_file(terminal.path));
    }

    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        const char* what;
        std::string name;
    } refused[] = {
        {"a pipe nobody reads", fifo},
        {"a directory", dir.path()},
        {"no such directory", dir.path() + "/missing/marks.txt"},
        {"no name", ""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SaveTextFile(c.name.c_str(), "x"), SaveResult::cannot_open);
    }
    EXPECT_EQ(SaveTextFile(nullptr, "x"), SaveResult::cannot_open);
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(Others(dir.path(), {"pipe"}).empty());
}

TEST_F(SafeSaveTest, AFileOfAnotherOwnerKeepsItsOwner) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    Write(path, "theirs\r\n");
    ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
    ::chmod(path.c_str(), 0640);
    // The save runs as root, so a replacement file would belong to root unless it is given the old
    // owner and group.
    ASSERT_EQ(SaveTextFile(path.c_str(), "new\r\n"), SaveResult::saved);
    EXPECT_EQ(Read(path), "new\r\n");
    EXPECT_EQ(Stat(path).st_uid, kNobody);
    EXPECT_EQ(Stat(path).st_gid, kNobody);
    EXPECT_EQ(Stat(path).st_mode & 07777, 0640u);
}

// Every call a save makes is failed in turn, once with an error and once
// cut short, through the file seam. A save that says saved holds the new
// text; one that says write_failed holds the old, byte for byte, with
// nothing left beside it; not_lasting (a failed flush of the directory)
// holds the new. No failed write, flush, rename, truncate or read passes
// for saved, and a failed close is reported at least where it counts.
TEST_F(SafeSaveTest, EveryFailedCallOfASaveIsReportedAndLosesNothing) {
    std::string old(40000, 'o'); // past the first read block
    old[33000] = '#';
    const std::string text = LongText('n'); // past 1 MiB
    const std::string other = dir.path() + "/other-name";
    const struct {
        const char* what;
        bool exists;
        bool linked;       // another hard link: rewritten in place
        bool has_dir_sync; // replaced by a rename: its directory flushed
    } ways[] = {
        {"a new file", false, false, true},
        {"a file replaced", true, false, true},
        {"a file with another hard link", true, true, false},
    };
    constexpr Call kCalls[] = {Call::Read,   Call::Write,    Call::Sync,
                               Call::Rename, Call::Truncate, Call::Close};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        auto prepare = [&] {
            fs::remove(path);
            fs::remove(other);
            if (way.exists)
                Write(path, old);
            if (way.linked)
                fs::create_hard_link(path, other);
        };
        auto check = [&](SaveResult result, bool may_pass, bool may_not_last) {
            const bool new_text = result == SaveResult::saved || result == SaveResult::not_lasting;
            EXPECT_TRUE(result == SaveResult::write_failed ||
                        (result == SaveResult::saved && may_pass) ||
                        (result == SaveResult::not_lasting && may_not_last))
                << static_cast<int>(result);
            if (new_text) {
                EXPECT_EQ(Read(path), text);
            } else if (way.exists) {
                EXPECT_EQ(Read(path), old);
            } else {
                EXPECT_FALSE(fs::exists(path));
            }
            if (way.linked) {
                EXPECT_EQ(Read(other), Read(path));
            }
            EXPECT_TRUE(Others(dir.path(), {"marks.txt", "other-name"}).empty());
        };

        // Unhindered, the save flushes what it wrote; its calls are counted.
        prepare();
        int counts[std::size(kCalls)];
        {
            const dos::seam::Scope seam;
            ASSERT_EQ(SaveTextFile(path.c_str(), text), SaveResult::saved);
            check(SaveResult::saved, true, false);
            EXPECT_GE(dos::seam::Calls(Call::Sync), way.has_dir_sync ? 2 : 1);
            for (std::size_t k = 0; k < std::size(kCalls); ++k)
                counts[k] = dos::seam::Calls(kCalls[k]);
        }
        for (std::size_t k = 0; k < std::size(kCalls); ++k) {
            const Call call = kCalls[k];
            bool close_reported = false, not_lasting_seen = false;
            // Every call of a kind, or its first and last few where there
            // are many (the reads of a long file).
            for (int nth = 1; nth <= counts[k]; ++nth) {
                if (counts[k] > 8 && nth > 3 && nth < counts[k] - 2)
                    continue;
                for (const auto& [error, partial] : {std::pair{EIO, -1L}, std::pair{0, 100L}}) {
                    if (error == 0 && call != Call::Read && call != Call::Write)
                        continue; // only reads and writes come back short
                    SCOPED_TRACE(testing::Message() << "call " << static_cast<int>(call) << " #"
                                                    << nth << " errno " << error);
                    prepare();
                    const dos::seam::Scope seam;
                    dos::seam::Plan({call, nth, error, partial});
                    const SaveResult result = SaveTextFile(path.c_str(), text);
                    // A short write is written on; a short read may pass
                    // only where it read nothing that matters.
                    const bool may_pass = error == 0 || call == Call::Close;
                    const bool may_not_last = call == Call::Sync && way.has_dir_sync;
                    check(result, may_pass, may_not_last);
                    close_reported |= call == Call::Close && result == SaveResult::write_failed;
                    not_lasting_seen |= result == SaveResult::not_lasting;
                }
            }
            if (call == Call::Close) {
                EXPECT_TRUE(close_reported) << "no failed close was reported";
            }
            if (call == Call::Sync) {
                EXPECT_EQ(not_lasting_seen, way.has_dir_sync)
                    << "a failed flush of the directory is told apart";
            }
        }
        if (way.linked) {
            // Old contents read short, then a flush that fails: what goes
            // back must be the old contents whole.
            prepare();
            const dos::seam::Scope seam;
            dos::seam::Plan({Call::Read, 1, 0, 100});
            dos::seam::Plan({Call::Sync, 1, EIO, -1});
            check(SaveTextFile(path.c_str(), text), false, false);
        }
    }
}

// A caller that read the file saves only while the name leads to it still.
TEST_F(SafeSaveTest, ANameThatNoLongerLeadsToTheFileReadIsNotWrittenThrough) {
    const std::string victim = dir.path() + "/victim";
    const std::string elsewhere = dir.path() + "/elsewhere";
    const std::string text = LongText('n');
    const struct {
        const char* what;
        bool existed; // a file at the name when it was read
        bool hard_linked;
        std::function<void()> change;
    } cases[] = {
        {"replaced by a link", true, false,
         [&] {
             fs::remove(path);
             fs::create_symlink(victim, path);
         }},
        {"replaced by another file of the same length", true, false,
         [&] {
             Write(elsewhere, "old\r\n");
             fs::rename(elsewhere, path);
         }},
        {"with another hard link, replaced by another file", true, true,
         [&] {
             Write(elsewhere, "old\r\n");
             fs::rename(elsewhere, path);
             fs::create_hard_link(path, elsewhere);
         }},
        {"a link where there was nothing", false, false, [&] { fs::create_symlink(victim, path); }},
        {"a file where there was nothing", false, false, [&] { Write(path, "old\r\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir.path()))
            fs::remove(e.path());
        Write(victim, "precious");
        if (c.existed)
            Write(path, "old\r\n");
        if (c.hard_linked)
            fs::create_hard_link(path, dir.path() + "/second");
        dos::FileIdentity read = dos::IdentityOf(path.c_str());
        EXPECT_EQ(read.exists, c.existed);
        c.change();
        const bool was_link = fs::is_symlink(path);
        const dos::FileIdentity before = read;
        EXPECT_EQ(SaveTextFile(path.c_str(), text, &read), SaveResult::replaced);
        EXPECT_TRUE(read == before) << "what was read stays what was read";
        EXPECT_EQ(Read(victim), "precious");
        EXPECT_EQ(fs::is_symlink(path), was_link);
        if (!was_link) {
            EXPECT_EQ(Read(path), "old\r\n");
        }
    }

    // Unchanged, a name saves again and again, each save the file read by
    // the next; a name whose file went saves anew.
    for (const auto& e : fs::directory_iterator(dir.path()))
        fs::remove(e.path());
    dos::FileIdentity read = dos::IdentityOf(path.c_str());
    for (const char* step : {"made", "replaced", "replaced again"}) {
        SCOPED_TRACE(step);
        ASSERT_EQ(SaveTextFile(path.c_str(), text + step, &read), SaveResult::saved);
        EXPECT_EQ(Read(path), text + step);
        EXPECT_TRUE(read == dos::IdentityOf(path.c_str()));
    }
    fs::remove(path);
    EXPECT_EQ(SaveTextFile(path.c_str(), "anew", &read), SaveResult::saved);
    EXPECT_EQ(Read(path), "anew");

    // A link read as a link is written through, and stays.
    Write(victim, "linked");
    fs::remove(path);
    fs::create_symlink(victim, path);
    read = dos::IdentityOf(path.c_str());
    EXPECT_TRUE(read.link);
    ASSERT_EQ(SaveTextFile(path.c_str(), "through", &read), SaveResult::saved);
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(Read(victim), "through");
    // Led to another file by the same link name: refused.
    Write(elsewhere, "other");
    fs::remove(path);
    fs::create_symlink(elsewhere, path);
    EXPECT_EQ(SaveTextFile(path.c_str(), "lost", &read), SaveResult::replaced);
    EXPECT_EQ(Read(elsewhere), "other");
    EXPECT_EQ(Read(victim), "through");
}

} // namespace
