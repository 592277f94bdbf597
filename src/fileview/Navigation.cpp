// The cursor movements of a slot, by byte, line and screen, and the list
// view's line steps.
#include <cstdint>

#include "fileview/LineScan.h"
#include "fileview/VoraFile.h"
#include "shell/Keys.h"
#include "shell/Screen.h"

namespace {

std::uint32_t WindowRows() {
    return WINDOWSIZE / LINESIZE;
}

std::uint64_t WindowStart(const VoraFile& f) {
    return f.bufferreadoffset + f.windowoffset;
}

std::uint64_t Cursor(const VoraFile& f) {
    return f.GetCurrentOffset();
}

// A jump that keeps the cursor's place on the screen.
void GotoKeepingCursor(VoraFile& f, std::uint64_t offs) {
    const std::uint16_t keep_row = f.row, keep_column = f.column;
    f.GotoOffset(offs);
    f.row = keep_row;
    f.column = keep_column;
}

// After a jump made by a list-view line step: the window starts at the top
// of the list view and the cursor is on it, so the offset shown and the hex
// view taken up again are the list view's top, not the start of its line.
void PutCursorOnListTop(VoraFile& f) {
    f.listviewoffset = f.windowoffset + f.column;
    f.windowoffset = f.listviewoffset;
    f.column = 0;
}

// A line end as the list view draws it: seen through the translation that is
// on, so EBCDIC text ends its lines at 0x25.
bool IsLineEnd(const VoraFile& f, std::uint8_t c) {
    f.TableConvert(&c, 1);
    return c == 10;
}

// Where the block-by-block walk enters each next block: past the bytes the
// one before already held.
constexpr std::uint64_t kSlack = BUFFERSLACK;

// Where a forward step from file offset from, with left bytes of its record
// to go, stops: on the next line end, after left bytes, or at the end of the
// file. False when Esc stopped the search.
bool FindRecordEnd(const VoraFile& f, std::uint64_t from, std::uint64_t left, std::uint64_t& stop) {
    FileReader reader(f);
    const std::uint64_t limit = left < f.filesize - from ? left : f.filesize - from;
    switch (FindForward(reader, BytesShownAs(f, {10}), from, limit, stop)) {
    case ScanEnd::stopped:
        return false;
    case ScanEnd::found:
        return true;
    case ScanEnd::none:
        break;
    }
    stop = from + limit;
    return true;
}

// Where a backward step that stands at file offset at, k bytes stepped
// over, stops: on a line end (not the first byte it steps over), on the
// byte that makes its record full, or at the start of the file. False when
// Esc stopped the search.
bool FindRecordStart(const VoraFile& f, std::uint64_t at, std::uint64_t k, std::uint64_t& stop) {
    const std::uint64_t record = f.listrecordlength;
    // The lowest offset the record reaches; a record length of 0 never fills.
    const bool bounded = record > k && record - k <= at;
    const std::uint64_t lowest = bounded ? at - (record - k) : 0;
    // A line end counts from the second byte stepped over on, and not on the
    // byte that fills the record.
    const std::uint64_t high = k == 0 ? at - 1 : at;
    const std::uint64_t low = bounded ? lowest + 1 : 0;
    if (high > low) {
        FileReader reader(f);
        std::uint64_t found = 0;
        switch (FindBackward(reader, BytesShownAs(f, {10}), high, high - low, found)) {
        case ScanEnd::stopped:
            return false;
        case ScanEnd::found:
            stop = found;
            return true;
        case ScanEnd::none:
            break;
        }
    }
    stop = lowest;
    return true;
}

// Where a list-view key found the slot, to go back to when Esc stops it.
struct ListPlace {
    std::uint64_t bufferreadoffset, windowoffset, listviewoffset;
    std::uint16_t row, column;
};

ListPlace Remember(const VoraFile& f) {
    return {f.bufferreadoffset, f.windowoffset, f.listviewoffset, f.row, f.column};
}

// Puts the slot back where the key found it and drops what was typed
// meanwhile.
void PutBack(VoraFile& f, const ListPlace& p) {
    if (f.bufferreadoffset != p.bufferreadoffset)
        f.GotoOffset(p.bufferreadoffset);
    f.windowoffset = p.windowoffset;
    f.listviewoffset = p.listviewoffset;
    f.row = p.row;
    f.column = p.column;
    DiscardWaitingKeys();
}

// Steps of a list-view key: count line steps, forward or backward; the
// slot stays where it was when Esc stops one of them.
void ListSteps(VoraFile& f, std::uint32_t count, bool forward) {
    const ListPlace was = Remember(f);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!(forward ? f.readonelineforward() : f.readonelinebackward())) {
            PutBack(f, was);
            return;
        }
    }
    // The cursor is the top line's first byte.
    f.column = 0;
    f.row = 0;
}

} // namespace

void VoraFile::MoveCursorDown() {
    FollowFileLength();
    if (mode == LISTVIEW) {
        ListSteps(*this, 1, true);
        return;
    }
    if (Cursor(*this) + 16 >= filesize)
        return;
    ++row;
    if (row == WindowRows()) {
        if (WindowStart(*this) + 16 <= filesize) {
            windowoffset += 16;
            --row;
        }
        if (windowoffset > BUFFERSIZE)
            GotoKeepingCursor(*this, WindowStart(*this));
    }
}

