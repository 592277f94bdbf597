// The block writer: copies a stretch of the current file (to its end,
// between mark and cursor, or of a typed length) into another file.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "shell/Boxes.h"
#include "shell/Characters.h"
#include "shell/Keys.h"

namespace {

constexpr std::uint32_t kChunk = 32000;
// The chunks are taken one by one (Esc and progress per chunk) but read and
// written a mebibyte at a time: fewer, larger system calls.
constexpr std::uint32_t kCopyBytes = 1u << 20;
// The copy is the kernel's, between the page cache and this buffer, and its
// speed depends on where the buffer lies: 16 bytes off a 32-byte boundary
// (where a plain allocation of this size lands) halves it. A cache line past
// a page start is at full speed; a page start itself was slower in some
// runs of a 1 GB copy.
constexpr std::size_t kPage = 4096;
constexpr std::size_t kCopyOffset = 64;

// The target by its handle: its writes, its flush and its close are the
// platform's calls, each one's failure seen. Closed on every way out.
class TargetFile {
public:
    TargetFile(const char* name, dos::WriteTo how) : fd_(dos::OpenForWriting(name, how)) {}
    ~TargetFile() { Close(); }
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;
    explicit operator bool() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Closes now: true when the target was open and its close went well
    // (a full disk can show only here on some file systems).
    bool Close() {
        const int fd = std::exchange(fd_, -1);
        return fd >= 0 && dos::close(fd) == 0;
    }

private:
    int fd_;
};

// The copy buffer, placed as above; data() is null when there was no room.
class CopyBuffer {
public:
    CopyBuffer()
        : base_(static_cast<std::uint8_t*>(
              ::operator new[](kCopyOffset + kCopyBytes, std::align_val_t{kPage}, std::nothrow))) {}
    ~CopyBuffer() {
        if (base_)
            ::operator delete[](base_, std::align_val_t{kPage});
    }
    CopyBuffer(const CopyBuffer&) = delete;
    CopyBuffer& operator=(const CopyBuffer&) = delete;
    std::uint8_t* data() const { return base_ ? base_ + kCopyOffset : nullptr; }

private:
    std::uint8_t* base_;
};

// The block as the length answer decides it.
struct Block {
    std::uint64_t start_location;
    std::uint64_t length;
};

Block DecideBlock(const char* LengthStr, const VoraFile& file) {
    const std::uint64_t cursoroffset = file.GetCurrentOffset();
    const std::uint64_t left = file.filesize > cursoroffset ? file.filesize - cursoroffset : 0;
    if (std::strncmp(LengthStr, "END", 3) == 0)
        return {cursoroffset, left};
    if (std::strncmp(LengthStr, "MEA", 3) == 0) {
        const std::uint64_t mark = file.markedoffset;
        const std::uint64_t lower = mark < cursoroffset ? mark : cursoroffset;
        const std::uint64_t higher = mark < cursoroffset ? cursoroffset : mark;
        // A mark kept from a longer file in this slot ends the block at the
        // end of this one.
        const std::uint64_t rest = file.filesize > lower ? file.filesize - lower : 0;
        const std::uint64_t length = higher - lower + 1;
        return {lower, length < rest ? length : rest};
    }
    const long typed = std::strtol(LengthStr, nullptr, 10);
    const bool fits = typed >= 0 && static_cast<std::uint64_t>(typed) <= left;
    return {cursoroffset, fits ? static_cast<std::uint64_t>(typed) : 0};
}

// Dialog steps; each false when the user gave up.
bool AskLength(VirtWindow& dialog, char (&LengthStr)[10]) {
    dialog.XYWrite(2, 2, "Type END to cut from current cursor pos to end of file.");
    dialog.XYWrite(2, 3, "Type MEA to cut from marked location to cursor location.");
    dialog.XYWrite(2, 4, "or Enter a LENGTH of BYTES to write from current cursor location.");
    dialog.XYWrite(2, 6, "Enter length to write:");
    dialog.Show(-1, -1);
    EditLine(dialog, 2, 7, LengthStr);
    if (LengthStr[0] == '\0')
        return false;
    UpperCase(LengthStr);
    return true;
}

bool AskTarget(VirtWindow& dialog, char (&FilenameStr)[51]) {
    dialog.XYWrite(2, 8, "Enter Filename to write to:");
    EditLine(dialog, 2, 9, FilenameStr);
    return FilenameStr[0] != '\0';
}

// For a target that exists: emptied to overwrite, or written at its end to
// append; false when the user quits.
bool AskOverwrite(dos::WriteTo& how) {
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
        return false;
    how = AnswerStr[0] == 'A' ? dos::WriteTo::End : dos::WriteTo::Emptied;
    return true;
}

// How a copy ended, and the bytes of the block that reached the target.
struct CopyResult {
    enum Outcome { Done, Aborted, ReadFailed, WriteFailed } outcome;
    std::uint64_t totalbyteswrit;
};

// The progress window: "left to write" after every chunk written, so the
// figure never runs ahead of the target.
class Progress {
public:
    explicit Progress(std::uint64_t orglength)
        : orglength_(orglength),
          win_("WRITING", "ESC to Abort", 15, 1, 15, 1, 0, 7, Width(orglength), 5, 2, 1) {
        win_.Show(-1, -1);
        // Shown before the first write, which a slow target can hold up.
        dos::refresh();
    }
    void Left(std::uint64_t length) {
        // Padded: a line that got shorter leaves no column of the last one.
        win_.XYWrite(2, 2, "%-*s", Width(orglength_) - 4, Line(length, orglength_).c_str());
        win_.Update();
    }
    void Hide() { win_.Hide(); }

private:
    static std::string Line(std::uint64_t length, std::uint64_t orglength) {
        char line[80];
        std::snprintf(line, sizeof line, "%8llu of %8llu left to write.",
                      static_cast<unsigned long long>(length),
                      static_cast<unsigned long long>(orglength));
        return line;
    }
    // 50 columns, wider only for a block whose figures need it.
    static int Width(std::uint64_t orglength) {
        const int need = static_cast<int>(Line(orglength, orglength).size()) + 4;
        return need > 50 ? need : 50;
    }

