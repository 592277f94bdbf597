#include "fileview/FileBytes.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TestSupport.h"
#include "platform/FileSeam.h"

namespace {

using dos::seam::Call;
using testsupport::BytesAt;

std::span<const std::uint8_t> Span(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Reads at any offset, past 4 GiB too, give the file's bytes, and fewer
// only at its end; the offsets of one read do not move another's.
TEST(FileBytesTest, ReadsAtOffsetsFarIntoTheFile) {
    const std::uint64_t far = (5ULL << 30) + 7;
    const testsupport::SparseFile file(far + 4, {{0, "head"}, {1048577, "mid"}, {far, "tail"}});
    FileBytes bytes;
    ASSERT_EQ(bytes.Open(file.path().c_str()), FileBytes::Opened::read_write);
    EXPECT_EQ(bytes.Length(), static_cast<std::int64_t>(far + 4));
    struct Case {
        std::uint64_t offset;
        std::size_t want;
        std::string got;
    };
    const Case cases[] = {{far, 10, "tail"},  {1048577, 3, "mid"},
                          {0, 4, "head"},     {far + 4, 8, ""},
                          {far + 100, 8, ""}, {1048576, 5, std::string("\0mid\0", 5)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        std::vector<std::uint8_t> into(c.want, 0xEE);
        const dos::Moved m = bytes.ReadAt(c.offset, into);
        EXPECT_EQ(m.error, 0);
        ASSERT_EQ(m.bytes, c.got.size());
        EXPECT_EQ(std::string(into.begin(), into.begin() + static_cast<long>(m.bytes)), c.got);
    }
}

// A write lands at its offset, far in the file too, and is flushed when
// asked; failures come back as the outcome, the file as far as it got.
TEST(FileBytesTest, WritesAndFlushesAtOffsets) {
    const std::uint64_t far = (4ULL << 30) + 3;
    const testsupport::SparseFile file(far + 10);
    const dos::seam::Scope seam;
    FileBytes bytes;
    ASSERT_EQ(bytes.Open(file.path().c_str()), FileBytes::Opened::read_write);
    EXPECT_EQ(bytes.WriteAt(far, Span("abc")).bytes, 3u);
    EXPECT_EQ(bytes.WriteAt(1048576 + 1, Span("xy")).bytes, 2u);
    EXPECT_EQ(bytes.Flush(), 0);
    EXPECT_EQ(dos::seam::Calls(Call::Sync), 1);
    EXPECT_EQ(BytesAt(file.path(), far - 1, 5), std::string("\0abc\0", 5));
    EXPECT_EQ(BytesAt(file.path(), 1048576, 4), std::string("\0xy\0", 4));

    dos::seam::Plan({Call::Write, 1, ENOSPC, 1});
    const dos::Moved m = bytes.WriteAt(10, Span("PQ"));
    EXPECT_EQ(m.bytes, 1u);
    EXPECT_EQ(m.error, ENOSPC);
    EXPECT_EQ(BytesAt(file.path(), 10, 2), std::string("P\0", 2));
    dos::seam::Plan({Call::Sync, 1, EIO, -1});
    EXPECT_EQ(bytes.Flush(), EIO);
    dos::seam::Plan({Call::Read, 1, EIO, -1});
    std::vector<std::uint8_t> into(4);
    EXPECT_EQ(bytes.ReadAt(0, into).error, EIO);
}

// Opening: writable, else read-only, else failed with the reason; the
// object moves, and a closed one reads nothing.
TEST(FileBytesTest, OpensMovesAndTellsItsFile) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("f", "0123");
    const std::string other = dir.Write("g", "0123");
    FileBytes bytes;
    EXPECT_EQ(bytes.Open((dir.path() + "/missing").c_str()), FileBytes::Opened::failed);
    EXPECT_EQ(bytes.error(), ENOENT);
    EXPECT_EQ(bytes.Open(dir.path().c_str()), FileBytes::Opened::failed);
    ASSERT_EQ(bytes.Open(path.c_str()), FileBytes::Opened::read_write);
    EXPECT_TRUE(bytes.IsStill(path.c_str()));
    EXPECT_FALSE(bytes.IsStill(other.c_str()));

    FileBytes moved = std::move(bytes);
    EXPECT_FALSE(bytes.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    std::vector<std::uint8_t> into(2);
    EXPECT_NE(bytes.ReadAt(0, into).error, 0);
    EXPECT_EQ(moved.ReadAt(2, into).bytes, 2u);
    ASSERT_EQ(std::rename(other.c_str(), path.c_str()), 0);
    EXPECT_FALSE(moved.IsStill(path.c_str())) << "a file renamed over the name";

    testsupport::AsUnprivilegedUser({dir.path()}, [&] {
        ::chmod(path.c_str(), 0444);
        FileBytes ro;
        EXPECT_EQ(ro.Open(path.c_str()), FileBytes::Opened::read_only);
        EXPECT_FALSE(ro.Writable());
    });
}

} // namespace
