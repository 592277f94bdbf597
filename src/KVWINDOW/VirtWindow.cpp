// Windows that own their cells: all writing goes to memory, the screen
// changes only on Show, Update and Hide.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "KVWINDOW.h"
#include "platform/ScreenText.h"

// Keeps windows as cell buffers in memory and copies them to and from the screen. InitKVWindows
// has to run first: it records the screen in orgwindow, which the constructor, Show and
// DrawDesktop size things by. Writing fills win_buffer and win_wide; Show saves the cells
// underneath, copies the window out and puts it on top of a shared list, Update copies it again,
// and Hide puts the saved cells back. On a new screen size, TakeDownWindows empties that list from
// the top, PutBackWindows shows the windows again from the bottom, and RunScreenFollowers then
// lets open dialogs rebuild theirs.
int initkvwindows = 0;
dos::text_info orgwindow{};
HeldWindow KVMainWindow;
char global_buffer[1024];

namespace {

// The order Make relies on: top left, top right, bottom left, bottom right, then the piece
// repeated along the top and bottom rows, then the one for the sides.
const char* const kSingle[6] = {"\xDA", "\xBF", "\xC0", "\xD9", "\xC4", "\xB3"};
const char* const kDouble[6] = {"\xC9", "\xBB", "\xC8", "\xBC", "\xCD", "\xBA"};
const char* const kBlank[6] = {" ", " ", " ", " ", " ", " "};

// Background in the high four bits, foreground in the low four: back 4 with fore 15 gives 4 * 16 +
// 15 = 79.
int Attr(int back, int fore) {
    return (back * 16 + fore) & 0xFF;
}

// The windows showing, bottom first.
std::vector<VirtWindow*>& Showing() {
    // Built on the first call, so it is ready even for a window made during static initialisation.
    static std::vector<VirtWindow*> windows;
    return windows;
}

std::vector<std::function<void()>>& Followers() {
    static std::vector<std::function<void()>> followers;
    return followers;
}

// Does nothing when win is not in the list, so the destructor can call it after Hide already has.
void Forget(VirtWindow* win) {
    auto& windows = Showing();
    windows.erase(std::remove(windows.begin(), windows.end(), win), windows.end());
}

} // namespace

// The flag and orgwindow come before the new window: its constructor exits the program without the
// flag and takes its -1 sizes from orgwindow. KVMainWindow owns the result, so callers must not
// delete it; a second call deletes the first window.
VirtWindow* InitKVWindows() {
    initkvwindows = 1;
    dos::gettextinfo(&orgwindow);
    KVMainWindow = new VirtWindow(" ", " ", 15, 0, 15, 0, 15, 0, -1, -1, 0, 0);
    return KVMainWindow;
}

void ExitKVWindows() {
    dos::window(orgwindow.winleft, orgwindow.wintop, orgwindow.winright, orgwindow.winbottom);
}

// Only 1 shows the cursor; any other value hides it.
void cursor(int a) {
    dos::_setcursortype(a == 1 ? dos::_NORMALCURSOR : dos::_NOCURSOR);
}

VirtWindow::VirtWindow(const char* title_, const char* subtitle_, int forecolor_, int backcolor_,
                       int title_forecolor_, int title_backcolor_, int subtitle_forecolor_,
                       int subtitle_backcolor_, int width_, int height_, int border_type_,
                       int shadow_flag_) {
    if (initkvwindows == 0) {
        std::fputs("You must call InitKVWindows() before using functions.\n", stderr);
        std::exit(1);
    }
    // Read here, not in Show, and before Make moves the console's cursor: Hide goes back to the
    // text window and cursor that were current when the window was made.
    dos::gettextinfo(&last_window);
    title = title_ ? title_ : "";
    subtitle = subtitle_ ? subtitle_ : "";
    forecolor = forecolor_;
    backcolor = backcolor_;
    title_forecolor = title_forecolor_;
    title_backcolor = title_backcolor_;
    subtitle_forecolor = subtitle_forecolor_;
    subtitle_backcolor = subtitle_backcolor_;
    // -1 takes the screen's size; anything else is raised to at least 1, so the buffers have at
    // least one real cell.
    width = width_ == -1 ? orgwindow.screenwidth : std::max(width_, 1);
    height = height_ == -1 ? orgwindow.screenheight : std::max(height_, 1);
    border_type = border_type_;
    shadow_flag = shadow_flag_;
    // Larger than the window because Show also saves the shadow's extra column and row in
    // behind_buffer: a 10 by 5 window gets 6 * 12 = 72 cells, and the save needs 11 * 6 = 66.
    const size_t cells = static_cast<size_t>(height + 1) * static_cast<size_t>(width + 2);
    behind_buffer.assign(cells, screen_char{' ', 0});
    win_buffer.assign(cells, screen_char{' ', 0});
    behind_wide.assign(cells, 0);
    win_wide.assign(cells, 0);
    made_height = height;
    virt_cursor_x = virt_cursor_y = 0;
    const auto blank = screen_char{' ', static_cast<std::uint8_t>(Attr(backcolor, forecolor))};
    std::fill_n(win_buffer.begin(), static_cast<size_t>(width) * height, blank);
    Make();
    showing = 0;
    static_window_flag = 0;
}

