/*
 * Keeps an 80-column text screen in memory and carries out the DOS-style console calls on it.
 * Output, window and cursor calls change one shared Model, made by M() on first use, and what they
 * write stays in memory until Present hands it to the backend. The key calls, delay, refresh and
 * ResumeConsole lead to Present, so a caller that draws and then does none of these shows nothing
 * new. FollowSize takes terminal size changes during polls, waits and delays, and decides whether
 * the screen is laid out anew; below the least size a notice replaces the picture while the Model
 * stays intact.
 */
#include "Console.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>

#include "ConsoleBackend.h"
#include "KeyCodes.h"
#include "ScreenText.h"

namespace dos {

int _wscroll = 1;

namespace {

constexpr int kMaxRows = 50;
constexpr int kColumns = 80;
constexpr int kLeastRows = 24;
constexpr auto kPollPresentInterval = std::chrono::milliseconds(30);

// The kernel's tick, read without the processor's counter: a long
// operation asks for keys once per block, and the precise clock would cost
// more than the question.
std::chrono::milliseconds CoarseNow() {
    // The division drops the part below a millisecond: 1 s and 999,999,999 ns give 1999 ms.
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::nanoseconds(t.tv_nsec));
}

// Key events that ask, from the too-small notice, whether to end the
// program: Alt-X and the terminal's interrupt and quit keys.
constexpr int kQuitEvents[] = {0x100 | keycode::ScanOf(keycode::kAltX), keycode::kCtrlC,
                               keycode::kCtrlBackslash};

struct Model {
    backend::ScreenImage image;
    bool ready = false;
    int winleft = 1, wintop = 1, winright = kColumns, winbottom = 25;
    int attr = 0x07;
    int curx = 1, cury = 1; // relative to the text window
    // Scan code owed to the caller between the two getch calls of an extended key, or -1. While it
    // is set, kbhit and waitkey count it as a waiting key.
    int pending_scan = -1;
    std::chrono::milliseconds last_present{};
    // The terminal as last seen, and whether it is below 80 x 24.
    int term_cols = kColumns, term_rows = 25;
    bool too_small = false;
    // A quit key was typed under the notice: it asks the quit question.
    bool quit_asked = false;
    ResizeHandler on_resize = nullptr;
    // Set while a new layout is made, so a kbhit or delay called from the handler neither takes
    // another size nor starts the handler again.
    bool resizing = false;
};

// Turns 1-based screen coordinates into a cell number, row by row: at width 80, x 3 and y 2 give
// 80 + 2 = 82. The wide array uses this number as it is, the cells array twice it. There is no
// range check, so callers pass only positions on the screen.
std::size_t Index(const Model& m, int x, int y) {
    return static_cast<std::size_t>(y - 1) * static_cast<std::size_t>(m.image.width) +
           static_cast<std::size_t>(x - 1);
}

// The pointer goes to the character byte, with the attribute after it. It is good only until Init
// or Resize replaces the image.
std::uint8_t* CellAt(Model& m, int x, int y) {
    return &m.image.cells[Index(m, x, y) * 2];
}

// The wide entry is written each time, 0 by default. Without that, a character stored there
// earlier would still be shown in place of the new byte.
void Store(Model& m, int x, int y, std::uint8_t ch, int attr, char32_t wide = 0) {
    const std::size_t i = Index(m, x, y);
    m.image.cells[i * 2] = ch;
    m.image.cells[i * 2 + 1] = static_cast<std::uint8_t>(attr);
    m.image.wide[i] = wide;
}

void SetBlank(Model& m, int x, int y, int attr) {
    Store(m, x, y, ' ', attr);
}

void Blank(backend::ScreenImage& image, int rows) {
    image.width = kColumns;
    image.height = rows;
    image.cells.resize(static_cast<size_t>(kColumns * rows) * 2);
    for (size_t i = 0; i < image.cells.size(); i += 2) {
        image.cells[i] = ' ';
        image.cells[i + 1] = 0x07;
    }
    image.wide.assign(static_cast<size_t>(kColumns * rows), 0);
}

void Init(Model& m, int rows) {
    rows = std::clamp(rows, 1, kMaxRows);
    m.image = backend::ScreenImage{};
    Blank(m.image, rows);
    m.winleft = 1;
    m.wintop = 1;
    m.winright = kColumns;
    m.winbottom = rows;
    m.curx = m.cury = 1;
    m.attr = 0x07;
    m.pending_scan = -1;
    m.term_cols = kColumns;
    m.term_rows = rows;
    m.too_small = false;
    m.on_resize = nullptr;
    m.ready = true;
}

// Builds the model on first use, with 80 x 25 as the starting values for the size query.
Model& M() {
    static Model m;
    if (!m.ready) {
        int cols = kColumns, rows = 25;
        backend::QuerySize(cols, rows);
        Init(m, rows);
        // Init has just stored the clamped size, so the real one is put back. On a 60-row terminal
        // the image has 50 rows and term_rows is 60; FollowSize caps 60 to 50 and sees no change.
        m.term_cols = cols;
        m.term_rows = rows;
    }
    return m;
}

bool SizeFits(int cols, int rows) {
    return cols >= kColumns && rows >= kLeastRows;
}

std::string SizeText(int cols, int rows) {
    // The fixed words take fewer than 80 characters and an int at most 11, so the text fits.
    char text[160];
    std::snprintf(text, sizeof text,
                  "The terminal is %d x %d; this program needs at least 80 columns and 24 rows.",
                  cols, rows);
    return text;
}

// Guards the calls that index cells by rectangle. An inverted rectangle is refused too, so the
// width and height worked out afterwards are at least 1.
bool RectOnScreen(const Model& m, int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= m.image.width && bottom <= m.image.height &&
           left <= right && top <= bottom;
}

// The image's cursor is brought up to date only here, just before it is shown: a window starting
// at column 10 with curx 3 gives screen column 12.
void SyncCursor(Model& m) {
    m.image.cursor_x = m.winleft + m.curx - 1;
    m.image.cursor_y = m.wintop + m.cury - 1;
}

// The notice a terminal below 80 x 24 shows: the words of the refusal at
// start, broken into lines of the terminal's width, in its middle.
backend::ScreenImage Notice(const Model& m) {
    backend::ScreenImage image;
    // The terminal may be too small in one direction only: 200 x 10 gives a notice 80 wide and 10
    // high. The lower bound of 1 keeps the image from being empty.
    image.width = std::clamp(m.term_cols, 1, kColumns);
    image.height = std::clamp(m.term_rows, 1, kMaxRows);
    // All bytes get the attribute value first; the loop then overwrites the even ones, the
    // characters, with blanks.
    image.cells.assign(static_cast<size_t>(image.width * image.height) * 2, 0x07);
    for (size_t i = 0; i < image.cells.size(); i += 2)
        image.cells[i] = ' ';
    image.wide.assign(static_cast<size_t>(image.width * image.height), 0);
    image.cursor_shape = _NOCURSOR;

    // Whole words to a line, a word longer than a line cut at its edge.
    std::vector<std::string> lines;
    std::string line;
    const std::string words = m.quit_asked ? std::string("Are you sure you want to QUIT (Y/N) ?")
                                           : SizeText(m.term_cols, m.term_rows) + " Alt-X quits.";
    for (std::size_t i = 0; i < words.size();) {
        // After the last word find returns npos; min turns that into the text's length, so the
        // word is cut correctly and the loop ends.
        const std::size_t next = std::min(words.find(' ', i), words.size());
        const std::string word = words.substr(i, next - i);
        i = next + 1;
        if (line.empty()) {
            line = word;
        } else if (static_cast<int>(line.size() + 1 + word.size()) <= image.width) {
            line += ' ' + word;
        } else {
            lines.push_back(line);
            line = word;
        }
    }
    lines.push_back(line);
    // Ten rows and three lines give top 3. With more lines than rows top is 0, and the loop below
    // drops the lines that do not fit.
    const int top = std::max(0, (image.height - static_cast<int>(lines.size())) / 2);
    for (std::size_t n = 0; n < lines.size() && top + static_cast<int>(n) < image.height; ++n) {
        const std::string& text = lines[n];
        const int len = std::min(static_cast<int>(text.size()), image.width);
        const int left = (image.width - len) / 2;
        for (int k = 0; k < len; ++k)
            image.cells[(static_cast<size_t>(top + static_cast<int>(n)) * image.width + left + k) *
                        2] = static_cast<std::uint8_t>(text[static_cast<size_t>(k)]);
    }
    return image;
}

void Present(Model& m) {
    SyncCursor(m);
    if (m.too_small)
        backend::Present(Notice(m));
    else
        backend::Present(m.image);
    // Each present restarts the interval kbhit measures, so a poll soon after a wait or refresh
    // does not repaint.
    m.last_present = CoarseNow();
}

// Old and new images are both 80 wide, so the kept rows are one straight copy from the top. Going
// from 25 to 40 rows adds 15 blank ones; going from 40 to 25 loses the lower 15. The attribute and
// a pending scan code are left alone.
void Resize(Model& m, int rows) {
    rows = std::clamp(rows, 1, kMaxRows);
    backend::ScreenImage image;
    Blank(image, rows);
    const int keep = std::min(rows, m.image.height);
    std::copy_n(m.image.cells.begin(), static_cast<size_t>(keep * kColumns) * 2,
                image.cells.begin());
    std::copy_n(m.image.wide.begin(), static_cast<size_t>(keep * kColumns), image.wide.begin());
    // The new image starts with the default cursor shape, so a hidden cursor would reappear
    // without this.
    image.cursor_shape = m.image.cursor_shape;
    m.image = std::move(image);
    m.winleft = 1;
    m.wintop = 1;
    m.winright = kColumns;
    m.winbottom = rows;
    m.curx = m.cury = 1;
}

// Takes a change of the terminal's size. The screen is laid out anew only
// when relayout says the program waits for a key: a poll comes from the
// middle of an operation (a search, a list step) that holds the view, so a
// new layout waits until it is over.
void FollowSize(Model& m, bool relayout) {
    int cols = 0, rows = 0;
    // TakeResize reports a change only once, so the size is kept in the model for a later call
    // that may lay out the screen.
    if (!m.resizing && backend::TakeResize(cols, rows)) {
        m.term_cols = cols;
        m.term_rows = rows;
        m.too_small = !SizeFits(cols, rows);
        if (!m.too_small)
            m.quit_asked = false;
    }
    // The test compares heights rather than asking whether a change came just now, so one taken
    // during a poll is still acted on at the next wait. Because of the cap, going from 70 to 60
    // rows changes nothing.
    const int height = std::min(m.term_rows, kMaxRows);
    if (!relayout || m.resizing || m.too_small || height == m.image.height)
        return;
    m.resizing = true;
    if (m.on_resize)
        m.on_resize(height);
    else
        Resize(m, height);
    m.resizing = false;
}

// A key typed while the notice shows: dropped, or the quit question and its
// answer. Y ends the program; N or Esc go back to the notice.
void TakeKeyUnderNotice(Model& m) {
    // Takes one event, so the caller must have seen KeyWaiting return true.
    const int ev = backend::ReadKeyEvent();
    if (m.quit_asked) {
        if (ev == 'y' || ev == 'Y')
            std::exit(0);
        // Other keys leave the question standing and need no repaint.
        if (ev != 'n' && ev != 'N' && ev != keycode::kEsc)
            return;
        m.quit_asked = false;
    } else if (std::find(std::begin(kQuitEvents), std::end(kQuitEvents), ev) !=
               std::end(kQuitEvents)) {
        m.quit_asked = true;
    } else {
        return;
    }
    Present(m);
}

void ScrollWindowUp(Model& m) {
    const int w = m.winright - m.winleft + 1;
    // Rows go from the top down, each copied before it is itself overwritten; the other way round
    // would fill the window with its last row. Cells and wide characters move together, and
    // columns outside the window stay. In a one-row window only the blanking below happens.
    for (int y = m.wintop; y < m.winbottom; ++y) {
        std::copy_n(CellAt(m, m.winleft, y + 1), w * 2, CellAt(m, m.winleft, y));
        std::copy_n(m.image.wide.begin() + static_cast<long>(Index(m, m.winleft, y + 1)), w,
                    m.image.wide.begin() + static_cast<long>(Index(m, m.winleft, y)));
    }
    for (int x = m.winleft; x <= m.winright; ++x)
        SetBlank(m, x, m.winbottom, m.attr);
}

// The column is kept, so a new line needs CR as well as LF. On the last row with _wscroll 0 the
// cursor stays there and later output overwrites that row.
void LineFeed(Model& m) {
    const int h = m.winbottom - m.wintop + 1;
    if (m.cury < h)
        ++m.cury;
    else if (_wscroll)
        ScrollWindowUp(m);
}

// Wraps as soon as the last column is filled, not when the next character comes. Writing the
// window's bottom right cell therefore scrolls at once if _wscroll is set.
void Advance(Model& m) {
    if (++m.curx > m.winright - m.winleft + 1) {
        m.curx = 1;
        LineFeed(m);
    }
}

void PutOne(Model& m, unsigned char ch) {
    switch (ch) {
    case 7:
        return;
    // Moves the cursor without erasing, and never back to the previous row.
    case 8:
        if (m.curx > 1)
            --m.curx;
        return;
    case 10:
        LineFeed(m);
        return;
    case 13:
        m.curx = 1;
        return;
    default:
        break;
    }
    Store(m, m.winleft + m.curx - 1, m.wintop + m.cury - 1, ch, m.attr);
    Advance(m);
}

// A character outside code page 437: its cells, the right half of a wide
// one marked so; one too wide for the rest of the row shows as its stand-in.
void PutWide(Model& m, char32_t ch, int cells) {
    const int w = m.winright - m.winleft + 1;
    if (cells == 2 && m.curx == w) {
        PutOne(m, text::kWideStandIn);
        return;
    }
    Store(m, m.winleft + m.curx - 1, m.wintop + m.cury - 1, text::kWideStandIn, m.attr, ch);
    Advance(m);
    if (cells == 2) {
        // The check above left a free column, so Advance has not wrapped and this half lies right
        // beside the first.
        Store(m, m.winleft + m.curx - 1, m.wintop + m.cury - 1, ' ', m.attr, text::kWideTail);
        Advance(m);
    }
}

} // namespace

