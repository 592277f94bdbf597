/*
 * Wraps system file calls so that a planned fault can make one fail, move fewer bytes or end the
 * process. The wrappers in dos::sys ask Decide first, which counts the call and picks a fault from
 * the plan; Transfer or the wrapper then acts on the answer. The plan, the counts and the
 * descriptors at a pretended end of file share one State behind a mutex. Faults arrive through
 * Plan, either directly or parsed by PlanText, which also runs on an environment variable during
 * static initialization.
 */
#include "FileSeam.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "SysCalls.h"

namespace dos::seam {
namespace {

struct Planned {
    Fault fault;
    int left; // calls of its kind still to pass before it fires
};

struct State {
    std::mutex lock;
    std::vector<Planned> plan;
    // Indexed by the value of Call, so a new kind of call needs a larger array here and a name in
    // ParseCall.
    std::array<int, 7> calls{};
    std::set<int> ended; // descriptors a short read has ended
};

State& S() {
    // Local to the function so that it is built on first use: planned_at_start may call Plan while
    // this file's statics are still being initialized.
    static State state;
    return state;
}

// Nothing planned and nothing counted: the common case costs one load.
std::atomic<bool> armed{false};

bool ParseCall(const std::string& name, Call& call) {
    // In the order of the enumerators of Call, because the index found is cast straight to one.
    static const char* const kNames[] = {"read",     "write", "sync", "rename",
                                         "truncate", "close", "copy"};
    for (std::size_t i = 0; i < std::size(kNames); ++i)
        if (name == kNames[i]) {
            call = static_cast<Call>(i);
            return true;
        }
    return false;
}

// A whole decimal number of at most 9 digits, optionally negative.
bool ParseNumber(const std::string& word, long& value) {
    // A lone "-" is not taken as a sign, so it fails the digit check below. Nine digits fit an
    // int, which keeps the casts in ParseEntry exact.
    std::size_t i = word.size() > 1 && word[0] == '-' ? 1 : 0;
    if (word.size() == i || word.size() - i > 9)
        return false;
    for (std::size_t j = i; j < word.size(); ++j)
        if (word[j] < '0' || word[j] > '9')
            return false;
    value = std::strtol(word.c_str(), nullptr, 10);
    return true;
}

bool ParseEntry(const std::string& entry, Fault& fault) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at < entry.size()) {
        const std::size_t start = entry.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        // For the last word find gives npos, which min turns into the end of the entry.
        const std::size_t end = std::min(entry.find(' ', start), entry.size());
        words.push_back(entry.substr(start, end - start));
        at = end;
    }
    long nth = 0, error = 0, partial = -1;
    // "write 2 28 100" lets one write pass, then has the second move at most 100 bytes before
    // error 28. A negative partial is refused; leaving the word out gives the -1 that means none.
    if (words.size() < 3 || words.size() > 4 || !ParseCall(words[0], fault.call) ||
        !ParseNumber(words[1], nth) || nth < 1 || !ParseNumber(words[2], error) || error < 0 ||
        (words.size() == 4 && (!ParseNumber(words[3], partial) || partial < 0)))
        return false;
    fault.nth = static_cast<int>(nth);
    fault.error = static_cast<int>(error);
    fault.partial = partial;
    return true;
}

} // namespace

bool PlanText(const char* text) {
    if (!text)
        return false;
    std::vector<Fault> faults;
    const std::string all(text);
    // The <= also parses the empty piece after a final ";", so "read 1 5;" is refused, as is an
    // empty text.
    for (std::size_t at = 0; at <= all.size();) {
        const std::size_t end = std::min(all.find(';', at), all.size());
        Fault fault;
        if (!ParseEntry(all.substr(at, end - at), fault))
            return false;
        faults.push_back(fault);
        at = end + 1;
    }
    // Planned only after the whole text has parsed, so a bad last entry leaves the plan as it was.
    for (const Fault& fault : faults)
        Plan(fault);
    return true;
}

namespace {
// A test that runs the built program plans its faults in the environment.
const bool planned_at_start = PlanText(std::getenv("VORA_FAULTS"));
} // namespace

void Plan(const Fault& fault) {
    State& s = S();
    const std::lock_guard<std::mutex> hold(s.lock);
    // The count of calls to let pass: nth 3 becomes 2, so the third call fires. An nth below 1
    // acts as 1.
    s.plan.push_back({fault, std::max(fault.nth, 1) - 1});
    armed = true;
}

void Clear() {
    State& s = S();
    const std::lock_guard<std::mutex> hold(s.lock);
    s.plan.clear();
    s.calls.fill(0);
    s.ended.clear();
    // Counting goes on: a test may ask how many flushes a save made.
    armed = true;
}

std::vector<Fault> PlannedFaults() {
    State& s = S();
    const std::lock_guard<std::mutex> hold(s.lock);
    std::vector<Fault> faults;
    for (const Planned& p : s.plan)
        faults.push_back(p.fault);
    return faults;
}

int Calls(Call call) {
    State& s = S();
    const std::lock_guard<std::mutex> hold(s.lock);
    return s.calls[static_cast<std::size_t>(call)];
}

} // namespace dos::seam

