// The seam of the platform's file calls: a test plans that one call fails,
// or moves fewer bytes, and counts the calls that were made. Every read,
// write, kernel copy, flush, rename, truncate and close of a file the
// program opens goes through it; with nothing planned each call is the
// system's own.
#pragma once

#include <vector>

namespace dos::seam {

enum class Call { Read, Write, Sync, Rename, Truncate, Close, CopyRange };

struct Fault {
    Call call = Call::Write;
    // Which call of that kind, counted from when the fault is planned: 1
    // is the next one.
    int nth = 1;
    // The errno the call fails with; 0 for a call that does not fail.
    int error = 5; // EIO
    // Bytes a read or write moves before it fails, or, with error 0, moves
    // in all: a short read (every later read of that file then finds its
    // end) or a short write. -1: none.
    long partial = -1;
    // The process ends at once (status kEndedStatus) when the call comes,
    // before it is made: a crash test's kill at exactly that call.
    bool end_process = false;
};

inline constexpr int kEndedStatus = 86;

// Adds a fault to the plan; each one fires once.
void Plan(const Fault& fault);
// Forgets the plan and the counts.
void Clear();
// The faults planned that have not fired yet, in the order planned.
std::vector<Fault> PlannedFaults();
// Calls of that kind made since the last Clear (all of them counted, the
// failed ones too).
int Calls(Call call);

// The faults a text plans, for a test that runs the built program: entries
// "CALL NTH ERRNO [PARTIAL]" separated by ";", CALL one of read, write,
// sync, rename, truncate, close, copy. False, and nothing planned, for any other
// text. The program plans VORA_FAULTS this way when it starts.
bool PlanText(const char* text);

// Clears on construction and on destruction: a test's plan never reaches
// the next test.
class Scope {
public:
    Scope() { Clear(); }
    ~Scope() { Clear(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

} // namespace dos::seam
