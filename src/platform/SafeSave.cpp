// Saving a small text file: a new file written beside the old one and
// renamed over it, or, where that cannot keep the file what it was, the old
// file rewritten in place and read back.
#include "SafeSave.h"

#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileAt.h"
#include "SysCalls.h"

namespace dos {
namespace {

// A descriptor closed with the object.
class Descriptor {
public:
    explicit Descriptor(int fd_) : fd(fd_) {}
    ~Descriptor() {
        if (fd >= 0)
            sys::close(fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd; }
    bool ok() const { return fd >= 0; }
    // Closes now; false when the close reports an error (a delayed write).
    bool Close() {
        const int closing = fd;
        fd = -1;
        return sys::close(closing) == 0;
    }

private:
    int fd;
};

bool WriteAt(int fd, std::string_view text, off_t offset) {
    return dos::WriteAt(fd, static_cast<std::uint64_t>(offset), text.data(), text.size()).error ==
           0;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = sys::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReadWhole(int fd, std::string& out) {
    out.clear();
    char chunk[8192];
    for (off_t offset = 0;;) {
        const ssize_t n = sys::pread(fd, chunk, sizeof chunk, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        out.append(chunk, static_cast<std::size_t>(n));
        offset += n;
    }
}

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of links ends at (it need not exist yet); empty for a
// loop of links.
std::string FollowLinks(std::string path) {
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return path;
        std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 2);
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (n <= 0)
            return "";
        const std::string link(target.data(), static_cast<std::size_t>(n));
        path = link[0] == '/' ? link : DirectoryOf(path) + "/" + link;
    }
    return "";
}

// A rename is only lasting once the directory is on disk too. False when
// the flush failed; a directory we may not open, or a file system that
// flushes no directories (EINVAL), leaves it to the system.
bool SyncDirectory(const std::string& dir) {
    Descriptor d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return !d.ok() || sys::fsync(d.get()) == 0 || errno == EINVAL;
}

// Whether path still leads to the file the caller read, or to nothing at
// all: then nothing can be written over.
bool StillLeadsTo(const char* path, const FileIdentity* read) {
    if (!read)
        return true;
    const FileIdentity now = IdentityOf(path);
    return (!now.exists && !now.link) || now == *read;
}

// The permission bits a file created now gets.
mode_t NewFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool Refused(int err) {
    return err == EACCES || err == EPERM || err == EROFS;
}

// Writes text to a new file beside target and renames it over target.
// Sets in_place instead when the old file would not stay what it was (its
// owner) or the directory takes no new file, so the caller rewrites it.
SaveResult Replace(const std::string& target, const struct stat* old, std::string_view text,
                   const char* path, const FileIdentity* read, bool& in_place) {
    in_place = false;
    std::string name = target + ".XXXXXX";
    // Created exclusively: a name that exists, a link included, is never
    // opened.
    Descriptor out(::mkostemp(name.data(), O_CLOEXEC));
    if (!out.ok()) {
        in_place = old && Refused(errno);
        return SaveResult::cannot_open;
    }
    auto give_up = [&name](SaveResult result) {
        ::unlink(name.c_str());
        return result;
    };
    if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) &&
        ::fchown(out.get(), old->st_uid, old->st_gid) != 0) {
        in_place = true;
        return give_up(SaveResult::cannot_open);
    }
    if (::fchmod(out.get(), old ? old->st_mode & 07777 : NewFileMode()) != 0)
        return give_up(SaveResult::write_failed);
    if (!WriteAll(out.get(), text) || sys::fsync(out.get()) != 0 || !out.Close())
        return give_up(SaveResult::write_failed);
    // Checked again at the last moment: the write took its time.
    if (!StillLeadsTo(path, read))
        return give_up(SaveResult::replaced);
    if (sys::rename(name.c_str(), target.c_str()) != 0) {
        // A directory that lets us add a file but not replace this one (a
        // sticky directory): the old file is still ours to rewrite.
        in_place = old && Refused(errno);
        return give_up(in_place ? SaveResult::cannot_open : SaveResult::write_failed);
    }
    return SyncDirectory(DirectoryOf(target)) ? SaveResult::saved : SaveResult::not_lasting;
}

// Puts old back into a file a rewrite has changed. Blocks the old contents
// held are still allocated: writing them back needs no new space.
void PutBack(int fd, std::string_view old) {
    WriteAt(fd, old, 0);
    sys::ftruncate(fd, static_cast<off_t>(old.size()));
    sys::fsync(fd);
}

// Rewrites a regular file where it is, flushes it and reads it back; when
// any step fails, the old contents go back.
SaveResult RewriteInPlace(const std::string& target, std::string_view text,
                          const FileIdentity* read) {
    Descriptor fd(::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.ok() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        return SaveResult::cannot_open;
    if (read && read->exists && (st.st_dev != read->device || st.st_ino != read->inode))
        return SaveResult::replaced;
    // Old contents read short could not be put back whole.
    std::string old;
    if (!ReadWhole(fd.get(), old) || old.size() != static_cast<std::size_t>(st.st_size))
        return SaveResult::write_failed;
    std::string back;
    const bool written = WriteAt(fd.get(), text, 0) &&
                         sys::ftruncate(fd.get(), static_cast<off_t>(text.size())) == 0 &&
                         sys::fsync(fd.get()) == 0 && ReadWhole(fd.get(), back) && back == text;
    if (!written) {
        PutBack(fd.get(), old);
        return SaveResult::write_failed;
    }
    // A close can still report a delayed write: a second descriptor of the
    // file stays open to put the old contents back then.
    Descriptor spare(::fcntl(fd.get(), F_DUPFD_CLOEXEC, 0));
    if (fd.Close())
        return SaveResult::saved;
    if (spare.ok())
        PutBack(spare.get(), old);
    return SaveResult::write_failed;
}

// A character device takes the text as it comes; a full one says so.
SaveResult WriteDevice(const std::string& target, std::string_view text) {
    Descriptor fd(::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.ok())
        return SaveResult::cannot_open;
    if (!WriteAll(fd.get(), text))
        return SaveResult::write_failed;
    // Most devices keep nothing to flush.
    if (sys::fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP)
        return SaveResult::write_failed;
    return fd.Close() ? SaveResult::saved : SaveResult::write_failed;
}

} // namespace

FileIdentity IdentityOf(const char* path) {
    FileIdentity id;
    if (!path || path[0] == '\0')
        return id;
    struct stat st {};
    id.link = ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode);
    if (::stat(path, &st) == 0) {
        id.exists = true;
        id.device = static_cast<std::uint64_t>(st.st_dev);
        id.inode = static_cast<std::uint64_t>(st.st_ino);
    }
    return id;
}

