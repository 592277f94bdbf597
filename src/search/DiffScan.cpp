/*
 * Walks two files pair by pair, a pair being one position in each, to find, measure, count and
 * mark the runs where they differ. The public calls alternate two steps, skipping equal pairs and
 * skipping a differing run, forward or backward. Aligned mode moves both positions together;
 * resync mode lets a matcher find where the files agree again, possibly at different distances.
 * Long equal stretches go to the worker pool, and their parts are taken in order on the calling
 * thread. A short read lowers the stored length, and the loops then look at the ends afresh.
 */
#include "DiffScan.h"

#include <algorithm>
#include <atomic>
#include <new>
#include <optional>
#include <span>

#include "platform/WorkerPool.h"
#include "search/DiffKernels.h"
#include "search/ResyncMatch.h"

namespace diff {

namespace {

// As a limit it means none; as a cut it means the file was not cut, so taking the minimum with a
// length leaves that length as it is.
constexpr std::uint64_t kUnbounded = UINT64_MAX;
// How far a resync run moves on when the look-ahead holds no agreement.
constexpr std::uint64_t kAhead = resync::kLookAhead;

Pair operator+(Pair p, std::uint64_t k) {
    return {p.a + k, p.b + k};
}

// Memory on page boundaries: the kernel copies into it several times as
// fast as into a buffer that starts a few bytes into a page.
struct PageFree {
    // The alignment must be the one given to operator new[] below, or the release does not match
    // the allocation.
    void operator()(std::uint8_t* p) const { ::operator delete[](p, std::align_val_t{4096}); }
};
using PageBuffer = std::unique_ptr<std::uint8_t[], PageFree>;
PageBuffer PageAligned(std::size_t n) {
    return PageBuffer(static_cast<std::uint8_t*>(::operator new[](n, std::align_val_t{4096})));
}

} // namespace

// One file's block: the bytes [start, start + count).
struct DiffScan::Reader {
    PageBuffer buf = PageAligned(kBlock);
    // The block holds bytes for [start, start + count), so a count of 0 makes the next request
    // read anew.
    std::uint64_t start = 0;
    std::size_t count = 0;
};

// The look-ahead of both files for the resynchronising search, kept while
// the comparison runs: its buffers and hash tables are allocated once.
struct DiffScan::Look {
    std::vector<std::uint8_t> bytes[2] = {std::vector<std::uint8_t>(resync::kLookBytes),
                                          std::vector<std::uint8_t>(resync::kLookBytes)};
    resync::Side side[2];
    resync::Matcher matcher;
};

// A scan of n pairs on the workers, stretch by stretch: forward from origin
// or backward below it, for the first differing pair, or (forward) for the
// runs.
struct DiffScan::Sweep {
    enum class Look { mismatch, tally };

    // Index 0 of a forward sweep is the pair at origin; of a backward one it is the pair just
    // below origin.
    Pair origin;
    std::uint64_t n = 0;
    bool backward = false;
    Look look = Look::mismatch;
    // What it found: the pairs passed in its direction before the first
    // differing one (hit), or before where a file turned out to end, or n.
    std::uint64_t passed = 0;
    bool hit = false;

    const FileBytes* file[2] = {nullptr, nullptr};
    std::uint64_t stretch = 1;

