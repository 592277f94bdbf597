// The blocks of a search as the driver places them, served from mapped
// windows or read chunks smaller than the file: each must equal reading that
// block on its own; and a file cut short while it is searched.
#include "search/SearchBlocks.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "platform/FileMap.h"
#include "translate/Translate.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint32_t S = SEARCHBUFFSIZE;
constexpr std::uint32_t kSmallWindow = 40000; // a refill every block or two
constexpr std::uint32_t kNoMap = 0;

// The ways a block reaches the scan: a window mapped every block or two, the
// read chunks, and a trial of both that hands over to one of them within
// the file.
struct Way {
    const char* name;
    std::uint32_t map_bytes, trial_bytes;
} const kWays[] = {
    {"mapped", kSmallWindow, 0},
    {"read", kNoMap, 0},
    {"on trial", kSmallWindow, S + S / 2},
};

// The block's bytes, read as the driver reads them; nothing when its pages
// have left the file.
std::optional<Bytes> Take(const std::uint8_t* p, unsigned got) {
    Bytes b(got);
    // Nothing allocated inside: a stopped read would leave it behind.
    auto copy = [&] { std::copy(p, p + got, b.begin()); };
    if (!dos::ReadMapped(copy))
        return std::nullopt;
    return b;
}

class SearchBlocksTest : public testsupport::ProgramTest {
protected:
    void Load(std::size_t size) {
        std::mt19937 rng(static_cast<unsigned>(size));
        bytes_.resize(size);
        for (auto& b : bytes_)
            b = static_cast<std::uint8_t>(rng());
        file_ = std::make_unique<testsupport::TempFile>(bytes_);
        ASSERT_TRUE(testsupport::OpenInSlot(vorafile[0], file_->path()));
    }

    // The bytes [start, start + want) as reading them alone gives.
    Bytes Expected(std::uint64_t start, unsigned want, bool ebcdic) const {
        Bytes b;
        for (std::uint64_t i = start; i < start + want && i < bytes_.size(); ++i)
            b.push_back(ebcdic ? e2atrtable[bytes_[i]] : bytes_[i]);
        return b;
    }

    Bytes bytes_;
    std::unique_ptr<testsupport::TempFile> file_;
};

TEST_F(SearchBlocksTest, ForwardAndBackwardBlocksEqualSingleReads) {
    const dos::MappedReadGuard guard;
    for (const Way& way : kWays)
        for (bool ebcdic : {false, true})
            for (unsigned n : {1u, 2u, 255u}) {
                SCOPED_TRACE(testing::Message() << way.name << " n " << n << " ebcdic " << ebcdic);
                Load(5 * S + 1234);
                vorafile[0].using_EBCDIC = ebcdic ? 1 : 0;
                const auto size = static_cast<std::uint32_t>(bytes_.size());
                {
                    SearchBlocks blocks(vorafile[0], size, kSmallWindow, way.map_bytes,
                                        way.trial_bytes);
                    ASSERT_TRUE(blocks.Allocate());
                    for (std::uint64_t L = 17;; L += S - (n - 1)) {
                        unsigned got = 0;
                        const std::uint8_t* p = blocks.Block(L, S, false, got);
                        ASSERT_EQ(Take(p, got), Expected(L, S, ebcdic)) << "forward at " << L;
                        if (got < S)
                            break;
                    }
                }
                {
                    SearchBlocks blocks(vorafile[0], size, kSmallWindow, way.map_bytes,
                                        way.trial_bytes);
                    ASSERT_TRUE(blocks.Allocate());
                    for (std::uint64_t P = size - 5;;) {
                        const std::uint64_t L = P < S ? 0 : P - S;
                        const auto want = static_cast<unsigned>(P - L);
                        unsigned got = 0;
                        const std::uint8_t* p = blocks.Block(L, want, true, got);
                        ASSERT_EQ(Take(p, got), Expected(L, want, ebcdic)) << "backward at " << L;
                        if (L == 0)
                            break;
                        P = L + n - 1;
                    }
                }
            }
}

TEST_F(SearchBlocksTest, NothingPastTheLimit) {
    const dos::MappedReadGuard guard;
    Load(3 * S);
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        SearchBlocks blocks(vorafile[0], 2 * S + 10, kSmallWindow, way.map_bytes, way.trial_bytes);
        ASSERT_TRUE(blocks.Allocate());
        unsigned got = 99;
        const std::uint8_t* p = blocks.Block(2 * S - 5, S, false, got);
        EXPECT_EQ(Take(p, got), Expected(2 * S - 5, 15, false));
        blocks.Block(2 * S + 10, S, false, got);
        EXPECT_EQ(got, 0u);
    }
}

