// The Goto field alone: its width for a file's size and the byte a text
// lands on, at the edges of the file and of 4 GiB.
#include "tools/GotoField.h"

#include <gtest/gtest.h>

namespace {

TEST(GotoField, WidthFollowsTheFileSize) {
    constexpr std::uint64_t k4G = 1ULL << 32;
    const struct {
        std::uint64_t filesize;
        std::size_t length;
    } cases[] = {
        {0, 12}, {1, 12}, {k4G - 1, 12}, {k4G, 24}, {k4G + 1, 24}, {UINT64_MAX, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filesize);
        EXPECT_EQ(GotoFieldLength(c.filesize), c.length);
    }
}

TEST(GotoField, TargetIsAByteOfTheFile) {
    constexpr std::uint64_t k4G = 1ULL << 32, k6G = 6ULL << 30;
    const struct {
        const char* text;
        std::uint64_t filesize;
        std::uint64_t target;
    } cases[] = {
        // The empty file and the file of one byte: always byte 0.
        {"0", 0, 0},
        {"5", 0, 0},
        {"100%", 0, 0},
        {"-1", 0, 0},
        {"0", 1, 0},
        {"1", 1, 0},
        {"100%", 1, 0},
        // Inside the file as read; on its end and past it the last byte.
        {"999", 1000, 999},
        {"1000", 1000, 999},
        {"0x3E7", 1000, 999},
        {"0x3E8", 1000, 999},
        {"99%", 1000, 990},
        {"100%", 1000, 999},
        {"-1", 1000, 999},
        {"-1%", 1000, 999},
        {"junk", 1000, 0},
        // Either side of 4 GiB, where the field reads 64 bits.
        {"4294967295", k4G, k4G - 1},
        {"4294967296", k4G, k4G - 1},
        {"4294967296", k4G + 1, k4G},
        {"4294967296", k4G - 1, k4G - 2},
        {"5368709120", k6G, 5368709120u},
        {"18446744073709551616", k6G, k6G - 1},
        {"1000000%", k6G, k6G - 1},
        {"-1", k6G, k6G - 1},
        {"-1", UINT64_MAX, UINT64_MAX - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" of " << c.filesize);
        EXPECT_EQ(GotoTarget(c.text, c.filesize), c.target);
    }
}

} // namespace
