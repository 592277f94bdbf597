#include "DirectoryScan.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "KVWINDOW/KVWINDOW.h"
#include "platform/Console.h"
#include "platform/Dos.h"

std::vector<std::unique_ptr<file_rec>> files;

namespace {

constexpr const char* kFixedEntry = "CHOOSE HERE TO ENTER FILENAME";
constexpr char kParentPrefix = '\x18';
constexpr char kDirPrefix = '\x19';
// Every entry but directories of the system and the volume label.
constexpr int kSearchMask = dos::FA_HIDDEN | dos::FA_DIREC | dos::FA_ARCH;

} // namespace

std::size_t FindFiles(const char* in_filespec) {
    VirtWindow WaitWin("PLEASE WAIT", "", 15, 2, 15, 2, 0, 7, 30, 5, 2, 1);
    WaitWin.XYWrite(2, 3, "Searching for files...");
    WaitWin.Show(-1, -1);
    dos::refresh();

    files.clear();
    auto fixed = std::make_unique<file_rec>();
    fixed->name = kFixedEntry;
    files.push_back(std::move(fixed));

    dos::ffblk block;
    for (int r = dos::findfirst(in_filespec, &block, kSearchMask); r == 0;
         r = dos::findnext(&block)) {
        if (std::strcmp(block.ff_name, ".") == 0)
            continue;
        auto rec = std::make_unique<file_rec>();
        rec->attrib = block.ff_attrib;
        rec->time = block.ff_ftime;
        rec->date = block.ff_fdate;
        rec->size = block.ff_fsize;
        // Hidden directories (".config") are ordinary ones here: only the
        // parent is marked as the way up.
        if (block.ff_attrib & dos::FA_DIREC)
            rec->name = std::strcmp(block.ff_name, "..") == 0 ? kParentPrefix : kDirPrefix;
        rec->name += block.ff_name;
        files.push_back(std::move(rec));
    }

    WaitWin.Hide();
    if (files.size() > 1)
        mysort(files.size() - 1);
    return files.size();
}

// Byte order, unsigned: the prefix bytes put the parent first, then the
// other directories, then the files. Stable, as a bubble sort is.
void mysort(std::size_t total_files) {
    if (files.size() < 2)
        return;
    const std::size_t last = std::min<std::size_t>(total_files, files.size() - 1);
    std::stable_sort(
        files.begin() + 1, files.begin() + 1 + static_cast<long>(last),
        [](const std::unique_ptr<file_rec>& a, const std::unique_ptr<file_rec>& b) {
            return std::lexicographical_compare(
                a->name.begin(), a->name.end(), b->name.begin(), b->name.end(), [](char x, char y) {
                    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
                });
        });
}
