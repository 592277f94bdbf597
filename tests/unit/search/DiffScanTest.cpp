// The difference scan against a byte-by-byte model: kernels at lane and
// block edges, the resynchronising search against a plain search in the
// same order, and the scan over files of different lengths, past 4 GiB,
// with bytes inserted and deleted, a stop and a failed read; then the same
// on the workers, against the scan on one thread.
#include "search/DiffScan.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/FileSeam.h"
#include "platform/WorkerPool.h"
#include "search/DiffKernels.h"
#include "search/ResyncMatch.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using diff::Mode;
using diff::Outcome;
using diff::Pair;

Bytes RandomBytes(std::mt19937& rng, std::size_t n) {
    Bytes b(n);
    for (auto& c : b)
        c = static_cast<std::uint8_t>(rng());
    return b;
}

// ---- kernels ----

TEST(DiffKernels, EachFindsTheIndexAPlainLoopFinds) {
    std::mt19937 rng(7);
    for (std::size_t n : {0u, 1u, 15u, 63u, 64u, 65u, 127u, 128u, 129u, 300u}) {
        for (int trial = 0; trial < 60; ++trial) {
            SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial);
            Bytes x = RandomBytes(rng, n + 1), y = x;
            // Few hits, at lane edges and anywhere: both kinds sparse.
            const bool mostly_equal = trial % 2 == 0;
            if (!mostly_equal)
                for (std::size_t i = 0; i < n; ++i)
                    y[i] = static_cast<std::uint8_t>(x[i] ^ 0x80);
            for (int k = 0; k < 3 && n > 0; ++k) {
                const std::size_t at = k == 0 ? (n - 1) / 64 * 64 : rng() % n;
                y[at] = mostly_equal ? static_cast<std::uint8_t>(x[at] + 1) : x[at];
            }
            // The byte past n always differs and must never be reported.
            y[n] = static_cast<std::uint8_t>(x[n] + 1);
            std::size_t first_diff = diffkernel::kNone, first_same = diffkernel::kNone;
            std::size_t last_diff = diffkernel::kNone, last_same = diffkernel::kNone;
            for (std::size_t i = 0; i < n; ++i) {
                if (x[i] != y[i]) {
                    first_diff = std::min(first_diff, i);
                    last_diff = i;
                } else {
                    first_same = std::min(first_same, i);
                    last_same = i;
                }
            }
            EXPECT_EQ(diffkernel::FirstMismatch(x.data(), y.data(), n), first_diff);
            EXPECT_EQ(diffkernel::FirstMatch(x.data(), y.data(), n), first_same);
            EXPECT_EQ(diffkernel::LastMismatch(x.data(), y.data(), n), last_diff);
            EXPECT_EQ(diffkernel::LastMatch(x.data(), y.data(), n), last_same);
        }
    }
}

TEST(DiffKernels, TallyCountsTheRunsAPlainLoopCounts) {
    std::mt19937 rng(17);
    for (std::size_t n : {0u, 1u, 63u, 64u, 65u, 128u, 200u}) {
        for (int trial = 0; trial < 40; ++trial) {
            SCOPED_TRACE(testing::Message() << "n " << n << " trial " << trial);
            const Bytes x = RandomBytes(rng, n);
            Bytes y = x;
            // None, few, half or all of the indexes differ; a run over a lane edge.
            const unsigned odds[] = {0, 16, 2, 1};
            for (std::size_t i = 0; i < n; ++i)
                if (odds[trial % 4] != 0 && rng() % odds[trial % 4] == 0)
                    y[i] = static_cast<std::uint8_t>(x[i] ^ (1 + rng() % 255));
            if (trial % 8 == 1 && n > 64)
                y[63] = static_cast<std::uint8_t>(~x[63]), y[64] = static_cast<std::uint8_t>(~x[64]);
            for (const bool before : {false, true}) {
                std::uint64_t runs = 0, bytes = 0;
                bool last = before;
                for (std::size_t i = 0; i < n; ++i) {
                    const bool differs = x[i] != y[i];
                    bytes += differs;
                    runs += differs && !last;
                    last = differs;
                }
                bool in_run = before;
                const diffkernel::Tally t = diffkernel::TallyRuns(x.data(), y.data(), n, in_run);
                EXPECT_EQ(t.runs, runs) << before;
                EXPECT_EQ(t.bytes, bytes) << before;
                EXPECT_EQ(in_run, last) << before;
            }
        }
    }
}

// ---- the resynchronising search ----

// The search's order spelled out: each level k = max(i, j) in turn, every
// point of it compared byte by byte.
std::optional<resync::Point> PlainFind(const resync::Side& x, const resync::Side& y) {
    const auto agrees = [&](std::size_t i, std::size_t j) {
        const std::uint64_t tx = x.rest - i, ty = y.rest - j;
        if (i > x.rest || j > y.rest)
            return false;
        if (tx >= resync::kAgree && ty >= resync::kAgree)
            return i + resync::kAgree <= x.count && j + resync::kAgree <= y.count &&
                   std::memcmp(x.bytes + i, y.bytes + j, resync::kAgree) == 0;
        return tx == ty && x.rest <= x.count && y.rest <= y.count &&
               std::memcmp(x.bytes + i, y.bytes + j, tx) == 0;
    };
    const std::size_t top = std::min<std::size_t>(resync::kLookAhead, std::max(x.count, y.count));
    for (std::size_t k = 0; k <= top; ++k) {
        std::optional<resync::Point> best;
        for (std::size_t o = 0; o <= k; ++o)
            for (const resync::Point p : {resync::Point{k, o}, resync::Point{o, k}})
                if (agrees(p.i, p.j) && (!best || resync::Nearer(p, *best)))
                    best = p;
        if (best)
            return best;
    }
    return std::nullopt;
}

