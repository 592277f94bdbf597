// The six block scans against a plain scan written from the rules: every
// start index from 0 to bytesread - n, folding only a-z, overlapping hits,
// counts that stop at the k-th hit. Each case runs on the vector path (where
// the processor has it) and on the portable one.
#include <cctype>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScanPaths.h"
#include "fileview/VoraFile.h"
#include "search/ScanKernels.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Converts each char to an unsigned byte. A plain literal ends at its first NUL on the way into
// std::string, so the cases below that need a 0 byte spell out Bytes{...} instead.
Bytes B(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

// ---- the reference: straight from the rules ----

bool RefMatchAt(const Bytes& buf, std::size_t i, const Bytes& pat, bool fold) {
    // There is no bounds check here: i + pat.size() must not pass buf.size(), which holds for the
    // indexes from RefOrder.
    for (std::size_t j = 0; j < pat.size(); ++j) {
        int a = buf[i + j], b = pat[j];
        // Both values come from unsigned bytes, so they are 0 to 255 and valid for toupper. In the
        // default "C" locale only a-z change; 130 and 144 stay different.
        if (fold) {
            a = std::toupper(a);
            b = std::toupper(b);
        }
        if (a != b)
            return false;
    }
    return true;
}

// Start indexes tried, in scan order.
std::vector<std::size_t> RefOrder(std::size_t bytesread, std::size_t n, bool backward) {
    std::vector<std::size_t> order;
    // An empty pattern would match at every index, so it gets no start at all. The second test
    // keeps the unsigned bytesread - n below from wrapping to a huge value.
    if (n == 0 || bytesread < n)
        return order;
    // The last start is included: 8 bytes and n = 2 give 0 to 6 forward and 6 to 0 backward.
    // Counting k upward in both directions avoids an unsigned countdown past 0.
    for (std::size_t k = 0; k <= bytesread - n; ++k)
        order.push_back(backward ? bytesread - n - k : k);
    return order;
}

// Returns the first match in scan order. No match is -1, because 0 is a valid hit index.
long RefFirst(const Bytes& buf, std::size_t bytesread, const Bytes& pat, bool fold, bool backward) {
    for (std::size_t i : RefOrder(bytesread, pat.size(), backward))
        if (RefMatchAt(buf, i, pat, fold))
            return static_cast<long>(i);
    return -1;
}

// Result of a counting scan: the running total, and the index of the hit that brought it to the
// stop value. Without such a hit, stopflag keeps the value it came in with.
struct RefCount {
    std::uint64_t times_hit;
    std::uint64_t stopflag;
};

// times_hit comes in as the count from earlier blocks and goes on from there. Hits may overlap,
// since the scan moves one index after a match, not a pattern length.
RefCount RefCounting(const Bytes& buf, std::size_t bytesread, const Bytes& pat, bool fold,
                     bool backward, std::uint64_t stop, std::uint64_t times_hit,
                     std::uint64_t stopflag) {
    for (std::size_t i : RefOrder(bytesread, pat.size(), backward)) {
        if (!RefMatchAt(buf, i, pat, fold))
            continue;
        ++times_hit;
        // Equality, not >=: a stop the incoming count has already reached never fires. With stop 3
        // and 3 hits before, the next hit makes 4 and the scan runs to the end of the block. Stop
        // 0 means no stop.
        if (stop != 0 && times_hit == stop)
            return {times_hit, i};
    }
    return {times_hit, stopflag};
}

// ---- the code under test ----

struct Scanner {
    // Holds the pattern, its length, the case flag and the stop value, so SetPattern has to run
    // before First or Count.
    VoraFile file;

    // The pattern must fit in searchstr; the longest used here is 255 bytes. The length is stored
    // apart from the bytes because a pattern may itself contain 0.
    void SetPattern(const Bytes& pat) {
        file.searchstr.fill(0);
        for (std::size_t j = 0; j < pat.size(); ++j)
            file.searchstr[j] = pat[j];
        file.searchstr_length = static_cast<std::uint16_t>(pat.size());
    }

    // Picks one of the four first-hit scans and turns its two results, found and the returned
    // index, into one number comparable with RefFirst.
    long First(const Bytes& buf, std::size_t bytesread, bool fold, bool backward) {
        int found = 0;
        const auto n = static_cast<unsigned>(bytesread);
        const std::uint8_t* s = file.searchstr.data();
        std::uint32_t at;
        if (!backward)
            at = fold ? file.Fsearch_ignore_case(found, s, buf.data(), n)
                      : file.Fsearch_case_sensitive(found, s, buf.data(), n);
        else
            at = fold ? file.BKsearch_ignore_case(found, s, buf.data(), n)
                      : file.BKsearch_case_sensitive(found, s, buf.data(), n);
        // The returned index alone cannot tell a miss from a hit at index 0; found decides.
        if (found != 1) {
            EXPECT_EQ(at, 0u) << "no hit returns 0";
            return -1;
        }
        return static_cast<long>(at);
    }

    // times_hit and stopflag are by-value parameters that the scan updates through their
    // addresses, so the caller's own values stay as they were and the result comes back as a pair.
    RefCount Count(const Bytes& buf, std::size_t bytesread, bool fold, bool backward,
                   std::uint64_t stop, std::uint64_t times_hit, std::uint64_t stopflag) {
        // The counting scans take neither case mode nor stop value as an argument. Both are set on
        // the object before each call, so one Scanner can be reused with different settings.
        file.ignore_case = fold ? 1 : 0;
        file.SetStopAtValue(stop);
        const auto n = static_cast<unsigned>(bytesread);
        if (backward)
            file.BKsearch_count(&stopflag, &times_hit, file.searchstr.data(), buf.data(), n);
        else
            file.Fsearch_count(&stopflag, &times_hit, file.searchstr.data(), buf.data(), n);
        return {times_hit, stopflag};
    }
};

// Pads buf with bytes that would complete hits if they were ever read.
Bytes WithJunk(Bytes buf, const Bytes& junk) {
    // The copy grows, but the caller still passes the old length as bytesread, so the added bytes
    // lie outside the block.
    buf.insert(buf.end(), junk.begin(), junk.end());
    return buf;
}

// Each row gives the expected index for folded forward, folded backward, exact forward and exact
// backward. In "xxABxxab" folding finds AB at 2 going forward, while the other three modes arrive
// at ab at 6.
TEST(SearchPrimitives, FirstHitCases) {
    const Bytes x64(64, 'x');
    Bytes long_end = x64;
    // 64 + 3 = 67 bytes with ab at 65 and 66. The pattern in that row is upper case, so only the
    // folded scans find it.
    long_end.insert(long_end.end(), {'x', 'a', 'b'});
    struct Case {
        const char* name;
        Bytes buf;
        std::size_t bytesread;
        Bytes pat;
        long fwd_fold, bk_fold, fwd_exact, bk_exact;
    } cases[] = {
        {"a b in x x A B x x a b", B("xxABxxab"), 8, B("ab"), 2, 6, 6, 6},
        {"ends on the last valid byte", B("xxxxxab"), 7, B("ab"), 5, 5, 5, 5},
        {"needs a byte past bytesread", WithJunk(B("xxxxxxa"), B("b")), 7, B("ab"), -1, -1, -1, -1},
        {"only beyond bytesread", WithJunk(B("xxxx"), B("abab")), 4, B("ab"), -1, -1, -1, -1},
        {"index 0 only", B("abxxxxxx"), 8, B("ab"), 0, 0, 0, 0},
        {"index 0 and later", B("abxxxaBx"), 8, B("aB"), 0, 5, 5, 5},
        {"e acute against E acute", Bytes{130, 144, 130}, 3, Bytes{144}, 1, 1, 1, 1},
        {"at sign is not backquote", B("`@`"), 3, B("@"), 1, 1, 1, 1},
        {"bracket is not brace", B("{[{"), 3, B("["), 1, 1, 1, 1},
        {"brace is not bracket", B("[{["), 3, B("{"), 1, 1, 1, 1},
        {"z folds, brace does not", B("{Z{z"), 4, B("z"), 1, 3, 3, 3},
        {"high bytes compare exactly", Bytes{0xE1, 0xC1, 0x41}, 3, Bytes{0xE1}, 0, 0, 0, 0},
        {"0x00 0x7F 0x80 0xFF", Bytes{0xFF, 0x00, 0x7F, 0x80, 0xFF, 0x00}, 6,
         Bytes{0x7F, 0x80, 0xFF}, 2, 2, 2, 2},
        {"NUL in the pattern", Bytes{'a', 0, 'b', 'A', 0, 'B'}, 6, Bytes{'a', 0, 'b'}, 0, 3, 0, 0},
        {"block shorter than pattern", B("ab"), 2, B("abc"), -1, -1, -1, -1},
        {"empty block", Bytes{}, 0, B("a"), -1, -1, -1, -1},
        {"empty pattern", B("abc"), 3, Bytes{}, -1, -1, -1, -1},
        {"first byte matches, middle not", B("aXc abc"), 7, B("abc"), 4, 4, 4, 4},
        {"hit past the vector windows", long_end, 67, B("AB"), 65, 65, -1, -1},
        {"whole block is the pattern", B("abc"), 3, B("abc"), 0, 0, 0, 0},
    };
    testsupport::OnEachScanPath([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Scanner s;
            s.SetPattern(c.pat);
            EXPECT_EQ(s.First(c.buf, c.bytesread, true, false), c.fwd_fold);
            EXPECT_EQ(s.First(c.buf, c.bytesread, true, true), c.bk_fold);
            EXPECT_EQ(s.First(c.buf, c.bytesread, false, false), c.fwd_exact);
            EXPECT_EQ(s.First(c.buf, c.bytesread, false, true), c.bk_exact);
        }
    });
}

