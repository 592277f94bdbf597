// The byte editor: overwrites, inserts and deletes bytes shown in the hex
// view, in hex digits or as characters, in a private copy that is written
// back on request, each change a step that can be taken back.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/HexView.h"
#include "fileview/VoraFile.h"
#include "output/EditHistory.h"
#include "platform/DosFile.h"
#include "shell/Boxes.h"
#include "shell/Characters.h"
#include "shell/Keys.h"
#include "shell/Screen.h"

enum editmodetype { EDITHEX = 0, EDITCHAR = 1 };

namespace {

using namespace keycode;

constexpr std::uint32_t kEditBytes = 2000;
constexpr int kRedo = 18; // Ctrl-R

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
          lastline_(static_cast<int>(WINDOWSIZE / LINESIZE) - 1), history_({view_, bufferlength_}) {
        StartOnTheViewCursor();
    }

    // Takes keys until Esc.
    void Run() {
        const ViewOverlay overlay([this] { FollowNewScreen(); });
        int ch = 0;
        while (ch != kEsc) {
            const int lastchar = history_.At(Index());
            // The cursor may have moved with a new screen size: the key waits
            // until the cursor is drawn where it is now.
            if (!WaitAtCursor(lastchar))
                continue;
            ch = ReadKeyAtCursor(lastchar);
            if (TakeBack(ch) || ChangeLength(ch))
                continue;
            ch = Type(ch, lastchar);
            ShowIfChanged(lastchar);
            Move(ch);
        }
        if (inserting_)
            DrawInsertMark(false);
    }

    bool Changed() const { return history_.Changed(); }
    bool LengthChanged() const { return history_.LengthChanged(); }
    const EditHistory& History() const { return history_; }
    const std::uint8_t* Copy() const { return history_.Bytes().data(); }
    // The bytes the copy was taken from.
    std::uint32_t Length() const { return bufferlength_; }

private:
    std::size_t Index() const { return static_cast<std::size_t>(ypos_ * 16 + xpos_); }
    bool Reaches(int x, int y) const {
        return static_cast<std::size_t>(y * 16 + x) < history_.Length();
    }

    // Puts the cursor on byte i of the copy, or on its last byte, within the
    // lines shown.
    void GoTo(std::size_t i) {
        i = std::min(i, history_.Length() - 1);
        i = std::min(i, static_cast<std::size_t>(16 * (lastline_ + 1) - 1));
        xpos_ = static_cast<int>(i % 16);
        ypos_ = static_cast<int>(i / 16);
        hexcharpos_ = 1;
    }

    // Draws the cells of the copy from byte first up to end (at most to the
    // last line shown) in the colours that say whether each differs from the
    // file; past the copy's end, blanks as the view has there.
    void RedrawFrom(std::size_t first, std::size_t end = SIZE_MAX) const {
        const auto cells = std::min(end, static_cast<std::size_t>(16 * (lastline_ + 1)));
        for (std::size_t i = first; i < cells; ++i) {
            const int x = static_cast<int>(i % 16), y = static_cast<int>(i / 16);
            if (i >= history_.Length()) {
                dos::textcolor(7);
                dos::textbackground(1);
                dos::gotoxy(HexColumn(x), y + 1);
                dos::cprintf("  \b\b");
                if (x < RowLayout(vorafile[current_file]).chars_shown) {
                    dos::gotoxy(CharColumn(x), y + 1);
                    dos::cprintf(" \b");
                }
                continue;
            }
            const bool same = history_.SameAsFile(i);
            dos::textcolor(same ? 7 : 15);
            dos::textbackground(same ? 1 : 0);
            DrawPair(x, y, history_.At(i));
            DrawChar(x, y, Shown(history_.At(i)));
        }
    }

    // Backspace and Ctrl-R: the last change taken back, or made again, the
    // cursor on the byte it changed. False for any other key.
    bool TakeBack(int ch) {
        if (ch != kBackspace && ch != kRedo)
            return false;
        const std::size_t length = history_.Length();
        const std::optional<std::size_t> at = ch == kBackspace ? history_.Undo() : history_.Redo();
        if (!at)
            return true;
        GoTo(*at);
        // A byte that came or went moves the ones after it.
        RedrawFrom(*at, history_.Length() != length ? SIZE_MAX : *at + 1);
        return true;
    }

    // Whether the file's length may change; asked of the file once, with the
    // reason shown when it may not.
    bool MayChangeLength() {
        if (length_checked_)
            return true;
        const char* why = nullptr;
        switch (file_.bytes.CheckRewrite(file_.filename.c_str())) {
        case dos::RewriteBar::none:
            length_checked_ = true;
            return true;
        case dos::RewriteBar::hard_links:
            why = "The file has other hard links: its length cannot change.";
            break;
        case dos::RewriteBar::directory:
            why = "Its directory cannot be written: its length cannot change.";
            break;
        case dos::RewriteBar::device:
            why = "A disk's length cannot change.";
            break;
        case dos::RewriteBar::space:
            why = "Less free space than the file's length: it cannot change.";
            break;
        case dos::RewriteBar::unknown:
            why = "The file cannot be looked at: its length cannot change.";
            break;
        }
        MessageBox(why, 2);
        return false;
    }

