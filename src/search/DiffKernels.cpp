/*
 * Tests two byte blocks index by index for the first or last index that differs or agrees, and
 * tallies the runs of differing indexes. The four searches share two templates, one going up and
 * one going down, whose flag says whether a difference or an agreement is the hit. With SSE2 they
 * turn 64 indexes into one 64-bit mask and read the answer off its bits; what is left below 64
 * goes through the byte loops, which do the whole work without SSE2. The tally hands its state
 * from block to block through in_run, so a run that crosses a border counts once.
 */
#include "DiffKernels.h"

#if defined(__SSE2__)
#include <immintrin.h>
#define VORA_DIFF_SSE2 1
#endif

namespace diffkernel {
namespace {

// Whether the bytes at i differ; the four kernels are this test turned
// around.
template <bool kMismatch> inline bool Hit(const std::uint8_t* x, const std::uint8_t* y,
                                          std::size_t i) {
    return (x[i] != y[i]) == kMismatch;
}

// The runs of [i, n) one index at a time, before saying whether i - 1 differs.
void TallyFrom(const std::uint8_t* x, const std::uint8_t* y, std::size_t i, std::size_t n,
               bool& before, Tally& t) {
    // With before false, the pattern equal, differ, differ, equal adds 2 to bytes and 1 to runs,
    // and leaves before false for the next block.
    for (; i < n; ++i) {
        const bool differs = x[i] != y[i];
        t.bytes += differs;
        t.runs += differs && !before;
        before = differs;
    }
}

#ifdef VORA_DIFF_SSE2

// Tied to the mask type: 64 indexes fill a uint64_t exactly, and the shifts and the 63s below rest
// on that.
constexpr std::size_t kLanes = 64;

// One bit per index of the 64 from p: set where the bytes are equal.
inline std::uint64_t EqualBits(const std::uint8_t* x, const std::uint8_t* y) {
    std::uint64_t bits = 0;
    for (int q = 0; q < 4; ++q) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 16 * q));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 16 * q));
        // The lowest index lands in the lowest bit, which lets the searches turn a bit number
        // straight into an index. The mask is made unsigned before it is widened and shifted into
        // its quarter.
        const auto mask = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)));
        bits |= static_cast<std::uint64_t>(mask) << (16 * q);
    }
    return bits;
}

// The bits of the indexes that are hits.
template <bool kMismatch> inline std::uint64_t HitBits(const std::uint8_t* x,
                                                       const std::uint8_t* y) {
    const std::uint64_t equal = EqualBits(x, y);
    return kMismatch ? ~equal : equal;
}

template <bool kMismatch> std::size_t First(const std::uint8_t* x, const std::uint8_t* y,
                                            std::size_t n) {
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const std::uint64_t bits = HitBits<kMismatch>(x + i, y + i);
        // The test for zero has to come first, as __builtin_ctzll and __builtin_clzll are
        // undefined for 0.
        if (bits != 0)
            return i + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
    for (; i < n; ++i)
        if (Hit<kMismatch>(x, y, i))
            return i;
    return kNone;
}

template <bool kMismatch> std::size_t Last(const std::uint8_t* x, const std::uint8_t* y,
                                           std::size_t n) {
    // The blocks are taken from the top, so the odd rest lies at the bottom: with n = 70 the block
    // is 6 to 69 and the loop below goes from 5 down to 0.
    std::size_t i = n;
    for (; i >= kLanes; i -= kLanes) {
        const std::uint64_t bits = HitBits<kMismatch>(x + i - kLanes, y + i - kLanes);
        if (bits != 0)
            return i - kLanes + 63 - static_cast<std::size_t>(__builtin_clzll(bits));
    }
    while (i > 0) {
        --i;
        if (Hit<kMismatch>(x, y, i))
            return i;
    }
    return kNone;
}

Tally Runs(const std::uint8_t* x, const std::uint8_t* y, std::size_t n, bool& in_run) {
    Tally t;
    std::uint64_t carry = in_run ? 1 : 0;
    std::size_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
        const std::uint64_t differ = ~EqualBits(x + i, y + i);
        if (differ == 0) {
            carry = 0;
            continue;
        }
        // A run begins where an index differs and the one before it does not.
        const std::uint64_t begins = differ & ~((differ << 1) | carry);
        // With differ 01100001 and carry 1, bit 0 goes on from the block before and only bit 5
        // begins a run: 3 bytes, 1 run.
        t.bytes += static_cast<std::uint64_t>(__builtin_popcountll(differ));
        t.runs += static_cast<std::uint64_t>(__builtin_popcountll(begins));
        carry = differ >> 63;
    }
    // Must precede the tail loop, which reads in_run as the state of the index before i and leaves
    // it set for the caller.
    in_run = carry != 0;
    TallyFrom(x, y, i, n, in_run, t);
    return t;
}

#else

template <bool kMismatch> std::size_t First(const std::uint8_t* x, const std::uint8_t* y,
                                            std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        if (Hit<kMismatch>(x, y, i))
            return i;
    return kNone;
}

template <bool kMismatch> std::size_t Last(const std::uint8_t* x, const std::uint8_t* y,
                                           std::size_t n) {
    // i stands one above the index tested, since an unsigned index could not fall below 0 to end
    // the loop.
    for (std::size_t i = n; i > 0; --i)
        if (Hit<kMismatch>(x, y, i - 1))
            return i - 1;
    return kNone;
}

Tally Runs(const std::uint8_t* x, const std::uint8_t* y, std::size_t n, bool& in_run) {
    Tally t;
    TallyFrom(x, y, 0, n, in_run, t);
    return t;
}

#endif

} // namespace

std::size_t FirstMismatch(const std::uint8_t* x, const std::uint8_t* y, std::size_t n) {
    return First<true>(x, y, n);
}
std::size_t FirstMatch(const std::uint8_t* x, const std::uint8_t* y, std::size_t n) {
    return First<false>(x, y, n);
}
std::size_t LastMismatch(const std::uint8_t* x, const std::uint8_t* y, std::size_t n) {
    return Last<true>(x, y, n);
}
std::size_t LastMatch(const std::uint8_t* x, const std::uint8_t* y, std::size_t n) {
    return Last<false>(x, y, n);
}
Tally TallyRuns(const std::uint8_t* x, const std::uint8_t* y, std::size_t n, bool& in_run) {
    return Runs(x, y, n, in_run);
}

} // namespace diffkernel
