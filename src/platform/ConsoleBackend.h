// What the screen model needs from a backend. The terminal backend (curses)
// and the headless backend (tests) each define all of these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dos::backend {

// The model as the backend sees it: width x height cells, 2 bytes a cell,
// and for each cell the character it shows instead of its byte (0: none; a
// file name's character that code page 437 lacks).
struct ScreenImage {
    int width = 80;
    int height = 25;
    std::vector<std::uint8_t> cells;
    std::vector<char32_t> wide;
    int cursor_x = 1, cursor_y = 1; // 1-based screen position of the cursor
    int cursor_shape = 2;           // _NOCURSOR, _SOLIDCURSOR or _NORMALCURSOR
};

// Terminal size in cells; false when it cannot be told.
bool QuerySize(int& cols, int& rows);
// True, once, when the terminal has changed size since it was last asked
// (by QuerySize or here); cols and rows are then its new size.
bool TakeResize(int& cols, int& rows);
// False, with the reason in why, for a terminal that cannot show a screen:
// a type that is not known, a printing terminal, one that cannot move its
// cursor. True when there is no terminal to ask.
bool TerminalUsable(std::string* why);
// Shows the model; starts full-screen mode on first use.
void Present(const ScreenImage& screen);
// 1 when a key event is waiting.
bool KeyWaiting();
// Waits up to timeout_ms (-1: for ever) for a key event; true when one waits.
// Returns false early when the terminal changes size.
bool WaitKey(int timeout_ms);
// Takes the next key event: 1-255 for a character, 0x100 | scan for an
// extended key. Only called when KeyWaiting() is true.
int ReadKeyEvent();
// Sleeps; the headless backend fails a test that sleeps with no key left.
void Sleep(unsigned milliseconds);
void Suspend();
void Resume();
// Set up and give back the terminal for ConsoleSession.
void SessionStart();
void SessionEnd();

} // namespace dos::backend

namespace dos::detail {
// The model, for the backends; the size is fixed by the first use.
backend::ScreenImage& Screen();
// Rebuilds the model, 80 columns by rows, all cells blank in 0x07.
void ResetScreen(int rows);
} // namespace dos::detail
