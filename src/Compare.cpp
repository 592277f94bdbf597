// The comparison screen: a window of its own over the view and the status
// lines, drawn from the two slots at the comparison's cursor, its keys read
// here until Alt-D or Esc. The scans are the difference scan's; this file
// draws, asks and reports.
#include "Compare.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/HexView.h"
#include "fileview/VoraFile.h"
#include "platform/ScreenText.h"
#include "search/DiffScan.h"
#include "search/Search.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"
#include "tools/Goto.h"
#include "tools/SlotField.h"

int CompareAtStart = 0;

namespace {

using namespace keycode;
using diff::Mode;
using diff::Pair;

// The colours: the data as the hex view has it, the cursor as there, and
// the differing bytes in a pair no other mark of the program uses (without
// colours, reversed: see the terminal's mono looks).
constexpr int kDataFore = 7, kDataBack = 1;
constexpr int kCursorFore = 15, kCursorBack = 4;
constexpr int kDiffFore = 14, kDiffBack = 5;
constexpr int kTitleFore = 15, kTitleBack = 3;

// How far the status line measures the run under the cursor.
constexpr std::uint64_t kMeasureLimit = 16 * 1024 * 1024;
// Scans shorter than this end before a progress window would be seen.
constexpr std::uint64_t kQuietBytes = 64 * 1024 * 1024;

// Rows of each half's hex lines at a screen height: the window covers all
// but the title row; two status rows at its bottom, a title row per half.
int HalfRows(int screen_rows) {
    return std::max((screen_rows - 3) / 2 - 1, 1);
}

// The progress window of a long scan, shown once it has run a while.
class Progress {
public:
    explicit Progress(const char* what) : what_(what) {}

    void Show(std::uint64_t done, std::uint64_t total) {
        if (!win_ && done < kQuietBytes)
            return;
        if (!win_) {
            win_ = std::make_unique<VirtWindow>(what_, "ESC to EXIT", 15, 2, 15, 2, 0, 7, 70, 10, 1, 1);
            win_->XYWrite(2, 2, "Comparing the two files.");
            win_->XYWrite(2, 4, "Percent Complete:");
            win_->Show(-1, -1);
        }
        const int percent = total == 0 ? 100 : static_cast<int>(std::min<std::uint64_t>(
                                                    done / (total / 100 + 1), 100));
        if (percent == last_)
            return;
        last_ = percent;
        DisplayGraph(win_.get(), 2, 5, 60, percent);
        win_->XYWrite(20, 4, "%3d%%", percent);
        win_->Update();
    }

private:
    const char* what_;
    std::unique_ptr<VirtWindow> win_;
    int last_ = -1;
};

class Comparison {
public:
    Comparison(std::span<VoraFile> slots, int first, int second, const MenuKey& menu)
        : top_(slots[static_cast<std::size_t>(first)]),
          bottom_(slots[static_cast<std::size_t>(second)]), first_(first), second_(second),
          menu_(menu), scan_(top_.bytes, bottom_.bytes) {
        const std::uint64_t start = top_.GetCurrentOffset();
        cur_ = {start, start};
        Clamp();
    }

    void Run() {
        // A new terminal size, met inside the key wait, draws at once.
        const ScreenFollower follower{[this] {
            Layout();
            Draw();
        }};
        Layout();
        for (;;) {
            Draw();
            // Keys typed while the screen was drawn are not acted on.
            DiscardWaitingKeys();
            int key = Vora_getch();
            if (key == kF10)
                key = menu_ ? menu_() : 0;
            if (key == kEsc || key == kAltD)
                break;
            Act(key);
        }
        win_.reset();
        // Both slots' cursors where the comparison's was.
        top_.GotoOffset(cur_.a);
        bottom_.GotoOffset(cur_.b);
    }

private:
    std::uint64_t Max() const { return std::max(scan_.LengthA(), scan_.LengthB()); }
    int Rows() const { return HalfRows(orgwindow.screenheight); }
    std::uint64_t Page() const { return 16 * static_cast<std::uint64_t>(Rows()); }

    // The window for the screen's height, made anew after a new size.
    void Layout() {
        win_.reset();
        const int h = orgwindow.screenheight;
        win_ = std::make_unique<VirtWindow>("", "", kDataFore, kDataBack, 15, 1, 15, 1, 80, h - 1, 0, 0);
        win_->Show(1, 2);
        FollowCursor();
    }

    // Keeps the cursor inside the files and on a row of the view.
    void Clamp() {
        if (mode_ == Mode::aligned) {
            const std::uint64_t last = Max() == 0 ? 0 : Max() - 1;
            cur_.a = cur_.b = std::min(cur_.a, last);
        } else {
            while ((cur_.a >= scan_.LengthA() && cur_.a > 0) && (cur_.b >= scan_.LengthB() && cur_.b > 0)) {
                --cur_.a;
                --cur_.b;
            }
        }
        FollowCursor();
    }

