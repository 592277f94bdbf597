#include "FileMap.h"

#include <csetjmp>
#include <csignal>

#include <sys/mman.h>
#include <unistd.h>

namespace dos {
namespace {

// The ReadMapped running now, if any, and the handler the guard replaced.
sigjmp_buf* g_jump = nullptr;
struct sigaction g_previous {};

// A page past the end of a mapped file: back to the ReadMapped that read
// it. Outside one the fault is not ours: the handler before ours gets it
// when the read is tried again.
void OnBusError(int, siginfo_t*, void*) {
    if (g_jump != nullptr)
        siglongjmp(*g_jump, 1);
    ::sigaction(SIGBUS, &g_previous, nullptr);
}

} // namespace

std::size_t PageSize() {
    static const auto size = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

bool FileMap::Map(int handle, std::uint64_t offset, std::size_t length) {
    // A mapping of the same size takes the old one's place in one call, as
    // a window moving through a file does.
    void* const in_place = length != 0 && length == length_ ? base_ : nullptr;
    if (in_place == nullptr)
        Unmap();
    if (length == 0)
        return false;
    void* p = ::mmap(in_place, length, PROT_READ, MAP_SHARED | (in_place ? MAP_FIXED : 0), handle,
                     static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        Unmap(); // a failed fixed mapping may have taken the old one away
        return false;
    }
    base_ = p;
    offset_ = offset;
    length_ = length;
    return true;
}

void FileMap::Unmap() {
    if (base_ != nullptr)
        ::munmap(base_, length_);
    base_ = nullptr;
    length_ = 0;
}

MappedReadGuard::MappedReadGuard() {
    struct sigaction ours {};
    ours.sa_sigaction = OnBusError;
    // Not blocked while it runs: the jump out leaves the mask as it was,
    // with no system call on the way in.
    ours.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&ours.sa_mask);
    ::sigaction(SIGBUS, &ours, &g_previous);
}

MappedReadGuard::~MappedReadGuard() {
    ::sigaction(SIGBUS, &g_previous, nullptr);
}

bool ReadMapped(void (*body)(void*), void* context) {
    sigjmp_buf here;
    sigjmp_buf* const outer = g_jump;
    if (sigsetjmp(here, 0) != 0) {
        g_jump = outer;
        return false;
    }
    g_jump = &here;
    body(context);
    g_jump = outer;
    return true;
}

} // namespace dos
