#include "platform/FileSeam.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/DosFile.h"
#include "platform/SafeSave.h"
#include "platform/Stream.h"

namespace {

using dos::seam::Call;

// A planned fault fires on its own call and only there; the calls around
// it are the system's.
TEST(FileSeamTest, TheNthCallFailsAndTheOthersGoThrough) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("f", std::string(10, 'a'));
    const dos::seam::Scope seam;
    const int h = dos::open(path.c_str(), dos::O_READWRITE);
    ASSERT_GE(h, 0);
    dos::seam::Plan({Call::Write, 2, ENOSPC, -1});
    EXPECT_EQ(dos::write(h, "x", 1), 1);
    EXPECT_EQ(dos::write(h, "y", 1), -1);
    EXPECT_EQ(dos::last_error(), ENOSPC);
    EXPECT_EQ(dos::write(h, "z", 1), 1);
    EXPECT_EQ(dos::seam::Calls(Call::Write), 3);
    dos::close(h);
    EXPECT_EQ(testsupport::ReadFile(path), "xzaaaaaaaa");
}

// A short read gives its bytes and the file then ends; a read error after
// some bytes gives them, with the error told.
TEST(FileSeamTest, ShortAndFailedReads) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("f", "0123456789");
    const dos::seam::Scope seam;
    char buf[16];
    {
        const int h = dos::open(path.c_str(), dos::O_READONLY);
        dos::seam::Plan({Call::Read, 1, 0, 3});
        EXPECT_EQ(dos::read(h, buf, 10), 3);
        EXPECT_EQ(dos::read(h, buf, 10), 0);
        dos::close(h);
    }
    {
        const int h = dos::open(path.c_str(), dos::O_READONLY);
        EXPECT_EQ(dos::read(h, buf, 2), 2) << "a new file is not ended";
        dos::seam::Plan({Call::Read, 1, EIO, 4});
        EXPECT_EQ(dos::read(h, buf, 8), 4);
        EXPECT_EQ(dos::last_error(), EIO);
        dos::seam::Plan({Call::Read, 1, EIO, -1});
        EXPECT_EQ(dos::read(h, buf, 8), -1);
        dos::close(h);
    }
}

// Streams opened by name and the text saver go through the seam too.
TEST(FileSeamTest, StreamsAndSavesAreSeen) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("f", "old\n");
    const dos::seam::Scope seam;
    EXPECT_EQ(dos::SaveTextFile(path.c_str(), "new\n"), dos::SaveResult::saved);
    EXPECT_GE(dos::seam::Calls(Call::Sync), 1);
    EXPECT_EQ(dos::seam::Calls(Call::Rename), 1);

    dos::seam::Plan({Call::Sync, 1, EIO, -1});
    EXPECT_EQ(dos::SaveTextFile(path.c_str(), "lost\n"), dos::SaveResult::write_failed);
    EXPECT_EQ(testsupport::ReadFile(path), "new\n");

    dos::seam::Plan({Call::Read, 1, EIO, -1});
    dos::Stream in(path.c_str(), "rb");
    ASSERT_TRUE(in);
    char c;
    EXPECT_EQ(std::fread(&c, 1, 1, in.get()), 0u);
    EXPECT_TRUE(std::ferror(in.get()));
}

// The text a test hands the built program: whole entries or nothing.
TEST(FileSeamTest, PlannedFromText) {
    testsupport::TempDir dir;
    const std::string path = dir.Write("f", "");
    const dos::seam::Scope seam;
    for (const char* bad : {"", "write", "write 0 5", "write 1", "fsync 1 5", "write 1 5 x",
                            "write 1 5; read", "write 1 5 1 2", "write 99999999999 5"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(dos::seam::PlanText(bad));
    }
    ASSERT_TRUE(dos::seam::PlanText("write 2 28;  sync 1 5"));
    const int h = dos::open(path.c_str(), dos::O_READWRITE);
    EXPECT_EQ(dos::write(h, "a", 1), 1);
    EXPECT_EQ(dos::write(h, "b", 1), -1);
    EXPECT_EQ(dos::last_error(), 28);
    EXPECT_EQ(dos::commit(h), -1);
    EXPECT_EQ(dos::commit(h), 0);
    dos::close(h);
}

} // namespace
