/*
 * Exercises dos::RewriteFile and dos::CheckRewrite on real files in temporary directories. The
 * Rewrite helper opens a path, passes the descriptor on and closes what comes back, so tests judge
 * a save by its outcome and by what the name then leads to: bytes, mode, inode and directory
 * listing. Failures come from the file seam, where a fault must be planned before the save whose
 * call it hits. For the kill test the fault is planned in a forked child, so the parent survives
 * to inspect the directory the child left.
 */
#include "platform/Rewrite.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/FileSeam.h"

namespace fs = std::filesystem;
using dos::RewriteBar;
using dos::RewriteOutcome;
using dos::seam::Call;
using testsupport::BytesAt;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// Offsets from here up no longer fit in 32 bits, so a truncated offset would land near the start
// of the file.
constexpr std::uint64_t k4GiB = 1ull << 32;

// Follows symbolic links, so a link's path gives the target's mode and inode. A failed call is
// recorded without stopping the test, and the zeroed struct is returned.
struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

// Sorted because directory_iterator promises no order, and the callers compare whole lists.
std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A view that owns nothing: the string must outlive its use. A temporary, as in Bytes("x") inside
// a call, lasts until that full expression ends.
std::span<const std::uint8_t> Bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Opens path, rewrites it with [at, at + removed) replaced by middle, and
// closes both handles; the outcome.
dos::Rewritten Rewrite(const std::string& path, std::uint64_t at, std::uint64_t removed,
                       const std::string& middle) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    // One descriptor serves as both handle arguments, which is why it is opened for reading and
    // writing.
    const dos::Rewritten done = dos::RewriteFile(fd, fd, path.c_str(), at, removed, Bytes(middle));
    ::close(fd);
    // A negative handle means there is none to close. The returned copy still carries the number
    // of a closed descriptor, so callers may use only its outcome and error.
    if (done.handle >= 0)
        ::close(done.handle);
    return done;
}

TEST(RewriteTest, HeadMiddleAndTailLandWhereTheyBelong) {
    // Small, past the first read block, past 1 MiB: insert, delete, replace.
    struct Case {
        std::uint64_t size, at, removed;
        std::string middle;
    } cases[] = {
        {10, 0, 0, "x"},
        {10, 10, 0, "end"},
        {10, 3, 2, ""},
        {40000, 32001, 1, "abc"},
        {40000, 0, 40000, "z"},
        {(1 << 20) + 100, 1 << 20, 5, "12345678"},
        {300000, 100, 0, std::string(5000, 'q')},
        // Moved by part of a block through several fills of the buffer.
        {(3 << 20) + 5, 1, 0, "ab"},
        {(3 << 20) + 5, 4000, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " at " + std::to_string(c.at));
        TempDir dir;
        std::string old(c.size, '\0');
        // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, while
        // byte 256 is 1792 + 1, which is 1 modulo 256. A block copied from the wrong offset
        // therefore shows up in the comparison.
        for (std::size_t i = 0; i < old.size(); ++i)
            old[i] = static_cast<char>(i * 7 + i / 251);
        const std::string path = dir.Write("f.bin", old);
        ::chmod(path.c_str(), 0640);
        const ino_t before = Stat(path).st_ino;
        EXPECT_EQ(Rewrite(path, c.at, c.removed, c.middle).outcome, RewriteOutcome::saved);
        std::string want = old;
        want.replace(c.at, c.removed, c.middle);
        EXPECT_EQ(ReadFile(path), want);
        // A different inode shows that the name now leads to a new file, not to the old one
        // changed in place; the mode must therefore have been carried over.
        EXPECT_NE(Stat(path).st_ino, before);
        EXPECT_EQ(Stat(path).st_mode & 07777, 0640u);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"f.bin"});
    }
}