namespace detail {

backend::ScreenImage& Screen() {
    return M().image;
}

// Also forgets the resize handler and any pending scan code, and takes the terminal to be 80 by
// the clamped rows.
void ResetScreen(int rows) {
    static_cast<void>(M());
    Init(M(), rows);
    _wscroll = 1;
}

} // namespace detail

void gettextinfo(text_info* r) {
    Model& m = M();
    r->winleft = m.winleft;
    r->wintop = m.wintop;
    r->winright = m.winright;
    r->winbottom = m.winbottom;
    r->attribute = m.attr;
    r->normattr = 0x07;
    r->currmode = 3;
    r->screenheight = m.image.height;
    r->screenwidth = m.image.width;
    r->curx = m.curx;
    r->cury = m.cury;
}

void window(int left, int top, int right, int bottom) {
    Model& m = M();
    if (!RectOnScreen(m, left, top, right, bottom))
        return;
    m.winleft = left;
    m.wintop = top;
    m.winright = right;
    m.winbottom = bottom;
    m.curx = m.cury = 1;
}

// Coordinates count from the window's corner, and a position outside is ignored, not clamped: in a
// window from column 10 to 20, x may be 1 to 11.
void gotoxy(int x, int y) {
    Model& m = M();
    if (x < 1 || y < 1 || x > m.winright - m.winleft + 1 || y > m.winbottom - m.wintop + 1)
        return;
    m.curx = x;
    m.cury = y;
}

