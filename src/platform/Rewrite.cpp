// A file written anew beside the old one and renamed over it. The head and
// tail come across one stretch of data at a time as SEEK_DATA and SEEK_HOLE
// find them, so that a hole stays a hole: by copy_file_range, so that a file
// system that shares blocks shares them, where the bytes keep their place
// in the block; through a buffer where they move by part of one. Only the
// edited middle is written from the editor's copy.
#include "Rewrite.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "FileAt.h"
#include "SysCalls.h"

namespace dos {
namespace {

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file the name leads to: a link's target, so the link stays a link.
std::string Target(const char* path) {
    struct stat st {};
    if (::lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        std::unique_ptr<char, decltype(&std::free)> real(::realpath(path, nullptr), &std::free);
        if (real)
            return real.get();
    }
    return path;
}

// The new file's name template: ".NAME.vora-XXXXXX", NAME cut so that the
// whole stays a name the system takes.
std::string TempTemplate(const std::string& target) {
    constexpr std::size_t kLongestName = 255;
    const std::string tail = ".vora-XXXXXX";
    std::string base = BaseOf(target);
    base.resize(std::min(base.size(), kLongestName - 1 - tail.size()));
    return DirectoryOf(target) + "/." + base + tail;
}

// Every 8 MiB written to the new file start on their way to the disk at
// once, so that the flush at the end has little left to wait for.
constexpr off_t kWriteback = 8 << 20;
bool StartWriteback(int out, off_t end, std::uint64_t moved, int& err) {
    if (moved == 0)
        return true;
    const off_t start = end - static_cast<off_t>(moved);
    if (sys::sync_file_range(out, start, static_cast<off_t>(moved)) != 0 && errno != ENOSYS &&
        errno != EINVAL) {
        err = errno;
        return false;
    }
    return true;
}

// The buffer for bytes that move by part of a block. The kernel copies
// between the page cache and it, and a copy whose source and target lie
// at nearly the same place in their pages runs at half speed (each store
// seems to overlap the loads behind it): the buffer starts half a page
// round from midway between the bytes' place in the old file's pages and
// in the new one's. One core's level-2 cache on the machines here: a
// larger buffer spills out of it.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kBuffer = 1 << 19;

class ShiftBuffer {
public:
    ShiftBuffer(off_t from, off_t to)
        : base_(static_cast<char*>(
              ::operator new[](kBuffer + kPage, std::align_val_t{kPage}, std::nothrow))) {
        const auto read_at = static_cast<std::size_t>(from) % kPage;
        const auto apart = static_cast<std::size_t>(to - from) % kPage;
        place_ = (read_at + apart / 2 + kPage / 2) % kPage;
    }
    ~ShiftBuffer() {
        if (base_)
            ::operator delete[](base_, std::align_val_t{kPage});
    }
    ShiftBuffer(const ShiftBuffer&) = delete;
    ShiftBuffer& operator=(const ShiftBuffer&) = delete;
    // Null when there was no room.
    char* data() const { return base_ ? base_ + place_ : nullptr; }
    static constexpr std::size_t size() { return kBuffer; }

private:
    char* base_;
    std::size_t place_ = 0;
};

bool CopyFallback(int in, int out, off_t from, off_t to, std::uint64_t count, int& err) {
    std::uint64_t unsent = 0;
    const ShiftBuffer chunk(from, to);
    if (!chunk.data()) {
        err = ENOMEM;
        return false;
    }
    while (count > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, chunk.size()));
        const ssize_t got = sys::pread(in, chunk.data(), want, from);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            err = got < 0 ? errno : EIO; // the old file was cut meanwhile
            return false;
        }
        const Moved put = WriteAt(out, static_cast<std::uint64_t>(to), chunk.data(),
                                  static_cast<std::size_t>(got));
        if (put.error != 0) {
            err = put.error;
            return false;
        }
        from += got;
        to += got;
        count -= static_cast<std::uint64_t>(got);
        unsent += static_cast<std::uint64_t>(got);
        if (unsent >= static_cast<std::uint64_t>(kWriteback) || count == 0) {
            if (!StartWriteback(out, to, unsent, err))
                return false;
            unsent = 0;
        }
    }
    return true;
}

// Copies count bytes of in from offset from to out at offset to, in the
// kernel where it can. Moved by a part of a block, no block can be shared,
// and the kernel's copy of unaligned pages is slower than one through a
// buffer: those go through the buffer.
bool CopyData(int in, int out, off_t from, off_t to, std::uint64_t count, int& err) {
    if ((to - from) % static_cast<off_t>(kPage) != 0)
        return CopyFallback(in, out, from, to, count, err);
    while (count > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, kWriteback));
        const ssize_t n = sys::copy_file_range(in, &from, out, &to, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
            return CopyFallback(in, out, from, to, count, err);
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            return false;
        }
        count -= static_cast<std::uint64_t>(n);
        if (!StartWriteback(out, to, static_cast<std::uint64_t>(n), err))
            return false;
    }
    return true;
}

// Copies in's bytes [from, from + count) to out at to, leaving out's holes
// where in has holes.
bool CopyStretch(int in, int out, std::uint64_t from, std::uint64_t count, std::uint64_t to,
                 int& err) {
    const auto end = static_cast<off_t>(from + count);
    auto pos = static_cast<off_t>(from);
    while (pos < end) {
        off_t data = ::lseek(in, pos, SEEK_DATA);
        off_t hole = end;
        if (data < 0) {
            if (errno == ENXIO)
                break;  // nothing but a hole up to the end
            data = pos; // no holes known here: all of it is data
        } else if (data >= end) {
            break;
        } else {
            hole = ::lseek(in, data, SEEK_HOLE);
            if (hole < 0 || hole > end)
                hole = end;
        }
        if (!CopyData(in, out, data, static_cast<off_t>(to) + (data - static_cast<off_t>(from)),
                      static_cast<std::uint64_t>(hole - data), err))
            return false;
        pos = hole;
    }
    return true;
}

