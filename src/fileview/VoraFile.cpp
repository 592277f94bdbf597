// The file object: naming, opening, the read buffer and its refill, and
// the positioning that every jump goes through.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/StatusLine.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"
#include "platform/DosFile.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"

VoraFile vorafile[NUMSLOTS];
std::uint16_t current_file = 0;
std::uint16_t total_files_open = 0;
int newfile = 0;

namespace {

void Report(const char* text) {
    if (initkvwindows)
        ErrorBox(text);
}

} // namespace

VoraFile::VoraFile() {
    for (int i = 0; i < 256; ++i)
        table[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i);
}

VoraFile::~VoraFile() {
    if (fhandle >= 0)
        dos::close(fhandle);
}

int VoraFile::SetFileName(const char* name) {
    filename.clear();
    std::string full;
    if (name[0] != '\0' && !std::strchr(name, '/')) {
        full = dos::CurrentDirectory();
        if (full.empty() || full.back() != '/')
            full += '/';
    }
    full += name;
    if (full.size() > MAXFILENAME)
        return 0;
    filename = std::move(full);
    return 1;
}

int VoraFile::Open() {
    if (fhandle >= 0) {
        dos::close(fhandle);
        fhandle = -1;
    }
    auto fail = [this](const char* text) {
        Report(text);
        filename.clear();
        filesize = 0;
        return 0;
    };
    if (filename.empty())
        return fail("File could not be opened");

    fhandle = dos::open(filename.data(), dos::O_READWRITE);
    if (fhandle >= 0) {
        writemode = 1;
    } else {
        fhandle = dos::open(filename.data(), dos::O_READONLY);
        if (fhandle < 0)
            return fail("File could not be opened");
        if (initkvwindows) {
            MessageBox("File could only be opened for READ", 2);
        } else {
            std::fputs("File could only be opened for READ\nHit any key to continue...\n", stderr);
            dos::getch();
        }
        writemode = 0;
    }

    const std::int64_t length = dos::filelength(fhandle);
    if (length < 0) {
        dos::close(fhandle);
        fhandle = -1;
        return fail("File could not be opened");
    }
    filesize = static_cast<std::uint64_t>(length);

    if (!buffer) {
        buffer.reset(new (std::nothrow) std::uint8_t[BUFFERBYTES]);
        if (!buffer) {
            if (initkvwindows)
                ErrorBox("Could not allocate buffer in function: VoraFile::Open");
            else
                std::fputs("Could not allocate memory for file.\n", stderr);
            filename.clear();
            filesize = 0;
            return 0;
        }
    }

    // The name stays as given: the file system is case-sensitive. Views
    // show it upper-cased.
    newfile = 1;
    GotoOffset(0);
    return 1;
}

std::string VoraFile::GetDisplayName() const {
    std::string name = filename;
    for (char& c : name)
        c = static_cast<char>(AsciiUpper(c));
    return name;
}

void VoraFile::Refill(std::uint64_t block) {
    newfile = 0;
    bufferreadoffset = block * BUFFERSIZE;
    std::memset(buffer.get(), 0, BUFFERBYTES);
    bufferreadsize = 0;
    readstamp = dos::Stamp(fhandle);
    if (fhandle < 0 ||
        dos::lseek(fhandle, static_cast<std::int64_t>(bufferreadoffset), dos::SEEK_FROM_START) < 0)
        return;
    const long n = dos::read(fhandle, buffer.get(), BUFFERBYTES);
    bufferreadsize = n > 0 ? static_cast<std::uint32_t>(n) : 0;
}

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
    if (fhandle < 0 || !buffer)
        return;
    const std::int64_t length = dos::filelength(fhandle);
    if (length < 0 || static_cast<std::uint64_t>(length) == filesize)
        return;
    filesize = static_cast<std::uint64_t>(length);
    // Window and cursor stay where they are; only the bytes are new.
    Refill(bufferreadoffset / BUFFERSIZE);
    if (GetCurrentOffset() >= filesize)
        GotoOffset(filesize == 0 ? 0 : filesize - 1);
}

void VoraFile::TakeUpFile() {
    if (fhandle < 0 || !buffer)
        return;
    const std::int64_t length = dos::filelength(fhandle);
    if (length >= 0)
        filesize = static_cast<std::uint64_t>(length);
    Refill(bufferreadoffset / BUFFERSIZE);
    if (GetCurrentOffset() >= filesize)
        GotoOffset(filesize == 0 ? 0 : filesize - 1);
}

void VoraFile::Display() {
    UpdateFileInfo();
    if (mode == LISTVIEW)
        DisplayList();
    else
        DisplayHex();
    DiscardWaitingKeys();
}

void VoraFile::ToggleView() {
    if (mode == HEXVIEW) {
        mode = LISTVIEW;
        listviewoffset = CursorInBuffer();
    } else {
        mode = HEXVIEW;
    }
}

void VoraFile::ToggleUsingTable() {
    if (using_EBCDIC) {
        MessageBox("You are already applying the EBCDIC table!", 2);
        return;
    }
    using_table = using_table ? 0 : 1;
}

void VoraFile::ToggleSearchDirection() {
    if (search_direction == 0) {
        MessageBox("Direction is now BACKWARDS.", 2);
        search_direction = 1;
    } else {
        MessageBox("Direction is now FORWARD.", 2);
        search_direction = 0;
    }
}
