// Finding a pattern in a block. The vector path (AVX2, chosen at run time)
// tests 64 start indexes at a time on the pattern's first and last byte and
// compares the bytes between only where both agree; folding is an OR with
// 0x20 on the lanes of a letter, which maps exactly the two cases of that
// letter together and nothing else. Indexes past the block's valid bytes
// are never read, at most asked for ahead. (A 512-bit path measured no
// faster on the processors here.)
#include "ScanKernels.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

// The vector path needs GCC's per-function target options.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define VORA_SCAN_X86 1
#endif

namespace scan {
namespace {

// toupper in the default locale: only a-z change.
constexpr std::array<std::uint8_t, 256> MakeFold() {
    std::array<std::uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i)
        t[i] = static_cast<std::uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
    return t;
}
constexpr std::array<std::uint8_t, 256> kFold = MakeFold();

inline bool Same(const Pattern& p, std::uint8_t a, std::uint8_t b) {
    return p.fold ? kFold[a] == kFold[b] : a == b;
}

// The whole test at one index: the first byte, then the rest.
inline bool MatchesAt(const Pattern& p, const std::uint8_t* s) {
    if (!Same(p, s[0], p.bytes[0]))
        return false;
    for (unsigned j = 1; j < p.n; ++j)
        if (!Same(p, s[j], p.bytes[j]))
            return false;
    return true;
}

long ScanFirst(const Pattern& p, const std::uint8_t* buf, long lo, long hi) {
    for (long i = lo; i <= hi; ++i)
        if (MatchesAt(p, buf + i))
            return i;
    return -1;
}

long ScanLast(const Pattern& p, const std::uint8_t* buf, long lo, long hi) {
    for (long i = hi; i >= lo; --i)
        if (MatchesAt(p, buf + i))
            return i;
    return -1;
}

// One hit counted: true when it is the one to stop at.
inline bool CountOne(std::uint64_t stop, std::uint64_t& t) {
    ++t;
    return stop != 0 && t == stop;
}

bool ScanCount(const Pattern& p, const std::uint8_t* buf, long lo, long hi, bool backward,
               std::uint64_t stop, std::uint64_t& t, std::uint64_t* stop_index) {
    for (long k = 0; k <= hi - lo; ++k) {
        const long i = backward ? hi - k : lo + k;
        if (MatchesAt(p, buf + i) && CountOne(stop, t)) {
            *stop_index = static_cast<std::uint64_t>(i);
            return true;
        }
    }
    return false;
}

#ifdef VORA_SCAN_X86

inline bool IsLetter(std::uint8_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The bytes 1 .. n - 2 at s against the pattern (the ends are already known
// to match).
inline bool MiddleMatches(const Pattern& p, const std::uint8_t* s) {
    if (p.n <= 2)
        return true;
    if (!p.fold)
        return std::memcmp(s + 1, p.bytes + 1, p.n - 2) == 0;
    for (unsigned j = 1; j + 1 < p.n; ++j)
        if (kFold[s[j]] != kFold[p.bytes[j]])
            return false;
    return true;
}

inline unsigned LowBit(std::uint64_t m) {
    return static_cast<unsigned>(__builtin_ctzll(m));
}
inline unsigned HighBit(std::uint64_t m) {
    return 63u - static_cast<unsigned>(__builtin_clzll(m));
}

struct Bytes {
    std::uint8_t v0, v1, or0, or1;
};

// The first and last pattern bytes as the lanes compare them.
Bytes EndBytes(const Pattern& p) {
    const std::uint8_t first = p.bytes[0];
    const std::uint8_t last = p.bytes[p.n - 1];
    const std::uint8_t o0 = p.fold && IsLetter(first) ? 0x20 : 0;
    const std::uint8_t o1 = p.fold && IsLetter(last) ? 0x20 : 0;
    return {static_cast<std::uint8_t>(first | o0), static_cast<std::uint8_t>(last | o1), o0, o1};
}

#pragma GCC push_options
#pragma GCC target("avx2,popcnt")
namespace avx2 {

struct Lanes {
    __m256i v0, v1, or0, or1;
};

inline Lanes MakeLanes(const Pattern& p) {
    const Bytes b = EndBytes(p);
    return {_mm256_set1_epi8(static_cast<char>(b.v0)), _mm256_set1_epi8(static_cast<char>(b.v1)),
            _mm256_set1_epi8(static_cast<char>(b.or0)), _mm256_set1_epi8(static_cast<char>(b.or1))};
}

inline __m256i Load(const std::uint8_t* s) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
}

// Lane k all ones: start index s + k passes the first- and last-byte test.
// Reads s[0 .. 31 + off]. Fold is false when neither end byte is a letter,
// so that the OR is left out where it changes nothing.
template <bool Fold>
[[gnu::always_inline]] inline __m256i Ends(const Lanes& l, const std::uint8_t* s, unsigned off) {
    __m256i a = Load(s);
    __m256i b = Load(s + off);
    if (Fold) {
        a = _mm256_or_si256(a, l.or0);
        b = _mm256_or_si256(b, l.or1);
    }
    return _mm256_and_si256(_mm256_cmpeq_epi8(a, l.v0), _mm256_cmpeq_epi8(b, l.v1));
}

// Bit k set: start index s + k passes the end-byte test. Reads s[0 .. 63 + off].
template <bool Fold>
[[gnu::always_inline]] inline std::uint64_t Candidates(const Lanes& l, const std::uint8_t* s,
                                                       unsigned off) {
    const auto lo = static_cast<std::uint32_t>(_mm256_movemask_epi8(Ends<Fold>(l, s, off)));
    const auto hi = static_cast<std::uint32_t>(_mm256_movemask_epi8(Ends<Fold>(l, s + 32, off)));
    return lo | (static_cast<std::uint64_t>(hi) << 32);
}

// Whether any start index s .. s + 127 passes the end-byte test: the common
// answer, no, costs one test for 128 indexes. Reads s[0 .. 127 + off].
template <bool Fold>
[[gnu::always_inline]] inline bool AnyOf128(const Lanes& l, const std::uint8_t* s, unsigned off) {
    const __m256i a = _mm256_or_si256(Ends<Fold>(l, s, off), Ends<Fold>(l, s + 32, off));
    const __m256i b = _mm256_or_si256(Ends<Fold>(l, s + 64, off), Ends<Fold>(l, s + 96, off));
    const __m256i any = _mm256_or_si256(a, b);
    return _mm256_testz_si256(any, any) == 0;
}

// Below 64 start indexes the vector pass has no whole window to read.
constexpr long kWindow = 64;

// How far ahead of the scan the memory is asked for: the processor's own
// prefetch stops at each page's end, and a block fresh from the page cache
// is rarely in its caches (a large search takes a twentieth less). A
// prefetch is a hint that never faults, wherever it points, so it may point
// past the block; the address is made as a number for that reason.
constexpr long kAhead = 1024;

[[gnu::always_inline]] inline void Prefetch(const std::uint8_t* s, long ahead) {
    const auto at = reinterpret_cast<std::uintptr_t>(s) + static_cast<std::uintptr_t>(ahead);
    _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
}

[[gnu::always_inline]] inline long FirstIn(const Pattern& p, const std::uint8_t* buf, long base,
                                           std::uint64_t m) {
    for (; m; m &= m - 1)
        if (MiddleMatches(p, buf + base + LowBit(m)))
            return base + LowBit(m);
    return -1;
}

[[gnu::always_inline]] inline long LastIn(const Pattern& p, const std::uint8_t* buf, long base,
                                          std::uint64_t m) {
    for (; m; m &= ~(std::uint64_t{1} << HighBit(m)))
        if (MiddleMatches(p, buf + base + HighBit(m)))
            return base + HighBit(m);
    return -1;
}

template <bool Fold> long First(const Pattern& p, const std::uint8_t* buf, unsigned len) {
    const long last = static_cast<long>(len) - p.n;
    if (last < kWindow - 1)
        return ScanFirst(p, buf, 0, last);
    const Lanes l = MakeLanes(p);
    const unsigned off = p.n - 1;
    const long end = last - (kWindow - 1); // the last whole window's start
    long i = 0;
    // Two windows at a time while both are whole, then one.
    for (; i + kWindow <= end; i += 2 * kWindow) {
        Prefetch(buf + i, kAhead);
        Prefetch(buf + i, kAhead + kWindow);
        if (!AnyOf128<Fold>(l, buf + i, off))
            continue;
        for (const long w : {i, i + kWindow}) {
            const long hit = FirstIn(p, buf, w, Candidates<Fold>(l, buf + w, off));
            if (hit >= 0)
                return hit;
        }
    }
    for (; i <= end; i += kWindow) {
        const std::uint64_t m = Candidates<Fold>(l, buf + i, off);
        if (m != 0) {
            const long hit = FirstIn(p, buf, i, m);
            if (hit >= 0)
                return hit;
        }
    }
    if (i > last)
        return -1;
    // The rest, through the window that ends at the last index.
    return FirstIn(p, buf, i, Candidates<Fold>(l, buf + end, off) >> (i - end));
}

template <bool Fold> long Last(const Pattern& p, const std::uint8_t* buf, unsigned len) {
    const long last = static_cast<long>(len) - p.n;
    if (last < kWindow - 1)
        return ScanLast(p, buf, 0, last);
    const Lanes l = MakeLanes(p);
    const unsigned off = p.n - 1;
    long i = last - (kWindow - 1);
    for (; i - kWindow >= 0; i -= 2 * kWindow) {
        Prefetch(buf + i, -kAhead);
        Prefetch(buf + i, -kAhead - kWindow);
        if (!AnyOf128<Fold>(l, buf + i - kWindow, off))
            continue;
        for (const long w : {i, i - kWindow}) {
            const long hit = LastIn(p, buf, w, Candidates<Fold>(l, buf + w, off));
            if (hit >= 0)
                return hit;
        }
    }
    for (; i >= 0; i -= kWindow) {
        const std::uint64_t m = Candidates<Fold>(l, buf + i, off);
        if (m != 0) {
            const long hit = LastIn(p, buf, i, m);
            if (hit >= 0)
                return hit;
        }
    }
    const long top = i + kWindow - 1; // indexes 0 .. top are left, top < 63
    if (top < 0)
        return -1;
    return LastIn(p, buf, 0, Candidates<Fold>(l, buf, off) & ((std::uint64_t{1} << (top + 1)) - 1));
}

// Counts the candidates of one window in scan order; true when it stopped.
[[gnu::always_inline]] inline bool CountWindow(const Pattern& p, const std::uint8_t* buf, long base,
                                               std::uint64_t m, bool backward, std::uint64_t stop,
                                               std::uint64_t& t, std::uint64_t* stop_index) {
    if (p.n <= 2) {
        // Every candidate is a hit: count them at once unless the stop is
        // among them.
        const auto c = static_cast<std::uint64_t>(__builtin_popcountll(m));
        const std::uint64_t before_stop = stop - t - 1;
        if (stop == 0 || before_stop >= c) {
            t += c;
            return false;
        }
        for (std::uint64_t k = 0; k < before_stop; ++k)
            m &= backward ? ~(std::uint64_t{1} << HighBit(m)) : m - 1;
        t = stop;
        *stop_index = static_cast<std::uint64_t>(base + (backward ? HighBit(m) : LowBit(m)));
        return true;
    }
    while (m) {
        const unsigned b = backward ? HighBit(m) : LowBit(m);
        m &= ~(std::uint64_t{1} << b);
        if (MiddleMatches(p, buf + base + b) && CountOne(stop, t)) {
            *stop_index = static_cast<std::uint64_t>(base + b);
            return true;
        }
    }
    return false;
}

template <bool Fold>
void Count(const Pattern& p, const std::uint8_t* buf, unsigned len, bool backward,
           std::uint64_t stop, std::uint64_t* times_hit, std::uint64_t* stop_index) {
    const long last = static_cast<long>(len) - p.n;
    std::uint64_t t = *times_hit;
    if (last < kWindow - 1) {
        ScanCount(p, buf, 0, last, backward, stop, t, stop_index);
        *times_hit = t;
        return;
    }
    const Lanes l = MakeLanes(p);
    const unsigned off = p.n - 1;
    const long end = last - (kWindow - 1);
    bool stopped = false;
    if (!backward) {
        long i = 0;
        for (; !stopped && i <= end; i += kWindow) {
            Prefetch(buf + i, kAhead);
            if (const std::uint64_t m = Candidates<Fold>(l, buf + i, off))
                stopped = CountWindow(p, buf, i, m, false, stop, t, stop_index);
        }
        if (!stopped && i <= last)
            CountWindow(p, buf, i, Candidates<Fold>(l, buf + end, off) >> (i - end), false, stop, t,
                        stop_index);
    } else {
        long i = end;
        for (; !stopped && i >= 0; i -= kWindow) {
            Prefetch(buf + i, -kAhead);
            if (const std::uint64_t m = Candidates<Fold>(l, buf + i, off))
                stopped = CountWindow(p, buf, i, m, true, stop, t, stop_index);
        }
        const long top = i + kWindow - 1;
        if (!stopped && top >= 0)
            CountWindow(p, buf, 0,
                        Candidates<Fold>(l, buf, off) & ((std::uint64_t{1} << (top + 1)) - 1), true,
                        stop, t, stop_index);
    }
    *times_hit = t;
}

// Whether the lanes must fold: only when an end byte is a letter.
inline bool FoldsEnds(const Pattern& p) {
    const Bytes b = EndBytes(p);
    return (b.or0 | b.or1) != 0;
}

long First(const Pattern& p, const std::uint8_t* buf, unsigned len) {
    return FoldsEnds(p) ? First<true>(p, buf, len) : First<false>(p, buf, len);
}

long Last(const Pattern& p, const std::uint8_t* buf, unsigned len) {
    return FoldsEnds(p) ? Last<true>(p, buf, len) : Last<false>(p, buf, len);
}

void Count(const Pattern& p, const std::uint8_t* buf, unsigned len, bool backward,
           std::uint64_t stop, std::uint64_t* times_hit, std::uint64_t* stop_index) {
    if (FoldsEnds(p))
        Count<true>(p, buf, len, backward, stop, times_hit, stop_index);
    else
        Count<false>(p, buf, len, backward, stop, times_hit, stop_index);
}

} // namespace avx2
#pragma GCC pop_options

// The fastest path the processor has.
Isa Best() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt"))
        return Isa::Avx2;
    return Isa::Portable;
}

#else

Isa Best() {
    return Isa::Portable;
}

#endif

Isa& Chosen() {
    static Isa isa = Best();
    return isa;
}

} // namespace

