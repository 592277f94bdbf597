// Files by handle, as the DOS low-level calls: open, read, write, lseek,
// tell, filelength, close. Handles are small ints; failures return -1 and
// leave the reason in last_error().
#pragma once

#include <cstdint>

namespace dos {

enum OpenMode { O_READONLY = 0, O_READWRITE = 2 };
enum { SEEK_FROM_START = 0, SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

// Opens a regular file or a block device without newline translation; a
// directory, FIFO, socket or character device fails, and opening never
// blocks.
int open(const char* path, int mode);
int close(int handle);
// Reads up to count bytes; a short count only at the end of the file (or
// on an error, when some bytes were read). -1 on error.
long read(int handle, void* buf, unsigned count);
// Writes count bytes or fails: a short write comes back as -1 with
// last_error() set (ENOSPC on a full disk).
long write(int handle, const void* buf, unsigned count);
std::int64_t lseek(int handle, std::int64_t offset, int whence);
std::int64_t tell(int handle);
// Length of the open file; of a block device, the device's size.
std::int64_t filelength(int handle);
// The errno of the last failed call of this file.
int last_error();
// True when the two names are the same file on disk (same device and inode).
bool SameFile(int handle, const char* path);

// How a path is about to be opened, for CouldBlock.
enum class OpenFor { Reading, Writing };

// Could opening this path (or reading what it opens) wait for ever? The one
// rule of the program: for reading only regular files, block devices and the
// null device are safe (a pipe, a socket, a terminal or a directory is not);
// for writing a character device is safe too (it is written where it is),
// a pipe, a socket or a directory is not. A name that does not exist is
// safe: opening it fails or creates a file at once.
bool CouldBlock(const char* path, OpenFor how);

// Whether a name is taken, looked up without opening it (opening a pipe
// would wait). With Links::Followed a link counts only when it leads to
// something; with Links::Own a link counts as itself, wherever it leads.
enum class Links { Followed, Own };
bool NameExists(const char* path, Links links = Links::Followed);

// What a name holds, for a reader of the program's text files (tables):
// a plain file or the null device can be read; a directory cannot be
// opened; anything else (a disk, a terminal, a pipe, a socket) is no text.
// A name that does not exist is text_file: opening it tells the rest.
enum class TextKind { text_file, directory, not_text };
TextKind TextKindOf(const char* path);

// Reads through a handle and puts its position back on every way out: the
// position the handle had when the guard was made (nothing when it had none).
class PositionGuard {
public:
    explicit PositionGuard(int handle)
        : handle_(handle), position_(handle >= 0 ? tell(handle) : -1) {}
    ~PositionGuard() {
        if (position_ >= 0)
            lseek(handle_, position_, SEEK_FROM_START);
    }
    PositionGuard(const PositionGuard&) = delete;
    PositionGuard& operator=(const PositionGuard&) = delete;
    // Where the handle stood, -1 when it could not be told.
    std::int64_t Position() const { return position_; }

private:
    int handle_;
    std::int64_t position_;
};

// Flushes what was written through the handle to the disk, as DOS's commit
// call: 0 once it is there, -1 on error.
int commit(int handle);

// What tells whether another program changed an open file: its length and
// the time of its last change. Unknown (length -1) when it cannot be told.
struct FileStamp {
    std::int64_t length = -1;
    std::int64_t changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
};
FileStamp Stamp(int handle);

// Which file an open handle holds and how it stands: equal identities mean
// the same bytes, except where steady is false (a device, whose bytes
// change with no change of its times) or the file could not be told.
struct FileState {
    std::uint64_t device = 0, inode = 0;
    std::int64_t length = -1;
    std::int64_t modified_ns = 0, changed_ns = 0;
    bool steady = false;
    bool operator==(const FileState&) const = default;
};
FileState StateOf(int handle);

// How a file is opened for writing by OpenForWriting.
enum class WriteTo {
    NewFile, // made here: fails when the name is taken, so the file is the program's own
    Emptied, // emptied first, made when missing
    End,     // written at its end, made when missing
};

// Opens path for writing only, as how says, without newline translation and
// never as the controlling terminal; links are followed. Where CouldBlock
// says opening or writing could wait (a pipe, a socket, a directory) it
// fails without waiting. The handle, or -1 with last_error() set.
int OpenForWriting(const char* path, WriteTo how);

// Flushes as commit does, for a file written to be whole on the disk. A
// handle the system has no flush for (a terminal, the null device) holds
// nothing back and counts as flushed: 0, or -1 on error.
int Flush(int handle);

// Writes count bytes as write does, and sets written to the bytes that
// reached the file, also when the call fails part-way.
long write(int handle, const void* buf, unsigned count, std::uint64_t& written);

} // namespace dos
