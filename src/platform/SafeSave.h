// Writing a small text file so that a failure never costs what was on disk.
#pragma once

#include <string_view>

namespace dos {

enum class SaveResult {
    saved,       // the whole text is on disk
    cannot_open, // nothing was written: no such place, not a file, not ours to write
    write_failed // the write or the flush to disk failed; the old contents stay
};

// Makes the file at path hold exactly text, flushed to disk before it
// returns. A link at path is followed: its target is written and the link
// stays. A regular file is replaced by a new file written beside it, with
// the old one's permission bits, and otherwise (its directory not writable,
// other hard links, an owner the new file could not have) rewritten in
// place, checked, its old contents put back when the rewrite fails. A
// character device (the null device) is written where it is; a directory,
// pipe, socket or disk is refused.
SaveResult SaveTextFile(const char* path, std::string_view text);

} // namespace dos
