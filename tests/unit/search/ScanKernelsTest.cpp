// The scans on their own, on each path: no byte past the block is read, only
// a-z fold, and a count stops at its hit and tells where.
#include "search/ScanKernels.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include "ScanPaths.h"

namespace {

// The pattern of text, which must outlive it.
scan::Pattern PatternOf(const std::string& text, bool fold) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), static_cast<unsigned>(text.size()),
            fold};
}

// Memory that ends where a page nobody may read begins: a block placed at
// its end faults on any read past it.
class GuardedEnd {
public:
    GuardedEnd() : page_(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))) {
        void* p =
            ::mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            base_ = static_cast<std::uint8_t*>(p);
            ::mprotect(base_ + page_, page_, PROT_NONE);
        }
    }
    ~GuardedEnd() {
        if (base_)
            ::munmap(base_, 2 * page_);
    }
    GuardedEnd(const GuardedEnd&) = delete;
    GuardedEnd& operator=(const GuardedEnd&) = delete;
    bool ok() const { return base_ != nullptr; }
    std::size_t room() const { return page_; }
    // The last len bytes before the guard, holding text.
    const std::uint8_t* Place(const std::string& text) {
        std::uint8_t* at = base_ + page_ - text.size();
        std::memcpy(at, text.data(), text.size());
        return at;
    }

private:
    std::size_t page_;
    std::uint8_t* base_ = nullptr;
};

TEST(ScanKernels, NothingPastTheBlockIsRead) {
    GuardedEnd mem;
    ASSERT_TRUE(mem.ok());
    ASSERT_GE(mem.room(), 400u);
    for (const bool fold : {false, true}) {
        for (unsigned len = 0; len <= 300; ++len) {
            SCOPED_TRACE(testing::Message() << "fold " << fold << " len " << len);
            // "ab" at the block's very end, and a first hit at 0 when it fits.
            std::string text(len, 'x');
            if (len >= 2)
                text.replace(len - 2, 2, "ab");
            const std::uint8_t* block = mem.Place(text);
            testsupport::OnEachScanPath([&] {
                const std::string pat = fold ? "AB" : "ab";
                const scan::Pattern p = PatternOf(pat, fold);
                const long want = len >= 2 ? static_cast<long>(len) - 2 : -1;
                EXPECT_EQ(scan::FindFirst(p, block, len), want);
                EXPECT_EQ(scan::FindLast(p, block, len), want);
                std::uint64_t times = 0, at = 77;
                scan::Count(p, block, len, false, 0, &times, &at);
                EXPECT_EQ(times, len >= 2 ? 1u : 0u);
                EXPECT_EQ(at, 77u) << "no stop asked: the index is not touched";
            });
        }
    }
}

TEST(ScanKernels, OnlyAToZFold) {
    const struct {
        std::string hit; // placed at 70, past the first 64 start indexes
        std::string pattern;
        bool found;
    } cases[] = {
        {"aBc", "AbC", true},       {"zZ", "Zz", true},      {"@", "`", false},
        {"[", "{", false},          {"\x82", "\x90", false}, // e acute against E acute
        {"\xE1", "\xC1", false},                             // bytes 0x20 apart that are no letters
        {"q\xFFq", "Q\xFFQ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string text(200, '.');
        text.replace(70, c.hit.size(), c.hit);
        const auto* block = reinterpret_cast<const std::uint8_t*>(text.data());
        testsupport::OnEachScanPath([&] {
            const scan::Pattern p = PatternOf(c.pattern, true);
            EXPECT_EQ(scan::FindFirst(p, block, 200), c.found ? 70 : -1);
            EXPECT_EQ(scan::FindLast(p, block, 200), c.found ? 70 : -1);
            EXPECT_EQ(scan::FindFirst(PatternOf(c.pattern, false), block, 200),
                      c.hit == c.pattern ? 70 : -1)
                << "without folding only the same bytes match";
        });
    }
}

TEST(ScanKernels, ACountStopsAtItsHitAndTellsWhere) {
    // Overlapping hits of "aa" at 0, 1, 2 and at 130, 131: across a group
    // of 128 start indexes.
    std::string text(200, 'b');
    text.replace(0, 4, "aaaa");
    text.replace(130, 3, "aaa");
    const auto* block = reinterpret_cast<const std::uint8_t*>(text.data());
    const std::string aa = "aa";
    const scan::Pattern p = PatternOf(aa, false);
    const struct {
        bool backward;
        std::uint64_t stop, before;
        std::uint64_t times, at;
    } cases[] = {
        {false, 0, 0, 5, 999}, {false, 1, 0, 1, 0},    {false, 4, 0, 4, 130},
        {false, 6, 0, 5, 999}, {true, 1, 0, 1, 131},   {true, 3, 0, 3, 2},
        {false, 7, 3, 7, 130}, {true, 0, 10, 15, 999}, // counts go on from before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "backward " << c.backward << " stop " << c.stop << " before " << c.before);
        testsupport::OnEachScanPath([&] {
            std::uint64_t times = c.before, at = 999;
            scan::Count(p, block, 200, c.backward, c.stop, &times, &at);
            EXPECT_EQ(times, c.times);
            EXPECT_EQ(at, c.at);
        });
    }
}

} // namespace
