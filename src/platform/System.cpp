/*
 * Answers DOS-style calls from Linux: path splitting, error numbers, the environment, the
 * program's path, free memory and the current directory. The functions keep no state of their own
 * and report failure through their return values. Two build on others here: fnsplit fills its
 * buffers through CopyOut, and CurrentDirectory adds a fallback to WorkingDirectory.
 */
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <limits.h>
#include <unistd.h>

#include "Dos.h"

namespace dos {
namespace {

// A destination that is not null needs room for 256 bytes: longer text is cut to 255 and the
// terminator added. Null skips that part.
void CopyOut(char* dest, const std::string& s) {
    if (!dest)
        return;
    const size_t n = std::min<size_t>(s.size(), 255);
    std::memcpy(dest, s.data(), n);
    dest[n] = '\0';
}

} // namespace

// The directory keeps its final slash and the extension its dot: "/a/b.tar.gz" gives "/a/",
// "b.tar" and ".gz", so joining them restores the path unless a part was cut.
void fnsplit(const char* path, char* drive, char* dir, char* name, char* ext) {
    const std::string p = path ? path : "";
    const size_t slash = p.find_last_of('/');
    const std::string d = slash == std::string::npos ? "" : p.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    // A leading dot names a hidden file, not an extension.
    const size_t dot = base.find_last_of('.');
    const bool has_ext = dot != std::string::npos && dot != 0;
    CopyOut(drive, "");
    CopyOut(dir, d);
    CopyOut(name, has_ext ? base.substr(0, dot) : base);
    CopyOut(ext, has_ext ? base.substr(dot) : "");
}

// Several errno values can share one code, so the mapping cannot be reversed. Unlisted values, 0
// included, give kDosInvalidFunction, so ask only after a failure.
DosError DosErrorOf(int system_errno) {
    switch (system_errno) {
    case ENOENT:
        return kDosFileNotFound;
    case EMFILE:
    case ENFILE:
        return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
        return kDosAccessDenied;
    case EBADF:
        return kDosBadHandle;
    case ENOMEM:
        return kDosNotEnoughMemory;
    case EINVAL:
        return kDosInvalidArgument;
    case E2BIG:
        return kDosArgumentsTooLong;
    case ENOEXEC:
        return kDosNotExecutable;
    default:
        return kDosInvalidFunction;
    }
}

const char* getenv(const char* name) {
    return std::getenv(name);
}

// Splits at the first equals sign, so "A=b=c" sets A to "b=c". setenv copies both strings, so the
// caller may reuse its buffer.
int putenv(const char* assignment) {
    const char* eq = std::strchr(assignment, '=');
    if (!eq)
        return -1;
    const std::string key(assignment, eq);
    return ::setenv(key.c_str(), eq + 1, 1);
}

std::string ProgramPath() {
    char path[PATH_MAX];
    // readlink adds no terminator, so the length must come from n.
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    return std::string(path, static_cast<size_t>(n));
}

std::uint64_t coreleft() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    std::uint64_t value = 0;
    std::string unit;
    // Reading stops at the first entry that is not a name, a number and a unit; sysconf then
    // answers instead. The figure is in kB: 2048 becomes 2097152 bytes.
    while (meminfo >> key >> value >> unit) {
        if (key == "MemAvailable:")
            return value * 1024;
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    // sysconf gives -1 on failure, which would turn into a huge number once unsigned.
    return pages > 0 && size > 0
               ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size)
               : 0;
}

std::string WorkingDirectory() {
    char path[PATH_MAX];
    return ::getcwd(path, sizeof path) ? std::string(path) : std::string();
}

// For callers that need some usable path; WorkingDirectory lets them see that getcwd failed, for
// example because the directory was removed.
std::string CurrentDirectory() {
    const std::string here = WorkingDirectory();
    return here.empty() ? std::string("/") : here;
}

} // namespace dos
