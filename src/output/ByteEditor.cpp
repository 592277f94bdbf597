// The byte editor: overwrites bytes shown in the hex view, in hex digits or
// as characters, in a private copy that is written back on request.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/HexView.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "shell/Boxes.h"
#include "shell/Characters.h"
#include "shell/Keys.h"
#include "shell/Screen.h"

enum editmodetype { EDITHEX = 0, EDITCHAR = 1 };

namespace {

using namespace keycode;

constexpr std::uint32_t kEditBytes = 2000;

// Where the hex view draws byte (xpos, ypos), inside the text window that
// starts at screen row 2: further right when the file's offsets are wider.
int HexColumn(int xpos) {
    return RowLayout(vorafile[current_file]).hex_column + 3 * xpos;
}
int CharColumn(int xpos) {
    return RowLayout(vorafile[current_file]).char_column + xpos;
}

void DrawPair(int xpos, int ypos, int value) {
    dos::gotoxy(HexColumn(xpos), ypos + 1);
    dos::cprintf("%02X\b\b", value);
}

void DrawLowDigit(int xpos, int ypos, int value) {
    dos::gotoxy(HexColumn(xpos) + 1, ypos + 1);
    dos::cprintf("%X\b", value & 15);
}

// The character column cell, shown as the hex view shows it (after
// translation), so that a control code cannot move the console's cursor.
void DrawChar(int xpos, int ypos, std::uint8_t shown) {
    if (xpos >= RowLayout(vorafile[current_file]).chars_shown)
        return;
    dos::gotoxy(CharColumn(xpos), ypos + 1);
    dos::cprintf("%c\b", ShownCharacter(shown));
}

// One call of the editor: the working copy of the bytes from the view's
// first shown byte on, the edit cursor on it and the typing mode.
class EditSession {
public:
    EditSession(VoraFile& file, std::uint32_t bufferlength)
        : file_(file), view_(file.WindowBytes()), bufferlength_(bufferlength),
          lastline_(static_cast<int>(WINDOWSIZE / LINESIZE) - 1) {
        std::memcpy(editbuff_.data(), view_, bufferlength_);
        StartOnTheViewCursor();
    }

    // Takes keys until Esc.
    void Run() {
        const ViewOverlay overlay([this] { FollowNewScreen(); });
        int ch = 0;
        while (ch != kEsc) {
            const int lastchar = editbuff_[Index()];
            // The cursor may have moved with a new screen size: the key waits
            // until the cursor is drawn where it is now.
            if (!WaitAtCursor(lastchar))
                continue;
            ch = ReadKeyAtCursor(lastchar);
            ch = Type(ch, lastchar);
            ShowIfChanged(lastchar);
            Move(ch);
        }
    }

    bool Changed() const { return std::memcmp(editbuff_.data(), view_, bufferlength_) != 0; }
    const std::uint8_t* Copy() const { return editbuff_.data(); }
    std::uint32_t Length() const { return bufferlength_; }

private:
    std::size_t Index() const { return static_cast<std::size_t>(ypos_ * 16 + xpos_); }
    bool Reaches(int x, int y) const {
        return static_cast<std::uint32_t>(y * 16 + x) < bufferlength_;
    }

    // The byte under the view's cursor; a cursor left past the end by the
    // list view starts on the last byte.
    void StartOnTheViewCursor() {
        xpos_ = file_.column;
        ypos_ = file_.row;
        if (!Reaches(xpos_, ypos_)) {
            xpos_ = static_cast<int>((bufferlength_ - 1) % 16);
            ypos_ = static_cast<int>((bufferlength_ - 1) / 16);
        }
    }

    std::uint8_t Shown(std::uint8_t b) const {
        file_.TableConvert(&b, 1);
        return b;
    }

    // The cell the edit cursor is on: a pair, the low digit, or the character.
    void DrawCursorCell(int value) const {
        if (editmode_ == EDITCHAR)
            DrawChar(xpos_, ypos_, Shown(static_cast<std::uint8_t>(value)));
        else if (hexcharpos_ == 1)
            DrawPair(xpos_, ypos_, value);
        else
            DrawLowDigit(xpos_, ypos_, value);
    }