namespace {

SaveResult Save(const char* path, std::string_view text, const FileIdentity* read) {
    if (!path || path[0] == '\0')
        return SaveResult::cannot_open;
    if (!StillLeadsTo(path, read))
        return SaveResult::replaced;
    const std::string target = FollowLinks(path);
    if (target.empty())
        return SaveResult::cannot_open;
    struct stat st {};
    bool in_place = false;
    if (::stat(target.c_str(), &st) != 0) {
        return errno == ENOENT ? Replace(target, nullptr, text, path, read, in_place)
                               : SaveResult::cannot_open;
    }
    if (S_ISCHR(st.st_mode))
        return WriteDevice(target, text);
    if (!S_ISREG(st.st_mode))
        return SaveResult::cannot_open;
    // A file the user may not write keeps its contents, whatever the
    // directory allows.
    {
        Descriptor probe(
            ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
        if (!probe.ok())
            return SaveResult::cannot_open;
    }
    // A new file in its place would part it from its other names.
    if (st.st_nlink > 1)
        return RewriteInPlace(target, text, read);
    const SaveResult replaced = Replace(target, &st, text, path, read, in_place);
    return in_place ? RewriteInPlace(target, text, read) : replaced;
}

} // namespace

SaveResult SaveTextFile(const char* path, std::string_view text, FileIdentity* read) {
    const SaveResult result = Save(path, text, read);
    if (read && (result == SaveResult::saved || result == SaveResult::not_lasting))
        *read = IdentityOf(path);
    return result;
}

} // namespace dos
