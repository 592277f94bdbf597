/*
 * Loops over pread and pwrite until count bytes have moved, since one call may move fewer, and
 * goes on at offset plus the bytes already moved. An error ends the loop but keeps that count, so
 * the caller learns how far it got.
 */
#include "FileAt.h"

#include <cerrno>

#include "SysCalls.h"

namespace dos {

Moved ReadAt(int handle, std::uint64_t offset, void* buf, std::size_t count) {
    auto* out = static_cast<char*>(buf);
    Moved m;
    while (m.bytes < count) {
        const ssize_t n = sys::pread(handle, out + m.bytes, count - m.bytes,
                                     static_cast<off_t>(offset + m.bytes));
        if (n < 0) {
            // A signal came before anything moved, so the same range is tried again.
            if (errno == EINTR)
                continue;
            m.error = errno;
            break;
        }
        if (n == 0)
            break;
        m.bytes += static_cast<std::size_t>(n);
    }
    return m;
}

Moved WriteAt(int handle, std::uint64_t offset, const void* buf, std::size_t count) {
    const auto* in = static_cast<const char*>(buf);
    Moved m;
    while (m.bytes < count) {
        const ssize_t n = sys::pwrite(handle, in + m.bytes, count - m.bytes,
                                      static_cast<off_t>(offset + m.bytes));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            m.error = errno;
            break;
        }
        if (n == 0) {
            // A zero return sets no errno, and trying again could loop for ever.
            m.error = ENOSPC;
            break;
        }
        m.bytes += static_cast<std::size_t>(n);
    }
    return m;
}

int SyncData(int handle) {
    return sys::fsync(handle) == 0 ? 0 : errno;
}

} // namespace dos