// A static window that is still showing is not hidden, so its picture stays on the screen after
// the object is gone.
VirtWindow::~VirtWindow() {
    if (showing == 1 && static_window_flag == 0)
        Hide();
    // Needed for the static window too: its pointer would otherwise stay in the list and be used
    // by the next TakeDownWindows.
    Forget(this);
}

// freewrite makes GotoXY count from the window's outer corner and lets WriteText reach the border
// cells, which a framed window otherwise keeps text out of. The titles are written after the frame
// because they replace part of it.
void VirtWindow::Make() {
    freewrite = 1;
    const char* const* pieces = border_type == 1 ? kSingle : border_type == 2 ? kDouble : kBlank;
    tl = pieces[0];
    tr = pieces[1];
    bl = pieces[2];
    br = pieces[3];
    vt = pieces[4];
    ht = pieces[5];
    for (int x = 2; x <= width - 1; ++x) {
        XYWrite(x, 1, "%s", vt);
        XYWrite(x, height, "%s", vt);
    }
    for (int y = 2; y <= height - 1; ++y) {
        XYWrite(1, y, "%s", ht);
        XYWrite(width, y, "%s", ht);
    }
    XYWrite(1, 1, "%s", tl);
    XYWrite(1, height, "%s", bl);
    XYWrite(width, 1, "%s", tr);
    XYWrite(width, height, "%s", br);

    // Titles longer than the window are cut at its edges; a frame keeps its
    // corners.
    const int first = border_type != 0 ? 2 : 1;
    const int last = border_type != 0 ? width - 1 : width;
    forecolor = subtitle_forecolor;
    backcolor = subtitle_backcolor;
    const int sublen = dos::text::Cells(subtitle);
    // Right-aligned, one column short of the edge: width 20 and a subtitle of 5 cells start at
    // column 15 and end at 19, leaving the corner at 20.
    const int subx = std::max(width - sublen, first);
    XYWrite(subx, height, "%s",
            dos::text::Fit(subtitle, std::max(last - subx + 1, 0), 0, false).c_str());
    // The title's colours stay current after Make, so later writes use them until SetTextColor and
    // SetTextBackground are called.
    forecolor = title_forecolor;
    backcolor = title_backcolor;
    const int titlelen = dos::text::Cells(title);
    // Width 20 and a title of 6 cells give 10 - 3 = 7, so the title covers columns 7 to 12.
    const int titlex = std::max(width / 2 - titlelen / 2, first);
    XYWrite(titlex, 1, "%s",
            dos::text::Fit(title, std::max(last - titlex + 1, 0), 0, false).c_str());

    dos::gotoxy(1, 1);
    dos::gettextinfo(&this_window);
    freewrite = 0;
}

// Callers count from 1 and the cursor is kept from 0. In a framed window the missing subtraction
// skips the border, so (1, 1) is the first cell inside the frame.
void VirtWindow::GotoXY(int x, int y) {
    if (freewrite == 1 || border_type == 0) {
        virt_cursor_x = x - 1;
        virt_cursor_y = y - 1;
    } else {
        virt_cursor_x = x;
        virt_cursor_y = y;
    }
}