TEST(ResyncMatch, FindsThePointAPlainSearchFinds) {
    std::mt19937 rng(11);
    resync::Matcher matcher;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        // Few byte values make many near agreements and repeated windows.
        const unsigned values = trial % 3 == 0 ? 2 : 256;
        Bytes x(60 + rng() % 200);
        for (auto& c : x)
            c = static_cast<std::uint8_t>(rng() % values);
        Bytes y = x;
        const std::size_t cut = rng() % x.size();
        const std::size_t skip = 1 + rng() % 70;
        if (trial % 2 == 0)
            y.insert(y.begin() + static_cast<long>(cut), skip, static_cast<std::uint8_t>(rng()));
        else
            y.erase(y.begin() + static_cast<long>(cut),
                    y.begin() + static_cast<long>(std::min(y.size(), cut + skip)));
        y[0] = static_cast<std::uint8_t>(x[0] + 1);
        // Whole strings, and strings whose files go on past the buffer.
        const bool ends_here = trial % 4 != 1;
        const resync::Side sx{x.data(), x.size(), ends_here ? x.size() : x.size() + 1000};
        const resync::Side sy{y.data(), y.size(), ends_here ? y.size() : y.size() + 5};
        EXPECT_EQ(matcher.Find(sx, sy), PlainFind(sx, sy));
    }
}

TEST(ResyncMatch, InsertionsAndDeletionsOfOneTo64BytesLeaveTheirSize) {
    std::mt19937 rng(5);
    resync::Matcher matcher;
    const Bytes base = RandomBytes(rng, 4000);
    for (std::size_t k = 1; k <= 64; ++k) {
        SCOPED_TRACE(k);
        Bytes more = RandomBytes(rng, k);
        more.insert(more.end(), base.begin(), base.end());
        more[0] = static_cast<std::uint8_t>(base[0] + 1);
        const resync::Side plain{base.data(), base.size(), base.size()};
        const resync::Side longer{more.data(), more.size(), more.size()};
        EXPECT_EQ(matcher.Find(plain, longer), (resync::Point{0, k}));
        EXPECT_EQ(matcher.Find(longer, plain), (resync::Point{k, 0}));
    }
    // Nothing in common: no point, but for the ends, reached together.
    const Bytes x = RandomBytes(rng, resync::kLookBytes), y = RandomBytes(rng, resync::kLookBytes);
    EXPECT_EQ(matcher.Find({x.data(), x.size(), 1u << 30}, {y.data(), y.size(), 1u << 30}),
              std::nullopt);
    EXPECT_EQ(matcher.Find({x.data(), 100, 100}, {y.data(), 300, 300}), (resync::Point{100, 300}));
}

// ---- the scan over files ----

// A pair of files on disk, open through their byte sources.
class FilePair {
public:
    FilePair(const Bytes& a, const Bytes& b) : fa_(a, "a.bin"), fb_(b, "b.bin"), a_(a), b_(b) {
        Open();
    }
    void Open() {
        EXPECT_NE(bytes_a_.Open(fa_.path().c_str()), FileBytes::Opened::failed);
        EXPECT_NE(bytes_b_.Open(fb_.path().c_str()), FileBytes::Opened::failed);
    }
    const FileBytes& A() const { return bytes_a_; }
    const FileBytes& B() const { return bytes_b_; }
    const Bytes& a() const { return a_; }
    const Bytes& b() const { return b_; }
    const std::string& PathA() const { return fa_.path(); }
    const std::string& PathB() const { return fb_.path(); }

private:
    testsupport::TempFile fa_, fb_;
    Bytes a_, b_;
    FileBytes bytes_a_, bytes_b_;
};

// The aligned comparison byte by byte.
class AlignedModel {
public:
    AlignedModel(const Bytes& a, const Bytes& b) : a_(a), b_(b) {}
    std::uint64_t Max() const { return std::max(a_.size(), b_.size()); }
    bool Differs(std::uint64_t i) const {
        return i < Max() && (i >= a_.size() || i >= b_.size() || a_[i] != b_[i]);
    }
    std::optional<std::uint64_t> Next(std::uint64_t q) const {
        while (Differs(q))
            ++q;
        while (q < Max() && !Differs(q))
            ++q;
        return q < Max() ? std::optional(q) : std::nullopt;
    }
    std::optional<std::uint64_t> Previous(std::uint64_t q) const {
        q = std::min(q, Max());
        while (q > 0 && !Differs(q - 1))
            --q;
        if (q == 0)
            return std::nullopt;
        while (q > 0 && Differs(q - 1))
            --q;
        return q;
    }
    std::uint64_t RunEnd(std::uint64_t q) const {
        while (Differs(q))
            ++q;
        return q;
    }
    std::pair<std::uint64_t, std::uint64_t> Count() const {
        std::uint64_t runs = 0, bytes = 0;
        for (std::uint64_t i = 0; i < Max(); ++i) {
            bytes += Differs(i);
            runs += Differs(i) && (i == 0 || !Differs(i - 1));
        }
        return {runs, bytes};
    }

private:
    const Bytes& a_;
    const Bytes& b_;
};

std::optional<std::uint64_t> FoundAt(const diff::Found& f) {
    EXPECT_NE(f.outcome, Outcome::failed);
    EXPECT_NE(f.outcome, Outcome::stopped);
    if (f.outcome != Outcome::found)
        return std::nullopt;
    EXPECT_EQ(f.at.a, f.at.b) << "aligned pairs";
    return f.at.a;
}