TEST(RewriteTest, HolesStayHolesPast4GiB) {
    // 0x11 at the start, 0x22 past 4 GiB, holes between; one byte inserted
    // near the start moves the far bytes by one and keeps the file sparse.
    const testsupport::SparseFile file(
        k4GiB + 65536, {{100, std::string(16, '\x11')}, {k4GiB + 4096, std::string(16, '\x22')}});
    EXPECT_EQ(Rewrite(file.path(), 10, 0, "A").outcome, RewriteOutcome::saved);
    const struct stat st = Stat(file.path());
    EXPECT_EQ(static_cast<std::uint64_t>(st.st_size), k4GiB + 65537);
    // st_blocks counts units of 512 bytes. Filled holes would take over 4 GiB, far above this 16
    // MiB bound, which leaves room for file system overhead.
    EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, 16u << 20) << "holes filled";
    EXPECT_EQ(BytesAt(file.path(), 10, 1), "A");
    EXPECT_EQ(BytesAt(file.path(), 101, 16), std::string(16, '\x11'));
    EXPECT_EQ(BytesAt(file.path(), k4GiB + 4097, 16), std::string(16, '\x22'));
    // This offset held the first 0x22 byte before the insert; the run now starts one byte later,
    // so a zero belongs here.
    EXPECT_EQ(BytesAt(file.path(), k4GiB + 4096, 1), std::string(1, '\0'));
    EXPECT_EQ(BytesAt(file.path(), k4GiB + 65536, 1), std::string(1, '\0'));
    // A hole at the end stays a hole too.
    off_t data = -1;
    const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
    // SEEK_DATA gives -1 when no data follows the offset. The 0x22 run ends well below k4GiB +
    // 16384, so only the final hole remains from there on.
    data = ::lseek(fd, k4GiB + 16384, SEEK_DATA);
    ::close(fd);
    EXPECT_EQ(data, -1);
}

TEST(RewriteTest, OwnerModeAndAttributesComeOverAndALinkStaysALink) {
    TempDir dir;
    const std::string path = dir.Write("f.bin", "0123456789");
    ::chmod(path.c_str(), 0604);
    // Some file systems refuse user attributes, so the later check runs only if this one was
    // stored. The four bytes are stored without a terminator; the zeroed buffer below supplies it.
    const bool xattrs = ::setxattr(path.c_str(), "user.vora", "kept", 4, 0) == 0;
    const std::string link = dir.path() + "/link";
    ASSERT_EQ(::symlink("f.bin", link.c_str()), 0);
    EXPECT_EQ(Rewrite(link, 5, 0, "-").outcome, RewriteOutcome::saved);
    EXPECT_EQ(ReadFile(path), "01234-56789");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Stat(path).st_mode & 07777, 0604u);
    EXPECT_EQ(Stat(path).st_uid, ::geteuid());
    if (xattrs) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(path.c_str(), "user.vora", value, sizeof value), 4);
        EXPECT_EQ(std::string(value), "kept");
    }
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"f.bin", "link"}));
}

// The edit at 40000 leaves old bytes on both sides to be carried over. Expecting failure for every
// listed kind also requires the save to make at least one such call, as an unused fault would let
// it succeed.
TEST(RewriteTest, AFailedStepLeavesTheOldFileAndNoTemporaryFile) {
    const Call calls[] = {Call::Write, Call::CopyRange, Call::Truncate, Call::Sync, Call::Rename};
    for (Call call : calls) {
        SCOPED_TRACE(static_cast<int>(call));
        TempDir dir;
        const std::string old(50000, 'o');
        const std::string path = dir.Write("f.bin", old);
        const dos::seam::Scope seam;
        dos::seam::Plan({call, 1, ENOSPC, -1});
        const dos::Rewritten done = Rewrite(path, 40000, 1, "new");
        EXPECT_EQ(done.outcome, RewriteOutcome::failed);
        EXPECT_EQ(done.error, ENOSPC);
        EXPECT_EQ(ReadFile(path), old);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"f.bin"});
    }
}

TEST(RewriteTest, ANameThatLeadsElsewhereIsNotWrittenOver) {
    TempDir dir;
    const std::string path = dir.Write("f.bin", "old");
    // Opened before the rename below, so the descriptor keeps the old file while the name moves on
    // to the other one.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    dir.Write("g.bin", "other");
    fs::rename(dir.path() + "/g.bin", path);
    const dos::Rewritten done = dos::RewriteFile(fd, fd, path.c_str(), 0, 0, Bytes("x"));
    ::close(fd);
    EXPECT_EQ(done.outcome, RewriteOutcome::replaced);
    EXPECT_EQ(ReadFile(path), "other");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"f.bin"});
}