    // A new terminal size redraws the view from the file: the changed bytes
    // go back over it, and the cursor stays within the rows now shown (the
    // window holds still while editing, so a cursor below them moves up).
    void FollowNewScreen() {
        lastline_ = static_cast<int>(WINDOWSIZE / LINESIZE) - 1;
        ypos_ = std::min(ypos_, lastline_);
        file_.row = static_cast<std::uint16_t>(std::min<int>(file_.row, lastline_));
        dos::window(1, 2, 80, orgwindow.screenheight);
        dos::textcolor(15);
        dos::textbackground(0);
        const auto shown = std::min<std::uint32_t>(bufferlength_, WINDOWSIZE);
        for (std::uint32_t i = 0; i < shown; ++i) {
            if (editbuff_[i] == view_[i])
                continue;
            const int x = static_cast<int>(i % 16), y = static_cast<int>(i / 16);
            DrawPair(x, y, editbuff_[i]);
            DrawChar(x, y, Shown(editbuff_[i]));
        }
        relaid_ = true;
    }

    // Draws the edit cursor, yellow on blue over an unedited byte and on
    // black over an edited one, and waits for a key (no polling loop); false
    // when a new screen size came meanwhile.
    bool WaitAtCursor(int currentchar) {
        const int background = currentchar == view_[Index()] ? 1 : 0;
        dos::textcolor(14);
        dos::textbackground(background);
        DrawCursorCell(currentchar);
        dos::waitkey();
        return !std::exchange(relaid_, false);
    }

    // Takes the highlight off the cell and reads the key.
    int ReadKeyAtCursor(int currentchar) const {
        cursor(0);
        dos::textcolor(7);
        DrawCursorCell(currentchar);
        dos::textcolor(14);
        const int ch = Vora_getch();
        dos::_setcursortype(dos::_SOLIDCURSOR);
        return ch;
    }

    // A hex digit or a character typed into the byte; the key as it counts
    // from here on: Right once a byte is complete.
    int Type(int ch, int lastchar) {
        std::uint8_t& byte = editbuff_[Index()];
        if (editmode_ == EDITHEX && ch < kExtended && HexDigitValue(ch) >= 0) {
            const int v = HexDigitValue(ch);
            if (hexcharpos_ == 1) {
                byte = static_cast<std::uint8_t>(v * 16 + (byte & 15));
                hexcharpos_ = 2;
                dos::textcolor(15);
                dos::textbackground(byte == lastchar ? 1 : 0);
                DrawPair(xpos_, ypos_, byte);
                return ch;
            }
            byte = static_cast<std::uint8_t>((byte & 240) + v);
            hexcharpos_ = 1;
            return kRight;
        }
        if (editmode_ == EDITCHAR && ch >= 32 && ch < kExtended) {
            byte = static_cast<std::uint8_t>(ch & 0xFF);
            return kRight;
        }
        return ch;
    }

    // A byte the key changed: its pair and its character white on black.
    void ShowIfChanged(int lastchar) const {
        const std::uint8_t byte = editbuff_[Index()];
        if (byte == lastchar)
            return;
        dos::textcolor(15);
        dos::textbackground(0);
        DrawPair(xpos_, ypos_, byte);
        DrawChar(xpos_, ypos_, Shown(byte));
    }

    // The moves inside the lines shown, never past the last valid byte.
    void Move(int ch) {
        switch (ch) {
        case kTab:
            editmode_ = editmode_ == EDITHEX ? EDITCHAR : EDITHEX;
            break;
        case kLeft:
            hexcharpos_ = 1;
            if (xpos_ > 0) {
                --xpos_;
            } else if (ypos_ > 0) {
                --ypos_;
                xpos_ = 15;
            }
            break;
        case kRight: {
            hexcharpos_ = 1;
            int nx = xpos_, ny = ypos_;
            if (xpos_ < 15) {
                ++nx;
            } else if (ypos_ < lastline_) {
                ++ny;
                nx = 0;
            }
            if (Reaches(nx, ny)) {
                xpos_ = nx;
                ypos_ = ny;
            }
            break;
        }
        case kUp:
            if (ypos_ > 0)
                --ypos_;
            break;
        case kDown:
            if (ypos_ < lastline_ && Reaches(xpos_, ypos_ + 1))
                ++ypos_;
            break;
        default:
            break;
        }
    }