// Random pairs whose runs sit at the edges of the scan's blocks and of the
// kernels' lanes, the second file shorter, as long, or longer.
TEST(DiffScan, AlignedAgreesWithTheModelOnRandomPairs) {
    std::mt19937 rng(1234);
    const std::uint64_t B = diff::kBlock;
    for (int trial = 0; trial < 6; ++trial) {
        SCOPED_TRACE(trial);
        const Bytes a = RandomBytes(rng, 2 * B + 200 + rng() % 300);
        Bytes b = a;
        const std::size_t runs[][2] = {{0, 1},         {63, 2},     {B - 1, 1},     {B - 5, 10},
                                       {B + 64, 1},    {2 * B - 1, 3}, {2 * B + 7, 1}, {100, 700}};
        for (const auto& r : runs)
            if (trial % 2 == 0 || r[0] != 0)
                for (std::size_t i = r[0]; i < r[0] + r[1] && i < b.size(); ++i)
                    b[i] = static_cast<std::uint8_t>(a[i] ^ (1 + rng() % 255));
        for (int k = 0; k < 20; ++k)
            b[rng() % b.size()] ^= 0x40;
        if (trial % 3 == 1)
            b.resize(b.size() - 1 - rng() % 100);
        else if (trial % 3 == 2)
            b.insert(b.end(), 1 + rng() % 100, 0);
        const FilePair files(a, b);
        const AlignedModel model(a, b);
        diff::DiffScan scan(files.A(), files.B());

        std::vector<std::uint64_t> starts = {0, model.Max() - 1, model.Max(), model.Max() + 5};
        for (std::uint64_t p = model.Next(0).value_or(0), n = 0; n < 60; ++n) {
            starts.insert(starts.end(), {p, p + 1, p > 0 ? p - 1 : 0, model.RunEnd(p)});
            const auto next = model.Next(p);
            if (!next)
                break;
            p = *next;
        }
        for (int k = 0; k < 40; ++k)
            starts.push_back(rng() % model.Max());
        for (const std::uint64_t p : starts) {
            SCOPED_TRACE(p);
            EXPECT_EQ(FoundAt(scan.Next({p, p}, Mode::aligned)), model.Next(p));
            EXPECT_EQ(FoundAt(scan.Previous({p, p}, Mode::aligned)), model.Previous(p));
            const diff::Measured m = scan.RunFrom({p, p}, Mode::aligned, UINT64_MAX);
            EXPECT_EQ(m.run.end.a, std::max(p, model.RunEnd(p)));
            EXPECT_FALSE(m.capped);
        }
        const diff::Counted c = scan.Count(Mode::aligned);
        EXPECT_EQ(c.outcome, Outcome::found);
        EXPECT_EQ(std::make_pair(c.runs, c.bytes), model.Count());

        // The marks of a screen's stretch, at a block edge and at the end.
        for (const std::uint64_t from : {B - 100, model.Max() - 150}) {
            std::vector<std::uint8_t> in_a, in_b;
            ASSERT_TRUE(scan.Marks({from, from}, 400, Mode::aligned, in_a, in_b));
            for (std::size_t i = 0; i < 400; ++i) {
                EXPECT_EQ(in_a[i] != 0, model.Differs(from + i)) << from + i;
                EXPECT_EQ(in_b[i] != 0, model.Differs(from + i)) << from + i;
            }
        }
    }
}

TEST(DiffScan, EmptyAndOneByteFiles) {
    // The runs and bytes aligned, then resynchronising.
    const struct {
        Bytes a, b;
        std::uint64_t runs, bytes, resync_runs, resync_bytes;
    } cases[] = {
        {{}, {}, 0, 0, 0, 0},
        {{0x00}, {}, 1, 1, 1, 1},
        {{}, {0xFF, 0x7F}, 1, 2, 1, 2},
        {{0x80}, {0x80}, 0, 0, 0, 0},
        {{0x7F}, {0x80}, 1, 1, 1, 1},
        // Short of 32 agreeing bytes the files agree again only at their ends.
        {{1, 2, 3}, {1, 9, 3, 4}, 2, 2, 1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.a) + " / " + testing::PrintToString(c.b));
        const FilePair files(c.a, c.b);
        diff::DiffScan scan(files.A(), files.B());
        const diff::Counted aligned = scan.Count(Mode::aligned);
        EXPECT_EQ(aligned.runs, c.runs);
        EXPECT_EQ(aligned.bytes, c.bytes);
        const diff::Counted resync = scan.Count(Mode::resync);
        EXPECT_EQ(resync.runs, c.resync_runs);
        EXPECT_EQ(resync.bytes, c.resync_bytes);
        const AlignedModel model(files.a(), files.b());
        EXPECT_EQ(FoundAt(scan.Next({0, 0}, Mode::aligned)), model.Next(0));
        EXPECT_EQ(FoundAt(scan.Previous({9, 9}, Mode::aligned)), model.Previous(9));
    }
}

// Sparse files past 4 GiB: runs across the 4 GiB edge, in the hole's
// zeros, and the longer file's tail past the shorter's end.
TEST(DiffScan, FindsAndCountsPastFourGiB) {
    const std::uint64_t G4 = std::uint64_t{1} << 32;
    const testsupport::SparseFile a(G4 + 3000, {{G4 - 50000, "s"}, {G4 - 2, "ABCD"}, {G4 + 1000, "x"}});
    const testsupport::SparseFile b(G4 + 3100, {{G4 - 2, "ABzz"}, {G4 + 1000, "y"}},
                                    "b.bin");
    FileBytes fa, fb;
    ASSERT_NE(fa.Open(a.path().c_str()), FileBytes::Opened::failed);
    ASSERT_NE(fb.Open(b.path().c_str()), FileBytes::Opened::failed);
    diff::DiffScan scan(fa, fb);
    const Pair near{G4 - 40000, G4 - 40000};
    const diff::Found first = scan.Next(near, Mode::aligned);
    ASSERT_EQ(first.outcome, Outcome::found);
    EXPECT_EQ(first.at, (Pair{G4, G4}));
    EXPECT_EQ(scan.RunFrom(first.at, Mode::aligned, UINT64_MAX).run.end, (Pair{G4 + 2, G4 + 2}));
    EXPECT_EQ(scan.Next(first.at, Mode::aligned).at, (Pair{G4 + 1000, G4 + 1000}));
    EXPECT_EQ(scan.Next({G4 + 1000, G4 + 1000}, Mode::aligned).at, (Pair{G4 + 3000, G4 + 3000}));
    EXPECT_EQ(scan.Next({G4 + 3000, G4 + 3000}, Mode::aligned).outcome, Outcome::none);
    EXPECT_EQ(scan.Previous({G4 + 3100, G4 + 3100}, Mode::aligned).at, (Pair{G4 + 3000, G4 + 3000}));
    EXPECT_EQ(scan.Previous({G4 + 3000, G4 + 3000}, Mode::aligned).at, (Pair{G4 + 1000, G4 + 1000}));
    EXPECT_EQ(scan.Previous({G4 + 1, G4 + 1}, Mode::aligned).at, (Pair{G4, G4}));
    EXPECT_EQ(scan.Previous({G4, G4}, Mode::aligned).at, (Pair{G4 - 50000, G4 - 50000}));
    // Resynchronising from past 4 GiB: the tail is one run of its own.
    const diff::Found tail = scan.Next({G4 + 1000, G4 + 1000}, Mode::resync);
    EXPECT_EQ(tail.at, (Pair{G4 + 3000, G4 + 3000}));
    EXPECT_EQ(scan.RunFrom(tail.at, Mode::resync, UINT64_MAX).run.end, (Pair{G4 + 3000, G4 + 3100}));
}