namespace dos::sys {
namespace {

using seam::Call;
using seam::Fault;

// What a call is to do: fire (with the fault), or go ahead as itself.
struct Decision {
    bool fire = false;
    Fault fault;
    bool at_end = false; // a read of a file a short read has ended
};

Decision Decide(Call call, int fd) {
    Decision d;
    // Before the first Plan or Clear, calls leave here without the lock and are not counted.
    if (!seam::armed.load(std::memory_order_relaxed))
        return d;
    seam::State& s = seam::S();
    const std::lock_guard<std::mutex> hold(s.lock);
    ++s.calls[static_cast<std::size_t>(call)];
    // A read past the pretended end is counted in calls but uses up no planned fault.
    if (call == Call::Read && s.ended.count(fd)) {
        d.at_end = true;
        return d;
    }
    for (auto it = s.plan.begin(); it != s.plan.end(); ++it) {
        if (it->fault.call != call)
            continue;
        if (it->left > 0) {
            --it->left;
            continue;
        }
        // _exit runs no destructors and flushes no stdio buffers, so the process stops much as if
        // killed.
        if (it->fault.end_process)
            ::_exit(seam::kEndedStatus);
        d.fire = true;
        d.fault = it->fault;
        // The fault was copied into d first, and the loop must end after this because erase makes
        // the iterator invalid.
        s.plan.erase(it);
        // With error 0 the short read stands for the end of the file: later reads of fd return 0
        // until Forget or Clear removes it.
        if (call == Call::Read && d.fault.error == 0)
            s.ended.insert(fd);
        break;
    }
    return d;
}

// The part of count a fired fault lets through.
size_t Allowed(const Fault& f, size_t count) {
    return f.partial < 0 ? 0 : std::min(count, static_cast<size_t>(f.partial));
}

// Runs move, the real call, with the byte count the decision allows. With partial 100 and error
// 28, a write of 512 bytes moves 100 and returns 100, and the next write fails with 28. Without a
// partial it fails at once and move is not called.
template <class Move> ssize_t Transfer(Call call, int fd, size_t count, Move move) {
    const Decision d = Decide(call, fd);
    if (d.at_end)
        return 0;
    if (!d.fire)
        return move(count);
    const size_t allowed = Allowed(d.fault, count);
    ssize_t moved = 0;
    if (allowed > 0) {
        moved = move(allowed);
        // The real call failed by itself: its own errno is passed on, and the planned fault is
        // already spent.
        if (moved < 0)
            return moved;
    }
    if (d.fault.error == 0 || moved > 0) {
        // A call that moved bytes reports them; the error comes with the
        // next call, as the system does.
        if (d.fault.error != 0 && moved > 0)
            seam::Plan({call, 1, d.fault.error, -1});
        return moved;
    }
    errno = d.fault.error;
    return -1;
}

// A fault with error 0 is used up here without effect, since these calls have no byte count to
// shorten.
int Simple(Call call, int fd, int (*real)(int)) {
    const Decision d = Decide(call, fd);
    if (d.fire && d.fault.error != 0) {
        errno = d.fault.error;
        return -1;
    }
    return real(fd);
}

} // namespace

ssize_t read(int fd, void* buf, size_t count) {
    return Transfer(Call::Read, fd, count, [&](size_t n) { return ::read(fd, buf, n); });
}

// Shares its kind with read, so a plan for the third read counts both calls together.
ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
    return Transfer(Call::Read, fd, count, [&](size_t n) { return ::pread(fd, buf, n, offset); });
}

ssize_t write(int fd, const void* buf, size_t count) {
    return Transfer(Call::Write, fd, count, [&](size_t n) { return ::write(fd, buf, n); });
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
    return Transfer(Call::Write, fd, count, [&](size_t n) { return ::pwrite(fd, buf, n, offset); });
}

// The kernel advances the offsets by what it copied, so a shortened copy leaves them right for the
// next call.
ssize_t copy_file_range(int fd_in, off_t* off_in, int fd_out, off_t* off_out, size_t len) {
    return Transfer(Call::CopyRange, fd_in, len, [&](size_t n) {
        return ::copy_file_range(fd_in, off_in, fd_out, off_out, n, 0);
    });
}

int fsync(int fd) {
    return Simple(Call::Sync, fd, ::fsync);
}

int fdatasync(int fd) {
    return Simple(Call::Sync, fd, ::fdatasync);
}

// Starts writing out the range's dirty pages without waiting for them, yet counts as a Sync like
// the full flushes.
int sync_file_range(int fd, off_t offset, off_t count) {
    const Decision d = Decide(Call::Sync, fd);
    if (d.fire && d.fault.error != 0) {
        errno = d.fault.error;
        return -1;
    }
    return ::sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
}

int ftruncate(int fd, off_t length) {
    const Decision d = Decide(Call::Truncate, fd);
    if (d.fire && d.fault.error != 0) {
        errno = d.fault.error;
        return -1;
    }
    return ::ftruncate(fd, length);
}

int rename(const char* from, const char* to) {
    // A rename has no descriptor; -1 will do because Decide uses fd for reads only.
    const Decision d = Decide(Call::Rename, -1);
    if (d.fire && d.fault.error != 0) {
        errno = d.fault.error;
        return -1;
    }
    return ::rename(from, to);
}

int close(int fd) {
    // Done while fd is still open: once closed, its number can go to a new file, which must not
    // start out at a pretended end.
    Forget(fd);
    const Decision d = Decide(Call::Close, fd);
    // A failed close still frees the descriptor, as on Linux.
    const int r = ::close(fd);
    if (d.fire && d.fault.error != 0) {
        errno = d.fault.error;
        return -1;
    }
    return r;
}

// Harmless for a descriptor that no short read has ended, as erase then finds nothing.
void Forget(int fd) {
    if (!seam::armed.load(std::memory_order_relaxed))
        return;
    seam::State& s = seam::S();
    const std::lock_guard<std::mutex> hold(s.lock);
    s.ended.erase(fd);
}

} // namespace dos::sys
