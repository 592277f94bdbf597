// The workers hand tasks back in order whatever order they end in, start
// none past the look-ahead, and leave no task running when a scan is over.
#include "platform/WorkerPool.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Sets the worker count for one test.
class Workers {
public:
    explicit Workers(unsigned n) { dos::work::UseWorkers(n); }
    ~Workers() { dos::work::UseWorkers(0); }
};

// Tasks that end in a shuffled order: later ones often first.
void Jitter(std::uint64_t k) {
    std::this_thread::sleep_for(std::chrono::microseconds((k * 7919) % 13 * 50));
}

TEST(WorkerPoolParallel, TasksAreTakenInOrderAndEachRunsOnce) {
    // Fewer after more too: the threads past the count stay idle.
    for (unsigned n : {1u, 2u, 3u, 8u, 3u, 2u}) {
        const Workers use(n);
        constexpr std::uint64_t kTasks = 200;
        std::vector<std::atomic<int>> runs(kTasks);
        std::vector<std::uint64_t> taken;
        std::atomic<unsigned> most_ahead{0};
        std::atomic<std::uint64_t> lowest{0};
        dos::work::Job job;
        job.count = kTasks;
        job.run = [&](std::uint64_t k, unsigned worker, const std::atomic<bool>&) {
            EXPECT_LT(worker, n);
            const auto ahead = static_cast<unsigned>(k - lowest.load());
            for (unsigned m = most_ahead.load(); ahead > m && !most_ahead.compare_exchange_weak(m, ahead);)
                ;
            Jitter(k);
            ++runs[k];
        };
        job.take = [&](std::uint64_t k) {
            EXPECT_EQ(runs[k].load(), 1);
            taken.push_back(k);
            lowest = k + 1;
            return true;
        };
        EXPECT_EQ(dos::work::Run(job, 2 * n), dos::work::End::all) << n << " workers";
        ASSERT_EQ(taken.size(), kTasks);
        for (std::uint64_t k = 0; k < kTasks; ++k) {
            EXPECT_EQ(taken[k], k);
            EXPECT_EQ(runs[k].load(), 1);
        }
        EXPECT_LT(most_ahead.load(), 2 * n) << "a task started past the look-ahead";
    }
}

TEST(WorkerPoolParallel, EnoughOrAStopEndsTheScanWithNoTaskLeftRunning) {
    for (bool stop : {false, true}) {
        const Workers use(4);
        std::atomic<int> running{0};
        std::atomic<bool> saw_halt{false};
        std::uint64_t taken = 0;
        dos::work::Job job;
        job.count = 1000000;
        job.run = [&](std::uint64_t k, unsigned, const std::atomic<bool>& halt) {
            ++running;
            // A long task, as a stretch of a large file is: it ends early
            // only when halted.
            for (int i = 0; i < 2000 && !halt.load(); ++i)
                std::this_thread::sleep_for(std::chrono::microseconds(k == 0 ? 1 : 100));
            if (halt.load())
                saw_halt = true;
            --running;
        };
        job.take = [&](std::uint64_t k) {
            taken = k + 1;
            return stop || k < 2;
        };
        if (stop)
            job.stop = [&] { return taken >= 1; };
        const dos::work::End end = dos::work::Run(job, 8);
        EXPECT_EQ(end, stop ? dos::work::End::stopped : dos::work::End::taken);
        EXPECT_EQ(running.load(), 0) << "a task outlived its scan";
        EXPECT_TRUE(saw_halt.load()) << "the other tasks were not halted";
        EXPECT_LT(taken, 1000000u);
    }
}

TEST(WorkerPoolParallel, OneWorkerRunsOnTheCallingThreadAndAsksTheStopAfterEachTask) {
    const Workers use(1);
    const auto caller = std::this_thread::get_id();
    int runs = 0, asked = 0;
    dos::work::Job job;
    job.count = 10;
    job.run = [&](std::uint64_t, unsigned worker, const std::atomic<bool>&) {
        EXPECT_EQ(worker, 0u);
        EXPECT_EQ(std::this_thread::get_id(), caller);
        ++runs;
    };
    job.take = [](std::uint64_t) { return true; };
    job.stop = [&] { return ++asked == 3; };
    EXPECT_EQ(dos::work::Run(job, 4), dos::work::End::stopped);
    EXPECT_EQ(runs, 3);
}

TEST(WorkerPoolParallel, TheCountFollowsTheEnvironmentWithinItsBounds) {
    // The count a test sets wins; 0 goes back to the machine's rule.
    dos::work::UseWorkers(5);
    EXPECT_EQ(dos::work::Workers(), 5u);
    dos::work::UseWorkers(0);
    EXPECT_GE(dos::work::Workers(), 1u);
    EXPECT_LE(dos::work::Workers(), 64u);
}

} // namespace