    // "INS" on the separator row while inserting; the row's line again after.
    void DrawInsertMark(bool on) const {
        dos::textcolor(on ? 14 : 15);
        dos::textbackground(1);
        dos::gotoxy(74, orgwindow.screenheight - 3);
        if (on)
            dos::cprintf(" INS ");
        else
            dos::cprintf("\xC4\xC4\xC4\xC4\xC4");
    }

    // Ins switches between overwriting and inserting; Del deletes the byte
    // under the cursor. False for any other key.
    bool ChangeLength(int ch) {
        if (ch != kIns && ch != kDel)
            return false;
        if ((ch == kDel || !inserting_) && !MayChangeLength())
            return true;
        if (ch == kIns) {
            inserting_ = !inserting_;
            DrawInsertMark(inserting_);
            return true;
        }
        // The copy keeps one byte: the cursor always stands on one.
        if (history_.Length() > 1) {
            const std::size_t at = Index();
            history_.Delete(at);
            GoTo(at);
            RedrawFrom(at);
        }
        hexcharpos_ = 1;
        return true;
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
        if (history_.LengthChanged()) {
            RedrawFrom(0);
        } else {
            dos::textcolor(15);
            dos::textbackground(0);
            const auto shown = std::min<std::uint32_t>(bufferlength_, WINDOWSIZE);
            for (std::uint32_t i = 0; i < shown; ++i) {
                if (history_.SameAsFile(i))
                    continue;
                const int x = static_cast<int>(i % 16), y = static_cast<int>(i / 16);
                DrawPair(x, y, history_.At(i));
                DrawChar(x, y, Shown(history_.At(i)));
            }
        }
        if (inserting_)
            DrawInsertMark(true);
        relaid_ = true;
    }

