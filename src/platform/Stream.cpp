/*
 * Opens a path with open() and wraps the descriptor in a FILE through fopencookie, so stdio keeps
 * its buffering while reads, writes and the close go to dos::sys; opening and seeking call the
 * system directly. The descriptor number itself travels as the cookie pointer, so the callbacks
 * have no state to allocate or free. A Stream is the sole owner of its FILE: moving from it or
 * closing it leaves it empty.
 */
#include "Stream.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "SysCalls.h"

namespace dos {
namespace {

// A stream opened by name reads and writes through the file seam, so a test
// can fail any of its calls; otherwise it is fopen's stream.
int FlagsOf(const char* mode) {
    // The plus counts wherever it stands, so "r+b" and "rb+" both give O_RDWR.
    const bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r':
        return plus ? O_RDWR : O_RDONLY;
    case 'w':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
        return (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
        return -1;
    }
}

ssize_t CookieRead(void* cookie, char* buf, size_t size) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
    for (;;) {
        const ssize_t n = sys::read(fd, buf, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

// Carries on after a partial write: if 1000 of 4096 bytes are taken, the next call sends 3096 from
// buf + 1000. A result below size tells stdio that the write failed.
ssize_t CookieWrite(void* cookie, const char* buf, size_t size) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
    size_t done = 0;
    while (done < size) {
        const ssize_t n = sys::write(fd, buf + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return static_cast<ssize_t>(done); // 0 is the error: never negative
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

int CookieSeek(void* cookie, off64_t* position, int whence) {
    const int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
    const off_t r = ::lseek(fd, static_cast<off_t>(*position), whence);
    if (r < 0)
        return -1;
    *position = r;
    return 0;
}

// Not retried on EINTR: Linux has freed the descriptor by then, and its number may already belong
// to another file.
int CookieClose(void* cookie) {
    return sys::close(static_cast<int>(reinterpret_cast<intptr_t>(cookie)));
}

std::FILE* OpenThroughSeam(const char* path, const char* mode) {
    const int flags = FlagsOf(mode);
    if (flags < 0) {
        errno = EINVAL;
        return nullptr;
    }
    const int fd = ::open(path, flags | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return nullptr;
    const cookie_io_functions_t calls{CookieRead, CookieWrite, CookieSeek, CookieClose};
    std::FILE* fp = ::fopencookie(reinterpret_cast<void*>(static_cast<intptr_t>(fd)), mode, calls);
    // Without a FILE nothing else owns the descriptor, so it would leak.
    if (!fp)
        ::close(fd);
    return fp;
}

} // namespace

Stream::Stream(const char* path, const char* mode)
    : fp_(path && mode ? OpenThroughSeam(path, mode) : nullptr) {}

Stream& Stream::operator=(Stream&& other) noexcept {
    if (this != &other) {
        // This result is dropped; call Close() first where a failed last write matters.
        Close();
        fp_ = std::exchange(other.fp_, nullptr);
        closer_ = other.closer_;
    }
    return *this;
}

bool Stream::Close() {
    if (!fp_)
        return false;
    // Emptied before closing, since the FILE is gone even when closing fails; the destructor then
    // finds nothing to close twice.
    std::FILE* fp = std::exchange(fp_, nullptr);
    return (closer_ ? closer_(fp) : std::fclose(fp)) == 0;
}

} // namespace dos