    VoraFile& file_;
    const std::uint8_t* const view_;
    const std::uint32_t bufferlength_;
    int lastline_;
    bool relaid_ = false;
    std::array<std::uint8_t, kEditBytes> editbuff_{};
    int xpos_ = 0;
    int ypos_ = 0;
    int hexcharpos_ = 1;
    editmodetype editmode_ = EDITHEX;
};

// What stands in the way of a save, as the disk shows it just before.
enum class Obstacle { none, other_file, changed, unreadable };

// Whether saving would write over something the user did not see: the name
// now leads to another file, the file no longer reaches the last changed
// byte, or a byte on disk under the edit is no longer the one the editor
// started from. A touch, or bytes written elsewhere in the file (by another
// slot too), stand in no save's way.
Obstacle CheckOnDisk(const VoraFile& file, const std::uint8_t* editbuff, std::uint32_t length,
                     int& err) {
    if (!file.bytes.IsStill(file.filename.c_str()))
        return Obstacle::other_file;
    const std::uint8_t* const view = file.WindowBytes();
    std::uint32_t first = 0, end = length;
    while (first < end && editbuff[first] == view[first])
        ++first;
    while (end > first && editbuff[end - 1] == view[end - 1])
        --end;
    if (first == end)
        return Obstacle::none;
    const std::uint64_t viewstart = file.bufferreadoffset + file.windowoffset;
    const std::int64_t now = file.bytes.Length();
    if (now < 0) {
        err = dos::last_error();
        return Obstacle::unreadable;
    }
    if (static_cast<std::uint64_t>(now) < viewstart + end)
        return Obstacle::changed;
    std::array<std::uint8_t, kEditBytes> ondisk{};
    const std::uint32_t count = end - first;
    const dos::Moved got = file.bytes.ReadAt(viewstart + first, {ondisk.data(), count});
    if (got.bytes == 0 && got.error != 0) {
        err = got.error;
        return Obstacle::unreadable;
    }
    // Fewer bytes than the length promised: cut meanwhile.
    if (got.bytes != count)
        return Obstacle::changed;
    for (std::uint32_t i = first; i < end; ++i)
        if (editbuff[i] != view[i] && ondisk[i - first] != view[i])
            return Obstacle::changed;
    return Obstacle::none;
}

void ReportWithError(const char* text, int err) {
    char line[76];
    std::snprintf(line, sizeof line, "%s%s", text, std::strerror(err));
    ErrorBox(line);
}

// Opens the file the name leads to now in place of the one the slot read,
// for writing if it may; false, and the slot as it was, when none opens.
bool ReopenByName(VoraFile& file) {
    FileBytes now;
    const FileBytes::Opened opened = now.Open(file.filename.c_str());
    if (opened == FileBytes::Opened::failed)
        return false;
    file.bytes = std::move(now);
    file.writemode = opened == FileBytes::Opened::read_write ? 1 : 0;
    file.TakeUpFile();
    return true;
}

// Says why nothing was saved, and has the slot take up the file as it is
// now, so that the next edit starts from what the disk holds.
void Refuse(VoraFile& file, Obstacle why, int err) {
    switch (why) {
    case Obstacle::other_file:
        if (ReopenByName(file))
            ErrorBox("Another file now has this name: nothing saved; it is shown now.");
        else
            ErrorBox("The name no longer leads to the file that was read: nothing saved.");
        break;
    case Obstacle::changed:
        file.TakeUpFile();
        ErrorBox("The file changed on disk since it was read: nothing saved.");
        break;
    case Obstacle::unreadable:
        ReportWithError("Could not read the file to check it, nothing saved: ", err);
        break;
    case Obstacle::none:
        break;
    }
}

// True when nothing stands in the way of the save; else says what does.
bool MaySave(VoraFile& file, const EditSession& session) {
    int err = 0;
    const Obstacle why = CheckOnDisk(file, session.Copy(), session.Length(), err);
    if (why == Obstacle::none)
        return true;
    Refuse(file, why, err);
    return false;
}

// Writes each run of changed bytes in place, then flushes them to the disk;
// the view buffer takes a run only once it is written. After a failure the
// bytes are read back, so the view shows what the file holds.
void SaveEdits(VoraFile& file, const std::uint8_t* editbuff, std::uint32_t bufferlength) {
    std::uint8_t* const view = file.WindowBytes();
    const std::uint64_t viewstart = file.bufferreadoffset + file.windowoffset;
    bool reached = false; // some changed byte is in the file
    std::uint32_t i = 0;
    while (i < bufferlength) {
        if (editbuff[i] == view[i]) {
            ++i;
            continue;
        }
        std::uint32_t end = i + 1;
        while (end < bufferlength && editbuff[end] != view[end])
            ++end;
        const std::uint32_t count = end - i;
        const dos::Moved written = file.bytes.WriteAt(viewstart + i, {editbuff + i, count});
        if (written.bytes != count) {
            const int err = written.error;
            std::array<std::uint8_t, kEditBytes> ondisk{};
            if (file.bytes.ReadAt(viewstart + i, {ondisk.data(), count}).bytes == count) {
                reached = reached || std::memcmp(view + i, ondisk.data(), count) != 0;
                std::memcpy(view + i, ondisk.data(), count);
            } else {
                // What the failed write left cannot be told.
                reached = true;
            }
            file.readstamp = file.bytes.Stamp();
            ReportWithError(reached ? "Part of the change may have reached the file: "
                                    : "Could not save the changes: ",
                            err);
            return;
        }
        std::memcpy(view + i, editbuff + i, count);
        reached = true;
        i = end;
    }
    const int err = file.bytes.Flush();
    // The file as the editor's own hand left it: the view holds its bytes.
    file.readstamp = file.bytes.Stamp();
    if (err != 0)
        ReportWithError("Could not flush the changes to the disk: ", err);
}

// The question, asked only when a byte differs, and the answer acted on.
void OfferSave(VoraFile& file, const EditSession& session) {
    if (!session.Changed() || !MaySave(file, session))
        return;
    char question[80];
    std::snprintf(question, sizeof question, "%lu Byte Buffer has been modified. SAVE (Y/N)?",
                  static_cast<unsigned long>(session.Length()));
    if (YesNoBox(question) != 1) {
        MessageBox("File unchanged.", 2);
        return;
    }
    // The question may have waited while another program wrote.
    if (!MaySave(file, session))
        return;
    SaveEdits(file, session.Copy(), session.Length());
}

} // namespace

void VoraFile::Edit() {
    if (writemode == 0) {
        MessageBox("File was opened for READ only", 2);
        return;
    }
    if (mode == LISTVIEW) {
        MessageBox("Edit only works in HEX view", 2);
        return;
    }
    const std::uint64_t viewstart = bufferreadoffset + windowoffset;
    const std::uint64_t fileleft = filesize > viewstart ? filesize - viewstart : 0;
    if (!WindowBytes() || fileleft == 0) {
        MessageBox("No bytes to edit in this view.", 2);
        return;
    }
    EditSession session(*this,
                        static_cast<std::uint32_t>(fileleft < kEditBytes ? fileleft : kEditBytes));

    dos::text_info screen{};
    dos::gettextinfo(&screen);
    dos::_setcursortype(dos::_SOLIDCURSOR);
    dos::window(1, 2, 80, screen.screenheight);
    session.Run();
    dos::window(1, 1, orgwindow.screenwidth, orgwindow.screenheight);

    OfferSave(*this, session);
    cursor(0);
}