// A byte unlike both x and y.
std::uint8_t Unlike(std::mt19937& rng, int x, int y) {
    std::uint8_t c;
    do
        c = static_cast<std::uint8_t>(rng());
    while (c == x || c == y);
    return c;
}

// Edits of 1 to 64 bytes in a copy: each is one run of its own size at
// the offsets it was made at, in both directions, and the count has them all.
TEST(DiffScan, ResynchronisingFindsInsertionsAndDeletionsWhereTheyWereMade) {
    std::mt19937 rng(99);
    Bytes a = RandomBytes(rng, 6 * diff::kBlock);
    Bytes b;
    struct Edit {
        Pair at;
        std::uint64_t size;
        Pair end;
    };
    std::vector<Edit> edits;
    std::uint64_t from = 0;
    // Every fourth edit replaces bytes instead, and one lies across a block edge.
    std::vector<std::uint64_t> places;
    for (std::uint64_t place = 5000; place < a.size() - 1000; place += 4000 + rng() % 8000)
        if (place + 2000 < diff::kBlock - 3 || place > diff::kBlock + 2000)
            places.push_back(place);
    places.push_back(diff::kBlock - 3);
    std::sort(places.begin(), places.end());
    std::uint64_t k = 0;
    for (const std::uint64_t place : places) {
        ++k;
        const std::uint64_t size = 1 + (k - 1) % 64;
        b.insert(b.end(), a.begin() + static_cast<long>(from), a.begin() + static_cast<long>(place));
        const Pair at{place, b.size()};
        Pair end = at;
        if (k % 4 == 0) {
            for (std::uint64_t i = 0; i < size; ++i)
                b.push_back(static_cast<std::uint8_t>(a[place + i] ^ (1 + rng() % 255)));
            end = {place + size, b.size()};
        } else if (k % 2 == 0) {
            // Deleted from b. Its edges differ from what meets them, so that
            // either direction sees the same run.
            a[place + size - 1] = Unlike(rng, a[place - 1], a[place + size]);
            a[place] = Unlike(rng, a[place + size], a[place - 1]);
            end = {place + size, b.size()};
        } else {
            Bytes more = RandomBytes(rng, size);
            more.front() = Unlike(rng, a[place], a[place - 1]);
            more.back() = Unlike(rng, a[place - 1], size == 1 ? a[place] : more.back() ^ 1);
            b.insert(b.end(), more.begin(), more.end());
            end = {place, b.size()};
        }
        edits.push_back({at, size, end});
        from = end.a;
    }
    b.insert(b.end(), a.begin() + static_cast<long>(from), a.end());
    ASSERT_GE(edits.size(), 64u);

    const FilePair files(a, b);
    diff::DiffScan scan(files.A(), files.B());
    Pair p{0, 0};
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.at.a);
        const diff::Found f = scan.Next(p, Mode::resync);
        ASSERT_EQ(f.outcome, Outcome::found);
        EXPECT_EQ(f.at, e.at);
        const diff::Measured m = scan.RunFrom(f.at, Mode::resync, UINT64_MAX);
        EXPECT_EQ(m.run.end, e.end);
        EXPECT_EQ(m.run.Size(), e.size);
        p = f.at;
    }
    EXPECT_EQ(scan.Next(p, Mode::resync).outcome, Outcome::none);
    for (std::size_t n = edits.size(); n-- > 1;)
        EXPECT_EQ(scan.Previous(edits[n].at, Mode::resync).at, edits[n - 1].at) << n;
    EXPECT_EQ(scan.Previous(edits[0].at, Mode::resync).outcome, Outcome::none);
    const diff::Counted c = scan.Count(Mode::resync);
    EXPECT_EQ(c.runs, edits.size());
    std::uint64_t bytes = 0;
    for (const Edit& e : edits)
        bytes += e.size;
    EXPECT_EQ(c.bytes, bytes);
    // Aligned, everything after the first insertion differs but by chance.
    EXPECT_GT(scan.Count(Mode::aligned).bytes, a.size() / 2);

    // A screen's marks over an insertion: the inserted bytes of b only.
    const Edit& e = edits[0];
    std::vector<std::uint8_t> in_a, in_b;
    ASSERT_TRUE(scan.Marks({e.at.a - 16, e.at.b - 16}, 160, Mode::resync, in_a, in_b));
    for (std::size_t i = 0; i < 160; ++i) {
        EXPECT_EQ(in_a[i], 0) << i;
        EXPECT_EQ(in_b[i] != 0, i >= 16 && i < 16 + e.size) << i;
    }
}

TEST(DiffScan, NoAgreementWithinReachMakesOneRunToTheEnds) {
    std::mt19937 rng(3);
    const Bytes a = RandomBytes(rng, 300000), b = RandomBytes(rng, 200000);
    const FilePair files(a, b);
    diff::DiffScan scan(files.A(), files.B());
    const diff::Counted c = scan.Count(Mode::resync);
    EXPECT_EQ(c.runs, 1u);
    EXPECT_EQ(c.bytes, 300000u);
    // Measured over a bound, the run is said to go on past it.
    const diff::Measured m = scan.RunFrom({0, 0}, Mode::resync, 1000);
    EXPECT_TRUE(m.capped);
    EXPECT_EQ(scan.Previous({300000, 200000}, Mode::resync).at, (Pair{0, 0}));
}