void VoraFile::MoveCursorUp() {
    FollowFileLength();
    if (mode == LISTVIEW) {
        ListSteps(*this, 1, false);
        return;
    }
    if (row > 0) {
        --row;
        return;
    }
    if (windowoffset >= 16) {
        windowoffset -= 16;
        return;
    }
    if (WindowStart(*this) < 16)
        GotoKeepingCursor(*this, 0);
    else
        GotoKeepingCursor(*this, WindowStart(*this) - 16);
}

void VoraFile::MoveCursorLeft() {
    FollowFileLength();
    if (mode == LISTVIEW) {
        if (linestartpos > 0)
            --linestartpos;
        return;
    }
    if (Cursor(*this) == 0)
        return;
    if (column > 0) {
        --column;
        return;
    }
    column = 15;
    MoveCursorUp();
}

void VoraFile::MoveCursorRight() {
    FollowFileLength();
    if (mode == LISTVIEW) {
        ++linestartpos;
        return;
    }
    // At or past the last byte: a cursor left past the end by the list view
    // goes no further.
    if (filesize == 0 || Cursor(*this) >= filesize - 1u)
        return;
    if (column < 15) {
        ++column;
        return;
    }
    column = 0;
    MoveCursorDown();
}

void VoraFile::Home() {
    FollowFileLength();
    GotoOffset(0);
    listviewoffset = 0;
}

void VoraFile::End() {
    FollowFileLength();
    if (bytes.IsOpen() && filesize != 0)
        GotoOffset(filesize - 1);
}

void VoraFile::PageUp() {
    FollowFileLength();
    if (mode == LISTVIEW) {
        ListSteps(*this, WindowRows(), false);
        return;
    }
    if (WindowStart(*this) < WINDOWSIZE)
        GotoOffset(0);
    else
        GotoOffset(WindowStart(*this) - WINDOWSIZE);
}

void VoraFile::PageDown() {
    FollowFileLength();
    if (mode == LISTVIEW) {
        ListSteps(*this, WindowRows(), true);
        return;
    }
    if (WindowStart(*this) + WINDOWSIZE > filesize)
        GotoOffset(filesize - 1);
    else
        GotoOffset(WindowStart(*this) + WINDOWSIZE);
}

// The top moves past the next line feed, or by listrecordlength bytes when
// none comes first. A record that runs off the end of the buffer goes on in
// the next block: the scan never reads past the buffer. One that runs on
// further is searched in large reads, and the step resumes in the block
// where it ends, just as if it had gone there block by block. False when
// Esc stopped it.
bool VoraFile::readonelineforward() {
    // An empty file has no line to step to: its cursor stays on offset 0.
    if (!buffer || filesize == 0)
        return true;
    std::uint64_t left = listrecordlength;
    for (;;) {
        std::uint32_t n = 0;
        while (n < left && listviewoffset + n < BUFFERBYTES &&
               !IsLineEnd(*this, buffer[listviewoffset + n]))
            ++n;
        listviewoffset += n;
        left -= n;
        if (left == 0 || listviewoffset < BUFFERBYTES)
            break;
        // Past the end of the file only zeros follow: no line feed to find.
        const std::uint64_t from = bufferreadoffset + listviewoffset;
        if (from >= filesize)
            break;
        std::uint64_t stop = 0;
        if (!FindRecordEnd(*this, from, left, stop))
            return false;
        // The block whose bytes from index 2000 on hold the stop, entered
        // where the block-by-block walk enters it.
        const std::uint64_t block = (stop - kSlack) / BUFFERSIZE;
        left -= block * BUFFERSIZE + kSlack - from;
        GotoOffset(block * BUFFERSIZE);
        windowoffset = listviewoffset = kSlack;
        column = 0;
    }
    if (listviewoffset < BUFFERBYTES && IsLineEnd(*this, buffer[listviewoffset]))
        ++listviewoffset;
    if (listviewoffset > BUFFERSIZE) {
        GotoOffset(bufferreadoffset + listviewoffset);
        PutCursorOnListTop(*this);
    } else {
        windowoffset = listviewoffset;
    }
    return true;
}

// The top moves back to the start of the previous text line, or by
// listrecordlength bytes when that line is longer. The line feed that ends
// the previous line does not stop the step. Before the buffer the search
// goes on in large reads and the step resumes in the block where it ends.
// False when Esc stopped it.
bool VoraFile::readonelinebackward() {
    if (!buffer)
        return true;
    std::uint64_t k = 0;
    for (;;) {
        if (listviewoffset == 0) {
            if (bufferreadoffset == 0) {
                GotoOffset(0);
                listviewoffset = 0;
                return true;
            }
            std::uint64_t stop = 0;
            if (!FindRecordStart(*this, bufferreadoffset, k, stop))
                return false;
            // Bytes passed over before the last byte of the stop's block.
            const std::uint64_t block = stop / BUFFERSIZE;
            k += bufferreadoffset - (block + 1) * BUFFERSIZE;
            GotoOffset((block + 1) * BUFFERSIZE - 1);
            PutCursorOnListTop(*this);
        } else {
            --listviewoffset;
        }
        ++k;
        if (k == listrecordlength)
            break;
        if (IsLineEnd(*this, buffer[listviewoffset]) && k > 1) {
            ++listviewoffset;
            break;
        }
    }
    // A top still past the end stays in the buffer where the step put it, as
    // the forward step leaves it: GotoOffset would pull it onto the last byte
    // and shift every record after it by that one byte.
    if (bufferreadoffset + listviewoffset >= filesize) {
        windowoffset = listviewoffset;
        return true;
    }
    GotoOffset(bufferreadoffset + listviewoffset);
    PutCursorOnListTop(*this);
    return true;
}
