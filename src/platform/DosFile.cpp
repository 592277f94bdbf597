/*
 * Gives DOS-style file handles on top of POSIX descriptors, limited to regular files and block
 * devices, with character devices also allowed for writing. Calls that fail return -1 and leave
 * the system's errno in a per-thread variable that last_error reads; success does not clear it.
 * Files are opened without blocking, checked again through the descriptor and only then switched
 * to blocking. Reads and writes loop over short transfers and interrupted calls. The other
 * functions answer questions about a handle or a path, such as its length, its identity or whether
 * opening it could hang.
 */
#include "DosFile.h"

#include <cerrno>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "SysCalls.h"

namespace dos {
namespace {

thread_local int g_last_error = 0;

// Returns the -1 that callers pass straight on. Hand it errno before any other system call can
// overwrite it.
int Fail(int err) {
    g_last_error = err;
    return -1;
}

bool IsFileOrDisk(const struct stat& st) {
    return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode);
}

int NotAFile(const struct stat& st) {
    return Fail(S_ISDIR(st.st_mode) ? EISDIR : ENODEV);
}

} // namespace

// A name that cannot be looked up goes on to the system's open, which supplies the error. Any mode
// but O_READWRITE opens for reading only.
int open(const char* path, int mode) {
    // Opening a FIFO or a character device acts on it: look before opening.
    struct stat named {};
    if (::stat(path, &named) == 0 && !IsFileOrDisk(named))
        return NotAFile(named);
    // O_NONBLOCK keeps the open from hanging if the name has become a FIFO since the check above;
    // O_CLOEXEC keeps the handle out of programs started later.
    const int flags = (mode == O_READWRITE ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(path, flags);
    if (fd < 0)
        return Fail(errno);
    struct stat st {};
    // The descriptor cannot be swapped for something else, so this check is the one that decides.
    if (::fstat(fd, &st) != 0 || !IsFileOrDisk(st)) {
        ::close(fd);
        return NotAFile(st);
    }
    // Opened without blocking; reads of a regular file or a disk block anyway.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int close(int handle) {
    return sys::close(handle) == 0 ? 0 : Fail(errno);
}

// Reads until count bytes are in or the file ends, so a result below count means end of file or an
// error part way.
long read(int handle, void* buf, unsigned count) {
    auto* out = static_cast<char*>(buf);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = sys::read(handle, out + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Bytes already read are not thrown away: if 60 of 100 arrive before an error, the
            // result is 60 and only last_error tells of the failure.
            if (done == 0)
                return Fail(errno);
            g_last_error = errno;
            break;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<long>(done);
}

long write(int handle, const void* buf, unsigned count) {
    std::uint64_t written = 0;
    return write(handle, buf, count, written);
}

std::int64_t lseek(int handle, std::int64_t offset, int whence) {
    const int w = whence == SEEK_FROM_END       ? SEEK_END
                  : whence == SEEK_FROM_CURRENT ? SEEK_CUR
                                                : SEEK_SET;
    const off_t r = ::lseek(handle, static_cast<off_t>(offset), w);
    return r < 0 ? Fail(errno) : static_cast<std::int64_t>(r);
}

std::int64_t tell(int handle) {
    return lseek(handle, 0, SEEK_FROM_CURRENT);
}

std::int64_t filelength(int handle) {
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return Fail(errno);
    // A block device has no useful st_size, so the driver is asked for its size in bytes. The file
    // position is not moved.
    if (S_ISBLK(st.st_mode)) {
        std::uint64_t bytes = 0;
        if (::ioctl(handle, BLKGETSIZE64, &bytes) != 0)
            return Fail(errno);
        return static_cast<std::int64_t>(bytes);
    }
    return static_cast<std::int64_t>(st.st_size);
}

int last_error() {
    return g_last_error;
}

int commit(int handle) {
    return sys::fsync(handle) == 0 ? 0 : Fail(errno);
}

// Pairs the length with the modification time in nanoseconds: 2 s and 5 ns become 2000000005. A
// handle that cannot be examined gives a default stamp.
FileStamp Stamp(int handle) {
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return {};
    const std::int64_t length = S_ISBLK(st.st_mode) ? filelength(handle) : st.st_size;
    return {length, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

FileState StateOf(int handle) {
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return {};
    FileState id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.length = st.st_size;
    id.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    id.changed_ns = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    // True for regular files only; for a block device the length above is just st_size, not the
    // size of the disk.
    id.steady = S_ISREG(st.st_mode);
    return id;
}

// Compares device and inode, so a hard link or a symbolic link to the open file counts as the same
// file.
bool SameFile(int handle, const char* path) {
    struct stat a {
    }, b{};
    if (::fstat(handle, &a) != 0 || ::stat(path, &b) != 0)
        return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// With Links::Own a broken link exists, because the link itself is looked at; otherwise its target
// must exist.
bool NameExists(const char* path, Links links) {
    struct stat st {};
    return path && (links == Links::Own ? ::lstat(path, &st) : ::stat(path, &st)) == 0;
}

// A null or missing path counts as a text file. Block devices are tested separately because
// CouldBlock answers false for them.
TextKind TextKindOf(const char* path) {
    struct stat st {};
    if (!path || ::stat(path, &st) != 0)
        return TextKind::text_file;
    if (S_ISDIR(st.st_mode))
        return TextKind::directory;
    if (S_ISBLK(st.st_mode) || CouldBlock(path, OpenFor::Reading))
        return TextKind::not_text;
    return TextKind::text_file;
}

// False for a null or missing path, since there is nothing to wait for.
bool CouldBlock(const char* path, OpenFor how) {
    struct stat st {};
    if (!path || ::stat(path, &st) != 0)
        return false;
    if (IsFileOrDisk(st))
        return false;
    if (S_ISCHR(st.st_mode)) {
        if (how == OpenFor::Writing)
            return false;
        // Reading a character device may wait for input, except for the null device, which is
        // recognised by its device number and so under any name.
        struct stat null_device {};
        return !(::stat("/dev/null", &null_device) == 0 && S_ISCHR(null_device.st_mode) &&
                 null_device.st_rdev == st.st_rdev);
    }
    // FIFOs, sockets and directories end up here.
    return true;
}

int OpenForWriting(const char* path, WriteTo how) {
    if (!path || CouldBlock(path, OpenFor::Writing))
        return Fail(EWOULDBLOCK);
    // NewFile fails if the name exists, Emptied cuts an existing file to nothing, and any other
    // value appends. All three create a missing file.
    const int mode = how == WriteTo::NewFile   ? O_CREAT | O_EXCL
                     : how == WriteTo::Emptied ? O_CREAT | O_TRUNC
                                               : O_CREAT | O_APPEND;
    // Without blocking, then looked at again: what the name led to may have
    // changed since CouldBlock looked.
    const int fd = ::open(path, O_WRONLY | mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return Fail(errno);
    struct stat st {};
    // Character devices pass here, unlike in open, to agree with what CouldBlock allows for
    // writing.
    if (::fstat(fd, &st) != 0 || !(IsFileOrDisk(st) || S_ISCHR(st.st_mode))) {
        ::close(fd);
        return NotAFile(st);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Unlike commit, counts a target that does not support syncing (EINVAL, EROFS) as flushed.
int Flush(int handle) {
    if (sys::fsync(handle) == 0)
        return 0;
    return errno == EINVAL || errno == EROFS ? 0 : Fail(errno);
}

// On failure the result is -1, but written still holds how many bytes went out before it.
long write(int handle, const void* buf, unsigned count, std::uint64_t& written) {
    const auto* in = static_cast<const char*>(buf);
    written = 0;
    while (written < count) {
        const ssize_t n = sys::write(handle, in + written, count - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Fail(errno);
        }
        // No progress and no error is reported as a full disk; trying again could loop for ever.
        if (n == 0)
            return Fail(ENOSPC);
        written += static_cast<std::uint64_t>(n);
    }
    return static_cast<long>(written);
}

} // namespace dos
