/*
 * Checks the dos file calls against real names of many kinds: regular files, directories, symbolic
 * links, FIFOs, a socket and devices. The tests make their files in temporary directories and
 * confirm results by a second route where they can, such as the bytes on disk, the handle's
 * position, or an inotify watch that records an open. The writing test alone installs the seam
 * scope, which lets it count flushes and plan a write or a flush that fails.
 */
#include "platform/DosFile.h"

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"
#include "platform/FileSeam.h"

namespace {

// Opening a device or a FIFO can act on it (a writer waiting on a FIFO goes
// on, some devices start or rewind): such names fail without being opened.
TEST(DosFileTest, NamesThatAreNoFilesAreNeverOpened) {
    testsupport::TempDir dir;
    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Non-blocking, so that reading an empty queue fails at once; a blocking watch would hang the
    // test exactly when no open took place.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // The watch has to be in place before the first attempt, as inotify reports only later events.
    // The -1 alone would not be enough: a call could open the FIFO, look at it and close it again.
    ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    EXPECT_EQ(dos::open(fifo.c_str(), dos::O_READWRITE), -1);
    EXPECT_EQ(dos::open(fifo.c_str(), dos::O_READONLY), -1);
    // The buffer must hold a whole event, since a read into one that is too small fails as well
    // and would pass for an empty queue.
    char events[256];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    ::close(watch);

    for (const std::string& name : {std::string("/dev/null"), dir.path()}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(dos::open(name.c_str(), dos::O_READONLY), -1);
    }
    const std::string missing = dir.path() + "/missing";
    EXPECT_EQ(dos::open(missing.c_str(), dos::O_READONLY), -1);
}

// The one rule for "could opening this wait": files and disks never, the
// null device only where it is read, any character device where written.
TEST(DosFileTest, CouldBlockTakesFilesAndDisksOnly) {
    testsupport::TempDir dir;
    const std::string file = dir.Write("file", "x");
    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.path() + "/link";
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    const std::string socket_name = dir.path() + "/socket";
    const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. A longer name would be cut by snprintf and the socket bound
    // elsewhere; the strict comparison leaves a byte for the closing zero.
    ASSERT_LT(socket_name.size(), sizeof address.sun_path);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_name.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

    using dos::OpenFor;
    // The two flags are the answers expected from CouldBlock for reading and for writing. The link
    // gets the answers of the FIFO it points to, a missing name has nothing to wait for, and a
    // directory counts as blocking because it is neither a file nor a disk.
    struct Case {
        std::string path;
        bool reading, writing;
    } cases[] = {
        {file, false, false},
        {dir.path() + "/missing", false, false},
        {"/dev/null", false, false},
        {"/dev/zero", true, false}, // reads without end
        {fifo, true, true},
        {link, true, true},
        {socket_name, true, true},
        {dir.path(), true, true},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    if (::access("/dev/tty", F_OK) == 0)
        all.push_back({"/dev/tty", true, false});
    for (const Case& c : all) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(dos::CouldBlock(c.path.c_str(), OpenFor::Reading), c.reading);
        EXPECT_EQ(dos::CouldBlock(c.path.c_str(), OpenFor::Writing), c.writing);
    }
    ::close(sock);
}

TEST(DosFileTest, PositionGuardPutsThePositionBackOnEveryWayOut) {
    testsupport::TempFile file(std::string(100, 'x'));
    const int handle = dos::open(file.path().c_str(), dos::O_READONLY);
    ASSERT_GE(handle, 0);
    ASSERT_EQ(dos::lseek(handle, 42, dos::SEEK_FROM_START), 42);
    // The two calls leave the guard's scope in different ways: at once from 90, or after a read
    // that starts there and moves on to 95. The guard's destructor has run before the tell that
    // follows.
    auto read_far = [handle](bool leave_early) {
        const dos::PositionGuard guard(handle);
        EXPECT_EQ(guard.Position(), 42);
        dos::lseek(handle, 90, dos::SEEK_FROM_START);
        if (leave_early)
            return;
        char bytes[5];
        dos::read(handle, bytes, sizeof bytes);
    };
    read_far(true);
    EXPECT_EQ(dos::tell(handle), 42);
    read_far(false);
    EXPECT_EQ(dos::tell(handle), 42);
    dos::close(handle);
    // No handle: nothing to put back, nothing touched.
    const dos::PositionGuard none(-1);
    EXPECT_EQ(none.Position(), -1);
}

// Handles reach every byte of a file past 4 GiB: the length, a seek and a
// read there (through the sparse files the large-file tests share).
TEST(DosFileTest, ReadsAndSeeksPastFourGiB) {
    // The length is 5368709127 bytes, more than 32 bits can count. EDGE starts two bytes before 4
    // GiB, so ED lies below the boundary and GE above it, and one read has to cross it.
    const std::uint64_t size = (5ull << 30) + 7;
    const testsupport::SparseFile file(size, {{(4ull << 30) - 2, "EDGE"}, {size - 3, "END"}});
    EXPECT_EQ(testsupport::BytesAt(file.path(), size - 3, 10), "END");
    const int handle = dos::open(file.path().c_str(), dos::O_READONLY);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(dos::filelength(handle), static_cast<std::int64_t>(size));
    char bytes[8] = {};
    ASSERT_EQ(dos::lseek(handle, (4ll << 30) - 2, dos::SEEK_FROM_START), (4ll << 30) - 2);
    ASSERT_EQ(dos::read(handle, bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), "EDGE");
    EXPECT_EQ(dos::tell(handle), (4ll << 30) + 2);
    ASSERT_EQ(dos::lseek(handle, -3, dos::SEEK_FROM_END), static_cast<std::int64_t>(size - 3));
    EXPECT_EQ(dos::read(handle, bytes, sizeof bytes), 3);
    EXPECT_EQ(std::string(bytes, 3), "END");
    dos::close(handle);
}

TEST(DosFileTest, OpenForWritingMakesEmptiesOrAppendsAndFlushes) {
    using dos::WriteTo;
    const dos::seam::Scope seam;
    testsupport::TempDir dir;
    const std::string path = dir.Write("out.bin", "old");
    // True only if the open, the full write, the flush and the close all succeed. A refused open
    // returns before the flush, which matters for the count of Sync calls below.
    auto WriteNew = [](const std::string& name, WriteTo how) {
        const int fd = dos::OpenForWriting(name.c_str(), how);
        if (fd < 0)
            return false;
        std::uint64_t written = 0;
        const bool wrote = dos::write(fd, "new", 3, written) == 3 && written == 3;
        return wrote && dos::Flush(fd) == 0 && dos::close(fd) == 0;
    };
    EXPECT_FALSE(WriteNew(path, WriteTo::NewFile)) << "a name that is taken";
    EXPECT_EQ(testsupport::ReadFile(path), "old");
    // The steps build on each other: End turns old into oldnew, then Emptied drops all of that
    // before writing new.
    EXPECT_TRUE(WriteNew(path, WriteTo::End));
    EXPECT_EQ(testsupport::ReadFile(path), "oldnew");
    EXPECT_TRUE(WriteNew(path, WriteTo::Emptied));
    EXPECT_EQ(testsupport::ReadFile(path), "new");
    EXPECT_TRUE(WriteNew(dir.path() + "/made.bin", WriteTo::NewFile));
    EXPECT_EQ(testsupport::ReadFile(dir.path() + "/made.bin"), "new");
    // Three of the four calls got a handle and flushed once each.
    EXPECT_EQ(dos::seam::Calls(dos::seam::Call::Sync), 3);

    // A FIFO is refused unopened, a directory refused.
    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    for (const WriteTo how : {WriteTo::NewFile, WriteTo::Emptied, WriteTo::End}) {
        EXPECT_EQ(dos::OpenForWriting(fifo.c_str(), how), -1);
        EXPECT_EQ(dos::OpenForWriting(dir.path().c_str(), how), -1);
    }
    char events[256];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "the FIFO was opened";
    ::close(watch);

    // A write that fails part-way tells what reached the file; a failed
    // flush fails; a pipe has no flush and counts as flushed.
    const int fd = dos::OpenForWriting(path.c_str(), WriteTo::Emptied);
    ASSERT_GE(fd, 0);
    // The 1 counts from the plan, not from the start of the scope, as writes went through the seam
    // before. Two of the four bytes reach the file and then the error comes, so the call returns
    // -1 while written says 2.
    dos::seam::Plan({dos::seam::Call::Write, 1, ENOSPC, 2});
    std::uint64_t written = 99;
    EXPECT_EQ(dos::write(fd, "abcd", 4, written), -1);
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(dos::last_error(), ENOSPC);
    dos::seam::Plan({dos::seam::Call::Sync, 1, EIO, -1});
    EXPECT_EQ(dos::Flush(fd), -1);
    EXPECT_EQ(dos::close(fd), 0);
    EXPECT_EQ(testsupport::ReadFile(path), "ab");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    EXPECT_EQ(dos::Flush(ends[1]), 0);
    ::close(ends[0]);
    ::close(ends[1]);
}

// Whether a name is taken, and whether a table can be read from it: each
// kind of name, none of them opened.
TEST(DosFileTest, NamesTakenAndTextKinds) {
    testsupport::TempDir dir;
    const std::string file = dir.Write("file", "1\n");
    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string dangling = dir.path() + "/dangling";
    ASSERT_EQ(::symlink((dir.path() + "/nowhere").c_str(), dangling.c_str()), 0);
    const std::string to_file = dir.path() + "/to_file";
    ASSERT_EQ(::symlink(file.c_str(), to_file.c_str()), 0);
    using dos::Links;
    using dos::TextKind;
    // The flag followed is what NameExists answers by default, own what it answers without
    // following a link; they differ only for the dangling link. The kind says nothing about
    // existence: a missing name counts as text_file too.
    const struct {
        std::string name;
        bool followed, own;
        TextKind kind;
    } cases[] = {
        {file, true, true, TextKind::text_file},
        {to_file, true, true, TextKind::text_file},
        {dangling, false, true, TextKind::text_file},
        {dir.path() + "/missing", false, false, TextKind::text_file},
        {dir.path(), true, true, TextKind::directory},
        {fifo, true, true, TextKind::not_text},
        {"/dev/null", true, true, TextKind::text_file},
        {"/dev/tty", true, true, TextKind::not_text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dos::NameExists(c.name.c_str()), c.followed);
        EXPECT_EQ(dos::NameExists(c.name.c_str(), Links::Own), c.own);
        EXPECT_EQ(dos::TextKindOf(c.name.c_str()), c.kind);
    }
}

} // namespace