// The caller provides the room: a 10 x 3 rectangle needs 60 bytes in dest and, if wide is given,
// 30 entries there.
int gettext(int left, int top, int right, int bottom, void* dest, char32_t* wide) {
    Model& m = M();
    if (!RectOnScreen(m, left, top, right, bottom))
        return 0;
    auto* out = static_cast<std::uint8_t*>(dest);
    const int w = right - left + 1;
    for (int y = top; y <= bottom; ++y, out += w * 2) {
        std::copy_n(CellAt(m, left, y), w * 2, out);
        if (wide) {
            std::copy_n(m.image.wide.begin() + static_cast<long>(Index(m, left, y)), w, wide);
            wide += w;
        }
    }
    return 1;
}

int puttext(int left, int top, int right, int bottom, const void* src, const char32_t* wide) {
    Model& m = M();
    if (!RectOnScreen(m, left, top, right, bottom))
        return 0;
    const auto* in = static_cast<const std::uint8_t*>(src);
    const int w = right - left + 1;
    for (int y = top; y <= bottom; ++y, in += w * 2) {
        std::copy_n(in, w * 2, CellAt(m, left, y));
        const auto at = m.image.wide.begin() + static_cast<long>(Index(m, left, y));
        if (wide) {
            std::copy_n(wide, w, at);
            wide += w;
        } else {
            // Old wide characters would otherwise hide the bytes just copied.
            std::fill_n(at, w, 0);
        }
    }
    return 1;
}