    void FollowCursor() {
        const std::uint64_t row = cur_.a - cur_.a % 16;
        if (row < view_)
            view_ = row;
        else if (row >= view_ + Page())
            view_ = row - Page() + 16;
        view_ -= view_ % 16;
    }

    // Moves both files forward by d bytes, as far as either has bytes.
    void Forward(std::uint64_t d) {
        std::uint64_t room = 0;
        if (mode_ == Mode::aligned)
            room = Max() == 0 ? 0 : Max() - 1 - cur_.a;
        else
            room = std::max(scan_.LengthA() > cur_.a ? scan_.LengthA() - 1 - cur_.a : 0,
                            scan_.LengthB() > cur_.b ? scan_.LengthB() - 1 - cur_.b : 0);
        d = std::min(d, room);
        cur_.a += d;
        cur_.b += d;
    }
    void Back(std::uint64_t d) {
        d = std::min({d, cur_.a, cur_.b});
        cur_.a -= d;
        cur_.b -= d;
    }

    void Act(int key) {
        scan_.TakeLengths();
        switch (key) {
        case kRight: Forward(1); break;
        case kLeft: Back(1); break;
        case kDown: Forward(16); break;
        case kUp: Back(16); break;
        case kPgDn: Forward(Page()); break;
        case kPgUp: Back(Page()); break;
        case kHome: cur_ = {0, 0}; break;
        case kEnd:
            if (mode_ == Mode::aligned)
                cur_.a = cur_.b = Max() == 0 ? 0 : Max() - 1;
            else
                cur_ = {scan_.LengthA() == 0 ? 0 : scan_.LengthA() - 1,
                        scan_.LengthB() == 0 ? 0 : scan_.LengthB() - 1};
            break;
        case kF4: GotoOffset(); break;
        case kAltH:
            top_.ToggleHexOffsets();
            bottom_.hexoffsets = top_.hexoffsets;
            break;
        case kAltE:
            top_.ToggleUsingEBCDIC();
            bottom_.using_EBCDIC = top_.using_EBCDIC;
            break;
        case kAltT:
            if (!top_.ToggleUsingTable() || !bottom_.ToggleUsingTable())
                MessageBox("You are already applying the EBCDIC table!", 2);
            break;
        case ']': Step(false); break;
        case '[': Step(true); break;
        case '#': Count(); break;
        case '=':
            mode_ = mode_ == Mode::aligned ? Mode::resync : Mode::aligned;
            if (mode_ == Mode::aligned)
                cur_.b = cur_.a;
            break;
        default: break;
        }
        Clamp();
    }

    // F4 on the upper file; the lower one keeps its distance.
    void GotoOffset() {
        top_.GotoOffset(cur_.a);
        Goto();
        const std::uint64_t to = top_.GetCurrentOffset();
        if (mode_ == Mode::aligned) {
            cur_ = {to, to};
        } else if (to >= cur_.a) {
            cur_.b += to - cur_.a;
            cur_.a = to;
        } else {
            const std::uint64_t back = std::min(cur_.a - to, cur_.b);
            cur_ = {cur_.a - back, cur_.b - back};
        }
    }

    diff::Watch WatchWith(Progress& progress) {
        return {[&progress](std::uint64_t done, std::uint64_t total) { progress.Show(done, total); },
                [] { return EscTyped(); }};
    }

    // "]" and "[": the cursor to the next or previous run's first byte.
    void Step(bool backward) {
        diff::Found f;
        {
            Progress progress("COMPARING . . . Please Wait.");
            const diff::Watch watch = WatchWith(progress);
            f = backward ? scan_.Previous(cur_, mode_, watch) : scan_.Next(cur_, mode_, watch);
        }
        switch (f.outcome) {
        case diff::Outcome::found: cur_ = f.at; break;
        case diff::Outcome::none:
            MessageBox(backward ? "No previous difference." : "No further difference.", 2);
            break;
        case diff::Outcome::stopped: MessageBox("Aborted by user.", 4); break;
        case diff::Outcome::failed: ErrorBox("Could not read the files to compare!"); break;
        }
    }

    // "#": the runs and their bytes over the whole pair.
    void Count() {
        diff::Counted c;
        {
            Progress progress("COUNTING DIFFERENCES . . . Please Wait.");
            c = scan_.Count(mode_, WatchWith(progress));
        }
        char text[120];
        switch (c.outcome) {
        case diff::Outcome::found:
        case diff::Outcome::none:
            std::snprintf(text, sizeof text, "%llu difference%s, %llu %s.",
                          static_cast<unsigned long long>(c.runs), c.runs == 1 ? "" : "s",
                          static_cast<unsigned long long>(c.bytes),
                          c.bytes == 1 ? "byte differs" : "bytes differ");
            MessageBox(text, 2);
            break;
        case diff::Outcome::stopped: MessageBox("Aborted by user.", 4); break;
        case diff::Outcome::failed: ErrorBox("Could not read the files to compare!"); break;
        }
    }

