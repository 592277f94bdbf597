// The search's scan spread over the workers: the starts to look at are cut
// into stretches, each read and scanned by one worker through positional
// reads into its own buffer, and taken back in the scan's order, so that
// the first hit in the scan's direction is the one reported and a count is
// exact whatever order the workers end in. A hit that crosses two
// stretches belongs to the one it starts in.
#pragma once

#include <cstdint>
#include <functional>

#include "search/ScanKernels.h"

class VoraFile;

namespace psearch {

// Long enough that a stretch costs far more than handing it over; short
// enough that the first hit is reported soon after it is read.
inline constexpr std::uint64_t kStretchBytes = 4u * 1024 * 1024;
// A worker's read: still in the processor's cache when it is scanned.
inline constexpr std::uint32_t kBlockBytes = 128u * 1024;
// Less than this to scan stays on the calling thread, as it always did.
inline constexpr std::uint64_t kParallelFrom = 8u * 1024 * 1024;

struct Query {
    scan::Pattern pattern;
    bool backward = false;
    bool counting = false;
    std::uint64_t stop_at = 0; // counting: the hit to stop at; 0 for none
};

// The starts looked at: s with lo <= s < hi, each hit whole below the
// scan's limit.
struct Range {
    std::uint64_t lo = 0, hi = 0;
};

enum class Outcome {
    hit,       // at: the first hit in the scan's direction
    counted,   // counting reached stop_at: at is that hit
    ended,     // the range ends (or the file ends, cut short) with no more
    stopped,   // the stop said so
    no_memory, // no buffers for the workers
};

struct Result {
    Outcome outcome = Outcome::ended;
    std::uint64_t at = 0;
    std::uint64_t hits = 0; // counting: the hits counted
    // The starts scanned whole and found empty, from where the scan began:
    // forward [range.lo, clear), backward [clear, range.hi).
    std::uint64_t clear = 0;
};

struct Sizes {
    std::uint64_t stretch = kStretchBytes;
    std::uint32_t block = kBlockBytes;
};

// Scans range of file's bytes below limit (translated as the file's
// switches say). progress gets, on the calling thread, the offset the scan
// has reached; stop is asked there every few milliseconds and ends the
// scan when true.
Result Scan(const VoraFile& file, std::uint64_t limit, Range range, const Query& query,
            const std::function<void(std::uint64_t)>& progress,
            const std::function<bool()>& stop, Sizes sizes = {});

} // namespace psearch
