// Writing a small text file so that a failure never costs what was on disk.
#pragma once

#include <cstdint>
#include <string_view>

namespace dos {

enum class SaveResult {
    saved,        // the whole text is on disk
    cannot_open,  // nothing was written: no such place, not a file, not ours to write
    write_failed, // a write, flush, rename or close failed; the old contents stay
    replaced,     // nothing was written: the name no longer leads to the file read
    not_lasting   // the text is in place, but its directory could not be flushed:
                  // after a crash the old contents may be back
};

// What a name leads to: the file a caller read, so that a later save can
// tell whether the name still leads there.
struct FileIdentity {
    bool exists = false; // the name led to a file (through its links)
    bool link = false;   // the name itself was a symbolic link
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// What path leads to now.
FileIdentity IdentityOf(const char* path);

// Makes the file at path hold exactly text, flushed to disk before it
// returns. A link at path is followed: its target is written and the link
// stays. A regular file is replaced by a new file written beside it, with
// the old one's permission bits, and otherwise (its directory not writable,
// other hard links, an owner the new file could not have) rewritten in
// place, checked, its old contents put back when the rewrite fails. A
// character device (the null device) is written where it is; a directory,
// pipe, socket or disk is refused.
//
// With read, the file is written only while path still leads where read
// says (or to nothing at all): a name that now leads to another file, or
// is a link where it was none or the other way round, gives replaced. After
// a save (saved or not_lasting) read holds the file written.
SaveResult SaveTextFile(const char* path, std::string_view text, FileIdentity* read = nullptr);

} // namespace dos