// A file cut short while it is read in chunks, below what was read but
// beyond what is held: each block after the cut is what reading it alone
// from the cut file gives, and the blocks end at the new end.
TEST_F(SearchBlocksTest, AFileThatShrinksUnderReads) {
    Load(8 * S);
    const auto size = static_cast<std::uint32_t>(bytes_.size());
    SearchBlocks forward(vorafile[0], size, kSmallWindow, kNoMap);
    SearchBlocks backward(vorafile[0], size, kSmallWindow, kNoMap);
    ASSERT_TRUE(forward.Allocate());
    ASSERT_TRUE(backward.Allocate());
    unsigned got = 0;
    forward.Block(0, S, false, got);
    ASSERT_EQ(got, S);
    backward.Block(7 * S, S, true, got);
    ASSERT_EQ(got, S);
    const std::uint32_t cut = 2 * S + 100;
    std::filesystem::resize_file(file_->path(), cut);
    bytes_.resize(cut);

    const std::uint8_t* p = forward.Block(S - 1, S, false, got);
    EXPECT_EQ(Bytes(p, p + got), Expected(S - 1, S, false));
    p = forward.Block(2 * S - 2, S, false, got);
    EXPECT_EQ(Bytes(p, p + got), Expected(2 * S - 2, S, false));
    EXPECT_EQ(got, cut - (2 * S - 2));

    p = backward.Block(2 * S, S, true, got);
    EXPECT_EQ(Bytes(p, p + got), Expected(2 * S, S, false));
    EXPECT_EQ(got, 100u) << "what is left below the new end";
    p = backward.Block(S / 2, S, true, got);
    EXPECT_EQ(Bytes(p, p + got), Expected(S / 2, S, false));
}

// Cut short while a window is mapped: a block whose pages left the file
// cannot be read, and says so instead of ending the program; a window
// mapped after the cut ends at the new end.
TEST_F(SearchBlocksTest, AFileThatShrinksUnderAMap) {
    const dos::MappedReadGuard guard;
    Load(8 * S);
    const auto size = static_cast<std::uint32_t>(bytes_.size());
    SearchBlocks blocks(vorafile[0], size, 4 * S, 4 * S, 0);
    ASSERT_TRUE(blocks.Allocate());
    unsigned got = 0;
    const std::uint8_t* p = blocks.Block(0, S, false, got);
    ASSERT_EQ(Take(p, got), Expected(0, S, false));
    const std::uint32_t cut = S + 100;
    std::filesystem::resize_file(file_->path(), cut);
    bytes_.resize(cut);

    p = blocks.Block(S / 2, S, false, got);
    ASSERT_EQ(got, S) << "from the window mapped before the cut";
    EXPECT_EQ(Take(p, got), std::nullopt);
    p = blocks.Block(5 * S, S, false, got);
    EXPECT_EQ(got, 0u) << "mapped after the cut: nothing past the new end";

    SearchBlocks backward(vorafile[0], size, 4 * S, 4 * S, 0);
    ASSERT_TRUE(backward.Allocate());
    p = backward.Block(S / 2, S, true, got);
    EXPECT_EQ(Take(p, got), Expected(S / 2, S / 2 + 100, false));
}

// The resident bytes of every mapping of the file at path, from the
// kernel's account of this process.
long ResidentBytesOf(const std::string& path) {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool ours = false;
    long total = 0;
    while (std::getline(smaps, line)) {
        unsigned long lo = 0, hi = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx ", &lo, &hi) == 2)
            ours = line.size() >= path.size() &&
                   line.compare(line.size() - path.size(), path.size(), path) == 0;
        else if (ours && line.rfind("Rss:", 0) == 0)
            total += std::stol(line.substr(4)) * 1024;
    }
    return total;
}

// However far a search goes, forward or backward, no more than one window
// of the file is held in memory: each window takes the last one's place.
TEST_F(SearchBlocksTest, OnlyTheWindowInUseIsHeld) {
    if (dos::PageSize() != 4096)
        GTEST_SKIP() << "windows are mapped only with pages of 4 KiB";
    const dos::MappedReadGuard guard;
    constexpr std::uint32_t kWindow = 64 * 1024;
    Load(40 * kWindow);
    const auto size = static_cast<std::uint32_t>(bytes_.size());
    const long window = kWindow + (S + 4095) / 4096 * 4096; // with its margin
    for (bool backward : {false, true}) {
        SCOPED_TRACE(backward ? "backward" : "forward");
        SearchBlocks blocks(vorafile[0], size, kSmallWindow, kWindow, 0);
        ASSERT_TRUE(blocks.Allocate());
        long held = 0;
        for (std::uint64_t k = 0; k + S <= size; k += S) {
            const std::uint64_t start = backward ? size - S - k : k;
            unsigned got = 0;
            const std::uint8_t* p = blocks.Block(start, S, backward, got);
            ASSERT_EQ(Take(p, got), Expected(start, S, false)) << "at " << start;
            held = std::max(held, ResidentBytesOf(file_->path()));
        }
        EXPECT_GT(held, 0);
        EXPECT_LE(held, window);
    }
}

} // namespace