TEST(SearchPrimitives, NoHitLeavesFoundAlone) {
    Scanner s;
    s.SetPattern(B("q"));
    const Bytes buf = B("abc");
    // A start value of 7 shows up a scan that writes 0 or 1 on a miss. A miss must return 0 and
    // leave found untouched.
    int found = 7;
    EXPECT_EQ(s.file.Fsearch_case_sensitive(found, s.file.searchstr.data(), buf.data(), 3), 0u);
    EXPECT_EQ(found, 7);
    EXPECT_EQ(s.file.BKsearch_ignore_case(found, s.file.searchstr.data(), buf.data(), 3), 0u);
    EXPECT_EQ(found, 7);
}

TEST(SearchPrimitives, CountCases) {
    const Bytes a4(4, 0x41);
    // Backward, the 130th single A is at 199 - 129 = 70. Pairs start at 198 going backward, so the
    // 70th is at 198 - 69 = 129.
    Bytes a200(200, 0x41);
    struct Case {
        const char* name;
        Bytes buf;
        Bytes pat;
        bool backward;
        std::uint64_t stop, before;
        // 12345 is beyond every index in these blocks, so an untouched stopflag can't pass for a
        // hit. In the last row four hits take 0xFFFFFFFE to 0x100000002; a 32-bit count would wrap
        // to 1 at the third hit and wrongly meet the stop.
        std::uint64_t want_hits, want_stopflag; // stopflag starts at 12345
    } cases[] = {
        {"41 41 in 41 x4 forward", a4, Bytes{0x41, 0x41}, false, 0, 0, 3, 12345},
        {"41 41 in 41 x4 backward", a4, Bytes{0x41, 0x41}, true, 0, 0, 3, 12345},
        {"stop 2 forward", a4, Bytes{0x41, 0x41}, false, 2, 0, 2, 1},
        {"stop 2 backward", a4, Bytes{0x41, 0x41}, true, 2, 0, 2, 1},
        {"stop 5 after 4, hit at index 0", B("Axxx"), B("A"), false, 5, 4, 5, 0},
        {"stop 5 after 4, backward ends at 0", B("Axxx"), B("A"), true, 5, 4, 5, 0},
        {"stop reached before this block", a4, B("A"), false, 3, 3, 7, 12345},
        {"stop far beyond", a4, B("A"), false, 100, 10, 14, 12345},
        {"stop 0 runs on from a count", a4, B("A"), true, 0, 4000000000u, 4000000004u, 12345},
        {"nothing found", a4, B("B"), false, 1, 0, 0, 12345},
        {"stop at the 130th of 200, forward", a200, B("A"), false, 130, 0, 130, 129},
        {"stop at the 130th of 200, backward", a200, B("A"), true, 130, 0, 130, 70},
        {"stop at the 70th of 199 pairs, backward", a200, B("AA"), true, 70, 0, 70, 129},
        {"stop at the 66th of 198 triples, forward", a200, B("AAA"), false, 66, 0, 66, 65},
        {"the running count passes 2^32 to the stop", a4, B("A"), false, 0x100000000u, 0xFFFFFFFEu,
         0x100000000u, 1},
        {"the running count passes 2^32 without wrapping", a4, B("A"), true, 1, 0xFFFFFFFEu,
         0x100000002u, 12345},
    };
    testsupport::OnEachScanPath([&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Scanner s;
            s.SetPattern(c.pat);
            // These patterns are upper case and no block holds their lower-case form, so one
            // expected result serves both modes.
            for (bool fold : {false, true}) {
                const RefCount got =
                    s.Count(c.buf, c.buf.size(), fold, c.backward, c.stop, c.before, 12345);
                EXPECT_EQ(got.times_hit, c.want_hits);
                EXPECT_EQ(got.stopflag, c.want_stopflag);
            }
        }
    });
}