    // Rounds up without adding to n first, which could overflow: 10 pairs in stretches of 4 give 2
    // + 1 = 3.
    std::uint64_t Stretches() const { return n / stretch + (n % stretch != 0); }
    // Scans stretch k on a worker, with that worker's two blocks; reached
    // gets k and the pairs scanned so far, for the progress.
    Part Scan(std::uint64_t k, std::uint8_t* const buf[2], const std::atomic<bool>& halt,
              std::atomic<std::uint64_t>& reached) const;
};

// What a stretch held.
struct DiffScan::Part {
    enum class End : std::uint8_t { clear, hit, cut, failed };
    End end = End::clear;
    // The pairs scanned in order before the hit or the cut; all of them
    // when clear.
    std::uint64_t passed = 0;
    // Where a read came back short: the file's end now.
    std::uint64_t cut[2] = {kUnbounded, kUnbounded};
    int error = 0;
    // Counting: the stretch's runs and bytes, and whether its first and
    // its last pair scanned differ.
    diffkernel::Tally tally;
    bool first = false, last = false;
};

namespace {

// The progress of stretch k, in one word: k's low half, then its pairs.
std::uint64_t Reached(std::uint64_t k, std::uint64_t pairs) {
    // The pairs must fit the low 32 bits or they would spill into the stretch number; SpreadAs
    // keeps a stretch to 2^30 pairs for that.
    return (k & 0xFFFFFFFF) << 32 | pairs;
}

} // namespace

DiffScan::Part DiffScan::Sweep::Scan(std::uint64_t k, std::uint8_t* const buf[2],
                                     const std::atomic<bool>& halt,
                                     std::atomic<std::uint64_t>& reached) const {
    Part part;
    // i below counts pairs from the origin in the sweep's direction, not file positions. The last
    // stretch ends at n and may be shorter.
    const std::uint64_t lo = k * stretch, hi = std::min(n, lo + stretch);
    const std::uint64_t at[2] = {origin.a, origin.b};
    bool in_run = false;
    for (std::uint64_t i = lo; i < hi;) {
        // A halted scan hands back an unfinished part that still reads as clear; this does no harm
        // because the pool takes no further part once halt is set.
        if (halt.load(std::memory_order_relaxed))
            return part;
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, hi - i));
        std::size_t got = want;
        bool cut = false;
        for (int side = 0; side < 2; ++side) {
            // Backward, the block ends where the pairs already scanned begin: with origin 1000, i
            // = 0 and want = 100 it is read from 900, and its last byte is pair 0.
            const std::uint64_t from = backward ? at[side] - i - want : at[side] + i;
            const dos::Moved m = file[side]->ReadAt(from, std::span(buf[side], want));
            if (m.error != 0) {
                part.end = Part::End::failed;
                part.error = m.error;
                return part;
            }
            if (m.bytes < want) {
                part.cut[side] = from + m.bytes;
                // Both files must be compared over the same count, so the shorter read decides;
                // the other side is still read, to learn of a cut there too.
                got = std::min(got, m.bytes);
                cut = true;
            }
        }
        // Backward, a block cut short holds none of the pairs just below i.
        if (cut && backward) {
            part.end = Part::End::cut;
            part.passed = i - lo;
            return part;
        }
        if (look == Look::tally) {
            if (i == lo && got > 0)
                part.first = buf[0][0] != buf[1][0];
            // in_run carries over between the blocks of this stretch but starts out false, so a
            // run coming in from the stretch before is counted here as well; OnWorkers takes it
            // off again.
            const diffkernel::Tally t = diffkernel::TallyRuns(buf[0], buf[1], got, in_run);
            part.tally.runs += t.runs;
            part.tally.bytes += t.bytes;
        } else {
            const std::size_t j = backward ? diffkernel::LastMismatch(buf[0], buf[1], got)
                                           : diffkernel::FirstMismatch(buf[0], buf[1], got);
            if (j != diffkernel::kNone) {
                part.end = Part::End::hit;
                // Backward, the pairs passed are those above the hit: with got = 100 and j = 97
                // they are 98 and 99, so 2.
                part.passed = i - lo + (backward ? got - 1 - j : j);
                return part;
            }
        }
        i += got;
        // Looked at after the comparison, so a difference in the bytes that did arrive wins over
        // the cut.
        if (cut) {
            part.end = Part::End::cut;
            part.passed = i - lo;
            part.last = in_run;
            return part;
        }
        // Relaxed order is enough, as this word feeds the progress alone; the part itself passes
        // to the calling thread under the pool's lock.
        reached.store(Reached(k, i - lo), std::memory_order_relaxed);
    }
    part.passed = hi - lo;
    part.last = in_run;
    return part;
}

// The readers must exist before TakeLengths, which empties them.
DiffScan::DiffScan(const FileBytes& a, const FileBytes& b) : file_{&a, &b} {
    reader_[0] = std::make_unique<Reader>();
    reader_[1] = std::make_unique<Reader>();
    TakeLengths();
}

// Defined here because the unique_ptr members need the nested types complete in order to delete
// them.
DiffScan::~DiffScan() = default;

void DiffScan::SpreadAs(const Spread& spread) {
    // At least 1, since Stretches divides by it, and at most 2^30, so that the pairs of a stretch
    // fit the progress word.
    spread_.stretch = std::clamp<std::uint64_t>(spread.stretch, 1, std::uint64_t{1} << 30);
    spread_.from = std::max<std::uint64_t>(spread.from, 1);
    // Kept below from, so that the probing call, whose limit it is, does not spread again, and a
    // limit that did spread is large enough to take the probe off.
    spread_.probe = std::min(spread.probe, spread_.from - 1);
}

