#include "ParallelSearch.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "fileview/VoraFile.h"
#include "platform/WorkerPool.h"

namespace psearch {
namespace {

constexpr std::size_t kPage = 4096;

struct PageFree {
    void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{kPage}); }
};
using Buffer = std::unique_ptr<std::uint8_t[], PageFree>;

// What one stretch holds.
struct Part {
    bool hit = false;     // finding: the first hit in the scan's direction
    bool counted = false; // counting: the stop hit
    bool cut = false;     // a read came back short: the file ends there now
    std::uint64_t at = 0;
    std::uint64_t hits = 0;
};

class Stretches {
public:
    Stretches(const VoraFile& file, std::uint64_t limit, Range range, const Query& query,
              Sizes sizes)
        : file_(file), limit_(limit), range_(range), query_(query), sizes_(sizes) {}

    std::uint64_t Count() const {
        const std::uint64_t span = range_.hi - range_.lo;
        return span / sizes_.stretch + (span % sizes_.stretch != 0);
    }

    Range Of(std::uint64_t k) const {
        const std::uint64_t S = sizes_.stretch;
        if (!query_.backward) {
            const std::uint64_t a = range_.lo + k * S;
            return {a, a + std::min(S, range_.hi - a)};
        }
        const std::uint64_t b = range_.hi - k * S;
        return {b - std::min(S, b - range_.lo), b};
    }

    // Bytes a worker's buffer takes: a block of starts and the pattern's
    // tail beyond the last of them.
    std::size_t BufferBytes() const {
        const std::size_t n = sizes_.block + query_.pattern.n + kPage;
        return (n + kPage - 1) / kPage * kPage;
    }

    // Scans the starts of s block by block in the scan's direction; a
    // count stops at the stop_at-th hit when stop_at is not 0, its hits
    // counted on from hits_before. Returns early, unfinished, once halt is
    // set.
    Part Scan(Range s, std::uint8_t* buf, const std::atomic<bool>& halt, std::uint64_t stop_at,
              std::uint64_t hits_before) const {
        Part part;
        part.hits = hits_before;
        const scan::Pattern& p = query_.pattern;
        const std::uint64_t B = sizes_.block;
        std::uint64_t x = query_.backward ? s.hi : s.lo;
        while (query_.backward ? x > s.lo : x < s.hi) {
            if (halt.load(std::memory_order_relaxed))
                return part;
            const std::uint64_t from = query_.backward ? x - std::min(B, x - s.lo) : x;
            const std::uint64_t to = query_.backward ? x : x + std::min(B, s.hi - x);
            // The starts [from, to) and the bytes of their hits, never past
            // the limit: the range's starts all have their hit below it.
            const std::uint64_t want = std::min(to - from + p.n - 1, limit_ - from);
            const auto count = static_cast<unsigned>(want);
            // At the offset's own place in a page: the kernel copies several
            // times slower into a target a few bytes past its source's place.
            std::uint8_t* const at = buf + from % kPage;
            const dos::Moved m = file_.bytes.ReadAt(from, std::span(at, count));
            const auto got = static_cast<unsigned>(std::min<std::size_t>(m.bytes, count));
            file_.TableConvert(at, got);
            if (query_.counting) {
                std::uint64_t index = 0;
                const std::uint64_t before = part.hits;
                scan::Count(p, at, got, query_.backward, stop_at, &part.hits, &index);
                if (stop_at != 0 && part.hits == stop_at && before < stop_at) {
                    part.counted = true;
                    part.at = from + index;
                    return part;
                }
            } else {
                const long i = query_.backward ? scan::FindLast(p, at, got)
                                               : scan::FindFirst(p, at, got);
                if (i >= 0) {
                    part.hit = true;
                    part.at = from + static_cast<std::uint64_t>(i);
                    return part;
                }
            }
            if (got < count) {
                part.cut = true;
                return part;
            }
            x = query_.backward ? from : to;
        }
        return part;
    }

private:
    const VoraFile& file_;
    const std::uint64_t limit_;
    const Range range_;
    const Query& query_;
    const Sizes sizes_;
};

} // namespace

Result Scan(const VoraFile& file, std::uint64_t limit, Range range, const Query& query,
            const std::function<void(std::uint64_t)>& progress, const std::function<bool()>& stop,
            Sizes sizes) {
    Result result;
    result.clear = query.backward ? range.hi : range.lo;
    if (range.hi <= range.lo || query.pattern.n == 0)
        return result;
    sizes.stretch = std::max<std::uint64_t>(sizes.stretch, 1);
    sizes.block = std::max<std::uint32_t>(sizes.block, 1);
    const Stretches stretches(file, limit, range, query, sizes);

    const unsigned workers = dos::work::Workers();
    // One buffer more than the workers: the calling thread's, for the
    // stretch a count stops in.
    std::vector<Buffer> buffers;
    for (unsigned w = 0; w <= workers; ++w) {
        buffers.emplace_back(static_cast<std::uint8_t*>(::operator new[](
            stretches.BufferBytes(), std::align_val_t{kPage}, std::nothrow)));
        if (!buffers.back()) {
            result.outcome = Outcome::no_memory;
            return result;
        }
    }
    const unsigned ahead = 2 * workers;
    std::vector<Part> parts(std::max(ahead, workers));
    std::uint64_t taken = 0;
    bool ended = false;

    // The lower end of the stretch waited on, in either direction.
    const auto reached = [&] { return stretches.Of(taken).lo; };
    if (progress)
        progress(reached());

    dos::work::Job job;
    job.count = stretches.Count();
    job.run = [&](std::uint64_t k, unsigned worker, const std::atomic<bool>& halt) {
        parts[k % parts.size()] = stretches.Scan(stretches.Of(k), buffers[worker].get(), halt, 0, 0);
    };
    job.take = [&](std::uint64_t k) {
        const Part& part = parts[k % parts.size()];
        const Range s = stretches.Of(k);
        taken = k + 1;
        if (query.counting) {
            if (query.stop_at != 0 && result.hits + part.hits >= query.stop_at) {
                // The stop lies in this stretch: found again in order here.
                const std::atomic<bool> go{false};
                const Part again = stretches.Scan(s, buffers[workers].get(), go, query.stop_at,
                                                  result.hits);
                result.hits = again.hits;
                if (again.counted) {
                    result.outcome = Outcome::counted;
                    result.at = again.at;
                    ended = true;
                    return false;
                }
            } else {
                result.hits += part.hits;
            }
            if (result.hits == 0 && !part.cut)
                result.clear = query.backward ? s.lo : s.hi;
        } else if (part.hit) {
            result.outcome = Outcome::hit;
            result.at = part.at;
            result.clear = query.backward ? part.at + 1 : part.at;
            ended = true;
            return false;
        } else if (!part.cut) {
            result.clear = query.backward ? s.lo : s.hi;
        }
        if (part.cut) {
            ended = true;
            return false;
        }
        return true;
    };
    // The key is looked at first: an Esc typed while a figure was shown
    // stops the scan at that figure.
    job.stop = [&] {
        if (stop && stop())
            return true;
        if (progress && taken < job.count)
            progress(reached());
        return false;
    };
    const dos::work::End end = dos::work::Run(job, ahead);
    if (end == dos::work::End::stopped && !ended) {
        result.outcome = Outcome::stopped;
        result.hits = 0;
    }
    return result;
}

} // namespace psearch
