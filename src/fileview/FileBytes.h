// The one way to an open file's bytes: it owns the handle, reads and writes
// at offsets (no file position to put back) and says how each call went.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/DosFile.h"
#include "platform/FileAt.h"
#include "platform/FileMap.h"
#include "platform/Rewrite.h"

class FileBytes {
public:
    enum class Opened { read_write, read_only, failed };

    FileBytes() = default;
    ~FileBytes() { Close(); }
    FileBytes(FileBytes&& other) noexcept;
    FileBytes& operator=(FileBytes&& other) noexcept;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;

    // Opens path for reading and writing, else for reading only, in place
    // of what was open; error() tells why it failed.
    Opened Open(const char* path);
    void Close();
    bool IsOpen() const { return handle_ >= 0; }
    bool Writable() const { return writable_; }
    // The errno of the last failed open.
    int error() const { return error_; }

    // The file's length now; -1 when it cannot be told.
    std::int64_t Length() const;
    // What tells whether another program changed the file.
    dos::FileStamp Stamp() const;
    // Which file this is and how it stands now.
    dos::FileState State() const;
    // Whether path still leads to this file.
    bool IsStill(const char* path) const;

    // Reads into as much of into as the file has from offset.
    dos::Moved ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) const;
    // Writes bytes at offset.
    dos::Moved WriteAt(std::uint64_t offset, std::span<const std::uint8_t> bytes);
    // Flushes what was written to the disk: 0, or the errno.
    int Flush();
    // Whether the file's length may change by writing it anew under path.
    dos::RewriteBar CheckRewrite(const char* path) const;
    // Makes path, while it leads to named's file, lead to a new file: this
    // file's bytes with [at, at + removed) replaced by middle (see
    // dos::RewriteFile). This object keeps the old file; made holds the new
    // one, for reading and writing, once the name leads to it.
    dos::Rewritten Rewrite(const char* path, std::uint64_t at, std::uint64_t removed,
                           std::span<const std::uint8_t> middle, const FileBytes& named,
                           FileBytes& made) const;
    // Whether other holds the same file as this.
    bool SameAs(const FileBytes& other) const;
    // Maps length bytes from offset into map (see dos::FileMap::Map).
    bool MapInto(dos::FileMap& map, std::uint64_t offset, std::size_t length) const;

private:
    // Takes an open handle for reading and writing.
    void Adopt(int handle);

    int handle_ = -1;
    bool writable_ = false;
    int error_ = 0;
};