void DiffScan::TakeLengths() {
    for (int s = 0; s < 2; ++s) {
        const std::int64_t n = file_[s]->Length();
        // A length that is not positive, negative ones included, counts as an empty file.
        len_[s] = n > 0 ? static_cast<std::uint64_t>(n) : 0;
        // The bytes may have changed with the length.
        reader_[s]->count = 0;
    }
    error_ = 0;
}

// Aligned, both positions run to the longer file's length, and the missing bytes of the shorter
// count as differing; otherwise each file has its own end.
Pair DiffScan::End(Mode mode) const {
    if (mode == Mode::aligned)
        return {MaxLength(), MaxLength()};
    return {len_[0], len_[1]};
}

// Gives a pointer to byte x and in n the bytes held from there on, reading a new block when x lies
// outside the current one. Null with error_ set means a failed read; null with no error means that
// x is at or past the file's end, perhaps one just found. The pointer holds until the next load
// for that side.
const std::uint8_t* DiffScan::Ahead(int side, std::uint64_t x, std::size_t& n) {
    Reader& r = *reader_[side];
    n = 0;
    if (x >= len_[side])
        return nullptr;
    if (x < r.start || x >= r.start + r.count) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, len_[side] - x));
        const dos::Moved m = file_[side]->ReadAt(x, std::span(r.buf.get(), want));
        r.start = x;
        r.count = m.error != 0 ? 0 : m.bytes;
        if (m.error != 0) {
            error_ = m.error;
            return nullptr;
        }
        if (m.bytes < want)
            len_[side] = x + m.bytes; // cut short meanwhile
        if (r.count == 0)
            return nullptr;
    }
    n = static_cast<std::size_t>(r.start + r.count - x);
    return r.buf.get() + (x - r.start);
}

// The mirror of Ahead: the pointer returned is one past byte x - 1, and n bytes lie below it.
// Callers therefore compare from the pointer less n.
const std::uint8_t* DiffScan::Behind(int side, std::uint64_t x, std::size_t& n) {
    Reader& r = *reader_[side];
    n = 0;
    if (x == 0 || x > len_[side])
        return nullptr;
    // x may equal the block's end but not its start, because at least one byte below x is needed.
    if (x <= r.start || x > r.start + r.count) {
        const std::uint64_t lo = x > kBlock ? x - kBlock : 0;
        const auto want = static_cast<std::size_t>(x - lo);
        const dos::Moved m = file_[side]->ReadAt(lo, std::span(r.buf.get(), want));
        r.start = lo;
        r.count = m.error != 0 ? 0 : m.bytes;
        if (m.error != 0) {
            error_ = m.error;
            return nullptr;
        }
        // The bytes just below x are gone, so nothing is handed out; the caller gets null without
        // an error and pulls its position down to the new length.
        if (m.bytes < want) {
            len_[side] = lo + m.bytes;
            return nullptr;
        }
    }
    n = static_cast<std::size_t>(x - r.start);
    return r.buf.get() + n;
}

// Fills the look-ahead of both files from p, at most kLookBytes each. Going forward, p must lie
// within both lengths, or the rest computed below would wrap.
bool DiffScan::LoadLook(Pair p, bool backward) {
    if (!look_)
        look_ = std::make_unique<Look>();
    const std::uint64_t at[2] = {p.a, p.b};
    for (int s = 0; s < 2; ++s) {
        std::uint8_t* buf = look_->bytes[s].data();
        const std::uint64_t rest = backward ? at[s] : len_[s] - at[s];
        const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(rest, resync::kLookBytes));
        const std::uint64_t from = backward ? at[s] - count : at[s];
        const dos::Moved m = file_[s]->ReadAt(from, std::span(buf, count));
        if (m.error != 0 || m.bytes < count) {
            // A file cut short under a backward look has lost the bytes it needs.
            error_ = m.error;
            if (m.error == 0)
                len_[s] = from + m.bytes;
            if (m.error != 0 || backward)
                return false;
        }
        const std::size_t got = std::min(count, m.bytes);
        // Reversed, the byte nearest to p comes first, so the same matcher serves both directions
        // and its distances count away from p.
        if (backward)
            std::reverse(buf, buf + got);
        // The last value is what the file holds from p on in this direction, which may be more
        // than the buffer does; after a short read it is just what arrived.
        look_->side[s] = {buf, got, backward ? rest : got == count ? rest : got};
    }
    return true;
}

