#include "Console.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>

#include "ConsoleBackend.h"

namespace dos {

int _wscroll = 1;

namespace {

constexpr int kMaxRows = 50;
constexpr int kColumns = 80;
constexpr auto kPollPresentInterval = std::chrono::milliseconds(30);

struct Model {
    backend::ScreenImage image;
    bool ready = false;
    int winleft = 1, wintop = 1, winright = kColumns, winbottom = 25;
    int attr = 0x07;
    int curx = 1, cury = 1; // relative to the text window
    int pending_scan = -1;
    std::chrono::steady_clock::time_point last_present{};
};

void SetBlank(std::uint8_t* cell, int attr) {
    cell[0] = ' ';
    cell[1] = static_cast<std::uint8_t>(attr);
}

void Init(Model& m, int rows) {
    rows = std::clamp(rows, 1, kMaxRows);
    m.image = backend::ScreenImage{};
    m.image.width = kColumns;
    m.image.height = rows;
    m.image.cells.resize(static_cast<size_t>(kColumns * rows) * 2);
    for (size_t i = 0; i < m.image.cells.size(); i += 2)
        SetBlank(&m.image.cells[i], 0x07);
    m.winleft = 1;
    m.wintop = 1;
    m.winright = kColumns;
    m.winbottom = rows;
    m.curx = m.cury = 1;
    m.attr = 0x07;
    m.pending_scan = -1;
    m.ready = true;
}

Model& M() {
    static Model m;
    if (!m.ready) {
        int cols = kColumns, rows = 25;
        backend::QuerySize(cols, rows);
        Init(m, rows);
    }
    return m;
}

std::uint8_t* CellAt(Model& m, int x, int y) {
    return &m.image.cells[(static_cast<size_t>(y - 1) * m.image.width + (x - 1)) * 2];
}

bool RectOnScreen(const Model& m, int left, int top, int right, int bottom) {
    return left >= 1 && top >= 1 && right <= m.image.width && bottom <= m.image.height &&
           left <= right && top <= bottom;
}

void SyncCursor(Model& m) {
    m.image.cursor_x = m.winleft + m.curx - 1;
    m.image.cursor_y = m.wintop + m.cury - 1;
}

void Present(Model& m) {
    SyncCursor(m);
    backend::Present(m.image);
    m.last_present = std::chrono::steady_clock::now();
}

void ScrollWindowUp(Model& m) {
    const int w = m.winright - m.winleft + 1;
    for (int y = m.wintop; y < m.winbottom; ++y)
        std::copy_n(CellAt(m, m.winleft, y + 1), w * 2, CellAt(m, m.winleft, y));
    for (int x = m.winleft; x <= m.winright; ++x)
        SetBlank(CellAt(m, x, m.winbottom), m.attr);
}

void LineFeed(Model& m) {
    const int h = m.winbottom - m.wintop + 1;
    if (m.cury < h)
        ++m.cury;
    else if (_wscroll)
        ScrollWindowUp(m);
}

void PutOne(Model& m, unsigned char ch) {
    const int w = m.winright - m.winleft + 1;
    switch (ch) {
    case 7:
        return;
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
    std::uint8_t* c = CellAt(m, m.winleft + m.curx - 1, m.wintop + m.cury - 1);
    c[0] = ch;
    c[1] = static_cast<std::uint8_t>(m.attr);
    if (++m.curx > w) {
        m.curx = 1;
        LineFeed(m);
    }
}

} // namespace

namespace detail {

backend::ScreenImage& Screen() {
    return M().image;
}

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

void gotoxy(int x, int y) {
    Model& m = M();
    if (x < 1 || y < 1 || x > m.winright - m.winleft + 1 || y > m.winbottom - m.wintop + 1)
        return;
    m.curx = x;
    m.cury = y;
}

int wherex() {
    return M().curx;
}
int wherey() {
    return M().cury;
}

int gettext(int left, int top, int right, int bottom, void* dest) {
    Model& m = M();
    if (!RectOnScreen(m, left, top, right, bottom))
        return 0;
    auto* out = static_cast<std::uint8_t*>(dest);
    const int w = right - left + 1;
    for (int y = top; y <= bottom; ++y, out += w * 2)
        std::copy_n(CellAt(m, left, y), w * 2, out);
    return 1;
}

int puttext(int left, int top, int right, int bottom, const void* src) {
    Model& m = M();
    if (!RectOnScreen(m, left, top, right, bottom))
        return 0;
    const auto* in = static_cast<const std::uint8_t*>(src);
    const int w = right - left + 1;
    for (int y = top; y <= bottom; ++y, in += w * 2)
        std::copy_n(in, w * 2, CellAt(m, left, y));
    return 1;
}

void _setcursortype(int shape) {
    M().image.cursor_shape = shape;
}

void textcolor(int color) {
    Model& m = M();
    m.attr = (m.attr & 0x70) | (color & 0x8F);
}

void textbackground(int color) {
    Model& m = M();
    m.attr = (m.attr & 0x8F) | ((color & 0x07) << 4);
}

void textattr(int attr) {
    M().attr = attr & 0xFF;
}

int cputs(const char* s) {
    Model& m = M();
    int n = 0;
    for (; *s; ++s, ++n)
        PutOne(m, static_cast<unsigned char>(*s));
    return n;
}

int cprintf(const char* format, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(text, sizeof text, format, ap);
    va_end(ap);
    return cputs(text);
}

int putch(int c) {
    PutOne(M(), static_cast<unsigned char>(c));
    return c & 0xFF;
}

void clrscr() {
    Model& m = M();
    for (int y = m.wintop; y <= m.winbottom; ++y)
        for (int x = m.winleft; x <= m.winright; ++x)
            SetBlank(CellAt(m, x, y), m.attr);
    m.curx = m.cury = 1;
}

void clreol() {
    Model& m = M();
    for (int x = m.winleft + m.curx - 1; x <= m.winright; ++x)
        SetBlank(CellAt(m, x, m.wintop + m.cury - 1), m.attr);
}

int kbhit() {
    Model& m = M();
    if (m.pending_scan >= 0)
        return 1;
    if (std::chrono::steady_clock::now() - m.last_present >= kPollPresentInterval)
        Present(m);
    return backend::KeyWaiting() ? 1 : 0;
}

int getch() {
    Model& m = M();
    if (m.pending_scan >= 0) {
        const int scan = m.pending_scan;
        m.pending_scan = -1;
        return scan;
    }
    Present(m);
    backend::WaitKey(-1);
    const int ev = backend::ReadKeyEvent();
    if (ev & 0x100) {
        m.pending_scan = ev & 0xFF;
        return 0;
    }
    return ev & 0xFF;
}

void waitkey() {
    Model& m = M();
    if (m.pending_scan >= 0)
        return;
    Present(m);
    backend::WaitKey(-1);
}

void delay(unsigned milliseconds) {
    Present(M());
    backend::Sleep(milliseconds);
}

void refresh() {
    Present(M());
}

bool ConsoleFits(std::string* why) {
    int cols = 0, rows = 0;
    if (!backend::QuerySize(cols, rows))
        return true;
    if (cols >= 80 && rows >= 24)
        return true;
    if (why) {
        char text[160];
        std::snprintf(
            text, sizeof text,
            "The terminal is %d x %d; this program needs at least 80 columns and 24 rows.", cols,
            rows);
        *why = text;
    }
    return false;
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

void ResumeConsole() {
    backend::Resume();
    Present(M());
}

} // namespace dos