TEST(DiffScan, StopsWhenAskedAndSaysHowFar) {
    constexpr std::uint64_t W = diff::kWatchBytes;
    const testsupport::SparseFile a(64 * W), b(64 * W, {{63 * W, "z"}}, "b.bin");
    FileBytes fa, fb;
    ASSERT_NE(fa.Open(a.path().c_str()), FileBytes::Opened::failed);
    ASSERT_NE(fb.Open(b.path().c_str()), FileBytes::Opened::failed);
    diff::DiffScan scan(fa, fb);
    std::uint64_t last_done = 0, total = 0;
    int calls = 0;
    const diff::Watch watch{[&](std::uint64_t done, std::uint64_t t) {
                                EXPECT_GE(done, last_done);
                                last_done = done;
                                total = t;
                            },
                            [&] { return ++calls == 10; }};
    for (const Mode mode : {Mode::aligned, Mode::resync}) {
        calls = 0;
        last_done = 0;
        EXPECT_EQ(scan.Next({0, 0}, mode, watch).outcome, Outcome::stopped);
        EXPECT_EQ(calls, 10);
        EXPECT_EQ(total, 64 * W);
        EXPECT_EQ(last_done, 10 * W);
        calls = 0;
        last_done = 0;
        EXPECT_EQ(scan.Count(mode, watch).outcome, Outcome::stopped);
    }
    calls = -1000;
    last_done = 0;
    EXPECT_EQ(scan.Next({0, 0}, Mode::aligned, watch).at, (Pair{63 * W, 63 * W}));
}

TEST(DiffScan, AFailedReadIsSaid) {
    std::mt19937 rng(8);
    const Bytes a = RandomBytes(rng, 4 * diff::kBlock);
    const FilePair files(a, a);
    const dos::seam::Scope seam;
    for (const Mode mode : {Mode::aligned, Mode::resync}) {
        diff::DiffScan scan(files.A(), files.B());
        dos::seam::Plan({dos::seam::Call::Read, 3, EIO, -1});
        const diff::Found f = scan.Next({0, 0}, mode);
        EXPECT_EQ(f.outcome, Outcome::failed);
        EXPECT_EQ(f.error, EIO);
        dos::seam::Plan({dos::seam::Call::Read, 2, EIO, -1});
        EXPECT_EQ(scan.Count(mode).outcome, Outcome::failed);
        dos::seam::Clear();
        EXPECT_EQ(scan.Count(mode).runs, 0u);
    }
}

// A file that grows or shrinks between scans: its new length is taken up.
TEST(DiffScan, FollowsALengthChangedOnDisk) {
    std::mt19937 rng(4);
    const Bytes a = RandomBytes(rng, 5000);
    testsupport::TempFile fa(a, "a.bin"), fb(a, "b.bin");
    FileBytes ba, bb;
    ASSERT_NE(ba.Open(fa.path().c_str()), FileBytes::Opened::failed);
    ASSERT_NE(bb.Open(fb.path().c_str()), FileBytes::Opened::failed);
    diff::DiffScan scan(ba, bb);
    EXPECT_EQ(scan.Count(Mode::aligned).runs, 0u);
    const std::uint8_t more[3] = {1, 2, 3};
    ASSERT_EQ(bb.WriteAt(5000, more).bytes, 3u);
    scan.TakeLengths();
    EXPECT_EQ(scan.LengthB(), 5003u);
    EXPECT_EQ(scan.Next({0, 0}, Mode::aligned).at, (Pair{5000, 5000}));
    EXPECT_EQ(scan.Count(Mode::resync).bytes, 3u);
}

// ---- the scan on the workers ----

// Forces the number of workers, and goes back to the rule after.
class UsingWorkers {
public:
    explicit UsingWorkers(unsigned n) { dos::work::UseWorkers(n); }
    ~UsingWorkers() { dos::work::UseWorkers(0); }
    UsingWorkers(const UsingWorkers&) = delete;
    UsingWorkers& operator=(const UsingWorkers&) = delete;
};

constexpr unsigned kWorkerCounts[] = {2, 3, 8};

// Sizes that make every scan of more than a byte go to the workers.
diff::Spread Small(std::uint64_t stretch, std::uint64_t probe) {
    return {stretch, probe + 1, probe};
}

// A scan's start and its direction.
struct Start {
    Pair at;
    bool backward = false;
};

// What the scans found from each start, and the count: the same on any
// number of workers.
struct Answers {
    std::vector<diff::Found> found;
    diff::Counted count;
    bool operator==(const Answers& o) const {
        return std::equal(found.begin(), found.end(), o.found.begin(), o.found.end(),
                          [](const diff::Found& f, const diff::Found& g) {
                              return f.outcome == g.outcome && f.at == g.at;
                          }) &&
               count.outcome == o.count.outcome && count.runs == o.count.runs && count.bytes == o.count.bytes;
    }
};

Answers Scan(const FilePair& files, const diff::Spread& spread, Mode mode, const std::vector<Start>& starts) {
    diff::DiffScan scan(files.A(), files.B());
    scan.SpreadAs(spread);
    Answers answers;
    for (const Start& s : starts)
        answers.found.push_back(s.backward ? scan.Previous(s.at, mode) : scan.Next(s.at, mode));
    answers.count = scan.Count(mode);
    return answers;
}

std::string Show(const Answers& answers) {
    std::string text = "count " + std::to_string(answers.count.runs) + "/" + std::to_string(answers.count.bytes);
    for (const diff::Found& f : answers.found)
        text += " " + std::to_string(f.at.a) + "," + std::to_string(f.at.b);
    return text;
}

