// The cursor movements of a slot, by byte, line and screen, and the list
// view's line steps.
#include <cstdint>

#include "fileview/VoraFile.h"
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

} // namespace

void VoraFile::MoveCursorDown() {
    FollowFileLength();
    if (mode == LISTVIEW) {
        readonelineforward();
        column = 0;
        row = 0;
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
        readonelinebackward();
        column = 0;
        row = 0;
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
    if (fhandle >= 0 && filesize != 0)
        GotoOffset(filesize - 1);
}

void VoraFile::PageUp() {
    FollowFileLength();
    if (mode == LISTVIEW) {
        for (std::uint32_t i = 0; i < WindowRows(); ++i)
            readonelinebackward();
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
        for (std::uint32_t i = 0; i < WindowRows(); ++i)
            readonelineforward();
        return;
    }
    if (WindowStart(*this) + WINDOWSIZE > filesize)
        GotoOffset(filesize - 1);
    else
        GotoOffset(WindowStart(*this) + WINDOWSIZE);
}

// The top moves past the next line feed, or by listrecordlength bytes when
// none comes first. A record that runs off the end of the buffer goes on in
// the next block: the scan never reads past the buffer.
void VoraFile::readonelineforward() {
    // An empty file has no line to step to: its cursor stays on offset 0.
    if (!buffer || filesize == 0)
        return;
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
        if (bufferreadoffset + listviewoffset >= filesize)
            break;
        GotoOffset(bufferreadoffset + listviewoffset);
        PutCursorOnListTop(*this);
    }
    if (listviewoffset < BUFFERBYTES && IsLineEnd(*this, buffer[listviewoffset]))
        ++listviewoffset;
    if (listviewoffset > BUFFERSIZE) {
        GotoOffset(bufferreadoffset + listviewoffset);
        PutCursorOnListTop(*this);
    } else {
        windowoffset = listviewoffset;
    }
}

// The top moves back to the start of the previous text line, or by
// listrecordlength bytes when that line is longer. The line feed that ends
// the previous line does not stop the step.
void VoraFile::readonelinebackward() {
    if (!buffer)
        return;
    std::uint64_t k = 0;
    for (;;) {
        if (listviewoffset == 0) {
            if (bufferreadoffset == 0) {
                GotoOffset(0);
                listviewoffset = 0;
                return;
            }
            GotoOffset(bufferreadoffset - 1);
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
        return;
    }
    GotoOffset(bufferreadoffset + listviewoffset);
    PutCursorOnListTop(*this);
}
