// The DOS directory search on a POSIX directory: a pattern with "*" and
// "?", attributes made from stat.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Dos.h"
#include "Wildcard.h"

namespace dos {

// An entry found, as findnext hands it out.
struct FoundEntry {
    // The defaults matter: Describe leaves ftime and fdate alone when the local time cannot be
    // worked out, so they stay 0.
    unsigned char attrib = 0;
    std::uint16_t ftime = 0;
    std::uint16_t fdate = 0;
    std::uint64_t fsize = 0;
    std::string name;
};

struct ffsearch {
    std::vector<FoundEntry> found;
    // Index of the entry Take hands out next; equal to found.size() once all are out.
    std::size_t next = 0;
};

// Defined here because the unique_ptr in ffblk can only delete an ffsearch where that type is
// complete.
ffblk::ffblk() = default;
ffblk::~ffblk() = default;

namespace {

// Packs hour, minute and half-seconds into 5, 6 and 5 bits, so odd seconds are rounded down:
// 13:45:30 gives 13<<11 | 45<<5 | 15 = 0x6DAF.
std::uint16_t DosTime(const std::tm& t) {
    return static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
}

// Packs years since 1980, month and day into 7, 4 and 5 bits: 2024-03-15 gives 44<<9 | 3<<5 | 15 =
// 0x586F. The mask makes years after 2107 wrap round to 1980.
std::uint16_t DosDate(const std::tm& t) {
    const int year = t.tm_year + 1900 - 1980;
    if (year < 0)
        return static_cast<std::uint16_t>((1 << 5) | 1); // 1980-01-01, the earliest DOS date
    return static_cast<std::uint16_t>(((year & 0x7F) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

// Compares device and inode, so different spellings of one directory match; false when either
// cannot be looked up.
bool SameNode(const char* a, const char* b) {
    struct stat sa {};
    struct stat sb {};
    return ::stat(a, &sa) == 0 && ::stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Fills entry for one name; false when the mask leaves it out.
bool Describe(const std::string& path, const char* name, int mask, FoundEntry& entry) {
    struct stat st {};
    // A broken link is still listed, as an empty file that will not open.
    if (::stat(path.c_str(), &st) != 0 && ::lstat(path.c_str(), &st) != 0)
        return false;
    unsigned char attrib = 0;
    if (S_ISDIR(st.st_mode))
        attrib |= FA_DIREC;
    // The name ".." starts with a dot too, so it is listed only when the mask has both FA_HIDDEN
    // and FA_DIREC.
    if (name[0] == '.')
        attrib |= FA_HIDDEN;
    if (::access(path.c_str(), W_OK) != 0)
        attrib |= FA_RDONLY;
    // Hidden entries and directories only when asked for, as DOS does it.
    if ((attrib & (FA_HIDDEN | FA_DIREC)) & ~mask)
        return false;
    entry.attrib = attrib;
    std::tm t{};
    const std::time_t mtime = st.st_mtime;
    if (::localtime_r(&mtime, &t)) {
        entry.ftime = DosTime(t);
        entry.fdate = DosDate(t);
    }
    entry.fsize =
        S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode) ? 0 : static_cast<std::uint64_t>(st.st_size);
    entry.name = name;
    return true;
}

// Hands the search's next entry to the block.
void Take(ffblk* block) {
    // The caller must have checked that an entry is left; nothing here tests the index.
    const FoundEntry& entry = block->ff_state->found[block->ff_state->next++];
    block->ff_attrib = entry.attrib;
    block->ff_ftime = entry.ftime;
    block->ff_fdate = entry.fdate;
    block->ff_fsize = entry.fsize;
    std::snprintf(block->ff_name, sizeof block->ff_name, "%s", entry.name.c_str());
}

} // namespace

// Reads the whole directory at once and keeps the matches in the block, in the order readdir gave
// them, so files made or removed between findnext calls do not change the list. A failed call
// leaves the block with no search, and findnext then returns -1.
int findfirst(const char* pattern, ffblk* block, int attrib) {
    findclose(block);
    const std::string text = pattern ? pattern : "";
    const std::size_t slash = text.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : text.substr(0, slash + 1);
    const std::string namepat = slash == std::string::npos ? text : text.substr(slash + 1);
    if (namepat.empty() || attrib == FA_LABEL)
        return -1;

    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return -1;
    // The root has no parent to show, so ".." is left out there, however the pattern spells the
    // root.
    const bool at_root = SameNode(dir.c_str(), "/");
    const std::string prefix = dir.back() == '/' ? dir : dir + "/";
    auto search = std::make_unique<ffsearch>();
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (std::strcmp(name, ".") == 0 || (at_root && std::strcmp(name, "..") == 0))
            continue;
        if (!WildcardMatches(namepat, name))
            continue;
        FoundEntry entry;
        if (Describe(prefix + name, name, attrib, entry))
            search->found.push_back(std::move(entry));
    }
    ::closedir(d);
    if (search->found.empty())
        return -1;
    block->ff_state = std::move(search);
    Take(block);
    return 0;
}

int findnext(ffblk* block) {
    if (!block->ff_state)
        return -1;
    // The search is freed as it runs out; further calls then stop at the null check above.
    if (block->ff_state->next >= block->ff_state->found.size()) {
        findclose(block);
        return -1;
    }
    Take(block);
    return 0;
}

void findclose(ffblk* block) {
    block->ff_state.reset();
}

bool IsRegularFile(const char* path) {
    struct stat st {};
    return path && ::stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

// Opening the directory is the test itself, so a missing path and a refused one both give false.
bool CanListDirectory(const char* path) {
    DIR* d = ::opendir(path);
    if (!d)
        return false;
    ::closedir(d);
    return true;
}

} // namespace dos
