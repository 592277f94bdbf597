// Where two byte strings agree again after a difference: the nearest pair
// of starting points, one in each, from which they agree for a stretch.
// Pure: two buffers in, a pair or none out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace resync {

// How far ahead a point may lie in either string.
inline constexpr std::size_t kLookAhead = 64 * 1024;
// How many bytes must agree from the point.
inline constexpr std::size_t kAgree = 32;
// The bytes of each string the search may look at.
inline constexpr std::size_t kLookBytes = kLookAhead + kAgree;

// One string as the buffer holds it: count bytes (at most kLookBytes) of
// the rest bytes that lie ahead in its file.
struct Side {
    const std::uint8_t* bytes = nullptr;
    std::size_t count = 0;
    std::uint64_t rest = 0;
};

struct Point {
    std::size_t i = 0, j = 0;
    bool operator==(const Point&) const = default;
};

// Whether p comes before q in the order of the search: the smaller of the
// two farther points, then the fewer bytes passed over, then fewer in x.
bool Nearer(const Point& p, const Point& q);

// Finds points with a search that holds the windows of both strings in hash
// tables, built as the search goes, so that finding a point k bytes ahead
// costs about k steps.
class Matcher {
public:
    Matcher();

    // The nearest point (i, j), i and j at most kLookAhead, from which x and
    // y agree for kAgree bytes, or from which both reach their ends
    // together within kAgree bytes, agreeing up to them.
    std::optional<Point> Find(const Side& x, const Side& y);

private:
    struct Table {
        std::vector<std::uint32_t> stamp, head;
        std::vector<std::uint64_t> hash;
        std::vector<std::int32_t> next;
    };
    // Records window index of hash h unless an earlier window has that hash.
    void Insert(Table& t, std::size_t index, std::uint64_t h);
    // The first window with hash h, or -1.
    std::int64_t Lookup(const Table& t, std::uint64_t h) const;
    std::size_t Bucket(std::uint64_t h) const;

    Table x_, y_;
    std::uint32_t epoch_ = 0;
};

} // namespace resync
