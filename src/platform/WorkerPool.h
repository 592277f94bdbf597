// The workers of the long scans: a few threads, started at the first scan
// that wants them and kept, that run the stretches of one scan at a time
// and hand them back to the calling thread in order, so that the first hit
// in the scan's direction is the one taken whatever order they finish in.
// The calling thread keeps the keyboard: it asks whether to stop while it
// waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

namespace dos::work {

// The most workers a scan uses: more only share the same memory bus.
inline constexpr unsigned kMostWorkers = 8;

// The workers a scan uses: VORA_THREADS when it is a number from 1 to 64,
// else the machine's cores, at most kMostWorkers.
unsigned Workers();
// Sets the number for the scans to come (a test's choice); 0 goes back to
// the rule above.
void UseWorkers(unsigned n);

struct Job {
    // Tasks 0 .. count - 1.
    std::uint64_t count = 0;
    // Runs task k on a worker, numbered from 0 below Workers(); a worker
    // runs one task at a time, so a task may use that worker's own
    // buffers. It looks at halt between blocks and returns early once it is
    // set: its result is then never taken.
    std::function<void(std::uint64_t k, unsigned worker, const std::atomic<bool>& halt)> run;
    // On the calling thread, in the order of k, once task k has ended;
    // false when no further task is wanted.
    std::function<bool(std::uint64_t k)> take;
    // On the calling thread, at the start and then every few
    // milliseconds, however fast the tasks end; true halts every task.
    std::function<bool()> stop;
};

enum class End { all, taken, stopped };

// Runs the job's tasks, at most `ahead` (at least the workers) of them past
// the lowest not yet taken, and returns once no task is running: all when
// every task was taken, taken when take said enough, stopped when stop said
// so. With one worker the tasks run on the calling thread, one by one, stop
// asked after each.
End Run(const Job& job, unsigned ahead);

} // namespace dos::work
