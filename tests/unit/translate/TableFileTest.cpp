// The table file alone: the value of a line, and at most 256 lines taken
// in turn over the identity.
#include "translate/TableFile.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Leading white space and one sign are taken, then digits up to the first other character; no
// digits give 0. The result is the number modulo 256: 1000 - 3 * 256 = 232, and -1 wraps to 255.
// 18446744073709551873 is 2^64 + 257, which leaves 1.
TEST(TableFile, EachLineGivesTheLowEightBitsOfItsNumber) {
    const struct {
        std::string line;
        int value;
    } cases[] = {
        {"0", 0},
        {"65", 65},
        {"255", 255},
        {"256", 0},
        {"257", 1},
        {"1000", 232},
        {"-1", 255},
        {"-256", 0},
        {"+7", 7},
        {" \t\v\f\r 42", 42},
        {"42 and the rest", 42},
        {"4 2", 4},
        {"0x41", 0},
        {"", 0},
        {"abc", 0},
        {"- 5", 0},
        {"+-5", 0},
        // Digits far past any width: the low bits of the whole number.
        {"99999999999999999999999999", 255},
        {"18446744073709551873", 1},
        {std::string(1000, '9'), 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(TableLineValue(c.line), c.value);
    }
}

TEST(TableFile, LinesFillTheTableInTurnUpTo256) {
    TableFile empty;
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(empty.Table()[static_cast<std::size_t>(i)], i) << "the identity at " << i;
    EXPECT_EQ(empty.Entries(), 0);

    TableFile three;
    // A line without a number still uses up an entry, with value 0.
    for (const char* line : {"200", "-1", "x"})
        EXPECT_TRUE(three.Take(line));
    EXPECT_EQ(three.Entries(), 3);
    EXPECT_EQ(three.Table()[0], 200);
    EXPECT_EQ(three.Table()[1], 255);
    EXPECT_EQ(three.Table()[2], 0);
    EXPECT_EQ(three.Table()[3], 3) << "past the last line each value shows as itself";
    EXPECT_EQ(three.Table()[255], 255);

    TableFile full;
    // Counting down makes each entry differ from the identity, so an entry left unfilled would
    // show.
    for (int i = 0; i < 256; ++i)
        EXPECT_TRUE(full.Take(std::to_string(255 - i)));
    EXPECT_TRUE(full.Full());
    EXPECT_FALSE(full.Take("7")) << "line 257 is not taken";
    // The refused line changes neither the count nor the first and last entries.
    EXPECT_EQ(full.Entries(), 256);
    EXPECT_EQ(full.Table()[0], 255);
    EXPECT_EQ(full.Table()[255], 0);
}

} // namespace
