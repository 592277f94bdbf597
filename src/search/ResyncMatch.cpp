/*
 * Walks both strings forward one start index at a time, rolling a hash over each string's current
 * window and storing it in that string's table. Each new window is looked up in the other string's
 * table, so at step k the new pairs have k as their farther index, and the first step with a
 * confirmed pair ends the search. A common ending shorter than a window is worked out beforehand;
 * it bounds the walk and is the answer when no window pair turns up.
 */
#include "ResyncMatch.h"

#include <algorithm>
#include <cstring>

namespace resync {
namespace {

constexpr int kBucketBits = 17;
constexpr std::size_t kBuckets = std::size_t{1} << kBucketBits;
// One more than kLookAhead, as index kLookAhead itself may start a window.
constexpr std::size_t kWindows = kLookAhead + 1;
constexpr std::uint64_t kBase = 0x100000001B3ull;

constexpr std::uint64_t PowerOfBase(std::size_t n) {
    std::uint64_t p = 1;
    for (std::size_t k = 0; k < n; ++k)
        p *= kBase;
    return p;
}
// What the oldest byte of a window weighs in its hash.
constexpr std::uint64_t kOldest = PowerOfBase(kAgree - 1);

// The first byte weighs kBase^31 and the last 1, modulo 2^64; Find's rolling step relies on these
// weights.
std::uint64_t HashOf(const std::uint8_t* s) {
    std::uint64_t h = 0;
    for (std::size_t k = 0; k < kAgree; ++k)
        h = h * kBase + s[k];
    return h;
}

// The windows of kAgree bytes a side has, at most kWindows.
std::size_t WindowsOf(const Side& s) {
    return s.count < kAgree ? 0 : std::min(s.count - kAgree + 1, kWindows);
}

std::size_t Farther(const Point& p) {
    return std::max(p.i, p.j);
}

// The nearest point where both strings end together, agreeing up to there.
std::optional<Point> TogetherAtEnds(const Side& x, const Side& y) {
    const std::uint64_t most = std::min<std::uint64_t>({kAgree - 1, x.rest, y.rest});
    // Longest common tail first, since a larger t means smaller i and j. With rests 10 and 12 it
    // tries (0, 2) first and (10, 12) last.
    for (std::uint64_t t = most + 1; t-- > 0;) {
        const std::uint64_t i = x.rest - t, j = y.rest - t;
        // An end that lies beyond the buffer can't be compared.
        if (i > kLookAhead || j > kLookAhead || x.rest > x.count || y.rest > y.count)
            continue;
        if (t == 0 || std::memcmp(x.bytes + i, y.bytes + j, t) == 0)
            return Point{i, j};
    }
    return std::nullopt;
}

} // namespace

// (2, 5) comes before (5, 4): both have 5 as the farther, but 7 bytes passed over beat 9.
bool Nearer(const Point& p, const Point& q) {
    if (Farther(p) != Farther(q))
        return Farther(p) < Farther(q);
    if (p.i + p.j != q.i + q.j)
        return p.i + p.j < q.i + q.j;
    return p.i < q.i;
}

Matcher::Matcher() {
    for (Table* t : {&x_, &y_}) {
        t->stamp.assign(kBuckets, 0);
        t->head.assign(kBuckets, 0);
        t->hash.assign(kWindows, 0);
        t->next.assign(kWindows, -1);
    }
}

std::size_t Matcher::Bucket(std::uint64_t h) const {
    return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> (64 - kBucketBits));
}

void Matcher::Insert(Table& t, std::size_t index, std::uint64_t h) {
    const std::size_t b = Bucket(h);
    // A stale stamp means the head is left from an earlier Find; resetting it here also cuts off
    // the old hash and next entries.
    if (t.stamp[b] != epoch_) {
        t.stamp[b] = epoch_;
        t.head[b] = static_cast<std::uint32_t>(-1);
    }
    // Indexes arrive in rising order, so the entry kept is the nearest, and a run of equal bytes
    // doesn't grow the chain.
    for (auto e = static_cast<std::int32_t>(t.head[b]); e >= 0; e = t.next[static_cast<std::size_t>(e)])
        if (t.hash[static_cast<std::size_t>(e)] == h)
            return;
    t.hash[index] = h;
    t.next[index] = static_cast<std::int32_t>(t.head[b]);
    t.head[b] = static_cast<std::uint32_t>(index);
}

std::int64_t Matcher::Lookup(const Table& t, std::uint64_t h) const {
    const std::size_t b = Bucket(h);
    if (t.stamp[b] != epoch_)
        return -1;
    for (auto e = static_cast<std::int32_t>(t.head[b]); e >= 0; e = t.next[static_cast<std::size_t>(e)])
        if (t.hash[static_cast<std::size_t>(e)] == h)
            return e;
    return -1;
}

std::optional<Point> Matcher::Find(const Side& x, const Side& y) {
    // A fresh epoch empties both tables without touching them.
    if (++epoch_ == 0) {
        // After the wrap old stamps could pass for current ones; 0 stays reserved for buckets
        // never used.
        for (Table* t : {&x_, &y_})
            std::fill(t->stamp.begin(), t->stamp.end(), 0);
        epoch_ = 1;
    }
    const std::optional<Point> ends = TogetherAtEnds(x, y);
    const std::size_t nx = WindowsOf(x), ny = WindowsOf(y);
    const std::size_t last = std::min(ends ? Farther(*ends) : kLookAhead, std::max(nx, ny));
    std::uint64_t hx = nx > 0 ? HashOf(x.bytes) : 0, hy = ny > 0 ? HashOf(y.bytes) : 0;
    for (std::size_t k = 0; k <= last && k < std::max(nx, ny); ++k) {
        // Drops the oldest byte, shifts the weights up by one and adds the new byte; unsigned
        // wraparound keeps this equal to a fresh HashOf.
        if (k > 0 && k < nx)
            hx = (hx - x.bytes[k - 1] * kOldest) * kBase + x.bytes[k + kAgree - 1];
        if (k > 0 && k < ny)
            hy = (hy - y.bytes[k - 1] * kOldest) * kBase + y.bytes[k + kAgree - 1];
        // Both inserts come before the lookups, so that the pair (k, k) is found too.
        if (k < nx)
            Insert(x_, k, hx);
        if (k < ny)
            Insert(y_, k, hy);
        std::optional<Point> best;
        const auto consider = [&](std::int64_t found, bool in_y) {
            if (found < 0)
                return;
            const Point p = in_y ? Point{k, static_cast<std::size_t>(found)}
                                 : Point{static_cast<std::size_t>(found), k};
            // Equal hashes don't prove equal bytes.
            if (std::memcmp(x.bytes + p.i, y.bytes + p.j, kAgree) != 0)
                return;
            if (!best || Nearer(p, *best))
                best = p;
        };
        if (k < nx)
            consider(Lookup(y_, hx), true);
        if (k < ny)
            consider(Lookup(x_, hy), false);
        if (best && ends && Nearer(*ends, *best))
            return ends;
        if (best)
            return best;
    }
    return ends;
}

} // namespace resync
