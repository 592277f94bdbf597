// The block writer: copies a stretch of the current file (to its end,
// between mark and cursor, or of a typed length) into another file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <system_error>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "platform/Stream.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"
#include "tools/Characters.h"

namespace {

constexpr std::uint32_t kChunk = 32000;
// Chunks are taken one by one (progress and Esc per chunk) but read and
// written this many at a time: fewer, larger system calls, and no copy
// through the stream's own buffer.
constexpr std::uint32_t kChunksPerWrite = 32;

// Whether the name is taken, by a file, a link or anything else; looked up
// without opening it, since opening a pipe for reading would wait.
bool TargetExists(const char* name) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(name, ec));
}

// The target stream, unbuffered: the chunks go out as they are gathered.
class Target {
public:
    Target(const char* name, const char* mode) : stream_(name, mode) {
        if (stream_)
            std::setvbuf(stream_.get(), nullptr, _IONBF, 0);
    }
    bool IsOpen() const { return stream_.IsOpen(); }
    std::size_t Write(const std::uint8_t* data, std::size_t n) {
        return std::fwrite(data, 1, n, stream_.get());
    }
    // True when every byte reached the file.
    bool Close() { return stream_.Close(); }

private:
    dos::Stream stream_;
};

} // namespace

void VoraFile::Cut() {
    std::uint32_t start_location = GetCurrentOffset();
    const char* ModeStr = "wb+";
    char LengthStr[10] = "";
    char FilenameStr[51] = "";

    VirtWindow dialog("WRITE to BLOCK", "ESC to Abort", 15, 5, 15, 5, 0, 3, 75, 12, 2, 1);
    dialog.XYWrite(2, 2, "Type END to cut from current cursor pos to end of file.");
    dialog.XYWrite(2, 3, "Type MEA to cut from marked location to cursor location.");
    dialog.XYWrite(2, 4, "or Enter a LENGTH of BYTES to write from current cursor location.");
    dialog.XYWrite(2, 6, "Enter length to write:");
    dialog.Show(-1, -1);
    EditLine(dialog, 2, 7, LengthStr);
    if (LengthStr[0] == '\0')
        return;
    UpperCase(LengthStr);

    dialog.XYWrite(2, 8, "Enter Filename to write to:");
    EditLine(dialog, 2, 9, FilenameStr);
    if (FilenameStr[0] == '\0')
        return;

    // Never onto the file being read: by its stored name, or by any other
    // name (relative, a link) that leads to the same file.
    if (EqualIgnoringCase(FilenameStr, filename.data()) || dos::SameFile(fhandle, FilenameStr))
        return;

    // A pipe or socket would take a few kilobytes and then wait for ever.
    if (dos::CouldBlock(FilenameStr, dos::OpenFor::Writing)) {
        ErrorBox("Could not open file for writing!");
        return;
    }
    if (TargetExists(FilenameStr)) {
        VirtWindow warning("WARNING", "ESC to Abort", 15, 4, 15, 4, 0, 7, 50, 6, 2, 1);
        warning.XYWrite(2, 2, "File by that name already exists!");
        warning.XYWrite(2, 3, "Overwrite, Append or Quit (O/A/Q) ?");
        warning.Show(-1, -1);
        char AnswerStr[3] = "";
        while (AnswerStr[0] != 'O' && AnswerStr[0] != 'A' && AnswerStr[0] != 'Q') {
            const int key = EditLine(warning, 38, 3, AnswerStr);
            if (key == 27) {
                AnswerStr[0] = 'Q';
                AnswerStr[1] = '\0';
            }
            UpperCase(AnswerStr);
        }
        warning.Hide();
        if (AnswerStr[0] == 'Q')
            return;
        ModeStr = AnswerStr[0] == 'A' ? "ab+" : "wb+";
    }

    Target target(FilenameStr, ModeStr);
    if (!target.IsOpen()) {
        ErrorBox("Could not open file for writing!");
        return;
    }

    const std::uint32_t cursoroffset = GetCurrentOffset();
    const std::uint32_t left = filesize > cursoroffset ? filesize - cursoroffset : 0;
    std::uint32_t length = 0;
    if (std::strncmp(LengthStr, "END", 3) == 0) {
        length = left;
    } else if (std::strncmp(LengthStr, "MEA", 3) == 0) {
        const std::uint32_t lower = markedoffset < cursoroffset ? markedoffset : cursoroffset;
        const std::uint32_t higher = markedoffset < cursoroffset ? cursoroffset : markedoffset;
        start_location = lower;
        length = higher - lower + 1;
        // A mark kept from a longer file in this slot ends the block at the
        // end of this one.
        const std::uint32_t rest = filesize > lower ? filesize - lower : 0;
        if (length > rest)
            length = rest;
    } else {
        const long typed = std::strtol(LengthStr, nullptr, 10);
        length = typed < 0 || static_cast<unsigned long>(typed) > left
                     ? 0
                     : static_cast<std::uint32_t>(typed);
    }

    std::unique_ptr<std::uint8_t[]> mybuffer(new (std::nothrow)
                                                 std::uint8_t[kChunk * kChunksPerWrite]);
    if (!mybuffer) {
        ErrorBox("Could not allocate buffer in Cut Function!");
        return;
    }

    VirtWindow progress("WRITING", "ESC to Abort", 15, 1, 15, 1, 0, 7, 50, 5, 2, 1);
    progress.Show(-1, -1);

    const std::uint32_t orglength = length;
    // Every way out puts the handle back where the view left it.
    const dos::PositionGuard putback(fhandle);

    if (dos::lseek(fhandle, start_location, dos::SEEK_FROM_START) < 0) {
        ErrorBox("Could not read file in Cut Function!");
        return;
    }
    std::uint32_t totalbyteswrit = 0;
    std::size_t filled = 0;   // bytes read ahead into the buffer
    std::size_t gathered = 0; // of those, the chunks taken so far
    // Writes the chunks gathered so far; false when they did not all go out.
    auto write_gathered = [&]() {
        const std::size_t byteswritten = gathered ? target.Write(mybuffer.get(), gathered) : 0;
        const bool whole = byteswritten == gathered;
        gathered = filled = 0;
        if (!whole)
            ErrorBox("Could not write buffer in Cut Function!");
        return whole;
    };
    while (length != 0) {
        if (dos::kbhit() && Vora_getch() == 27) {
            if (write_gathered())
                MessageBox("Aborted by user.", 4);
            return;
        }
        const unsigned want = length < kChunk ? length : kChunk;
        // One read fetches the chunks the buffer holds; they are then taken
        // one by one, as if each were read on its own.
        if (gathered == filled) {
            const std::size_t room = kChunk * kChunksPerWrite - filled;
            const long bytesread = dos::read(fhandle, mybuffer.get() + filled,
                                             static_cast<unsigned>(length < room ? length : room));
            filled += bytesread > 0 ? static_cast<std::size_t>(bytesread) : 0;
        }
        // The file ended early or failed: stop, never loop on it.
        if (filled - gathered < want) {
            if (write_gathered())
                ErrorBox("Could not read file in Cut Function!");
            return;
        }
        gathered += want;
        length -= want;
        totalbyteswrit += want;
        if ((length == 0 || gathered == kChunk * kChunksPerWrite) && !write_gathered())
            return;
        char line[48];
        std::snprintf(line, sizeof line, "%8lu of %8lu left to write.",
                      static_cast<unsigned long>(length), static_cast<unsigned long>(orglength));
        // Padded: a line that got shorter leaves no column of the last one.
        progress.XYWrite(2, 2, "%-46s", line);
        progress.Update();
    }

    progress.Hide();
    // A full disk can show only at the close on some file systems.
    if (!target.Close()) {
        ErrorBox("Could not write buffer in Cut Function!");
        return;
    }
    char text[100];
    std::snprintf(text, sizeof text, "%lu bytes written to file: %s",
                  static_cast<unsigned long>(totalbyteswrit), FilenameStr);
    MessageBox(text, 2);
}
