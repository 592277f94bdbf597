// DOS services other than the console and file handles: directories and
// drives, the environment, programs, the printer, the system's numbers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "Stream.h"

namespace dos {

// ---- directories and drives (Directory.cpp, Drives.cpp) ----

enum {
    FA_RDONLY = 0x01,
    FA_HIDDEN = 0x02,
    FA_SYSTEM = 0x04,
    FA_LABEL = 0x08,
    FA_DIREC = 0x10,
    FA_ARCH = 0x20
};

// The entries a search found and how far findnext has come (Directory.cpp).
struct ffsearch;

// One entry of a directory search, and the search itself while it is open:
// the block owns it, so a search ends with its block however it is left.
struct ffblk {
    ffblk();
    ~ffblk();
    ffblk(const ffblk&) = delete;
    ffblk& operator=(const ffblk&) = delete;

    unsigned char ff_attrib = 0;
    std::uint16_t ff_ftime = 0;
    std::uint16_t ff_fdate = 0;
    std::uint64_t ff_fsize = 0;
    char ff_name[256] = {};
    std::unique_ptr<ffsearch> ff_state; // until findnext runs out or findclose
};

// DOS patterns with "*" and "?" ("*.*" matches every name) in a directory
// that the pattern may name. 0 and the first match, or -1 when none.
int findfirst(const char* pattern, ffblk* block, int attrib);
int findnext(ffblk* block);
// Ends a search before findnext has run out.
void findclose(ffblk* block);

// Drives: 0 = A, 1 = B, 2 = C ("/"), 3 = D onwards the other mounted file
// systems in mount-table order.
int getdisk();
// The drive that holds directory (a full path): getdisk's answer with it
// current.
int DriveHolding(const std::string& directory);
// Makes drive current (changes to its mount point or to the directory last
// used on it); returns the number of drives.
int setdisk(int drive);
// Number of drive letters in use (C and up).
int DriveCount();
// Mount point of a drive, empty when the drive does not exist.
std::string DriveRoot(int drive);
// The current directory of drive (0 = current drive, 1 = A, 2 = B, ...)
// as a full path; 0 on success, -1 on failure.
int getcurdir(int drive, char* directory, std::size_t size);
int chdir(const char* path);
// The current directory as a full path, "/" when the system cannot tell.
std::string CurrentDirectory();
// The same, but empty when the system cannot tell it (a path longer than it
// names), for a caller that must not put another directory in its place.
std::string WorkingDirectory();

struct dfree {
    std::uint64_t df_avail = 0; // free clusters
    std::uint64_t df_total = 0;
    std::uint64_t df_bsec = 0;  // bytes per sector
    std::uint64_t df_sclus = 0; // sectors per cluster
};
// Free space of drive (0 = current, 1 = A, 2 = B, 3 = C, ...); A and B are
// the same as C. 0 on success, -1 for a drive that does not exist.
int getdfree(int drive, dfree* space);

// True when path names a regular file (links followed).
bool IsRegularFile(const char* path);
// True when the entries of directory path can be read.
bool CanListDirectory(const char* path);
// For tests: take the drives from this mount-table text, real(source, mount
// point) saying which entries count as drives; a null real goes back to the
// system's table.
void SetMountTableForTests(const std::string& table,
                           bool (*real)(const std::string& source, const std::string& dir));

// ---- paths, environment, system (System.cpp) ----

// Splits a path into directory (with its trailing "/"), name and extension
// (with its dot). The drive part is always empty on this system.
void fnsplit(const char* path, char* drive, char* dir, char* name, char* ext);
const char* getenv(const char* name);
// "NAME=value" into the program's own environment.
int putenv(const char* assignment);
// Full path of the running program, from the system, not from argv[0].
std::string ProgramPath();
// Bytes of memory still available.
std::uint64_t coreleft();

// DOS's error numbers, as a failed DOS call leaves them in errno.
enum DosError {
    kDosInvalidFunction = 1, // a failure DOS has no number for
    kDosFileNotFound = 2,
    kDosTooManyOpenFiles = 4,
    kDosAccessDenied = 5,
    kDosBadHandle = 6,
    kDosNotEnoughMemory = 8,
    kDosInvalidArgument = 19,
    kDosArgumentsTooLong = 20,
    kDosNotExecutable = 21,
};
// The system's errno in DOS words.
DosError DosErrorOf(int system_errno);

// ---- programs (Process.cpp) ----

// Runs program with no arguments, the console given back meanwhile, and
// waits for it. 0 when it ran; otherwise -1 with the DOS error of the failed
// start in *error.
int RunProgram(const char* program, int* error);

// ---- the printer (Printer.cpp) ----

// A stream to the system's print spooler, started with a fixed command
// line, closed by ClosePrinter; not open when the spooler cannot be started.
Stream OpenPrinter();
// Closes the stream and waits for the spooler: 0 when it took the job.
int ClosePrinter(std::FILE* printer);

} // namespace dos
