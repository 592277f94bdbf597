// Comparing two blocks of bytes index by index: where they first or last
// differ, or first or last agree, and how many runs of differing indexes
// they hold. The vector path (SSE2, part of every x86-64) tests 64 indexes
// at a time; a portable one stands beside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace diffkernel {

// Returned when no index qualifies.
inline constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The lowest i below n with x[i] != y[i], or kNone.
std::size_t FirstMismatch(const std::uint8_t* x, const std::uint8_t* y, std::size_t n);
// The lowest i below n with x[i] == y[i], or kNone.
std::size_t FirstMatch(const std::uint8_t* x, const std::uint8_t* y, std::size_t n);
// The highest i below n with x[i] != y[i], or kNone.
std::size_t LastMismatch(const std::uint8_t* x, const std::uint8_t* y, std::size_t n);
// The highest i below n with x[i] == y[i], or kNone.
std::size_t LastMatch(const std::uint8_t* x, const std::uint8_t* y, std::size_t n);

struct Tally {
    std::uint64_t runs = 0, bytes = 0;
};
// The runs of differing indexes below n and the indexes in them. in_run
// says whether the index before 0 differs (a run from 0 then goes on from
// there and is not counted again); it is left saying whether n - 1 does.
Tally TallyRuns(const std::uint8_t* x, const std::uint8_t* y, std::size_t n, bool& in_run);

} // namespace diffkernel