    std::uint64_t orglength_;
    VirtWindow win_;
};

// Copies the block from the file's bytes into the target, chunk by chunk:
// the keyboard is looked at before each chunk is taken, the chunk is read
// and written (with as much after it as one write takes, when it is not
// already written), and the progress line then tells it. A read that
// brings fewer bytes than asked (a file cut short, an error; the platform's
// read already takes as many calls as it needs) ends the copy once those
// bytes are written.
CopyResult CopyBlock(const FileBytes& source, const Block& block, int target,
                     std::uint8_t* mybuffer, Progress& progress, StopCheck stop) {
    std::uint64_t totalbyteswrit = 0; // bytes of the block in the target
    std::uint64_t taken = 0;          // bytes of the block told as written
    while (taken < block.length) {
        if (stop())
            return {CopyResult::Aborted, totalbyteswrit};
        const std::uint64_t chunkend = std::min<std::uint64_t>(taken + kChunk, block.length);
        while (totalbyteswrit < chunkend) {
            const auto want = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(kCopyBytes, block.length - totalbyteswrit));
            const auto got = static_cast<std::uint32_t>(
                source.ReadAt(block.start_location + totalbyteswrit, {mybuffer, want}).bytes);
            std::uint64_t byteswritten = 0;
            const bool wrote = got == 0 || dos::write(target, mybuffer, got, byteswritten) >= 0;
            totalbyteswrit += byteswritten;
            if (!wrote)
                return {CopyResult::WriteFailed, totalbyteswrit};
            if (got != want)
                return {CopyResult::ReadFailed, totalbyteswrit};
        }
        taken = chunkend;
        progress.Left(block.length - taken);
    }
    return {CopyResult::Done, totalbyteswrit};
}

