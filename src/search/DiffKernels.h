// Comparing two blocks of bytes index by index: where they first or last
// differ, or first or last agree. The vector path (SSE2, part of every
// x86-64) tests 64 indexes at a time; a portable one stands beside it.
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

} // namespace diffkernel