    // ---- drawing ----

    void Colors(int fore, int back) {
        win_->SetTextColor(fore);
        win_->SetTextBackground(back);
    }

    // A whole row of the window in one colour pair.
    void Line(int y, const std::string& text, int fore, int back) {
        Colors(fore, back);
        win_->GotoXY(1, y);
        win_->Write("%s", dos::text::Fit(text, 80, 0, true).c_str());
    }

    std::string Title(const VoraFile& f, int slot, std::uint64_t length) const {
        char head[32], tail[48];
        std::snprintf(head, sizeof head, " Slot %d: ", slot + 1);
        std::snprintf(tail, sizeof tail, f.hexoffsets ? "  Length: %llX" : "  Length: %llu",
                      static_cast<unsigned long long>(length));
        const int room = 80 - static_cast<int>(std::string(head).size() + std::string(tail).size());
        std::string name = f.GetDisplayName();
        const std::size_t slash = name.find_last_of('/');
        if (slash != std::string::npos)
            name = name.substr(slash + 1);
        return head + dos::text::Fit(dos::text::FromName(name, true), std::max(room, 1), 0, false) + tail;
    }

    // One half: its title at row y, then its rows of 16 bytes from first
    // (which may lie before the file's start, shown blank).
    void DrawHalf(int y, VoraFile& f, int slot, std::uint64_t length, std::int64_t first,
                  const std::vector<std::uint8_t>& marks, std::uint64_t cursor) {
        Line(y, Title(f, slot, length), kTitleFore, kTitleBack);
        const HexRowLayout layout = RowLayout(OffsetDigits(Max(), top_.hexoffsets != 0));
        const std::size_t n = static_cast<std::size_t>(Page());
        std::vector<std::uint8_t> bytes(n, 0);
        std::uint64_t have = 0; // bytes read from the first one that exists
        const std::uint64_t from = first < 0 ? 0 : static_cast<std::uint64_t>(first);
        const std::size_t skip = first < 0 ? static_cast<std::size_t>(-first) : 0;
        if (skip < n && from < length) {
            const dos::Moved m =
                f.bytes.ReadAt(from, std::span(bytes.data() + skip, n - skip));
            have = m.bytes;
        }
        for (int r = 0; r < Rows(); ++r) {
            const std::int64_t line = first + 16 * r;
            win_->GotoXY(1, y + 1 + r);
            Colors(1, 7);
            if (line < 0)
                win_->Write("%*s", layout.offset_digits, "");
            else
                win_->Write(f.hexoffsets ? "%0*llX" : "%0*llu", layout.offset_digits,
                            static_cast<unsigned long long>(line));
            Colors(kDataFore, kDataBack);
            win_->Write("%*s", layout.gap, "");
            std::array<std::uint8_t, 16> shown{};
            for (int k = 0; k < 16; ++k)
                shown[static_cast<std::size_t>(k)] = bytes[static_cast<std::size_t>(16 * r + k)];
            f.TableConvert(shown.data(), 16);
            for (int pass = 0; pass < 2; ++pass) {
                win_->GotoXY(pass == 0 ? layout.hex_column : layout.char_column, y + 1 + r);
                const int cells = pass == 0 ? 16 : layout.chars_shown;
                for (int k = 0; k < cells; ++k) {
                    const auto i = static_cast<std::size_t>(16 * r + k);
                    const std::int64_t offset = line + k;
                    const bool there = offset >= 0 && i >= skip && i - skip < have;
                    if (offset >= 0 && static_cast<std::uint64_t>(offset) == cursor)
                        Colors(kCursorFore, kCursorBack);
                    else if (marks[i])
                        Colors(kDiffFore, kDiffBack);
                    else
                        Colors(kDataFore, kDataBack);
                    if (pass == 0)
                        win_->Write(there ? "%02X" : "  ", bytes[i]);
                    else
                        win_->Write("%c", there ? ShownCharacter(shown[static_cast<std::size_t>(k)]) : ' ');
                    Colors(kDataFore, kDataBack);
                    if (pass == 0)
                        win_->Write(" ");
                }
            }
            Colors(kDataFore, kDataBack);
            if (layout.char_column > layout.hex_column + 48) {
                win_->GotoXY(layout.hex_column + 48, y + 1 + r);
                win_->Write(" ");
            }
            if (layout.end_blank) {
                win_->GotoXY(layout.char_column + layout.chars_shown, y + 1 + r);
                win_->Write(" ");
            }
        }
    }

