// The Goto field: how wide it is for a file, and the offset its text
// stands for.
#pragma once

#include <cstddef>
#include <cstdint>

// The field of a file below 4 GiB, and of a larger one: room for every
// 64-bit offset in decimal or "0x" hexadecimal, and for digits beyond.
inline constexpr std::size_t kGotoFieldLength = 12;
inline constexpr std::size_t kGotoWideFieldLength = 24;

// The characters the field takes for a file of filesize bytes.
std::size_t GotoFieldLength(std::uint64_t filesize);

// The offset that the text of the Goto field stands for in a file of
// filesize bytes: a percentage when it holds "%", hexadecimal when it holds
// "0x" or "0X", else decimal. Not clamped to the file: a value past its end,
// or too large for 64 bits, is left for GotoTarget to put on the last byte.
std::uint64_t ParseOffset(const char* offsetstr, std::uint64_t filesize);

// The byte a Goto to the text lands on: its offset, or the last byte for
// one past the end (0 in an empty file).
std::uint64_t GotoTarget(const char* offsetstr, std::uint64_t filesize);