bool WriteAll(int out, std::span<const std::uint8_t> bytes, off_t at, int& err) {
    const Moved put = WriteAt(out, static_cast<std::uint64_t>(at), bytes.data(), bytes.size());
    err = put.error;
    return put.error == 0;
}

// The old file's owner, group, mode and extended attributes on the new one.
bool CarryOver(int in, int out, const struct stat& st, int& err) {
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(out, st.st_uid, st.st_gid) != 0) {
        err = errno;
        return false;
    }
    // After the owner: a change of owner clears the set-id bits.
    if (::fchmod(out, st.st_mode & 07777) != 0) {
        err = errno;
        return false;
    }
    const ssize_t size = ::flistxattr(in, nullptr, 0);
    if (size <= 0)
        return true; // none, or a file system without them
    std::vector<char> names(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(in, names.data(), names.size());
    if (got < 0) {
        err = errno;
        return false;
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
        const char* name = names.data() + at;
        at += std::char_traits<char>::length(name) + 1;
        const ssize_t length = ::fgetxattr(in, name, nullptr, 0);
        if (length < 0) {
            err = errno;
            return false;
        }
        std::vector<char> value(static_cast<std::size_t>(length));
        const ssize_t read = ::fgetxattr(in, name, value.data(), value.size());
        if (read < 0 ||
            ::fsetxattr(out, name, value.data(), static_cast<std::size_t>(read), 0) != 0) {
            err = errno;
            return false;
        }
    }
    return true;
}

// A rename lasts once the directory is on disk: 0, or the errno of the
// flush. A file system that flushes no directories (EINVAL) leaves it to
// the system.
int SyncDirectory(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int err = sys::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    sys::close(fd);
    return err;
}

bool SameFile(int handle, const std::string& path) {
    struct stat a {
    }, b{};
    return ::fstat(handle, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
           a.st_ino == b.st_ino;
}

} // namespace

bool SameOpenFile(int a, int b) {
    struct stat sa {
    }, sb{};
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

RewriteBar CheckRewrite(int handle, const char* path) {
    struct stat st {};
    if (::fstat(handle, &st) != 0)
        return RewriteBar::unknown;
    if (S_ISBLK(st.st_mode))
        return RewriteBar::device;
    if (!S_ISREG(st.st_mode))
        return RewriteBar::unknown;
    if (st.st_nlink > 1)
        return RewriteBar::hard_links;
    const std::string dir = DirectoryOf(Target(path));
    struct stat ds {};
    if (::stat(dir.c_str(), &ds) != 0)
        return RewriteBar::unknown;
    if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return RewriteBar::directory;
    // A sticky directory lets only the file's or the directory's owner
    // replace the file.
    const uid_t me = ::geteuid();
    if ((ds.st_mode & S_ISVTX) && me != 0 && st.st_uid != me && ds.st_uid != me)
        return RewriteBar::directory;
    struct statvfs fs {};
    if (::statvfs(dir.c_str(), &fs) != 0)
        return RewriteBar::unknown;
    const std::uint64_t free_bytes =
        static_cast<std::uint64_t>(fs.f_bavail) * static_cast<std::uint64_t>(fs.f_frsize);
    if (free_bytes < static_cast<std::uint64_t>(st.st_size))
        return RewriteBar::space;
    return RewriteBar::none;
}

Rewritten RewriteFile(int source, int named, const char* path, std::uint64_t at,
                      std::uint64_t removed, std::span<const std::uint8_t> middle) {
    Rewritten result;
    struct stat st {};
    if (!path || ::fstat(source, &st) != 0) {
        result.error = errno;
        return result;
    }
    const std::string target = Target(path);
    if (!SameFile(named, target)) {
        result.outcome = RewriteOutcome::replaced;
        return result;
    }
    const auto length = static_cast<std::uint64_t>(st.st_size);
    at = std::min(at, length);
    removed = std::min(removed, length - at);
    std::string name = TempTemplate(target);
    // Made exclusively: a name that exists, a link included, is never opened.
    const int out = ::mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) {
        result.error = errno;
        return result;
    }
    auto give_up = [&](int err, RewriteOutcome outcome = RewriteOutcome::failed) {
        ::unlink(name.c_str());
        sys::close(out);
        result.outcome = outcome;
        result.error = err;
        return result;
    };
    int err = 0;
    const std::uint64_t tail = at + removed;
    const std::uint64_t newlength = at + middle.size() + (length - tail);
    if (!CarryOver(source, out, st, err) || !CopyStretch(source, out, 0, at, 0, err) ||
        !WriteAll(out, middle, static_cast<off_t>(at), err) ||
        !CopyStretch(source, out, tail, length - tail, at + middle.size(), err))
        return give_up(err);
    // A hole at the end is a length, not a write.
    if (sys::ftruncate(out, static_cast<off_t>(newlength)) != 0 || sys::fsync(out) != 0)
        return give_up(errno);
    // Checked again at the last moment: the copy took its time.
    if (!SameFile(named, target))
        return give_up(0, RewriteOutcome::replaced);
    if (sys::rename(name.c_str(), target.c_str()) != 0)
        return give_up(errno);
    result.handle = out;
    result.error = SyncDirectory(DirectoryOf(target));
    result.outcome = result.error == 0 ? RewriteOutcome::saved : RewriteOutcome::not_lasting;
    return result;
}

} // namespace dos