// Random pairs, changed or shifted (bytes inserted and deleted), the second
// file shorter, as long or longer, scanned from starts that put each run's
// first pair (forward) or last pair (backward) on the first or the last
// pair of a stretch: on any number of workers the scans find what one
// thread finds, and aligned what the model finds.
TEST(DiffScanParallel, AgreesWithOneThreadAndTheModelOnRandomPairs) {
    std::mt19937 rng(2024);
    const std::uint64_t B = diff::kBlock;
    // Stretches of whole blocks, of a block and a part, and within a block.
    const diff::Spread spreads[] = {Small(B, 1000), Small(B + 5, 0), Small(1000, 100)};
    int trial = 0;
    for (const diff::Spread& spread : spreads) {
        const std::uint64_t S = spread.stretch, P = spread.probe;
        // The distances of a run from a start: the probe's last pair and the
        // first stretch's first, its last and the second's first.
        std::vector<std::uint64_t> distances;
        for (const std::uint64_t k : {0u, 1u}) {
            const std::uint64_t edge = P + k * S;
            distances.insert(distances.end(), {edge, edge + 1});
            if (edge > 0)
                distances.push_back(edge - 1);
        }
        const std::uint64_t apart = P + S + 100;
        for (const bool shifted : {false, true}) {
            ++trial;
            SCOPED_TRACE(testing::Message() << "trial " << trial << " stretch " << S);
            const Bytes a = RandomBytes(rng, 7 * apart + rng() % 1000);
            // b made run by run: each run's first pair and the pair past it.
            Bytes b;
            std::vector<std::pair<Pair, Pair>> runs;
            std::uint64_t from = 0;
            for (std::uint64_t at = apart; at + apart < a.size(); at += apart + rng() % 1000) {
                const std::uint64_t size = 1 + rng() % 3;
                b.insert(b.end(), a.begin() + static_cast<long>(from), a.begin() + static_cast<long>(at));
                const Pair first{at, b.size()};
                const int kind = shifted ? 1 + static_cast<int>(rng() % 2) : 0;
                if (kind == 0)
                    for (std::uint64_t i = at; i < at + size; ++i)
                        b.push_back(static_cast<std::uint8_t>(a[i] ^ (1 + rng() % 255)));
                else if (kind == 1)
                    b.insert(b.end(), size, static_cast<std::uint8_t>(a[at] + 1));
                from = kind == 1 ? at : at + size;
                runs.push_back({first, {from, b.size()}});
            }
            b.insert(b.end(), a.begin() + static_cast<long>(from), a.end());
            if (trial % 3 == 1)
                b.resize(b.size() - 1 - rng() % 100);
            else if (trial % 3 == 2)
                b.insert(b.end(), 1 + rng() % 100, 0);
            const FilePair files(a, b);
            const AlignedModel model(a, b);
            // The model's runs by their first pairs: a scan forward finds the
            // first past its start, backward the last before it.
            std::vector<std::uint64_t> firsts;
            std::uint64_t differing = 0;
            for (std::uint64_t i = 0; i < model.Max(); ++i) {
                const bool differs = model.Differs(i);
                differing += differs;
                if (differs && (i == 0 || !model.Differs(i - 1)))
                    firsts.push_back(i);
            }
            const auto after = [&](std::uint64_t q) -> std::optional<std::uint64_t> {
                const auto it = std::upper_bound(firsts.begin(), firsts.end(), q);
                return it == firsts.end() ? std::nullopt : std::optional(*it);
            };
            const auto before = [&](std::uint64_t q) -> std::optional<std::uint64_t> {
                const auto it = std::lower_bound(firsts.begin(), firsts.end(), q);
                return it == firsts.begin() ? std::nullopt : std::optional(*(it - 1));
            };

            // Resynchronising where the files go on at offsets apart.
            for (const Mode mode : shifted ? std::vector{Mode::aligned, Mode::resync} : std::vector{Mode::aligned}) {
                SCOPED_TRACE(mode == Mode::aligned ? "aligned" : "resynchronising");
                // Aligned, the starts have a's offsets on both sides.
                const auto pair = [&](std::uint64_t x, std::uint64_t y) {
                    return mode == Mode::aligned ? Pair{x, x} : Pair{x, y};
                };
                const Pair end = pair(a.size(), b.size());
                std::vector<Start> starts = {{{0, 0}, false}, {{0, 0}, true}, {end, false}, {end, true}};
                for (const auto& [first, past] : runs)
                    for (const std::uint64_t d : distances) {
                        starts.push_back({pair(first.a - d, first.b - d), false});
                        starts.push_back({pair(past.a + d, past.b + d), true});
                    }
                Answers one;
                {
                    const UsingWorkers workers(1);
                    one = Scan(files, spread, mode, starts);
                }
                if (mode == Mode::aligned) {
                    for (std::size_t i = 0; i < starts.size(); ++i) {
                        const std::uint64_t q = starts[i].at.a;
                        EXPECT_EQ(FoundAt(one.found[i]), starts[i].backward ? before(q) : after(q)) << q;
                    }
                    EXPECT_EQ(one.count.runs, firsts.size());
                    EXPECT_EQ(one.count.bytes, differing);
                } else {
                    // Each edit, and the tail of the longer file.
                    EXPECT_EQ(one.count.runs, runs.size() + (trial % 3 != 0));
                }
                for (const unsigned n : kWorkerCounts) {
                    const UsingWorkers workers(n);
                    const Answers many = Scan(files, spread, mode, starts);
                    EXPECT_TRUE(many == one) << n << " workers\n" << Show(many) << "\none thread\n" << Show(one);
                }
            }
        }
    }
}

// The aligned count joins a run that crosses a stretch's edge, and the
// longer file's tail to a run the shorter one ends in.
TEST(DiffScanParallel, CountsRunsOverStretchEdgesOnce) {
    constexpr std::uint64_t S = 1000, N = 10 * S;
    const struct {
        const char* what;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> runs; // at, size
        std::uint64_t b_length;
        std::uint64_t want_runs, want_bytes;
    } cases[] = {
        {"the last pair of a stretch and the first of the next", {{S - 1, 2}}, N, 1, 2},
        {"a run over three stretches", {{S - 10, 2 * S + 20}}, N, 1, 2 * S + 20},
        {"a run up to an edge, another from just past it", {{S - 5, 5}, {S + 1, 5}}, N, 2, 10},
        {"a run up to just before an edge, another from it", {{S - 5, 4}, {S, 5}}, N, 2, 9},
        {"each stretch's first pair", {{0, 1}, {S, 1}, {2 * S, 1}, {9 * S, 1}}, N, 4, 4},
        {"every pair", {{0, N}}, N, 1, N},
        {"the first pair and the last", {{0, 1}, {N - 1, 1}}, N, 2, 2},
        {"the second file ends inside a run", {{N - 510, 10}}, N - 500, 1, 510},
        {"the second file ends past an agreeing pair", {{N - 510, 9}}, N - 500, 2, 509},
        {"the second file longer", {{3 * S - 1, 1}}, N + 300, 2, 301},
        {"the second file ends on an edge", {{5 * S - 1, 1}}, 5 * S, 1, 5 * S + 1},
    };
    std::mt19937 rng(6);
    const Bytes a = RandomBytes(rng, N);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = a;
        for (const auto& [at, size] : c.runs)
            for (std::uint64_t i = at; i < at + size; ++i)
                b[i] = static_cast<std::uint8_t>(a[i] ^ (1 + rng() % 255));
        b.resize(c.b_length, 0x55);
        const FilePair files(a, b);
        EXPECT_EQ(AlignedModel(a, b).Count(), std::make_pair(c.want_runs, c.want_bytes));
        for (const unsigned n : kWorkerCounts) {
            const UsingWorkers workers(n);
            diff::DiffScan scan(files.A(), files.B());
            scan.SpreadAs(Small(S, 0));
            const diff::Counted counted = scan.Count(Mode::aligned);
            EXPECT_EQ(counted.outcome, Outcome::found) << n;
            EXPECT_EQ(counted.runs, c.want_runs) << n << " workers";
            EXPECT_EQ(counted.bytes, c.want_bytes) << n << " workers";
        }
    }
}