// Why a rewrite is refused, each for its reason, and nothing is changed.
TEST(RewriteTest, RefusalsSayWhy) {
    TempDir dir;
    const std::string path = dir.Write("f.bin", "bytes");
    auto check = [](const std::string& p) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        const RewriteBar bar = dos::CheckRewrite(fd, p.c_str());
        ::close(fd);
        return bar;
    };
    EXPECT_EQ(check(path), RewriteBar::none);
    const std::string twin = dir.path() + "/twin";
    // A second name raises the link count to two; replacing one name would leave the other on the
    // old contents. Unlinking the twin clears this bar before the next checks.
    ASSERT_EQ(::link(path.c_str(), twin.c_str()), 0);
    EXPECT_EQ(check(path), RewriteBar::hard_links);
    ::unlink(twin.c_str());
    // Larger than the free space: a hole costs nothing on disk.
    const testsupport::SparseFile huge(1ull << 43);
    EXPECT_EQ(check(huge.path()), RewriteBar::space);
    // Root ignores directory permission bits, so the 0555 mode only bars creating a file when the
    // check runs as an ordinary user.
    testsupport::AsUnprivilegedUser({dir.path()}, [&] {
        ::chmod(dir.path().c_str(), 0555);
        EXPECT_EQ(check(path), RewriteBar::directory);
        ::chmod(dir.path().c_str(), 0755);
    });
    EXPECT_EQ(ReadFile(path), "bytes");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"f.bin"});
}

// The process killed at one call: the child ends there, the parent looks.
int RunKilledAt(Call call, int nth, const std::function<void()>& save) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child inherits the parent's seam state through fork, so earlier plans are dropped
        // before its own fault is set. It leaves by _exit, which skips the parent's destructors
        // and exit handlers.
        dos::seam::Clear();
        dos::seam::Fault f{call, nth, 0, -1};
        f.end_process = true;
        dos::seam::Plan(f);
        save();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Exit statuses run from 0 to 255, so -1 stands apart for a child that did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(RewriteTest, KilledAtAnyWriteFlushOrRenameTheNameHoldsOldOrNew) {
    // Bytes past 1 MiB, a hole among them; the save inserts three bytes.
    TempDir dir;
    const std::string path = dir.path() + "/f.bin";
    auto make_old = [&] {
        fs::remove(path);
        ASSERT_TRUE(testsupport::MakeSparse(path, (1 << 20) + 5000,
                                            {{0, std::string(70000, 'h')}, {1 << 20, "tail"}}));
        ::chmod(path.c_str(), 0640);
    };
    make_old();
    const std::string old = ReadFile(path);
    std::string now = old;
    now.insert(40000, "new");
    const Call calls[] = {Call::Write, Call::CopyRange, Call::Truncate, Call::Sync, Call::Rename};
    for (Call call : calls) {
        // Each round kills the save one call later. If a save makes three writes, rounds 1 to 3
        // end at a write and round 4 runs to its end, which breaks the loop.
        for (int nth = 1;; ++nth) {
            SCOPED_TRACE(std::to_string(static_cast<int>(call)) + " #" + std::to_string(nth));
            const int status = RunKilledAt(call, nth, [&] { Rewrite(path, 40000, 0, "new"); });
            const std::string after = ReadFile(path);
            EXPECT_TRUE(after == old || after == now) << "a mix";
            const struct stat st = Stat(path);
            // Checked whichever version is found, so the new file must already have its mode when
            // it takes the name.
            EXPECT_EQ(st.st_mode & 07777, 0640u);
            EXPECT_EQ(st.st_nlink, 1u);
            const std::vector<std::string> names = Names(dir.path());
            // A killed child cannot clean up, so one temporary file may remain beside the named
            // one, but no more.
            EXPECT_LE(names.size(), 2u);
            for (const std::string& n : names)
                EXPECT_TRUE(n == "f.bin" || n.rfind(".f.bin.vora-", 0) == 0) << n;
            // The old file back, alone, for the next kill.
            for (const std::string& n : names)
                if (n != "f.bin")
                    fs::remove(dir.path() + "/" + n);
            // Only a completed replacement needs the old file rebuilt; otherwise the untouched one
            // serves the next round.
            if (after != old)
                make_old();
            if (status != dos::seam::kEndedStatus) {
                EXPECT_EQ(after, now) << "a save that ran to its end";
                break; // the save made fewer calls of this kind
            }
            // Bounds the loop in case the child keeps being ended at its planned call: round 50
            // fails the test.
            ASSERT_LT(nth, 50);
        }
    }
}

} // namespace