Isa ActiveIsa() {
    return Chosen();
}

Isa UseIsa(Isa isa) {
    static const Isa best = Best();
    Chosen() = std::min(isa, best);
    return Chosen();
}

long FindFirst(const Pattern& p, const std::uint8_t* buf, unsigned len) {
    if (p.n == 0 || len < p.n)
        return -1;
#ifdef VORA_SCAN_X86
    if (Chosen() == Isa::Avx2)
        return avx2::First(p, buf, len);
#endif
    return ScanFirst(p, buf, 0, static_cast<long>(len - p.n));
}

long FindLast(const Pattern& p, const std::uint8_t* buf, unsigned len) {
    if (p.n == 0 || len < p.n)
        return -1;
#ifdef VORA_SCAN_X86
    if (Chosen() == Isa::Avx2)
        return avx2::Last(p, buf, len);
#endif
    return ScanLast(p, buf, 0, static_cast<long>(len - p.n));
}

void Count(const Pattern& p, const std::uint8_t* buf, unsigned len, bool backward,
           std::uint64_t stop, std::uint64_t* times_hit, std::uint64_t* stop_index) {
    if (p.n == 0 || len < p.n)
        return;
#ifdef VORA_SCAN_X86
    if (Chosen() == Isa::Avx2) {
        avx2::Count(p, buf, len, backward, stop, times_hit, stop_index);
        return;
    }
#endif
    std::uint64_t t = *times_hit;
    ScanCount(p, buf, 0, static_cast<long>(len - p.n), backward, stop, t, stop_index);
    *times_hit = t;
}

} // namespace scan