// Adds the bytes just done to the count and reports only once kWatchBytes have gathered since the
// last report. With no watch set it counts and lets the scan go on.
bool DiffScan::Stopped(std::uint64_t done) {
    done_ += done;
    if (!watch_ || done_ - watched_ < kWatchBytes)
        return false;
    watched_ = done_;
    // Held to total_, since a resync step adds the full kAhead even where less of the files was
    // left.
    if (watch_->progress)
        watch_->progress(std::min(done_, total_), total_);
    return watch_->stop && watch_->stop();
}

// Takes a total where Stopped takes an increment. The maximum keeps done_ from falling back, and a
// leap of three times kWatchBytes gives three reports, with a stop asked after each.
bool DiffScan::Watched(std::uint64_t done) {
    done_ = std::max(done_, done);
    while (done_ - watched_ >= kWatchBytes) {
        watched_ += kWatchBytes;
        if (watch_->progress)
            watch_->progress(std::min(watched_, total_), total_);
        if (watch_->stop && watch_->stop())
            return true;
    }
    return false;
}

// The pairs from p on for which both files have a byte, at most limit; 0 once either file is at
// its end.
std::uint64_t DiffScan::Within(Pair p, std::uint64_t limit) const {
    if (p.a >= len_[0] || p.b >= len_[1])
        return 0;
    return std::min({len_[0] - p.a, len_[1] - p.b, limit});
}

// Also makes the two blocks per worker that OnWorkers indexes, so it has to say yes before a sweep
// is run. The blocks are kept for later sweeps.
bool DiffScan::Spreads(std::uint64_t pairs) {
    const unsigned workers = dos::work::Workers();
    if (workers <= 1 || pairs < spread_.from)
        return false;
    while (lanes_.size() < 2 * std::size_t{workers})
        lanes_.push_back(std::make_unique<Reader>());
    return true;
}

// Runs the sweep over the pool and folds its parts in order into sweep.passed and, when counting,
// into c and in_run, which are given together. A hit or a cut still returns done: the caller reads
// sweep.hit and sweep.passed to see how far it came.
DiffScan::Step DiffScan::OnWorkers(Sweep& sweep, Counted* c, bool* in_run) {
    const unsigned workers = dos::work::Workers();
    // Also the size of the rings below. The pool starts no task that is this many or more past the
    // lowest one not yet taken, so place k % ahead is free again before another stretch writes to
    // it.
    const unsigned ahead = 2 * workers;
    sweep.file[0] = file_[0];
    sweep.file[1] = file_[1];
    sweep.stretch = spread_.stretch;
    sweep.passed = 0;
    sweep.hit = false;
    std::vector<Part> parts(ahead);
    std::vector<std::atomic<std::uint64_t>> reached(ahead);
    const std::uint64_t base = done_;
    std::uint64_t taken = 0;
    Step step = Step::done;

    // The progress: the stretches taken, and what the worker on the next
    // one has scanned of it.
    const auto watched = [&] {
        std::uint64_t at = sweep.passed;
        // The place may still hold the word of an earlier stretch: with ahead = 16, stretch 20
        // shares place 4 with stretch 4. The high half tells them apart, and a stale word adds
        // nothing.
        const std::uint64_t r = reached[taken % ahead].load(std::memory_order_relaxed);
        if (r >> 32 == (taken & 0xFFFFFFFF))
            at += r & 0xFFFFFFFF;
        if (!Watched(base + at))
            return false;
        step = Step::stopped;
        return true;
    };
    dos::work::Job job;
    job.count = sweep.Stretches();
    job.run = [&](std::uint64_t k, unsigned worker, const std::atomic<bool>& halt) {
        std::uint8_t* const buf[2] = {lanes_[2 * worker]->buf.get(), lanes_[2 * worker + 1]->buf.get()};
        parts[k % ahead] = sweep.Scan(k, buf, halt, reached[k % ahead]);
    };
    job.take = [&](std::uint64_t k) {
        const Part& part = parts[k % ahead];
        // Counted before watched is called below, which then looks at the stretch after this one.
        ++taken;
        if (part.end == Part::End::failed) {
            error_ = part.error;
            step = Step::failed;
            return false;
        }
        // Stretches with 2 and 3 runs, where the first ends and the second begins with a
        // difference, make 2 + 3 - 1 = 4. A part cut before its first pair leaves in_run as it
        // was.
        if (c != nullptr && part.passed > 0) {
            // A run that goes on from the stretch before is counted there.
            c->runs += part.tally.runs - (*in_run && part.first ? 1 : 0);
            c->bytes += part.tally.bytes;
            *in_run = part.last;
        }
        sweep.passed += part.passed;
        if (part.end == Part::End::hit) {
            sweep.hit = true;
            return false;
        }
        if (part.end == Part::End::cut) {
            // Where a file ends now: the caller goes on from there.
            for (int side = 0; side < 2; ++side)
                len_[side] = std::min(len_[side], part.cut[side]);
            return false;
        }
        return !watched();
    };
    job.stop = watched;
    // The pool's own answer is not needed: watched and take have set step by now. When this
    // returns no worker is running, so the locals they refer to may go.
    dos::work::Run(job, ahead);
    // Progress may have been reported for part of a stretch that was not taken; done_ must not
    // fall below watched_, as their unsigned difference would wrap.
    done_ = std::max(watched_, base + sweep.passed);
    return step;
}

