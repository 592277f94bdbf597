#include "fileview/LineScan.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "Keys.h"
#include "TestSupport.h"

namespace {

// The fast finds against a plain walk, for sets of none to five members,
// members anywhere (at both ends, in the middle of a word) and absent.
TEST(ByteSetTest, FindsAsAPlainWalkDoes) {
    std::mt19937 rng(5);
    for (int round = 0; round < 2000; ++round) {
        ByteSet set;
        std::vector<std::uint8_t> members;
        const int count = static_cast<int>(rng() % 6);
        for (int i = 0; i < count; ++i) {
            const auto b = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0xFF - rng() % 2 : rng());
            set.Add(b);
            members.push_back(b);
        }
        std::vector<std::uint8_t> bytes(rng() % 300);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(rng());
        // Mostly absent, so that long runs are passed over in blocks.
        for (auto& b : bytes)
            while (set.Has(b) && rng() % 8 != 0)
                b = static_cast<std::uint8_t>(rng());
        std::size_t first = bytes.size(), last = bytes.size();
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (set.Has(bytes[i])) {
                if (first == bytes.size())
                    first = i;
                last = i;
            }
        }
        SCOPED_TRACE(round);
        EXPECT_EQ(set.FindFirst(bytes.data(), bytes.size()), first);
        EXPECT_EQ(set.FindLast(bytes.data(), bytes.size()), last);
    }
}

// Searches of the file far past the buffer, in both directions, up to the
// limits they are given and never past the file's end.
using LineScanTest = testsupport::ProgramTest;

TEST_F(LineScanTest, FileSearchesKeepToTheirLimits) {
    const std::uint64_t size = 5000000;
    testsupport::SparseFile file(size, {{10, "\n"}, {3000000, "\n"}, {size - 1, "\n"}});
    VoraFile& f = vorafile[0];
    ASSERT_TRUE(testsupport::OpenInSlot(f, file.path()));
    ByteSet lf;
    lf.Add('\n');
    FileReader reader(f);
    std::uint64_t at = 0;
    const struct {
        bool forward;
        std::uint64_t from, limit;
        ScanEnd end;
        std::uint64_t at;
    } cases[] = {
        {true, 0, 100, ScanEnd::found, 10},
        {true, 11, 2999989, ScanEnd::none, 0},
        {true, 11, 2999990, ScanEnd::found, 3000000},
        {true, 3000001, UINT64_MAX, ScanEnd::found, size - 1},
        {true, size, 10, ScanEnd::none, 0},
        {false, size - 1, UINT64_MAX, ScanEnd::found, 3000000},
        {false, 3000000, 2999989, ScanEnd::none, 0},
        {false, 3000000, 2999990, ScanEnd::found, 10},
        {false, 10, 10, ScanEnd::none, 0},
        {false, size + 100, 101, ScanEnd::found, size - 1},
        {false, size + 100, 100, ScanEnd::none, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forward << " " << c.from << " " << c.limit);
        at = 0;
        const ScanEnd end = c.forward ? FindForward(reader, lf, c.from, c.limit, at)
                                      : FindBackward(reader, lf, c.from, c.limit, at);
        EXPECT_EQ(end, c.end);
        if (c.end == ScanEnd::found) {
            EXPECT_EQ(at, c.at);
        }
    }
    // Esc between the pieces of a long search stops it; another key typed
    // meanwhile is dropped.
    dos::headless::PushTypeAhead({'a'});
    EXPECT_EQ(FindForward(reader, lf, 11, UINT64_MAX, at), ScanEnd::found);
    EXPECT_EQ(at, 3000000u);
    dos::headless::PushTypeAhead({dos::keycode::kEsc});
    EXPECT_EQ(FindBackward(reader, lf, size - 1, UINT64_MAX, at), ScanEnd::stopped);
    EXPECT_EQ(dos::headless::KeysLeft(), 0u);
}

// The same past 4 GiB: every offset is the file's own, none taken modulo
// 2^32 (a search from just below 4 GiB finds the line end just past it, not
// the one at the start of the file).
TEST_F(LineScanTest, FileSearchesPastFourGibibytes) {
    const std::uint64_t g4 = std::uint64_t{1} << 32;
    const std::uint64_t size = g4 + (std::uint64_t{3} << 20);
    testsupport::SparseFile file(size, {{5, "\n"}, {g4 - 3, "A\n"}, {g4 + 7, "\nB"}, {size - 2, "\nZ"}});
    VoraFile& f = vorafile[0];
    ASSERT_TRUE(testsupport::OpenInSlot(f, file.path()));
    ByteSet lf;
    lf.Add('\n');
    FileReader reader(f);
    const struct {
        bool forward;
        std::uint64_t from, limit;
        ScanEnd end;
        std::uint64_t at;
    } cases[] = {
        {true, g4 - 1, 1000, ScanEnd::found, g4 + 7},
        {true, g4 + 8, 1 << 20, ScanEnd::none, 0},
        {true, g4 + 8, size, ScanEnd::found, size - 2},
        {false, g4 + 7, 1000, ScanEnd::found, g4 - 2},
        {false, size, 1 << 20, ScanEnd::found, size - 2},
        {false, g4 - 2, 1 << 20, ScanEnd::none, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forward << " " << c.from << " " << c.limit);
        std::uint64_t at = 0;
        const ScanEnd end = c.forward ? FindForward(reader, lf, c.from, c.limit, at)
                                      : FindBackward(reader, lf, c.from, c.limit, at);
        EXPECT_EQ(end, c.end);
        if (c.end == ScanEnd::found) {
            EXPECT_EQ(at, c.at);
        }
    }
    std::uint8_t b = 0;
    for (const auto& [offset, want] : {std::pair<std::uint64_t, std::uint8_t>{g4 - 3, 'A'},
                                       {g4 + 8, 'B'}, {size - 1, 'Z'}, {g4, 0}}) {
        SCOPED_TRACE(offset);
        ASSERT_TRUE(reader.ByteAt(offset, b));
        EXPECT_EQ(b, want);
    }
    EXPECT_FALSE(reader.ByteAt(size, b)) << "no byte at the end";
}

} // namespace