// The sizes the program uses, on sparse files past 4 GiB: differences on
// the first and the last pair of a stretch, the 4 GiB edge inside one.
TEST(DiffScanParallel, FindsPastFourGiBWithTheProgramsSizes) {
    const std::uint64_t G4 = std::uint64_t{1} << 32;
    const diff::Spread sizes;
    const std::uint64_t S = sizes.stretch, P = sizes.probe;
    // From q0 the fourth stretch starts at 4 GiB; from just past d1 the
    // sixth one ends on d2; from d2 on the files agree until a's end.
    const std::uint64_t d0 = G4 - 20 * S, q0 = G4 - 3 * S - P, d1 = G4, d2 = d1 + 1 + P + 6 * S - 1;
    const std::uint64_t end_a = d2 + 10 * S, end_b = end_a + 100;
    ASSERT_GT(end_a - d2, sizes.from + 1); // each scan below goes to the workers
    const testsupport::SparseFile a(end_a, {{d0, "a"}, {d1, "a"}, {d2, "a"}});
    const testsupport::SparseFile b(end_b, {{d0, "b"}, {d1, "b"}, {d2, "b"}}, "b.bin");
    FileBytes fa, fb;
    ASSERT_NE(fa.Open(a.path().c_str()), FileBytes::Opened::failed);
    ASSERT_NE(fb.Open(b.path().c_str()), FileBytes::Opened::failed);
    const auto at = [](std::uint64_t x) { return Pair{x, x}; };
    const struct {
        bool backward;
        std::uint64_t from;
        std::optional<std::uint64_t> want;
    } steps[] = {
        {false, q0, d1},       {false, d1, d2},      {false, d2, end_a}, {false, end_a, std::nullopt},
        {true, end_b, end_a},  {true, end_a, d2},    {true, d2, d1},     {true, d1, d0},
        {true, d2 + 1 + P, d2}, {true, d1 + P + S, d1},
    };
    for (const unsigned n : {1u, 2u, 3u, 8u}) {
        const UsingWorkers workers(n);
        diff::DiffScan scan(fa, fb);
        for (const auto& step : steps) {
            SCOPED_TRACE(testing::Message() << n << " workers, " << (step.backward ? "[" : "]") << " from "
                                            << step.from);
            const diff::Found f = step.backward ? scan.Previous(at(step.from), Mode::aligned)
                                                : scan.Next(at(step.from), Mode::aligned);
            EXPECT_EQ(FoundAt(f), step.want);
        }
        // Resynchronising, the runs are the same bytes here.
        EXPECT_EQ(scan.Next(at(q0), Mode::resync).at, at(d1));
        EXPECT_EQ(scan.Previous(at(end_a), Mode::resync).at, at(d2));
    }
}

// A file cut short after its length was taken: the scan on the workers
// finds its end where one thread finds it, forward and backward, and takes
// up its length; the count counts the rest of the other file as one run.
TEST(DiffScanParallel, AFileCutShortEndsWhereItIsCut) {
    std::mt19937 rng(12);
    const std::uint64_t B = diff::kBlock;
    const Bytes a = RandomBytes(rng, 8 * B);
    Bytes b = a;
    b[B + 17] ^= 0x10; // a difference before the cut
    const std::uint64_t cut = 5 * B + 12345;
    for (const int side : {0, 1}) {
        for (const unsigned n : {1u, 2u, 3u, 8u}) {
            SCOPED_TRACE(testing::Message() << "side " << side << ", " << n << " workers");
            const UsingWorkers workers(n);
            const FilePair files(side == 0 ? b : a, side == 0 ? a : b);
            diff::DiffScan scan(files.A(), files.B());
            scan.SpreadAs(Small(B / 2 + 3, 0));
            ASSERT_TRUE(testsupport::MakeSparse(side == 0 ? files.PathA() : files.PathB(), cut));
            const Pair past{B + 18, B + 18};
            const diff::Found next = scan.Next(past, Mode::aligned);
            EXPECT_EQ(next.at, (Pair{cut, cut}));
            EXPECT_EQ(side == 0 ? scan.LengthA() : scan.LengthB(), cut);
            const diff::Counted c = scan.Count(Mode::aligned);
            EXPECT_EQ(c.runs, 2u);
            EXPECT_EQ(c.bytes, 1 + a.size() - cut);
        }
    }
    // Backward from past the cut, and resynchronising forward, with
    // lengths that are not yet known to be short.
    for (const unsigned n : {1u, 2u, 8u}) {
        SCOPED_TRACE(testing::Message() << n << " workers");
        const UsingWorkers workers(n);
        const FilePair files(a, b);
        diff::DiffScan back(files.A(), files.B()), ahead(files.A(), files.B());
        back.SpreadAs(Small(B / 2 + 3, 0));
        ahead.SpreadAs(Small(B / 2 + 3, 0));
        ASSERT_TRUE(testsupport::MakeSparse(files.PathB(), cut));
        EXPECT_EQ(back.Previous({a.size(), a.size()}, Mode::aligned).at, (Pair{cut, cut}));
        EXPECT_EQ(ahead.Next({B + 18, B + 18}, Mode::resync).at, (Pair{cut, cut}));
        EXPECT_EQ(ahead.LengthB(), cut);
    }
}