// After a failure: what is left of the target. A file the writer made (and
// that the name still led to when it was closed) is removed; into any other,
// the bytes that reached it are told.
void ReportWhatWasKept(const char* FilenameStr, bool created, std::uint64_t totalbyteswrit) {
    char text[80];
    if (created) {
        std::remove(FilenameStr);
        std::snprintf(text, sizeof text,
                      "The unfinished file was removed (%llu bytes had reached it).",
                      static_cast<unsigned long long>(totalbyteswrit));
    } else {
        std::snprintf(text, sizeof text, "%llu bytes of the block reached the file.",
                      static_cast<unsigned long long>(totalbyteswrit));
    }
    MessageBox(text, 4);
}

} // namespace

void VoraFile::Cut() {
    VirtWindow dialog("WRITE to BLOCK", "ESC to Abort", 15, 5, 15, 5, 0, 3, 75, 12, 2, 1);
    char LengthStr[10] = "";
    char FilenameStr[51] = "";
    if (!AskLength(dialog, LengthStr) || !AskTarget(dialog, FilenameStr))
        return;

    // Never onto the file being read: by its stored name, or by any other
    // name (relative, a link) that leads to the same file.
    if (EqualIgnoringCase(FilenameStr, filename.data()) || bytes.IsStill(FilenameStr))
        return;
    if (dos::CouldBlock(FilenameStr, dos::OpenFor::Writing)) {
        ErrorBox("Could not open file for writing!");
        return;
    }
    const bool existed = dos::NameExists(FilenameStr, dos::Links::Own);
    // A name that was free is taken only by a file made here: one that
    // appears meanwhile is refused, never emptied or removed.
    dos::WriteTo how = dos::WriteTo::NewFile;
    if (existed && !AskOverwrite(how))
        return;

    TargetFile target(FilenameStr, how);
    if (!target) {
        ErrorBox("Could not open file for writing!");
        return;
    }
    const Block block = DecideBlock(LengthStr, *this);
    const CopyBuffer mybuffer;
    if (!mybuffer.data()) {
        ErrorBox("Could not allocate buffer in Cut Function!");
        return;
    }

    Progress progress(block.length);
    CopyResult result = CopyBlock(bytes, block, target.fd(), mybuffer.data(), progress, EscTyped);
    // Written means on the disk: a failed flush or close is a failed write.
    if (result.outcome == CopyResult::Done && dos::Flush(target.fd()) != 0)
        result.outcome = CopyResult::WriteFailed;
    if (result.outcome == CopyResult::Done)
        progress.Hide();
    // Looked at while the handle still holds the file: the name may lead
    // elsewhere by now, and what it leads to is not removed.
    const bool created = !existed && dos::SameFile(target.fd(), FilenameStr);
    if (!target.Close() && result.outcome == CopyResult::Done)
        result.outcome = CopyResult::WriteFailed;
    switch (result.outcome) {
    case CopyResult::Done: {
        char text[100];
        std::snprintf(text, sizeof text, "%llu bytes written to file: %s",
                      static_cast<unsigned long long>(result.totalbyteswrit), FilenameStr);
        MessageBox(text, 2);
        break;
    }
    case CopyResult::Aborted:
        // The chunks written stay: the user chose to stop.
        MessageBox("Aborted by user.", 4);
        break;
    case CopyResult::ReadFailed:
        ErrorBox("Could not read file in Cut Function!");
        ReportWhatWasKept(FilenameStr, created, result.totalbyteswrit);
        break;
    case CopyResult::WriteFailed:
        ErrorBox("Could not write buffer in Cut Function!");
        ReportWhatWasKept(FilenameStr, created, result.totalbyteswrit);
        break;
    }
}
