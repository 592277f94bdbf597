// The scans behind the search primitives: find or count every start index
// of a pattern in a block, exactly as a byte-by-byte scan would, with a
// vector path chosen at run time and a portable one beside it.
#pragma once

#include <cstdint>

namespace scan {

struct Pattern {
    const std::uint8_t* bytes = nullptr;
    unsigned n = 0;
    // Letters a-z match A-Z; every other byte matches only itself.
    bool fold = false;
};

// Lowest start index i in 0 .. len - n whose n bytes match, or -1. A
// pattern of length 0, or a block shorter than the pattern, has none.
long FindFirst(const Pattern& p, const std::uint8_t* buf, unsigned len);
// Highest such start index, or -1.
long FindLast(const Pattern& p, const std::uint8_t* buf, unsigned len);

// Counts the hits in scan order (rising indexes, or falling when backward),
// adding 1 to *times_hit for each. When stop is not 0 and *times_hit has just
// become equal to it, stores that hit's index in *stop_index and returns at
// once; *stop_index is not touched otherwise.
void Count(const Pattern& p, const std::uint8_t* buf, unsigned len, bool backward,
           std::uint64_t stop, std::uint64_t* times_hit, std::uint64_t* stop_index);

enum class Isa { Portable, Avx2 };
// The path in use: the fastest the processor has, unless a test chose one.
Isa ActiveIsa();
// Chooses the path; a path the processor lacks falls back to Portable.
// Returns the path now in use.
Isa UseIsa(Isa isa);

} // namespace scan