    void Draw() {
        const int rows = Rows();
        const std::size_t n = static_cast<std::size_t>(Page());
        const std::int64_t shift = static_cast<std::int64_t>(cur_.b - cur_.a);
        const auto top_first = static_cast<std::int64_t>(view_);
        const std::int64_t bottom_first = top_first + shift;
        // The marks, from the first pair both files have.
        std::vector<std::uint8_t> in_a, in_b, marks_a(n, 0), marks_b(n, 0);
        const std::uint64_t lead = bottom_first < 0 ? static_cast<std::uint64_t>(-bottom_first) : 0;
        if (lead < n &&
            scan_.Marks({view_ + lead, static_cast<std::uint64_t>(bottom_first + static_cast<std::int64_t>(lead))},
                        n - lead, mode_, in_a, in_b)) {
            for (std::size_t i = 0; i + lead < n; ++i) {
                marks_a[i + lead] = in_a[i];
                marks_b[i + lead] = in_b[i];
            }
        }
        DrawHalf(1, top_, first_, scan_.LengthA(), top_first, marks_a, cur_.a);
        const int lower = orgwindow.screenheight - 3 - rows;
        if (lower > rows + 2)
            Line(rows + 2, std::string(80, '\xC4'), 14, 1);
        DrawHalf(lower, bottom_, second_, scan_.LengthB(), bottom_first, marks_b, cur_.b);
        DrawStatus(orgwindow.screenheight - 2);
        win_->Update();
    }

    void DrawStatus(int y) {
        const bool hex = top_.hexoffsets != 0;
        const diff::Measured m = scan_.RunFrom(cur_, mode_, kMeasureLimit);
        const std::uint64_t size = m.outcome == diff::Outcome::found ? m.run.Size() : 0;
        char offset[64], length[64], shift[64] = "";
        std::snprintf(offset, sizeof offset, hex ? "Offset: %010llX" : "Offset: %010llu",
                      static_cast<unsigned long long>(cur_.a));
        std::snprintf(length, sizeof length, hex ? "Difference: %s%llX" : "Difference: %s%llu",
                      m.capped ? ">" : "", static_cast<unsigned long long>(size));
        if (mode_ == Mode::resync) {
            // The shift the files go on with past the run under the cursor.
            const Pair after = size > 0 && !m.capped ? m.run.end : cur_;
            const auto s = static_cast<long long>(after.b - after.a);
            std::snprintf(shift, sizeof shift, "Shift: %+lld", s);
        }
        Line(y, std::string(" ") + offset + "   " + length + "   " +
                    (mode_ == Mode::aligned ? "Aligned" : "Resynchronising") + "   " + shift,
             kTitleFore, kTitleBack);
        Line(y + 1, " ] next  [ previous difference   # count   = aligned/resync   Alt-D or Esc ends",
             kTitleFore, kTitleBack);
    }

    VoraFile& top_;
    VoraFile& bottom_;
    const int first_, second_;
    const MenuKey& menu_;
    diff::DiffScan scan_;
    Mode mode_ = Mode::aligned;
    Pair cur_;
    std::uint64_t view_ = 0;
    std::unique_ptr<VirtWindow> win_;
};

// The slot after current that holds a file, going round; -1 for none.
int NextFileSlot(std::span<VoraFile> slots, int current) {
    const int count = static_cast<int>(slots.size());
    for (int k = 1; k < count; ++k) {
        const int s = (current + k) % count;
        if (slots[static_cast<std::size_t>(s)].FileOk())
            return s;
    }
    return -1;
}

// The dialog: the slot chosen, or -1 when cancelled.
int AskSlot(std::span<VoraFile> slots, int current, int offered) {
    VirtWindow win("Compare", "", 15, 2, 15, 2, 15, 2, 36, 3, 2, 1);
    win.Show(-1, -1);
    win.XYWrite(2, 1, "Compare with slot (1-10):");
    char field[16] = "";
    std::snprintf(field, sizeof field, "%d", offered + 1);
    for (;;) {
        const int key = EditLine(win, 28, 1, field, 2);
        if (key == kEsc)
            return -1;
        if (key != kEnter)
            continue;
        const std::optional<int> slot = ParseSlotNumber(field);
        if (slot && *slot != current && slots[static_cast<std::size_t>(*slot)].FileOk())
            return *slot;
        MessageBox("Choose another slot that holds a file!", 2);
    }
}

} // namespace

void RunComparison(std::span<VoraFile> slots, int first, int second, const MenuKey& menu) {
    Comparison(slots, first, second, menu).Run();
}

void CompareSlots(std::span<VoraFile> slots, int current, const MenuKey& menu) {
    const int offered = NextFileSlot(slots, current);
    if (offered < 0) {
        MessageBox("No other file loaded to compare with!", 2);
        return;
    }
    const int chosen = AskSlot(slots, current, offered);
    if (chosen >= 0)
        RunComparison(slots, current, chosen, menu);
}
