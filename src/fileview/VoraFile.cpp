// The file object: naming, opening, the read buffer and its refill, and
// the positioning that every jump goes through.
#include "fileview/VoraFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/Dos.h"

// A slot is named first and opened second, because opening uses the stored name. The cursor's
// place is split into the block's file offset, the window's offset in the buffer, and a row and
// column. A jump rereads the buffer only for another block or while newfile is set; taking up a
// changed file rereads it at once and jumps only if the cursor fell past the end.
VoraFile vorafile[NUMSLOTS];
std::uint16_t current_file = 0;
std::uint16_t total_files_open = 0;
int newfile = 0;

VoraFile::VoraFile() {
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
}

VoraFile::~VoraFile() = default;

int VoraFile::SetFileName(const char* name) {
    filename.clear();
    std::string full;
    // A directory too deep for the system to name keeps the name bare: the
    // system still finds it from where the program stands.
    if (name[0] != '\0' && !std::strchr(name, '/')) {
        full = dos::WorkingDirectory();
        // The root directory already ends in a slash, so none is added there.
        if (!full.empty() && full.back() != '/')
            full += '/';
    }
    full += name;
    if (full.size() > MAXFILENAME)
        return 0;
    filename = std::move(full);
    return 1;
}

OpenOutcome VoraFile::Open() {
    // Clearing the name is what makes FileOk report an empty slot.
    auto fail = [this](OpenOutcome outcome) {
        bytes.Close();
        filename.clear();
        filesize = 0;
        return outcome;
    };
    saves.clear();
    known_misses = {};
    search_way = -1;
    if (filename.empty())
        return fail(OpenOutcome::failed);
    const FileBytes::Opened opened = bytes.Open(filename.c_str());
    if (opened == FileBytes::Opened::failed)
        return fail(OpenOutcome::failed);
    writemode = opened == FileBytes::Opened::read_write ? 1 : 0;

    const std::int64_t length = bytes.Length();
    if (length < 0)
        return fail(OpenOutcome::failed);
    filesize = static_cast<std::uint64_t>(length);

    if (!buffer) {
        buffer.reset(new (std::nothrow) std::uint8_t[BUFFERBYTES]);
        if (!buffer)
            return fail(OpenOutcome::no_memory);
    }

    // The name stays as given: the file system is case-sensitive. Views
    // show it upper-cased.
    newfile = 1;
    // The buffer may still hold block 0 of the slot's previous file; newfile forces the read
    // although the block number matches.
    GotoOffset(0);
    return writemode ? OpenOutcome::opened : OpenOutcome::read_only;
}

std::string VoraFile::GetDisplayName() const {
    std::string name = filename;
    // Only ASCII letters change; other bytes, such as those of UTF-8 names, pass through.
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

void VoraFile::Refill(std::uint64_t block) {
    newfile = 0;
    bufferreadoffset = block * BUFFERSIZE;
    // After a short read the rest of the buffer holds zeros, not bytes of the previous block.
    std::memset(buffer.get(), 0, BUFFERBYTES);
    bufferreadsize = 0;
    // Stamped before reading, so a write during the read is not hidden behind a later stamp.
    readstamp = bytes.Stamp();
    bufferreadsize = static_cast<std::uint32_t>(
        bytes.ReadAt(bufferreadoffset, {buffer.get(), BUFFERBYTES}).bytes);
}

// Offset 70005 gives block 2 (from 64000) and d = 6005, hence windowoffset 6000, column 5, row 0.
void VoraFile::GotoOffset(std::uint64_t offs) {
    if (offs >= filesize)
        offs = filesize == 0 ? 0 : filesize - 1;
    const std::uint64_t block = offs / BUFFERSIZE;
    if (buffer && (block != bufferreadoffset / BUFFERSIZE || newfile == 1))
        Refill(block);
    const std::uint64_t d = offs - block * BUFFERSIZE;
    windowoffset = d - d % LINESIZE;
    column = static_cast<std::uint16_t>(d - windowoffset);
    row = 0;
    if (mode == LISTVIEW)
        listviewoffset = windowoffset + column;
}

void VoraFile::FollowFileLength() {
    if (!bytes.IsOpen() || !buffer)
        return;
    const std::int64_t length = bytes.Length();
    if (length < 0 || static_cast<std::uint64_t>(length) == filesize)
        return;
    filesize = static_cast<std::uint64_t>(length);
    // Window and cursor stay where they are; only the bytes are new.
    Refill(bufferreadoffset / BUFFERSIZE);
    // Refill cleared newfile, so this jump reads again only if the new last byte lies in another
    // block.
    if (GetCurrentOffset() >= filesize)
        GotoOffset(filesize == 0 ? 0 : filesize - 1);
}

void VoraFile::TakeUpFile() {
    if (!bytes.IsOpen() || !buffer)
        return;
    const std::int64_t length = bytes.Length();
    // If the length cannot be had, the old one stands and the block is still reread.
    if (length >= 0)
        filesize = static_cast<std::uint64_t>(length);
    Refill(bufferreadoffset / BUFFERSIZE);
    if (GetCurrentOffset() >= filesize)
        GotoOffset(filesize == 0 ? 0 : filesize - 1);
}

void VoraFile::ToggleView() {
    if (mode == HEXVIEW) {
        mode = LISTVIEW;
        // The list starts at the cursor's byte: window 6000, row 2, column 5 gives 6037.
        listviewoffset = CursorInBuffer();
    } else {
        mode = HEXVIEW;
    }
}

bool VoraFile::ToggleUsingTable() {
    if (using_EBCDIC)
        return false;
    using_table = using_table ? 0 : 1;
    return true;
}