void VirtWindow::WriteText(const char* text) {
    if (border_type == 0)
        freewrite = 1;
    const auto attr = static_cast<std::uint8_t>(Attr(backcolor, forecolor));
    const long cells = static_cast<long>(width) * height;
    auto store = [&](std::uint8_t ch, char32_t wide) {
        // The index runs through the rows, so with freewrite set, column 80 of row 0 in an
        // 80-column window is the first cell of row 1. A negative column is refused, as it would
        // land in the row before. The cursor moves on even when nothing is stored.
        const long index = static_cast<long>(virt_cursor_y) * width + virt_cursor_x;
        if (virt_cursor_x >= 0 && index >= 0 && index < cells) {
            win_buffer[static_cast<size_t>(index)] = screen_char{ch, attr};
            win_wide[static_cast<size_t>(index)] = wide;
        }
        ++virt_cursor_x;
    };
    const std::string_view all(text);
    for (std::size_t at = 0; at < all.size(); ++at) {
        const char* p = all.data() + at;
        const auto ch = static_cast<std::uint8_t>(*p);
        // Text in a framed window stops before the right border; the rest of the string is
        // dropped, control characters included.
        if (freewrite == 0 && virt_cursor_x >= width - 1)
            continue;
        char32_t wide = 0;
        int wide_cells = 1;
        // A mark that does not decode gives 0 and falls through to be stored as an ordinary
        // character.
        if (const std::size_t used = *p == dos::text::kWideMark
                                         ? dos::text::DecodeWide(all.substr(at), wide, wide_cells)
                                         : 0) {
            // The loop adds the last step itself: a sequence of 5 bytes moves at by 4 here and by
            // 1 there.
            at += used - 1;
            // A character two cells wide that would run past the row's end
            // shows as its stand-in.
            const int last = freewrite == 0 ? width - 2 : width - 1;
            // In a framed window 80 wide the last text cell is 78. With the cursor on 78 the
            // second half would fall on the border at 79.
            if (wide_cells == 2 && virt_cursor_x + 1 > last) {
                store(static_cast<std::uint8_t>(dos::text::kWideStandIn), 0);
                continue;
            }
            store(static_cast<std::uint8_t>(dos::text::kWideStandIn), wide);
            if (wide_cells == 2)
                store(' ', dos::text::kWideTail);
            continue;
        }
        switch (ch) {
        case 7:
            break;
        case 8:
            // Moves back without erasing, which is why the line editor writes a dot over the old
            // character and steps back again. The column can drop below 0; store then skips the
            // cell.
            --virt_cursor_x;
            break;
        case 10:
            virt_cursor_x = 0;
            ++virt_cursor_y;
            if (freewrite == 0 && virt_cursor_y == height - 1)
                virt_cursor_x = virt_cursor_y = 0;
            break;
        default:
            // The buffer is row by row: a long line runs on into the next row,
            // but nothing is ever stored outside the window's own cells.
            store(ch, 0);
            break;
        }
    }
}

// Formats into a buffer of its own and cuts the text at 1023 bytes.
void VirtWindow::Write(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    WriteText(text);
}

// Formats in the shared global_buffer, with the same cut, so no argument may point into that
// buffer; Write has no such limit.
void VirtWindow::XYWrite(int x, int y, const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(global_buffer, sizeof global_buffer, format, ap);
    va_end(ap);
    GotoXY(x, y);
    WriteText(global_buffer);
}

// color is the background for this fill only; the window's own colours and its cursor stay as they
// are, and a frame is left standing. The screen changes at the next Update.
void VirtWindow::Cls(int color) {
    const auto blank = screen_char{' ', static_cast<std::uint8_t>(Attr(color, forecolor))};
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) {
            if (border_type != 0 && (r == 0 || r == height - 1 || c == 0 || c == width - 1))
                continue;
            win_buffer[static_cast<size_t>(r) * width + c] = blank;
            win_wide[static_cast<size_t>(r) * width + c] = 0;
        }
}