// Past both ends nothing differs; past one end the pair does. A byte that can't be read counts as
// differing too, which sends the callers into SkipRun, where the place is read again and an error
// comes out.
bool DiffScan::DiffersAt(Pair p, Mode mode) {
    const Pair end = End(mode);
    if (p.a >= end.a && p.b >= end.b)
        return false;
    if (p.a >= len_[0] || p.b >= len_[1])
        return true;
    std::size_t na = 0, nb = 0;
    const std::uint8_t* x = Ahead(0, p.a, na);
    const std::uint8_t* y = Ahead(1, p.b, nb);
    return x == nullptr || y == nullptr || *x != *y;
}

// Moves p over equal pairs to the first differing one, to the end, or by limit pairs, whichever
// comes first. All three return done, so the caller has to look at p to tell them apart.
DiffScan::Step DiffScan::SkipEqual(Pair& p, Mode mode, std::uint64_t limit) {
    if (Spreads(Within(p, limit))) {
        const Pair from = p;
        // A near difference is found here on the calling thread without waking the workers.
        // Stopping anywhere but exactly probe pairs on means a difference or an end was met.
        const Step near = SkipEqual(p, mode, spread_.probe);
        if (near != Step::done || p != from + spread_.probe)
            return near;
        limit -= spread_.probe;
        Sweep sweep;
        sweep.origin = p;
        // Worked out anew, because the probe may have found a file shorter.
        sweep.n = Within(p, limit);
        const Step far = OnWorkers(sweep);
        p = p + sweep.passed;
        limit -= sweep.passed;
        if (far != Step::done || sweep.hit)
            return far;
        // The files' ends, or where one turned out to end, from here.
    }
    for (;;) {
        if (p.a >= len_[0] || p.b >= len_[1]) {
            const Pair end = End(mode);
            // In resync mode p stays put when only one file has ended: the rest of the other is a
            // difference, not the end.
            if (mode == Mode::aligned ? p.a >= end.a : p.a >= end.a && p.b >= end.b)
                p = end;
            return Step::done;
        }
        if (limit == 0)
            return Step::done;
        std::size_t na = 0, nb = 0;
        const std::uint8_t* x = Ahead(0, p.a, na);
        const std::uint8_t* y = Ahead(1, p.b, nb);
        if (x == nullptr || y == nullptr) {
            if (error_ != 0)
                return Step::failed;
            continue; // a file grew shorter: its end is looked at again
        }
        // The lengths are in the minimum because a block read earlier may reach past a length that
        // a sweep has lowered since.
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(
            {na, nb, limit, len_[0] - p.a, len_[1] - p.b}));
        const std::size_t i = diffkernel::FirstMismatch(x, y, n);
        if (i != diffkernel::kNone) {
            p = p + i;
            return Step::done;
        }
        p = p + n;
        limit -= n;
        if (Stopped(n))
            return Step::stopped;
    }
}

