// The differences between two files: where the next and the previous run of
// differing bytes begins, how long a run is, how many runs and bytes there
// are, and which bytes of a stretch differ. Aligned, byte k is compared with
// byte k and bytes past the shorter file's end differ; resynchronising,
// after a run the scan looks ahead in both files for the point where they
// agree again, so that bytes inserted into one make a run of their own and
// the files go on at offsets apart. Both files are read at offsets in
// blocks, never whole. A long skip over agreeing bytes, either way, and the
// aligned count are spread over the workers (platform/WorkerPool.h) in
// stretches, each worker reading both files into buffers of its own, and
// taken back in order: the results are the ones a scan on one thread finds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "fileview/FileBytes.h"

namespace diff {

enum class Mode { aligned, resync };

// Byte a of the first file against byte b of the second.
struct Pair {
    std::uint64_t a = 0, b = 0;
    bool operator==(const Pair&) const = default;
};

// A run of differing bytes: [start.a, end.a) of the first file against
// [start.b, end.b) of the second; one of them may be empty.
struct Run {
    Pair start, end;
    // The larger of the two stretches.
    std::uint64_t Size() const {
        const std::uint64_t x = end.a - start.a, y = end.b - start.b;
        return x > y ? x : y;
    }
};

enum class Outcome { found, none, stopped, failed };

struct Found {
    Outcome outcome = Outcome::none;
    Pair at;
    int error = 0; // the errno of a failed read
};

struct Measured {
    Outcome outcome = Outcome::none;
    Run run;
    bool capped = false; // the run goes on past the bytes measured
    int error = 0;
};

struct Counted {
    Outcome outcome = Outcome::none;
    std::uint64_t runs = 0, bytes = 0;
    int error = 0;
};

// How a long scan reports: progress with the bytes scanned and the bytes
// there are to scan, then stop, whose true ends the scan; after every
// kWatchBytes scanned.
struct Watch {
    std::function<void(std::uint64_t done, std::uint64_t total)> progress;
    std::function<bool()> stop;
};

// Bytes read from each file at a time: two blocks stay in the processor's
// cache between the copy and the compare.
inline constexpr std::size_t kBlock = 128 * 1024;
// Bytes scanned between two calls of a watch.
inline constexpr std::uint64_t kWatchBytes = 1024 * 1024;

// How a long scan is spread over the workers.
struct Spread {
    // Pairs a worker takes at a time: many blocks, so that handing one over
    // costs little, and few enough that a scan between two runs near each
    // other still keeps every worker busy.
    std::uint64_t stretch = 1024 * 1024;
    // The least pairs ahead for which the workers are used.
    std::uint64_t from = 8 * 1024 * 1024;
    // Pairs scanned on the calling thread first: a difference near the
    // start costs no workers.
    std::uint64_t probe = 2 * kBlock;
};

class DiffScan {
public:
    // Reads a and b, which must outlive it; their lengths as they are now.
    DiffScan(const FileBytes& a, const FileBytes& b);
    ~DiffScan();
    DiffScan(const DiffScan&) = delete;
    DiffScan& operator=(const DiffScan&) = delete;

    // Sizes for the workers' scans (a test's choice); the stretch at least
    // 1 byte and at most 1 GiB, probe below from.
    void SpreadAs(const Spread& spread);

    // Takes up the files' lengths as they are on disk now.
    void TakeLengths();
    std::uint64_t LengthA() const { return len_[0]; }
    std::uint64_t LengthB() const { return len_[1]; }
    // Where both files end: past this no pair is compared.
    Pair End(Mode mode) const;

    // Whether the bytes at p differ (a byte past one file's end differs).
    bool DiffersAt(Pair p, Mode mode);
    // The first byte of the first run that begins after p: past p's own run
    // when the bytes at p differ.
    Found Next(Pair p, Mode mode, const Watch& watch = {});
    // The first byte of the last run that begins before p: p's own run when
    // p lies inside one.
    Found Previous(Pair p, Mode mode, const Watch& watch = {});
    // The run from p on (empty where the bytes at p agree), measured over at
    // most limit bytes.
    Measured RunFrom(Pair p, Mode mode, std::uint64_t limit, const Watch& watch = {});
    // The runs over the whole pair and the bytes in them.
    Counted Count(Mode mode, const Watch& watch = {});
    // Which bytes of [p.a, p.a + n) and [p.b, p.b + n) lie in a run, as a
    // scan from p finds them; in_a and in_b get n flags each. False on a
    // failed read.
    bool Marks(Pair p, std::size_t n, Mode mode, std::vector<std::uint8_t>& in_a,
               std::vector<std::uint8_t>& in_b);

private:
    struct Reader;
    struct Look;
    struct Sweep;
    struct Part;
    enum class Step { done, stopped, failed };

    std::uint64_t MinLength() const { return len_[0] < len_[1] ? len_[0] : len_[1]; }
    std::uint64_t MaxLength() const { return len_[0] > len_[1] ? len_[0] : len_[1]; }
    // Moves p forward past agreeing bytes, at most limit of them: p is left
    // on the first differing pair, or at End where none is.
    Step SkipEqual(Pair& p, Mode mode, std::uint64_t limit);
    // Moves p, a differing pair, to the end of its run, going at most about
    // limit bytes; capped says it went no further.
    Step SkipRun(Pair& p, Mode mode, std::uint64_t limit, bool& capped);
    // Moves top (pairs below it) back past agreeing bytes, at most limit of
    // them: any false when the files' starts are reached with none
    // differing; else top is left just past the last differing pair below it.
    Step SkipEqualBack(Pair& top, Mode mode, bool& any, std::uint64_t limit = UINT64_MAX);
    // Moves top, just past a differing pair, back to the first pair of its run.
    Step SkipRunBack(Pair& top, Mode mode);
    // Bytes of side from x on (Ahead) or below x (Behind, the pointer just
    // past them), as many as the block holds, n of them; 0 at the end, after
    // a failed read, or where the file has grown shorter.
    const std::uint8_t* Ahead(int side, std::uint64_t x, std::size_t& n);
    const std::uint8_t* Behind(int side, std::uint64_t x, std::size_t& n);
    // Reads the look-ahead of both files from p, or (backward) below p.
    bool LoadLook(Pair p, bool backward);
    // After each block: progress shown and the stop asked.
    bool Stopped(std::uint64_t done);

    // Pairs from p on that both files hold, at most limit.
    std::uint64_t Within(Pair p, std::uint64_t limit) const;
    // Whether a scan of that many pairs goes to the workers.
    bool Spreads(std::uint64_t pairs);
    // Runs a sweep on the workers. A count (c given) adds the stretches'
    // runs and bytes to c, in_run saying whether the pair before the next
    // one differs.
    Step OnWorkers(Sweep& sweep, Counted* c = nullptr, bool* in_run = nullptr);
    // Progress and stop for a sweep that has reached done: called once per
    // kWatchBytes, as a scan on one thread calls them.
    bool Watched(std::uint64_t done);

    const FileBytes* file_[2];
    std::uint64_t len_[2] = {0, 0};
    std::unique_ptr<Reader> reader_[2];
    std::unique_ptr<Look> look_;
    // Two blocks for each worker (a's, then b's), made at the first sweep.
    std::vector<std::unique_ptr<Reader>> lanes_;
    Spread spread_;
    int error_ = 0;
    const Watch* watch_ = nullptr;
    std::uint64_t done_ = 0, total_ = 0, watched_ = 0;
};

} // namespace diff