// A read that comes back short, after which the file gives no more bytes:
// the pairs before its end are still compared. One stretch, so that the
// sweep's reads come in a definite order.
TEST(DiffScanParallel, ABlockCutShortIsComparedUpToItsEnd) {
    std::mt19937 rng(13);
    const Bytes a = RandomBytes(rng, 3 * diff::kBlock);
    Bytes b = a;
    b[500] ^= 1;
    const FilePair files(a, b);
    const UsingWorkers workers(2);
    const dos::seam::Scope seam;
    {
        // Next reads the pair at its start first; a's first block in the
        // sweep then ends 1000 bytes on, past the pairs that agree.
        diff::DiffScan scan(files.A(), files.B());
        scan.SpreadAs(Small(a.size(), 0));
        dos::seam::Plan({dos::seam::Call::Read, 3, 0, 1000});
        EXPECT_EQ(scan.Next({501, 501}, Mode::aligned).at, (Pair{1501, 1501}));
        EXPECT_EQ(scan.LengthA(), 1501u);
        dos::seam::Clear();
    }
    {
        // The count's first read is the sweep's: the run at 500, then a's end.
        diff::DiffScan scan(files.A(), files.B());
        scan.SpreadAs(Small(a.size(), 0));
        dos::seam::Plan({dos::seam::Call::Read, 1, 0, 1000});
        const diff::Counted c = scan.Count(Mode::aligned);
        EXPECT_EQ(c.runs, 2u);
        EXPECT_EQ(c.bytes, 1 + a.size() - 1000);
        EXPECT_EQ(scan.LengthA(), 1000u);
        dos::seam::Clear();
    }
}

// Esc on the workers: the scan says it stopped, after the progress the
// scan on one thread shows, once per kWatchBytes, and the scan object
// serves the next scan as before.
TEST(DiffScanParallel, StopsWhenAsked) {
    constexpr std::uint64_t W = diff::kWatchBytes;
    const testsupport::SparseFile a(64 * W, {{W / 2, "y"}}), b(64 * W, {{W / 2, "z"}, {63 * W, "z"}}, "b.bin");
    FileBytes fa, fb;
    ASSERT_NE(fa.Open(a.path().c_str()), FileBytes::Opened::failed);
    ASSERT_NE(fb.Open(b.path().c_str()), FileBytes::Opened::failed);
    std::uint64_t last_done = 0;
    int calls = 0, progress = 0;
    const diff::Watch watch{[&](std::uint64_t done, std::uint64_t) {
                                EXPECT_GE(done, last_done);
                                last_done = done;
                                ++progress;
                            },
                            [&] { return ++calls == 10; }};
    const Pair from{W / 2 + 1, W / 2 + 1}, top{63 * W, 63 * W};
    for (const unsigned n : kWorkerCounts) {
        const UsingWorkers workers(n);
        diff::DiffScan scan(fa, fb);
        for (const Mode mode : {Mode::aligned, Mode::resync}) {
            SCOPED_TRACE(testing::Message() << n << " workers, mode " << static_cast<int>(mode));
            const auto stopped = [&](Outcome outcome) {
                EXPECT_EQ(outcome, Outcome::stopped);
                EXPECT_EQ(calls, 10);
                EXPECT_EQ(progress, 10);
                EXPECT_EQ(last_done, 10 * W);
                calls = progress = 0;
                last_done = 0;
            };
            stopped(scan.Next(from, mode, watch).outcome);
            stopped(scan.Previous(top, mode, watch).outcome);
            stopped(scan.Count(mode, watch).outcome);
            EXPECT_EQ(scan.Next(from, mode).at, (Pair{63 * W, 63 * W}));
            EXPECT_EQ(scan.Previous(top, mode).at, (Pair{W / 2, W / 2}));
            // Resynchronising, b's last "z" is a byte inserted, and the ends a run.
            EXPECT_EQ(scan.Count(mode).runs, mode == Mode::aligned ? 2u : 3u);
        }
    }
}

// A read that fails on a worker fails the scan with its errno; a read that
// comes back short there is a file's end, taken up.
TEST(DiffScanParallel, AFailedReadIsSaid) {
    std::mt19937 rng(9);
    const Bytes a = RandomBytes(rng, 6 * diff::kBlock);
    const FilePair files(a, a);
    const dos::seam::Scope seam;
    for (const unsigned n : kWorkerCounts) {
        const UsingWorkers workers(n);
        for (const Mode mode : {Mode::aligned, Mode::resync}) {
            SCOPED_TRACE(testing::Message() << n << " workers, mode " << static_cast<int>(mode));
            diff::DiffScan scan(files.A(), files.B());
            scan.SpreadAs(Small(diff::kBlock / 4, 0));
            // Next reads the pair at its start first, on this thread.
            dos::seam::Plan({dos::seam::Call::Read, 3, EIO, -1});
            const diff::Found f = scan.Next({0, 0}, mode);
            EXPECT_EQ(f.outcome, Outcome::failed);
            EXPECT_EQ(f.error, EIO);
            dos::seam::Plan({dos::seam::Call::Read, 1, EIO, -1});
            EXPECT_EQ(scan.Previous({a.size(), a.size()}, mode).outcome, Outcome::failed);
            dos::seam::Plan({dos::seam::Call::Read, 1, EIO, -1});
            const diff::Counted c = scan.Count(mode);
            EXPECT_EQ(c.outcome, Outcome::failed);
            EXPECT_EQ(c.error, EIO);
            dos::seam::Clear();
            EXPECT_EQ(scan.Count(mode).runs, 0u);
        }
        // Short: whichever file and read it was, that file ends where the
        // read ended, and the other's rest is one run.
        diff::DiffScan scan(files.A(), files.B());
        scan.SpreadAs(Small(diff::kBlock / 4, 0));
        dos::seam::Plan({dos::seam::Call::Read, 1, 0, 1000});
        const diff::Counted c = scan.Count(Mode::aligned);
        dos::seam::Clear();
        EXPECT_EQ(c.outcome, Outcome::found);
        const std::uint64_t shorter = std::min(scan.LengthA(), scan.LengthB());
        EXPECT_LT(shorter, a.size());
        EXPECT_EQ(std::max(scan.LengthA(), scan.LengthB()), a.size());
        EXPECT_EQ(c.runs, 1u);
        EXPECT_EQ(c.bytes, a.size() - shorter);
    }
}

} // namespace