// Folded, the hits are at 0, 3 and 6; exact, only at 0. The same object serves both calls, so a
// case mode kept from the call before would give a wrong count.
TEST(SearchPrimitives, CountUsesTheCaseField) {
    Scanner s;
    s.SetPattern(B("ab"));
    const Bytes buf = B("ab AB aB");
    testsupport::OnEachScanPath([&] {
        EXPECT_EQ(s.Count(buf, buf.size(), true, false, 0, 0, 0).times_hit, 3u);
        EXPECT_EQ(s.Count(buf, buf.size(), false, true, 0, 0, 0).times_hit, 1u);
    });
}

// Patterns of length 1, 2 and 255 at both ends of long blocks, on every
// alignment of the vector windows.
TEST(SearchPrimitives, LongPatternsAtTheEdges) {
    std::mt19937 rng(7);
    for (std::size_t n : {1u, 2u, 3u, 63u, 64u, 65u, 255u}) {
        Bytes pat(n);
        // Patterns use only A to C and the filler is z, so the planted copy is the only hit inside
        // len in all four modes.
        for (auto& b : pat)
            b = static_cast<std::uint8_t>('A' + rng() % 3);
        // A block has len - n + 1 start indexes, so these lengths give 1, 2, 63, 64, 65, 66 and
        // 201 of them, on both sides of 64.
        for (std::size_t len : {n, n + 1, n + 62, n + 63, n + 64, n + 65, n + 200}) {
            for (std::size_t at : {std::size_t{0}, len - n}) {
                Bytes buf(len + 40, 'z'); // past bytesread: a copy of the pattern
                std::copy(pat.begin(), pat.end(), buf.begin() + static_cast<long>(at));
                // Up to 40 bytes of the pattern follow directly after len. For patterns that short
                // it is a whole extra hit, which a backward scan reading too far would report
                // first.
                std::copy(pat.begin(),
                          pat.begin() + static_cast<long>(std::min<std::size_t>(n, 40)),
                          buf.begin() + static_cast<long>(len));
                SCOPED_TRACE(testing::Message() << "n " << n << " len " << len << " at " << at);
                testsupport::OnEachScanPath([&] {
                    Scanner s;
                    s.SetPattern(pat);
                    for (bool fold : {false, true})
                        for (bool bk : {false, true})
                            EXPECT_EQ(s.First(buf, len, fold, bk),
                                      RefFirst(buf, len, pat, fold, bk));
                });
            }
        }
    }
}

