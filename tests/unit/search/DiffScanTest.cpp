// The difference scan against a byte-by-byte model: kernels at lane and
// block edges, the resynchronising search against a plain search in the
// same order, and the scan over files of different lengths, past 4 GiB,
// with bytes inserted and deleted, a stop and a failed read.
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

} // namespace