// Moves p from a differing pair to the first agreeing one after it, or to the end. capped says
// that the limit ended it, so the run may be longer. On a pair that already agrees, aligned mode
// leaves p where it is.
DiffScan::Step DiffScan::SkipRun(Pair& p, Mode mode, std::uint64_t limit, bool& capped) {
    capped = false;
    for (;;) {
        if (p.a >= len_[0] || p.b >= len_[1]) {
            // Past one file's end every byte differs, up to the other's end.
            const Pair end = End(mode);
            // The longer of the two rests: with the ends at 100 and 140 and p at 100 and 90 it is
            // 50, and a limit of 20 moves p to 120 and 110, capped.
            const std::uint64_t left = std::max(end.a - std::min(p.a, end.a), end.b - std::min(p.b, end.b));
            if (left > limit) {
                capped = true;
                p = p + limit;
            } else {
                p = end;
            }
            return Step::done;
        }
        if (limit == 0) {
            capped = true;
            return Step::done;
        }
        if (mode == Mode::resync) {
            if (!LoadLook(p, false))
                return Step::failed;
            const std::optional<resync::Point> again =
                look_->matcher.Find(look_->side[0], look_->side[1]);
            if (again) {
                // The two distances may differ: 5 bytes inserted in the second file at 100 can
                // give 0 and 5, so p becomes 100 and 105 and the pairing is shifted from there on.
                p = {p.a + again->i, p.b + again->j};
                return Step::done;
            }
            // No agreement within reach: the run goes on past it.
            p = {p.a + std::min(kAhead, len_[0] - p.a), p.b + std::min(kAhead, len_[1] - p.b)};
            // A step can be larger than what is left of the limit, so this stops at 0 instead of
            // wrapping; a resync run may thus end somewhat past the limit.
            limit -= std::min(limit, kAhead);
            if (Stopped(kAhead))
                return Step::stopped;
            continue;
        }
        std::size_t na = 0, nb = 0;
        const std::uint8_t* x = Ahead(0, p.a, na);
        const std::uint8_t* y = Ahead(1, p.b, nb);
        if (x == nullptr || y == nullptr) {
            if (error_ != 0)
                return Step::failed;
            continue;
        }
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(
            {na, nb, limit, len_[0] - p.a, len_[1] - p.b}));
        // Aligned, a single equal byte ends the run.
        const std::size_t i = diffkernel::FirstMatch(x, y, n);
        if (i != diffkernel::kNone) {
            p = p + i;
            return Step::done;
        }
        p = p + n;
        limit -= n;
        if (Stopped(n))
            return Step::stopped;
    }
}

// Moves top down over equal pairs. top is exclusive: the pair looked at is the one just below it.
// any becomes true when that pair differs; false means the files' start or the limit was reached.
DiffScan::Step DiffScan::SkipEqualBack(Pair& top, Mode mode, bool& any, std::uint64_t limit) {
    any = false;
    // Above one file's length there is nothing to compare, so it gives 0 and the sweep is left
    // out; the loop below handles that case.
    const auto below = [&](Pair t) -> std::uint64_t {
        if (t.a > len_[0] || t.b > len_[1])
            return 0;
        return std::min({t.a, t.b, limit});
    };
    const Pair ends = End(mode);
    if (Spreads(below({std::min(top.a, ends.a), std::min(top.b, ends.b)}))) {
        top = {std::min(top.a, ends.a), std::min(top.b, ends.b)};
        const Pair from = top;
        const Step near = SkipEqualBack(top, mode, any, spread_.probe);
        // Goes on to the workers only if the probe used up its whole length without a difference.
        if (near != Step::done || any || top != Pair{from.a - spread_.probe, from.b - spread_.probe})
            return near;
        limit -= spread_.probe;
        Sweep sweep;
        sweep.origin = top;
        sweep.n = below(top);
        sweep.backward = true;
        const Step far = OnWorkers(sweep);
        top = {top.a - sweep.passed, top.b - sweep.passed};
        limit -= sweep.passed;
        if (far != Step::done)
            return far;
        if (sweep.hit) {
            any = true;
            return Step::done;
        }
    }
    for (;;) {
        const Pair end = End(mode);
        // Repeated in each round, since a short read may have lowered a length.
        top = {std::min(top.a, end.a), std::min(top.b, end.b)};
        if (top.a == 0 && top.b == 0)
            return Step::done;
        // Below one file's end, or with one file's start reached, the pair
        // just below top differs.
        if (top.a == 0 || top.b == 0 || top.a > len_[0] || top.b > len_[1]) {
            any = true;
            return Step::done;
        }
        if (limit == 0)
            return Step::done;
        std::size_t na = 0, nb = 0;
        const std::uint8_t* x = Behind(0, top.a, na);
        const std::uint8_t* y = Behind(1, top.b, nb);
        if (x == nullptr || y == nullptr) {
            if (error_ != 0)
                return Step::failed;
            continue;
        }
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>({na, nb, limit}));
        const std::size_t i = diffkernel::LastMismatch(x - n, y - n, n);
        if (i != diffkernel::kNone) {
            // Leaves top just above the differing pair: from 1000 with n = 100 and i = 97 the pair
            // is 997 and top becomes 998.
            top = {top.a - n + i + 1, top.b - n + i + 1};
            any = true;
            return Step::done;
        }
        top = {top.a - n, top.b - n};
        limit -= n;
        if (Stopped(n))
            return Step::stopped;
    }
}