void VirtWindow::Show(int x, int y) {
    if (showing == 1)
        return;
    showing = 1;
    Showing().push_back(this);
    asked_x = x;
    asked_y = y;
    const int sw = orgwindow.screenwidth, sh = orgwindow.screenheight;
    // Centring 40 columns on 80 gives 40 - 20 = 20. A window wider than the screen would come out
    // at 0 or below, hence the lower limit of 1.
    x_loc = x == -1 ? sw / 2 - width / 2 : x;
    if (x_loc <= 0)
        x_loc = 1;
    y_loc = y == -1 ? sh / 2 - height / 2 : y;
    if (y_loc <= 0)
        y_loc = 1;

    // Shrink to the screen; the cells keep their stride, so rows are
    // re-laid at the narrower width.
    const int old_width = width;
    // A sum equal to sw still leaves the last column free for a shadow. From column 70 on an
    // 80-column screen, a width of 20 becomes 11, or 10 with a shadow.
    if (x_loc + width > sw)
        width = sw + 1 - x_loc - (shadow_flag ? 1 : 0);
    if (y_loc + height > sh)
        height = sh + 1 - y_loc - (shadow_flag ? 1 : 0);
    width = std::max(width, 1);
    height = std::max(height, 1);
    // A cut in height needs no such copy, as the rows that remain are already in place. The
    // columns cut off here are lost from the buffers.
    if (width != old_width) {
        std::vector<screen_char> fitted(win_buffer.size(), screen_char{' ', 0});
        std::vector<char32_t> fitted_wide(win_wide.size(), 0);
        for (int r = 0; r < height; ++r) {
            std::copy_n(win_buffer.begin() + static_cast<long>(r) * old_width, width,
                        fitted.begin() + static_cast<long>(r) * width);
            std::copy_n(win_wide.begin() + static_cast<long>(r) * old_width, width,
                        fitted_wide.begin() + static_cast<long>(r) * width);
        }
        win_buffer.swap(fitted);
        win_wide.swap(fitted_wide);
    }

    // Has to come before the window and its shadow are drawn, or Hide would bring those back
    // instead of what lay under them.
    dos::gettext(x_loc, y_loc, SavedRight(), SavedBottom(), behind_buffer.data(),
                 behind_wide.data());
    dos::puttext(x_loc, y_loc, x_loc + width - 1, y_loc + height - 1, win_buffer.data(),
                 win_wide.data());
    if (shadow_flag) {
        screen_char cell{};
        char32_t wide = 0;
        auto shade = [&cell, &wide](int sx, int sy) {
            if (dos::gettext(sx, sy, sx, sy, &cell, &wide)) {
                // Keeps only the three low colour bits, so the cell loses its background and
                // brightness: 79 becomes 7. The character stays readable in the shadow.
                cell.attribute &= 7;
                dos::puttext(sx, sy, sx, sy, &cell, &wide);
            }
        };
        for (int sy = y_loc + 1; sy <= y_loc + height - 1; ++sy)
            shade(x_loc + width, sy);
        // Starts one column in, and includes the corner that the loop down the right side stops
        // short of.
        for (int sx = x_loc + 1; sx <= x_loc + width; ++sx)
            shade(sx, y_loc + height);
    }
    if (border_type != 0)
        dos::window(x_loc + 1, y_loc + 1, x_loc + width - 2, y_loc + height - 2);
    else
        dos::window(x_loc, y_loc, x_loc + width - 1, y_loc + height - 1);
}

// Copies the whole window, so it also paints over any window lying on top of it; OnTop tells
// whether there is one.
void VirtWindow::Update() {
    if (showing == 1)
        dos::puttext(x_loc, y_loc, x_loc + width - 1, y_loc + height - 1, win_buffer.data(),
                     win_wide.data());
}

// Makes no check of showing, so callers must. Windows have to be hidden in the reverse order of
// Show, because the saved cells hold whatever was under this one at that time.
void VirtWindow::Hide() {
    dos::puttext(x_loc, y_loc, SavedRight(), SavedBottom(), behind_buffer.data(),
                 behind_wide.data());
    showing = 0;
    Forget(this);
    dos::window(last_window.winleft, last_window.wintop, last_window.winright,
                last_window.winbottom);
    // After dos::window, since the cursor position counts from the text window's corner.
    dos::gotoxy(last_window.curx, last_window.cury);
}

// Writes to this window's cells only, so it needs an Update to be seen. The lines are as long as
// the screen is wide, which suits a borderless window of full screen size.
void VirtWindow::DrawDesktop(int b, int f, char ch) {
    const int keep_fore = forecolor, keep_back = backcolor;
    forecolor = f;
    backcolor = b;
    dos::_wscroll = 0;
    std::string line(static_cast<size_t>(orgwindow.screenwidth), ch);
    for (int y = 1; y <= orgwindow.screenheight; ++y)
        XYWrite(1, y, "%s", line.c_str());
    forecolor = keep_fore;
    backcolor = keep_back;
}