void _setcursortype(int shape) {
    M().image.cursor_shape = shape;
}

void textcolor(int color) {
    Model& m = M();
    // Keeps the three background bits and takes the low four bits and bit 7 from color: 0x17 with
    // color 0x0E becomes 0x1E.
    m.attr = (m.attr & 0x70) | (color & 0x8F);
}

void textbackground(int color) {
    Model& m = M();
    // Keeps the foreground and bit 7, and uses three bits of color: 0x1E with color 4 becomes
    // 0x4E, and color 9 acts as 1.
    m.attr = (m.attr & 0x8F) | ((color & 0x07) << 4);
}

void textattr(int attr) {
    M().attr = attr & 0xFF;
}

int cputs(const char* s) {
    Model& m = M();
    const std::string_view all(s);
    for (std::size_t i = 0; i < all.size();) {
        char32_t ch = 0;
        int cells = 1;
        if (all[i] == text::kWideMark) {
            // A result of 0 means no character was decoded; the mark is then printed as an
            // ordinary byte, so the loop always moves on.
            if (const std::size_t used = text::DecodeWide(all.substr(i), ch, cells)) {
                PutWide(m, ch, cells);
                i += used;
                continue;
            }
        }
        PutOne(m, static_cast<unsigned char>(all[i]));
        ++i;
    }
    return static_cast<int>(all.size());
}