    // Draws the edit cursor, yellow on blue over an unedited byte and on
    // black over an edited one, and waits for a key (no polling loop); false
    // when a new screen size came meanwhile.
    bool WaitAtCursor(int currentchar) {
        const int background = history_.SameAsFile(Index()) ? 1 : 0;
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

    // A hex digit or a character typed into the byte, or, while inserting,
    // into a new byte before it; the key as it counts from here on: Right
    // once a byte is complete.
    int Type(int ch, int lastchar) {
        const std::size_t at = Index();
        if (editmode_ == EDITHEX && ch < kExtended && HexDigitValue(ch) >= 0) {
            const int v = HexDigitValue(ch);
            if (hexcharpos_ == 1 && inserting_) {
                history_.Insert(at, static_cast<std::uint8_t>(v * 16));
                hexcharpos_ = 2;
                RedrawFrom(at);
                return ch;
            }
            const std::uint8_t byte = history_.At(at);
            if (hexcharpos_ == 1) {
                history_.Overwrite(at, static_cast<std::uint8_t>(v * 16 + (byte & 15)));
                hexcharpos_ = 2;
                dos::textcolor(15);
                dos::textbackground(history_.At(at) == lastchar ? 1 : 0);
                DrawPair(xpos_, ypos_, history_.At(at));
                return ch;
            }
            history_.Overwrite(at, static_cast<std::uint8_t>((byte & 240) + v), true);
            hexcharpos_ = 1;
            return kRight;
        }
        if (editmode_ == EDITCHAR && ch >= 32 && ch < kExtended) {
            if (inserting_) {
                history_.Insert(at, static_cast<std::uint8_t>(ch & 0xFF));
                RedrawFrom(at);
            } else {
                history_.Overwrite(at, static_cast<std::uint8_t>(ch & 0xFF));
            }
            return kRight;
        }
        return ch;
    }

    // A byte the key changed: its pair and its character white on black.
    void ShowIfChanged(int lastchar) const {
        const std::uint8_t byte = history_.At(Index());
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
    EditHistory history_;
    bool inserting_ = false;
    bool length_checked_ = false;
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
    // Saves of the file the slot held cannot be taken back in another.
    file.saves.clear();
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

// Writes the changed bytes in place in one write, then flushes them to the
// disk: the stretch from the first changed byte to the last, as the disk
// holds it just before (bytes another program wrote between the changes
// stay theirs), with the changes laid over it. One write, so a save cut
// short at any call leaves the old bytes or the new ones, never some runs
// of the change. After a failure the bytes are read back, so the view
// shows what the file holds.
void SaveEdits(VoraFile& file, const std::uint8_t* editbuff, std::uint32_t bufferlength) {
    std::uint8_t* const view = file.WindowBytes();
    const std::uint64_t viewstart = file.bufferreadoffset + file.windowoffset;
    std::uint32_t first = 0, end = bufferlength;
    while (first < end && editbuff[first] == view[first])
        ++first;
    while (end > first && editbuff[end - 1] == view[end - 1])
        --end;
    if (first == end)
        return;
    const std::uint32_t count = end - first;
    const std::uint64_t at = viewstart + first;
    SaveRecord record;
    record.prior = file.bytes.Stamp();

    std::vector<std::uint8_t> before(count), after(count);
    const dos::Moved got = file.bytes.ReadAt(at, before);
    if (got.bytes != count) {
        file.TakeUpFile();
        if (got.error != 0)
            ReportWithError("Could not read the file to check it, nothing saved: ", got.error);
        else
            ErrorBox("The file changed on disk since it was read: nothing saved.");
        return;
    }
    for (std::uint32_t i = 0; i < count; ++i)
        after[i] = editbuff[first + i] != view[first + i] ? editbuff[first + i] : before[i];

    const dos::Moved written = file.bytes.WriteAt(at, after);
    if (written.bytes != count) {
        std::vector<std::uint8_t> ondisk(count);
        bool reached = written.bytes > 0;
        if (file.bytes.ReadAt(at, ondisk).bytes == count) {
            reached = ondisk != before;
            std::memcpy(view + first, ondisk.data(), count);
        } else {
            // What the failed write left cannot be told.
            reached = true;
        }
        file.readstamp = file.bytes.Stamp();
        ReportWithError(reached ? "Part of the change may have reached the file: "
                                : "Could not save the changes: ",
                        written.error);
        return;
    }
    std::memcpy(view + first, after.data(), count);
    record.offset = at;
    record.length = count;
    record.runs.push_back({at, std::move(before), std::move(after)});
    const int err = file.bytes.Flush();
    // The file as the editor's own hand left it: the view holds its bytes.
    file.readstamp = file.bytes.Stamp();
    record.after = file.readstamp;
    file.saves.push_back(std::move(record));
    if (err != 0)
        ReportWithError("Could not flush the changes to the disk: ", err);
}

// The other slots that hold the file of slot file.
std::vector<VoraFile*> SameFileSlots(const VoraFile& file) {
    std::vector<VoraFile*> slots;
    for (VoraFile& other : vorafile)
        if (&other != &file && other.bytes.SameAs(file.bytes))
            slots.push_back(&other);
    return slots;
}

// Slots that held the file before a rewrite take up the file the name
// leads to now.
void FollowRewrite(const std::vector<VoraFile*>& slots) {
    for (VoraFile* other : slots) {
        std::vector<SaveRecord> saves = std::move(other->saves);
        if (ReopenByName(*other))
            other->saves = std::move(saves);
    }
}

// The file as the rewrite was asked to leave it is in place: the slot
// holds the new file; a failure says what it left.
bool TakeUpRewrite(VoraFile& file, dos::Rewritten done, FileBytes& made,
                   const std::vector<VoraFile*>& others) {
    switch (done.outcome) {
    case dos::RewriteOutcome::replaced:
        Refuse(file, Obstacle::other_file, 0);
        return false;
    case dos::RewriteOutcome::failed:
        ReportWithError("Could not save the changes: ", done.error);
        return false;
    case dos::RewriteOutcome::saved:
    case dos::RewriteOutcome::not_lasting:
        break;
    }
    file.bytes = std::move(made);
    file.TakeUpFile();
    FollowRewrite(others);
    if (done.outcome == dos::RewriteOutcome::not_lasting)
        ReportWithError("Saved, but the directory could not be flushed: ", done.error);
    return true;
}

// Whether the bytes a save of a changed length replaces are still those
// the editor started from, with the file reaching past them.
Obstacle CheckStretch(const VoraFile& file, std::uint64_t at, std::size_t removed, int& err) {
    if (!file.bytes.IsStill(file.filename.c_str()))
        return Obstacle::other_file;
    const std::uint64_t viewstart = file.bufferreadoffset + file.windowoffset;
    const std::int64_t now = file.bytes.Length();
    if (now < 0) {
        err = dos::last_error();
        return Obstacle::unreadable;
    }
    if (static_cast<std::uint64_t>(now) < viewstart + at + removed)
        return Obstacle::changed;
    std::vector<std::uint8_t> ondisk(removed);
    const dos::Moved got = file.bytes.ReadAt(viewstart + at, ondisk);
    if (got.bytes == 0 && got.error != 0 && removed != 0) {
        err = got.error;
        return Obstacle::unreadable;
    }
    if (got.bytes != removed ||
        (removed != 0 && std::memcmp(ondisk.data(), file.WindowBytes() + at, removed) != 0))
        return Obstacle::changed;
    return Obstacle::none;
}

bool MayRewrite(VoraFile& file, const EditHistory::Stretch& d) {
    int err = 0;
    const Obstacle why = CheckStretch(file, d.at, d.removed, err);
    if (why == Obstacle::none)
        return true;
    Refuse(file, why, err);
    return false;
}

// A save that changes the file's length: the question says by how much,
// and the file is written anew.
void OfferRewrite(VoraFile& file, const EditSession& session) {
    const EditHistory::Stretch d = session.History().Difference();
    if (!MayRewrite(file, d))
        return;
    const bool grows = d.inserted > d.removed;
    const std::size_t by = grows ? d.inserted - d.removed : d.removed - d.inserted;
    char question[80];
    std::snprintf(question, sizeof question, "File %s by %lu byte%s. SAVE (Y/N)?",
                  grows ? "grows" : "shrinks", static_cast<unsigned long>(by), by == 1 ? "" : "s");
    if (YesNoBox(question) != 1) {
        MessageBox("File unchanged.", 2);
        return;
    }
    if (!MayRewrite(file, d))
        return;
    const std::uint64_t at = file.bufferreadoffset + file.windowoffset + d.at;
    const std::vector<VoraFile*> others = SameFileSlots(file);
    FileBytes made;
    SaveRecord record;
    record.offset = at;
    record.length = d.inserted != 0 ? d.inserted : d.removed;
    record.prior = file.bytes.Stamp();
    const dos::Rewritten done =
        file.bytes.Rewrite(file.filename.c_str(), at, d.removed,
                           {session.Copy() + d.at, d.inserted}, file.bytes, made);
    if (done.handle >= 0)
        record.before = std::move(file.bytes);
    if (!TakeUpRewrite(file, done, made, others))
        return;
    record.after = file.bytes.Stamp();
    file.saves.push_back(std::move(record));
}

// The question, asked only when a byte differs, and the answer acted on.
void OfferSave(VoraFile& file, const EditSession& session) {
    if (session.Changed() && session.LengthChanged()) {
        OfferRewrite(file, session);
        return;
    }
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

// Puts back the bytes a save in place wrote over, if the file still holds
// what it wrote; the error of a write or flush that failed, -1 when the
// file changed.
int UndoInPlace(VoraFile& file, const SaveRecord& save) {
    for (const SaveRecord::Run& run : save.runs) {
        std::vector<std::uint8_t> ondisk(run.after.size());
        const dos::Moved got = file.bytes.ReadAt(run.offset, ondisk);
        if (got.bytes != ondisk.size())
            return got.error != 0 ? got.error : -1;
        if (ondisk != run.after)
            return -1;
    }
    for (const SaveRecord::Run& run : save.runs) {
        const dos::Moved put = file.bytes.WriteAt(run.offset, run.before);
        if (put.bytes != run.before.size())
            return put.error;
    }
    return file.bytes.Flush();
}

} // namespace

void VoraFile::UndoSave() {
    if (saves.empty()) {
        MessageBox("No save to undo.", 2);
        return;
    }
    const SaveRecord& last = saves.back();
    char question[80];
    std::snprintf(question, sizeof question, "Undo the last save of %llu bytes at %llu (Y/N)?",
                  static_cast<unsigned long long>(last.length),
                  static_cast<unsigned long long>(last.offset));
    if (YesNoBox(question) != 1) {
        MessageBox("File unchanged.", 2);
        return;
    }
    // A save in place is checked by its bytes; a file written anew as a
    // whole, by its stamp.
    if (!bytes.IsStill(filename.c_str()) || (last.before.IsOpen() && bytes.Stamp() != last.after)) {
        ErrorBox("The file changed on disk since that save: nothing undone.");
        return;
    }
    const dos::FileStamp prior = last.prior, after = last.after;
    const std::vector<VoraFile*> others = SameFileSlots(*this);
    if (last.before.IsOpen()) {
        FileBytes made;
        // The old file whole, through the same safe rewrite.
        const dos::Rewritten done =
            last.before.Rewrite(filename.c_str(), UINT64_MAX, 0, {}, bytes, made);
        if (!TakeUpRewrite(*this, done, made, others))
            return;
    } else {
        const int err = UndoInPlace(*this, last);
        TakeUpFile();
        for (VoraFile* other : others)
            other->TakeUpFile();
        if (err == -1) {
            ErrorBox("The file changed on disk since that save: nothing undone.");
            return;
        }
        if (err != 0) {
            ReportWithError("Could not undo the save: ", err);
            return;
        }
    }
    saves.pop_back();
    // The save before it finds the file as it left it, by a new stamp.
    if (!saves.empty() && saves.back().after == prior && after != prior)
        saves.back().after = bytes.Stamp();
}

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
