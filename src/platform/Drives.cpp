// Drive letters over mounted file systems: C is "/", D onwards the other
// mounted file systems that a block device backs, in mount-table order.
// Pseudo and memory file systems (proc, sysfs, tmpfs, cgroup, overlay, ...)
// and network mounts have no block device and get no letter.
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <mntent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "Dos.h"

namespace dos {
namespace {

constexpr int kDriveC = 2;
constexpr int kLastDrive = 25; // Z

bool (*test_real)(const std::string&, const std::string&) = nullptr;
std::string test_table;
// Mount point -> the directory last used on that drive.
std::map<std::string, std::string> last_used;

bool BlockBacked(const std::string& source, const std::string& dir) {
    struct stat dev {};
    struct stat mp {};
    return !source.empty() && source[0] == '/' && ::stat(source.c_str(), &dev) == 0 &&
           S_ISBLK(dev.st_mode) && ::stat(dir.c_str(), &mp) == 0 && S_ISDIR(mp.st_mode);
}

using MountTable = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// The system's mount table, or the one a test set, as a stream for getmntent.
MountTable OpenMountTable(std::string& text) {
    if (!test_real)
        return MountTable(::setmntent("/proc/self/mounts", "r"), ::endmntent);
    text = test_table;
    if (text.empty())
        return MountTable(nullptr, ::endmntent);
    return MountTable(::fmemopen(text.data(), text.size(), "r"), ::endmntent);
}

// Mount points by drive, from C: index 0 is "/".
std::vector<std::string> Mounts() {
    std::vector<std::string> drives{"/"};
    auto real = test_real ? test_real : BlockBacked;
    std::string text;
    const MountTable table = OpenMountTable(text);
    if (!table)
        return drives;
    // Room for a line of two long escaped paths; a longer line is skipped.
    std::vector<char> line(1u << 16);
    struct mntent entry {};
    while (static_cast<int>(drives.size()) < kLastDrive - kDriveC + 1 &&
           ::getmntent_r(table.get(), &entry, line.data(), static_cast<int>(line.size()))) {
        const std::string source = entry.mnt_fsname ? entry.mnt_fsname : "";
        const std::string dir = entry.mnt_dir ? entry.mnt_dir : "";
        if (dir.empty() || dir[0] != '/' || !real(source, dir))
            continue;
        bool known = false;
        for (const auto& d : drives)
            known = known || d == dir;
        if (!known)
            drives.push_back(dir);
    }
    return drives;
}

bool Holds(const std::string& root, const std::string& path) {
    return root == "/" || path == root ||
           (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
            path[root.size()] == '/');
}

// The drive (0-based) whose mount point is the longest that holds path.
int DriveOf(const std::vector<std::string>& drives, const std::string& path) {
    int best = 0;
    for (std::size_t i = 1; i < drives.size(); ++i)
        if (Holds(drives[i], path) &&
            drives[i].size() > drives[static_cast<std::size_t>(best)].size())
            best = static_cast<int>(i);
    return best + kDriveC;
}

std::string RootOf(const std::vector<std::string>& drives, int drive) {
    const int i = drive - kDriveC;
    return i >= 0 && i < static_cast<int>(drives.size()) ? drives[static_cast<std::size_t>(i)]
                                                         : std::string();
}

bool IsDirectory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Where a drive that is not current would be entered.
std::string DirectoryOf(const std::vector<std::string>& drives, int drive) {
    const std::string root = RootOf(drives, drive);
    const auto it = last_used.find(root);
    if (it != last_used.end() && DriveOf(drives, it->second) == drive && IsDirectory(it->second))
        return it->second;
    return root;
}

} // namespace

int getdisk() {
    return DriveHolding(CurrentDirectory());
}

int DriveHolding(const std::string& directory) {
    return DriveOf(Mounts(), directory);
}

int setdisk(int drive) {
    const auto drives = Mounts();
    const int count = static_cast<int>(drives.size()) + kDriveC;
    const std::string cwd = CurrentDirectory();
    const int current = DriveOf(drives, cwd);
    if (RootOf(drives, drive).empty() || drive == current)
        return count;
    const std::string target = DirectoryOf(drives, drive);
    if (::chdir(target.c_str()) == 0 || ::chdir(RootOf(drives, drive).c_str()) == 0)
        last_used[RootOf(drives, current)] = cwd;
    return count;
}

int DriveCount() {
    return static_cast<int>(Mounts().size());
}

std::string DriveRoot(int drive) {
    return RootOf(Mounts(), drive);
}

int getcurdir(int drive, char* directory, std::size_t size) {
    const auto drives = Mounts();
    const std::string cwd = CurrentDirectory();
    const int d = drive == 0 ? DriveOf(drives, cwd) : drive - 1;
    if (RootOf(drives, d).empty())
        return -1;
    const std::string path = d == DriveOf(drives, cwd) ? cwd : DirectoryOf(drives, d);
    if (!directory || path.size() >= size)
        return -1;
    std::memcpy(directory, path.c_str(), path.size() + 1);
    return 0;
}

int chdir(const char* path) {
    return ::chdir(path);
}

int getdfree(int drive, dfree* space) {
    const auto drives = Mounts();
    int d = drive == 0 ? DriveOf(drives, CurrentDirectory()) : drive - 1;
    if (d == 0 || d == 1)
        d = kDriveC;
    const std::string root = RootOf(drives, d);
    struct statvfs vfs {};
    if (root.empty() || !space || ::statvfs(root.c_str(), &vfs) != 0)
        return -1;
    space->df_avail = static_cast<std::uint64_t>(vfs.f_bavail);
    space->df_total = static_cast<std::uint64_t>(vfs.f_blocks);
    space->df_bsec = static_cast<std::uint64_t>(vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize);
    space->df_sclus = 1;
    return 0;
}

void SetMountTableForTests(const std::string& table,
                           bool (*real)(const std::string& source, const std::string& dir)) {
    test_table = real ? table : std::string();
    test_real = real;
    last_used.clear();
}

} // namespace dos
