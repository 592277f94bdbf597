// Writing a file anew with a stretch of it replaced: a new file beside the
// old one, the unchanged head and tail copied by the kernel with the holes
// kept, flushed and renamed over the name, so that the name always leads
// to the old bytes or the new ones, never to a mix.
#pragma once

#include <cstdint>
#include <span>

namespace dos {

// What would keep a file from being written anew under its name.
enum class RewriteBar {
    none,
    hard_links, // a new file would part the name from the file's other names
    directory,  // no new file can be made in its directory
    device,     // a disk, not a file
    space,      // the free space is smaller than the file
    unknown     // the file or its directory could not be looked at
};

// Whether the file open as handle can be written anew under path.
RewriteBar CheckRewrite(int handle, const char* path);

enum class RewriteOutcome {
    saved,       // the name leads to the new file, flushed with its directory
    not_lasting, // the name leads to the new file, but its directory could not
                 // be flushed: after a crash the old file may be back
    failed,      // nothing changed under the name; error says why
    replaced     // nothing changed: the name no longer leads to source
};

struct Rewritten {
    RewriteOutcome outcome = RewriteOutcome::failed;
    int error = 0;
    // The new file, open for reading and writing (saved, not_lasting); -1.
    int handle = -1;
};

// Makes path lead to a new file holding source's bytes before at, then
// middle, then source's bytes from at + removed to its end, as long as path
// leads to the file open as named until the rename (named is source, or
// the file that took source's place). source stays open and unchanged. Owner, group, mode and
// extended attributes come over from source; a link at path is followed. The new file is named
// ".NAME.vora-XXXXXX" beside the old one until the rename, and removed on every way out that fails.
Rewritten RewriteFile(int source, int named, const char* path, std::uint64_t at,
                      std::uint64_t removed, std::span<const std::uint8_t> middle);

// Whether two open handles are one file on disk.
bool SameOpenFile(int a, int b);

} // namespace dos
