#include "WorkerPool.h"

#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace dos::work {
namespace {

// How long the calling thread waits between two looks at the keyboard.
constexpr auto kPoll = std::chrono::milliseconds(2);

std::atomic<unsigned> chosen{0};

unsigned FromEnvironment() {
    const char* text = std::getenv("VORA_THREADS");
    if (text == nullptr || *text == '\0')
        return 0;
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    return *end == '\0' && n >= 1 && n <= 64 ? static_cast<unsigned>(n) : 0;
}

// The cores this process may run on (a taskset or a container's share may
// be fewer than the machine has): more workers would only wait their turn.
unsigned Machine() {
    cpu_set_t set;
    CPU_ZERO(&set);
    unsigned cores = 0;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&set));
    if (cores == 0)
        cores = std::thread::hardware_concurrency();
    return std::clamp(cores, 1u, kMostWorkers);
}

// The threads, and the one job they work on. Everything below the lock.
// The threads live as long as the program (see Shared).
class Pool {
public:
    End Run(const Job& job, unsigned workers, unsigned ahead) {
        std::unique_lock<std::mutex> hold(lock_);
        Grow(workers);
        job_ = &job;
        ahead_ = ahead;
        next_ = 0;
        lowest_ = 0;
        busy_ = 0;
        allowed_ = workers;
        halt_.store(false);
        ended_.assign(ahead, 0);
        hold.unlock();
        work_.notify_all();

        // The stop is asked at once and then every kPoll, however fast the
        // tasks end: while it waits, and between the tasks it takes.
        End end = End::all;
        auto next_ask = std::chrono::steady_clock::now();
        const auto ask = [&] {
            next_ask = std::chrono::steady_clock::now() + kPoll;
            return job.stop && job.stop();
        };
        for (std::uint64_t k = 0; k < job.count && end == End::all; ++k) {
            hold.lock();
            while (ended_[k % ahead_] != k + 1) {
                if (done_.wait_until(hold, next_ask) == std::cv_status::timeout) {
                    hold.unlock();
                    const bool stop = ask();
                    hold.lock();
                    if (stop) {
                        end = End::stopped;
                        break;
                    }
                }
            }
            hold.unlock();
            if (end == End::stopped)
                break;
            if (!job.take(k)) {
                end = End::taken;
                break;
            }
            hold.lock();
            lowest_ = k + 1;
            hold.unlock();
            // One place more: one task more may start. Any woken thread
            // must be one that may take it.
            if (threads_.size() == allowed_)
                work_.notify_one();
            else
                work_.notify_all();
            if (k + 1 < job.count && std::chrono::steady_clock::now() >= next_ask && ask())
                end = End::stopped;
        }

        // No task may outlive the job it belongs to.
        halt_.store(true);
        hold.lock();
        job_ = nullptr;
        idle_.wait(hold, [&] { return busy_ == 0; });
        return end;
    }

private:
    void Grow(unsigned workers) {
        if (threads_.size() >= workers)
            return;
        // Signals belong to the thread that keeps the terminal, but for
        // those a thread's own fault raises: blocked, they would end the
        // program without a word.
        sigset_t all, before;
        sigfillset(&all);
        for (int fault : {SIGBUS, SIGSEGV, SIGFPE, SIGILL, SIGTRAP, SIGABRT})
            sigdelset(&all, fault);
        pthread_sigmask(SIG_SETMASK, &all, &before);
        while (threads_.size() < workers) {
            const auto id = static_cast<unsigned>(threads_.size());
            threads_.emplace_back([this, id] { Work(id); });
        }
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }

    void Work(unsigned id) {
        std::unique_lock<std::mutex> hold(lock_);
        for (;;) {
            work_.wait(hold, [&] { return Ready(id); });
            const Job& job = *job_;
            const std::uint64_t k = next_++;
            ++busy_;
            hold.unlock();
            job.run(k, id, halt_);
            hold.lock();
            ended_[k % ahead_] = k + 1;
            --busy_;
            done_.notify_one();
            if (busy_ == 0)
                idle_.notify_all();
        }
    }

    // Whether worker id may start the next task of the job.
    bool Ready(unsigned id) const {
        return job_ != nullptr && id < allowed_ && !halt_.load() && next_ < job_->count &&
               next_ < lowest_ + ahead_;
    }

    std::mutex lock_;
    std::condition_variable work_, done_, idle_;
    std::vector<std::thread> threads_;
    const Job* job_ = nullptr;
    unsigned ahead_ = 1;
    unsigned allowed_ = 0;
    std::uint64_t next_ = 0, lowest_ = 0;
    unsigned busy_ = 0;
    std::atomic<bool> halt_{false};
    // Per ring place: 1 + the task that ended there.
    std::vector<std::uint64_t> ended_;
};

// Never destroyed: a child forked without exec (a death test) has none of
// the threads to join when it exits.
Pool& Shared() {
    static Pool& pool = *new Pool;
    return pool;
}

End RunHere(const Job& job) {
    const std::atomic<bool> halt{false};
    for (std::uint64_t k = 0; k < job.count; ++k) {
        job.run(k, 0, halt);
        if (!job.take(k))
            return End::taken;
        if (k + 1 < job.count && job.stop && job.stop())
            return End::stopped;
    }
    return End::all;
}

} // namespace

unsigned Workers() {
    if (const unsigned n = chosen.load())
        return n;
    static const unsigned from_environment = FromEnvironment();
    return from_environment != 0 ? from_environment : Machine();
}

void UseWorkers(unsigned n) {
    chosen.store(n);
}

End Run(const Job& job, unsigned ahead) {
    const unsigned workers = Workers();
    if (workers <= 1 || job.count <= 1)
        return RunHere(job);
    return Shared().Run(job, workers, std::max(ahead, workers));
}

} // namespace dos::work
