#include "platform/Stream.h"

#include <cerrno>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/FileSeam.h"

namespace {

int g_closed = 0;
int CountingClose(std::FILE* fp) {
    ++g_closed;
    std::fclose(fp);
    return 7; // a closer that reports a failure
}

TEST(StreamTest, ClosesOnceOnEveryWayOutAndReportsTheClose) {
    testsupport::TempDir dir;
    const std::string path = dir.path() + "/out";
    {
        dos::Stream out(path.c_str(), "wb");
        ASSERT_TRUE(out);
        std::fputs("kept", out.get());
    } // closed here: the bytes reach the file
    EXPECT_EQ(testsupport::BytesAt(path, 0, 10), "kept");

    dos::Stream out(path.c_str(), "ab");
    ASSERT_TRUE(out.IsOpen());
    EXPECT_TRUE(out.Close());
    EXPECT_FALSE(out.IsOpen());
    EXPECT_FALSE(out.Close()) << "a closed stream has nothing to close";

    EXPECT_FALSE(dos::Stream((dir.path() + "/no/such").c_str(), "rb").IsOpen());
    // A disk without room takes the bytes into the buffer and fails at the
    // close; so does a close that reports a delayed write.
    for (const dos::seam::Fault& fault : {dos::seam::Fault{dos::seam::Call::Write, 1, ENOSPC, -1},
                                          dos::seam::Fault{dos::seam::Call::Close, 1, EIO, -1}}) {
        const dos::seam::Scope seam;
        dos::Stream full(path.c_str(), "wb");
        ASSERT_TRUE(full);
        dos::seam::Plan(fault);
        std::fputs("lost", full.get());
        EXPECT_FALSE(full.Close());
    }
}

TEST(StreamTest, AStreamOpenedElsewhereIsClosedByItsOwnCloserOnce) {
    // The counter is shared by the whole file, so it starts again here.
    g_closed = 0;
    {
        dos::Stream first(std::fopen("/dev/null", "rb"), CountingClose);
        dos::Stream second = std::move(first);
        // A stream that was moved from must hold nothing, or its destructor would close the file a
        // second time.
        EXPECT_FALSE(first.IsOpen());
        dos::Stream third;
        third = std::move(second);
        EXPECT_TRUE(third.IsOpen());
    }
    // Three streams held the file in turn, but only the last still had it.
    EXPECT_EQ(g_closed, 1);
    dos::Stream again(std::fopen("/dev/null", "rb"), CountingClose);
    EXPECT_FALSE(again.Close()) << "the closer's failure comes back";
    EXPECT_EQ(g_closed, 2);
}

} // namespace
