// The text console: a screen model of code page 437 cells with the
// operations of the DOS console library. Everything here writes the model;
// a backend (terminal or headless, chosen at link time) shows it and
// supplies the keys.
#pragma once

#include <cstdint>
#include <string>

namespace dos {

struct text_info {
    int winleft, wintop, winright, winbottom; // 1-based screen coordinates, inclusive
    int attribute, normattr, currmode;
    int screenheight, screenwidth;
    int curx, cury; // 1-based, relative to the text window
};

enum { _NOCURSOR = 0, _SOLIDCURSOR = 1, _NORMALCURSOR = 2 };

// 1: console output scrolls the text window at its bottom; 0: it never does.
extern int _wscroll;

void gettextinfo(text_info* r);
void window(int left, int top, int right, int bottom);
void gotoxy(int x, int y);
// Copy a screen rectangle to or from memory, 2 bytes a cell (character,
// attribute), row by row. wide, when given, takes or gives each cell's
// character outside code page 437 (0: none; see ScreenText.h), one a cell;
// puttext without it leaves the rectangle without such characters. Return
// 1, or 0 when the rectangle is off screen.
int gettext(int left, int top, int right, int bottom, void* dest, char32_t* wide = nullptr);
int puttext(int left, int top, int right, int bottom, const void* src,
            const char32_t* wide = nullptr);
void _setcursortype(int shape);
void textcolor(int color);
void textbackground(int color);
void textattr(int attr);
// Formatted output at the cursor in the current attribute, inside the text
// window: backspace, bell, CR and LF act as on DOS, text wraps at the right
// edge, an in-band character (ScreenText.h) takes its cells. Output is
// bounded; the result is the count of bytes written.
int cprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int cputs(const char* s);
void clrscr();

// 1 when a key is waiting. Brings the screen up to date at most every ~30 ms.
int kbhit();
// Reads a key without echo: a character code 1-255, or 0 and then, on the
// next call, the scan code of an extended key. Blocks without spinning.
int getch();
// Blocks until a key is waiting, without reading it.
void waitkey();
// Brings the screen up to date, then sleeps.
void delay(unsigned milliseconds);
// Brings the screen up to date now.
void refresh();

// Screen size the program will use: 80 columns, at most 50 rows. Returns
// false (with a message in why) when the terminal is smaller than 80 x 24
// or cannot show a screen at all (it cannot move its cursor).
bool ConsoleFits(std::string* why);

// Live resize. The terminal's size is looked at each time the program
// waits for, asks for or polls a key. When the height the program can use
// has changed, the handler runs with the new height from inside the next
// wait for a key with none typed ahead, or a delay (never from a poll, which
// comes from the middle of an operation): it calls ResizeScreen and lays the
// screen out anew. Without a handler the model is resized and keeps what
// fits. While the terminal is below 80 x 24 it shows a notice instead of
// the screen and keys are dropped; Alt-X, Ctrl-C or Ctrl-\ put the quit
// question in its place, and Y there ends the program. The screen comes back
// as soon as the terminal is big enough.
using ResizeHandler = void (*)(int rows);
void SetResizeHandler(ResizeHandler handler);
// Gives the model rows rows (1 to 50): the cells that fit are kept, new rows
// are blank in 0x07; the text window becomes the whole screen.
void ResizeScreen(int rows);

// Owns the terminal for the program's run: whatever way the program ends,
// normal exit, exit(), a signal or a crash, the terminal is given back.
class ConsoleSession {
public:
    ConsoleSession();
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;
};

// Gives the terminal back for a child program and takes it again after it;
// the whole screen is repainted from the model on resume.
void SuspendConsole();
void ResumeConsole();

} // namespace dos