// Expects the pair just below top to differ and moves top down to the first pair of that run.
DiffScan::Step DiffScan::SkipRunBack(Pair& top, Mode mode) {
    for (;;) {
        // With one file used up, whatever the other still has below belongs to the run, so it
        // begins at the start of both.
        if (top.a == 0 || top.b == 0) {
            top = {0, 0};
            return Step::done;
        }
        // The longer file's tail differs throughout, so it is passed in one step without reading
        // it.
        if (mode == Mode::aligned && top.a > MinLength())
            top = {MinLength(), MinLength()};
        if (mode == Mode::resync && (top.a > len_[0] || top.b > len_[1])) {
            // A file cut short: its run reaches back to the end it has now.
            top = {std::min(top.a, len_[0]), std::min(top.b, len_[1])};
            continue;
        }
        // The lowering above may have reached 0 in one file; another round lets the first test set
        // both to 0.
        if (top.a == 0 || top.b == 0)
            continue;
        if (mode == Mode::resync) {
            if (!LoadLook(top, true))
                return Step::failed;
            const std::optional<resync::Point> again =
                look_->matcher.Find(look_->side[0], look_->side[1]);
            if (again) {
                // The look-ahead was reversed, so the matcher's distances count downward from top.
                top = {top.a - again->i, top.b - again->j};
                return Step::done;
            }
            top = {top.a - std::min(kAhead, top.a), top.b - std::min(kAhead, top.b)};
            if (Stopped(kAhead))
                return Step::stopped;
            continue;
        }
        std::size_t na = 0, nb = 0;
        const std::uint8_t* x = Behind(0, top.a, na);
        const std::uint8_t* y = Behind(1, top.b, nb);
        if (x == nullptr || y == nullptr) {
            if (error_ != 0)
                return Step::failed;
            continue;
        }
        const std::size_t n = std::min(na, nb);
        const std::size_t i = diffkernel::LastMatch(x - n, y - n, n);
        if (i != diffkernel::kNone) {
            // The pair at i agrees, so the run begins one above it.
            top = {top.a - n + i + 1, top.b - n + i + 1};
            return Step::done;
        }
        top = {top.a - n, top.b - n};
        if (Stopped(n))
            return Step::stopped;
    }
}

namespace {

// The outcome of a scan that did not run to its end.
template <class Step> Outcome Unfinished(Step step) {
    // To be called for a step other than done, as anything but stopped comes out as failed.
    return step == Step::stopped ? Outcome::stopped : Outcome::failed;
}

} // namespace

// A p inside a run is first taken to that run's end, so the place found begins a later run. The
// watch is borrowed for the length of the call and let go before the result is built.
Found DiffScan::Next(Pair p, Mode mode, const Watch& watch) {
    watch_ = &watch;
    done_ = watched_ = 0;
    // The inner minimum keeps a p past the end from wrapping: from 30 and 50 with a longest length
    // of 100 the total is 70, from 120 it is 0.
    total_ = MaxLength() - std::min(std::min(p.a, p.b), MaxLength());
    Found f;
    bool capped = false;
    Step step = Step::done;
    if (DiffersAt(p, mode))
        step = SkipRun(p, mode, kUnbounded, capped);
    if (step == Step::done)
        step = SkipEqual(p, mode, kUnbounded);
    watch_ = nullptr;
    if (step != Step::done) {
        f.outcome = Unfinished(step);
        f.error = error_;
        return f;
    }
    if (p == End(mode))
        return f;
    f.outcome = Outcome::found;
    f.at = p;
    return f;
}

// Looks below p, so from the middle of a run it finds that run's own start. The first step leaves
// p just above the nearest differing pair, the second takes it down to where the run begins.
Found DiffScan::Previous(Pair p, Mode mode, const Watch& watch) {
    watch_ = &watch;
    done_ = watched_ = 0;
    total_ = std::max(p.a, p.b);
    Found f;
    bool any = false;
    Step step = SkipEqualBack(p, mode, any);
    if (step == Step::done && any)
        step = SkipRunBack(p, mode);
    watch_ = nullptr;
    if (step != Step::done) {
        f.outcome = Unfinished(step);
        f.error = error_;
        return f;
    }
    if (!any)
        return f;
    f.outcome = Outcome::found;
    f.at = p;
    return f;
}