int cprintf(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    // Longer text is cut to 1023 bytes and still terminated, and the result then counts the cut
    // text.
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return cputs(text);
}

void clrscr() {
    Model& m = M();
    for (int y = m.wintop; y <= m.winbottom; ++y)
        for (int x = m.winleft; x <= m.winright; ++x)
            SetBlank(m, x, y, m.attr);
    m.curx = m.cury = 1;
}

int kbhit() {
    Model& m = M();
    // The second half of an extended key is already here, so neither the size nor the screen is
    // looked at.
    if (m.pending_scan >= 0)
        return 1;
    FollowSize(m, false);
    if (CoarseNow() - m.last_present >= kPollPresentInterval)
        Present(m);
    if (!m.too_small)
        return backend::KeyWaiting() ? 1 : 0;
    // Keys typed under the notice are used up here and reported as none, so they do not reach the
    // program once the screen is back.
    while (backend::KeyWaiting())
        TakeKeyUnderNotice(m);
    return 0;
}

// Waits until a key the program takes is waiting; the screen follows the
// terminal's size meanwhile. A key typed ahead comes at once, the new
// layout with the next wait: the program may be polling for Esc.
void WaitForKey(Model& m) {
    for (;;) {
        // Each pass takes the size first, then presents, so the wait below begins with the current
        // picture on show.
        FollowSize(m, !backend::KeyWaiting());
        Present(m);
        while (m.too_small && backend::KeyWaiting())
            TakeKeyUnderNotice(m);
        // A false result means the size may have changed, and a key under the notice is not the
        // program's; both go round again.
        if (backend::WaitKey(-1) && !m.too_small)
            return;
    }
}

// An event of 0x13B returns 0 now and 0x3B on the next call, which neither waits nor presents.
int getch() {
    Model& m = M();
    if (m.pending_scan >= 0) {
        const int scan = m.pending_scan;
        m.pending_scan = -1;
        return scan;
    }
    WaitForKey(m);
    const int ev = backend::ReadKeyEvent();
    if (ev & keycode::kExtendedEvent) {
        m.pending_scan = ev & 0xFF;
        return 0;
    }
    return ev & 0xFF;
}

void waitkey() {
    Model& m = M();
    if (m.pending_scan >= 0)
        return;
    WaitForKey(m);
}

void delay(unsigned milliseconds) {
    // A sleep is a wait: the screen may follow the terminal's size.
    FollowSize(M(), true);
    Present(M());
    backend::Sleep(milliseconds);
}

void refresh() {
    Present(M());
}

bool ConsoleFits(std::string* why) {
    if (!backend::TerminalUsable(why))
        return false;
    int cols = 0, rows = 0;
    // A size that cannot be told counts as fitting.
    if (!backend::QuerySize(cols, rows))
        return true;
    if (SizeFits(cols, rows))
        return true;
    if (why)
        *why = SizeText(cols, rows);
    return false;
}

void SetResizeHandler(ResizeHandler handler) {
    M().on_resize = handler;
}

// Changes only the model and presents nothing. It resets the window and cursor, so a handler sets
// its own window after this call.
void ResizeScreen(int rows) {
    Resize(M(), rows);
}

ConsoleSession::ConsoleSession() {
    backend::SessionStart();
}
ConsoleSession::~ConsoleSession() {
    backend::SessionEnd();
}

void SuspendConsole() {
    backend::Suspend();
}

// The backend resumes before the screen is sent. Output written to the model since the suspend
// appears with it.
void ResumeConsole() {
    backend::Resume();
    Present(M());
}

} // namespace dos