ShownWindows TakeDownWindows() {
    ShownWindows shown;
    dos::gettextinfo(&shown.text);
    shown.old_rows = shown.text.screenheight;
    bool found = false;
    // From the top down, so that each restore uncovers the window below intact. Inserting at the
    // front turns the result back to bottom first.
    for (auto it = Showing().rbegin(); it != Showing().rend(); ++it) {
        VirtWindow& w = **it;
        const int frame = w.border_type != 0 ? 1 : 0;
        const dos::text_info& t = shown.text;
        // Compares with the text window Show sets: a framed window at (10, 5), 20 by 6, gives
        // columns 11 to 28 and rows 6 to 9. Only the topmost match counts.
        const bool inside = !found && t.winleft == w.x_loc + frame && t.wintop == w.y_loc + frame &&
                            t.winright == w.x_loc + w.width - 1 - frame &&
                            t.winbottom == w.y_loc + w.height - 1 - frame;
        found = found || inside;
        shown.windows.insert(shown.windows.begin(), ShownWindows::Entry{&w, inside});
        // Not Hide: that would also set the text window back.
        dos::puttext(w.x_loc, w.y_loc, w.x_loc + w.width - 1 + (w.shadow_flag ? 1 : 0),
                     w.y_loc + w.height - 1 + (w.shadow_flag ? 1 : 0), w.behind_buffer.data(),
                     w.behind_wide.data());
        // Without this, Show would return at once when PutBackWindows calls it.
        w.showing = 0;
    }
    Showing().clear();
    return shown;
}

// orgwindow must already hold the new size. The entries are plain pointers that Forget does not
// reach, so a window deleted in between has to be taken out of shown by the caller.
void PutBackWindows(const ShownWindows& shown) {
    const int sh = orgwindow.screenheight;
    dos::text_info t = shown.text;
    bool moved_inside = false;
    for (const ShownWindows::Entry& entry : shown.windows) {
        VirtWindow& w = *entry.window;
        const int old_x = w.x_loc, old_y = w.y_loc;
        // One cut to fit the screen reaches its last row only for that.
        const bool on_last_row = w.asked_y != -1 && w.height == w.made_height &&
                                 w.y_loc + w.height - 1 + (w.shadow_flag ? 1 : 0) == shown.old_rows;
        const int asked_y = w.asked_y;
        // Show cuts the height afresh for the new screen, so it must start from the full one.
        w.height = w.made_height;
        const int outer = w.height + (w.shadow_flag ? 1 : 0);
        int y = asked_y;
        // With 25 rows and an outer height of 6, y becomes 20 and the window covers rows 20 to 25.
        if (y != -1 && (on_last_row || y + outer - 1 > sh))
            y = std::max(1, sh - outer + 1);
        // Show saves the cells under the window anew, which is why the bottom window goes first.
        // It also overwrites asked_y with this adjusted y, so the value is set again below.
        w.Show(w.asked_x, y);
        // One moved up to fit goes back down when there is room again.
        w.asked_y = on_last_row ? y : asked_y;
        if (entry.holds_text_window) {
            // The text window moves by as much as its window did: from row 45 to row 20, a top of
            // 46 becomes 21.
            t.winleft += w.x_loc - old_x;
            t.winright += w.x_loc - old_x;
            t.wintop += w.y_loc - old_y;
            t.winbottom += w.y_loc - old_y;
            moved_inside = true;
        }
    }
    // A text window to the old last row goes to the new one.
    if (!moved_inside && t.winbottom == shown.old_rows)
        t.winbottom = sh;
    t.winbottom = std::min(t.winbottom, sh);
    t.wintop = std::min(t.wintop, t.winbottom);
    // Each Show above set the text window to its own, so the remembered one goes in last, with the
    // cursor after it.
    dos::window(t.winleft, t.wintop, t.winright, t.winbottom);
    dos::gotoxy(t.curx, t.cury);
    dos::textattr(t.attribute);
}

ScreenFollower::ScreenFollower(std::function<void()> relayout) {
    Followers().push_back(std::move(relayout));
}

// Followers nest: the last made is the first to go.
ScreenFollower::~ScreenFollower() {
    // Removes the last entry whichever object is being destroyed, so followers must end in the
    // reverse order of their making, as local variables do.
    Followers().pop_back();
}

void RunScreenFollowers() {
    // Each called from a copy: it may open and close dialogs of its own.
    for (std::size_t i = 0; i < Followers().size(); ++i) {
        // A dialog opened by the call can make the vector grow and move its elements, the running
        // function among them. For the same reason the loop uses an index and reads the size again
        // each time.
        const auto relayout = Followers()[i];
        relayout();
    }
}

// Goes by the order of showing alone: an earlier window counts as covered even where the two do
// not overlap.
bool OnTop(const VirtWindow& w) {
    return !Showing().empty() && Showing().back() == &w;
}