// On a pair that agrees the run comes back empty, start and end both p, and the outcome is still
// found.
Measured DiffScan::RunFrom(Pair p, Mode mode, std::uint64_t limit, const Watch& watch) {
    watch_ = &watch;
    done_ = watched_ = 0;
    total_ = limit;
    Measured m;
    m.run.start = m.run.end = p;
    if (DiffersAt(p, mode)) {
        const Step step = SkipRun(m.run.end, mode, limit, m.capped);
        if (step != Step::done) {
            watch_ = nullptr;
            m.outcome = Unfinished(step);
            m.error = error_;
            return m;
        }
    }
    watch_ = nullptr;
    m.outcome = Outcome::found;
    return m;
}

Counted DiffScan::Count(Mode mode, const Watch& watch) {
    watch_ = &watch;
    done_ = watched_ = 0;
    total_ = MaxLength();
    Counted c;
    Pair p{0, 0};
    Step step = Step::done;
    // Aligned mode alone can be split up beforehand; in resync mode the pairing after a run
    // depends on where that run ended.
    if (mode == Mode::aligned && Spreads(MinLength())) {
        // The pairs both files hold on the workers; then the run the last
        // stretch ended in, and the longer file's tail, here.
        Sweep sweep;
        sweep.n = MinLength();
        sweep.look = Sweep::Look::tally;
        bool in_run = false;
        step = OnWorkers(sweep, &c, &in_run);
        p = p + sweep.passed;
        // The sweep has already counted this run, so only the bytes it has beyond p are added. A
        // tail that begins after an equal pair is left to the loop below, which counts it as a run
        // of its own.
        if (step == Step::done && in_run) {
            const Pair start = p;
            bool capped = false;
            step = SkipRun(p, mode, kUnbounded, capped);
            c.bytes += Run{start, p}.Size();
        }
    }
    // After a complete sweep this has at most the tail left to do; after one cut short it goes on
    // from p with the new lengths.
    while (step == Step::done) {
        step = SkipEqual(p, mode, kUnbounded);
        if (step != Step::done || p == End(mode))
            break;
        const Pair start = p;
        bool capped = false;
        step = SkipRun(p, mode, kUnbounded, capped);
        if (step != Step::done)
            break;
        ++c.runs;
        c.bytes += Run{start, p}.Size();
    }
    watch_ = nullptr;
    if (step != Step::done) {
        c.outcome = Unfinished(step);
        c.error = error_;
        return c;
    }
    c.outcome = Outcome::found;
    return c;
}

// Sets in_a[x - p.a] and in_b[x - p.b] to 1 for the positions that differ within n bytes of p.
// False means a scan was not finished, and the marks then cover just the runs found before.
bool DiffScan::Marks(Pair p, std::size_t n, Mode mode, std::vector<std::uint8_t>& in_a,
                     std::vector<std::uint8_t>& in_b) {
    in_a.assign(n, 0);
    in_b.assign(n, 0);
    const Pair stop{p.a + n, p.b + n};
    const auto mark = [](std::vector<std::uint8_t>& in, std::uint64_t from, std::uint64_t lo,
                         std::uint64_t hi, std::size_t size) {
        // Cuts the run to the window: from 100 with a size of 16, a run from 104 to 130 marks 4 to
        // 15.
        for (std::uint64_t x = std::max(lo, from); x < hi && x - from < size; ++x)
            in[static_cast<std::size_t>(x - from)] = 1;
    };
    Pair q = p;
    for (;;) {
        // Measured on the side that lags behind, since after a resync the two may have moved by
        // different amounts.
        const std::uint64_t left = std::max(stop.a - std::min(q.a, stop.a), stop.b - std::min(q.b, stop.b));
        if (left == 0)
            return true;
        if (SkipEqual(q, mode, left) != Step::done)
            return false;
        // SkipEqual may also have stopped at its limit on an equal pair, hence the last test,
        // without which that pair would be taken for a run.
        if (q == End(mode) || (q.a >= stop.a && q.b >= stop.b) || !DiffersAt(q, mode))
            return true;
        const Pair start = q;
        bool capped = false;
        if (SkipRun(q, mode, left, capped) != Step::done)
            return false;
        mark(in_a, p.a, start.a, q.a, n);
        mark(in_b, p.b, start.b, q.b, n);
        // A run that did not move q would bring the same round again without end.
        if (capped || q == start)
            return true;
    }
}

} // namespace diff