// Random blocks over small alphabets (so that hits and near-hits are many),
// random patterns, every mode; the results must equal the reference's.
TEST(SearchPrimitives, MatchesTheReferenceOnRandomBlocks) {
    // The constant seed repeats the rounds in the same build, so the round number in a failure
    // leads back to the same data. Adding or removing a draw changes all that follows.
    std::mt19937 rng(20240611);
    // The third set holds the neighbours of the letter ranges: @ and ` differ by 0x20, as do [ and
    // {, just like A and a. Folding by that bit alone would produce false hits.
    const std::vector<Bytes> alphabets = {B("aA"),       B("abAB"),
                                          B("@A[`a{zZ"), Bytes{0x00, 0x7F, 0x80, 0xFF},
                                          B("ab"),       Bytes{'a', 'A', 130, 144, 0xFF, 0}};
    for (int round = 0; round < 1500; ++round) {
        const Bytes& alpha = alphabets[rng() % alphabets.size()];
        // About a quarter of the blocks have 0 to 7 bytes, so some are empty or shorter than the
        // pattern; the others go up to 699.
        const std::size_t len = rng() % 4 == 0 ? rng() % 8 : rng() % 700;
        Bytes buf(len + 16);
        for (auto& b : buf)
            b = rng() % 8 == 0 ? static_cast<std::uint8_t>(rng()) : alpha[rng() % alpha.size()];
        std::size_t n = 1 + rng() % (rng() % 3 == 0 ? 9 : 3);
        if (rng() % 50 == 0)
            n = 255;
        Bytes pat(n);
        // Where the pattern fits, about half the rounds cut it out of the block, which guarantees
        // at least one hit. The length test also keeps len - n + 1 from wrapping.
        if (len >= n && rng() % 2 == 0) {
            const std::size_t from = rng() % (len - n + 1);
            std::copy(buf.begin() + static_cast<long>(from),
                      buf.begin() + static_cast<long>(from + n), pat.begin());
        } else {
            for (auto& b : pat)
                b = alpha[rng() % alpha.size()];
        }
        const std::uint64_t before = rng() % 3 == 0 ? rng() % 50 : 0;
        // With before up to 49 and stop up to 59, the stop may be off, already passed, met in this
        // block or never reached.
        const std::uint64_t stop = rng() % 2 == 0 ? 0 : rng() % 60;
        SCOPED_TRACE(testing::Message() << "round " << round << " len " << len << " n " << n
                                        << " stop " << stop << " before " << before);
        testsupport::OnEachScanPath([&] {
            Scanner s;
            s.SetPattern(pat);
            for (bool fold : {false, true})
                for (bool bk : {false, true}) {
                    EXPECT_EQ(s.First(buf, len, fold, bk), RefFirst(buf, len, pat, fold, bk));
                    const RefCount want = RefCounting(buf, len, pat, fold, bk, stop, before, 99999);
                    const RefCount got = s.Count(buf, len, fold, bk, stop, before, 99999);
                    EXPECT_EQ(got.times_hit, want.times_hit);
                    EXPECT_EQ(got.stopflag, want.stopflag);
                }
        });
        // Ends at the first failing round, so one fault does not fill the log with up to 1500
        // traces.
        if (HasFailure())
            return;
    }
}

} // namespace
