#include "platform/DosFile.h"

#include <string>

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"

namespace {

// Opening a device or a FIFO can act on it (a writer waiting on a FIFO goes
// on, some devices start or rewind): such names fail without being opened.
TEST(DosFileTest, NamesThatAreNoFilesAreNeverOpened) {
    testsupport::TempDir dir;
    const std::string fifo = dir.path() + "/pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, fifo.c_str(), IN_OPEN), 0);
    EXPECT_EQ(dos::open(fifo.c_str(), dos::O_READWRITE), -1);
    EXPECT_EQ(dos::open(fifo.c_str(), dos::O_READONLY), -1);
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

} // namespace
