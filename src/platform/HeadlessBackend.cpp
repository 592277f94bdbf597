// The backend of the tests: no terminal, keys from a script.
#include <deque>
#include <vector>

#include "ConsoleBackend.h"
#include "Glyphs.h"
#include "HeadlessConsole.h"
#include "KeyCodes.h"
#include "ScreenText.h"

namespace dos {
namespace {

constexpr int kResize = -1;

struct Key {
    int event;              // backend event: 1-255, 0x100 | scan, or kResize
    bool typed;             // already waiting: kbhit() sees it
    int cols = 0, rows = 0; // the new size of a kResize
};

// The state that both sides share: test calls push entries at the back of keys, and the backend
// calls take them from the front, so keys and resizes happen in the order pushed.
struct State {
    std::deque<Key> keys;
    int cols = 80;
    int rows = 25;
    bool resized = false;
    int presents = 0;
    std::vector<std::vector<std::uint8_t>> screens_at_waits;
    backend::ScreenImage presented;
};

State& S() {
    static State s;
    return s;
}

// Turns a program code into a backend event: F1 is 559, scan 59, and becomes 0x13B, while the
// letter A stays 65.
void PushKey(int code, bool typed) {
    const int event = code >= keycode::kExtended
                          ? keycode::kExtendedEvent | (keycode::ScanOf(code) & 0xFF)
                          : code & 0xFF;
    S().keys.push_back(Key{event, typed});
}

} // namespace

namespace backend {

bool TerminalUsable(std::string*) {
    return true;
}

bool QuerySize(int& cols, int& rows) {
    cols = S().cols;
    rows = S().rows;
    return true;
}

// A resize at the front of the script happens once the program gets to it:
// when it waits, or at once when it was pushed as already done.
bool TakeResize(int& cols, int& rows) {
    // Only the front entry is looked at, so a resize pushed behind a key waits until that key has
    // been read. The resized flag makes each change reported once.
    State& s = S();
    if (!s.keys.empty() && s.keys.front().event == kResize && s.keys.front().typed) {
        s.cols = s.keys.front().cols;
        s.rows = s.keys.front().rows;
        s.keys.pop_front();
        s.resized = true;
    }
    if (!s.resized)
        return false;
    s.resized = false;
    cols = s.cols;
    rows = s.rows;
    return true;
}

void Present(const ScreenImage& screen) {
    ++S().presents;
    S().presented = screen;
}
bool KeyWaiting() {
    // A resize that has already happened is not a key; TakeResize picks it up instead.
    return !S().keys.empty() && S().keys.front().typed && S().keys.front().event != kResize;
}

// The program waits: the user types the next key of the script, or the
// terminal changes size.
bool WaitKey(int) {
    // The screen is saved before the script is checked, so the wait that ends in the exception is
    // recorded too.
    S().screens_at_waits.push_back(detail::Screen().cells);
    if (S().keys.empty())
        throw headless::KeyScriptExhausted();
    // Each wait releases one entry: the mark lets KeyWaiting see a key or TakeResize see a resize.
    // For a resize the result is false, as there is no key to read.
    S().keys.front().typed = true;
    return S().keys.front().event != kResize;
}

int ReadKeyEvent() {
    // The typed mark is not asked for here, so a key can be read without a WaitKey before it. A
    // resize at the front cannot be read as a key and throws like an empty script.
    if (S().keys.empty() || S().keys.front().event == kResize)
        throw headless::KeyScriptExhausted();
    const int ev = S().keys.front().event;
    S().keys.pop_front();
    return ev;
}

// A program that sleeps waits for the user too: the next key is typed.
void Sleep(unsigned) {
    // A sleep adds a saved screen as well, so tests that count waits must count sleeps with them.
    S().screens_at_waits.push_back(detail::Screen().cells);
    if (S().keys.empty())
        throw headless::KeyScriptExhausted();
    S().keys.front().typed = true;
}

void Suspend() {}
void Resume() {}
void SessionStart() {}
void SessionEnd() {}

} // namespace backend

namespace headless {

// Clears the script, the counters and the saved screens together, so wait numbers start again at
// 0. The width goes back to 80, which the functions that read saved rows count on.
void Reset(int rows) {
    S().keys.clear();
    S().cols = 80;
    S().rows = rows;
    S().resized = false;
    S().presented = backend::ScreenImage{};
    S().presents = 0;
    S().screens_at_waits.clear();
    detail::ResetScreen(rows);
}

void PushKeys(std::initializer_list<int> keys) {
    for (int k : keys)
        PushKey(k, false);
}

void PushKeys(const std::vector<int>& keys) {
    for (int k : keys)
        PushKey(k, false);
}

void PushText(std::string_view text) {
    // Each byte becomes one key, so the text is taken as single-byte codes; a character of two
    // UTF-8 bytes would give two keys.
    for (unsigned char c : text)
        PushKey(c, false);
}

void PushTypeAhead(std::initializer_list<int> keys) {
    for (int k : keys)
        PushKey(k, true);
}

void PushResize(int cols, int rows) {
    // Not yet typed: the resize takes effect only after WaitKey or Sleep has reached it.
    S().keys.push_back(Key{kResize, false, cols, rows});
}

void Resize(int cols, int rows) {
    S().keys.push_back(Key{kResize, true, cols, rows});
}

std::size_t KeysLeft() {
    return S().keys.size();
}

std::uint8_t CharAt(int x, int y) {
    const auto& s = detail::Screen();
    // A cell is its character byte followed by its attribute byte. On a screen 80 wide, x 3 and y
    // 2 give cell 82, so the character is at 164 and the attribute at 165. The position must lie
    // on the screen, as nothing checks it here.
    return s.cells[(static_cast<size_t>(y - 1) * s.width + (x - 1)) * 2];
}

std::uint8_t AttrAt(int x, int y) {
    const auto& s = detail::Screen();
    return s.cells[(static_cast<size_t>(y - 1) * s.width + (x - 1)) * 2 + 1];
}

char32_t WideAt(int x, int y) {
    const auto& s = detail::Screen();
    // One entry a cell, so the index is not doubled as it is for cells.
    return s.wide[static_cast<size_t>(y - 1) * s.width + static_cast<size_t>(x - 1)];
}

std::string RowUtf8(int y) {
    std::string row;
    for (int x = 1; x <= detail::Screen().width; ++x) {
        char32_t ch = WideAt(x, y);
        // The left half has already added the whole character. This test must come before the
        // encoding below, which would write the marker out as a character.
        if (ch == text::kWideTail)
            continue;
        if (ch == 0)
            ch = glyphs::ToUnicode(CharAt(x, y));
        // UTF-8 by hand, the length chosen by the size of the code: U+00E9 gives the two bytes C3
        // A9, and U+2588 the three bytes E2 96 88.
        if (ch < 0x80) {
            row += static_cast<char>(ch);
        } else if (ch < 0x800) {
            row += static_cast<char>(0xC0 | (ch >> 6));
            row += static_cast<char>(0x80 | (ch & 0x3F));
        } else if (ch < 0x10000) {
            row += static_cast<char>(0xE0 | (ch >> 12));
            row += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            row += static_cast<char>(0x80 | (ch & 0x3F));
        } else {
            row += static_cast<char>(0xF0 | (ch >> 18));
            row += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
            row += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
            row += static_cast<char>(0x80 | (ch & 0x3F));
        }
    }
    return row;
}

std::string PresentedRow(int y) {
    const auto& p = S().presented;
    std::string row;
    // The range of y is part of the loop condition, so a row outside the presented image gives an
    // empty string.
    for (int x = 0; x < p.width && y >= 1 && y <= p.height; ++x)
        row.push_back(static_cast<char>(p.cells[(static_cast<size_t>(y - 1) * p.width + x) * 2]));
    return row;
}

int PresentedRows() {
    return S().presented.height;
}

std::string RowText(int y) {
    const auto& s = detail::Screen();
    std::string row;
    for (int x = 1; x <= s.width; ++x)
        row.push_back(static_cast<char>(CharAt(x, y)));
    return row;
}

std::vector<std::uint8_t> Snapshot() {
    return detail::Screen().cells;
}
int PresentCount() {
    return S().presents;
}

std::size_t WaitCount() {
    return S().screens_at_waits.size();
}

std::vector<std::uint8_t> SnapshotAtWait(std::size_t wait) {
    // Waits count from 0, and one that never happened gives no cells, which the two functions
    // below turn into an empty row or a 0.
    return wait < S().screens_at_waits.size() ? S().screens_at_waits[wait]
                                              : std::vector<std::uint8_t>{};
}

std::string RowTextAtWait(std::size_t wait, int y) {
    const auto cells = SnapshotAtWait(wait);
    std::string row;
    // Saved cells carry no width, so rows are taken as 80 cells. Row 26 of a 25-row screen would
    // start at byte 4000, just past the end, and comes back empty.
    for (int x = 0; x < 80 && static_cast<size_t>((y - 1) * 80 + x) * 2 < cells.size(); ++x)
        row.push_back(static_cast<char>(cells[static_cast<size_t>((y - 1) * 80 + x) * 2]));
    return row;
}

std::uint8_t AttrAtWait(std::size_t wait, int x, int y) {
    const auto cells = SnapshotAtWait(wait);
    const size_t i = (static_cast<size_t>(y - 1) * 80 + static_cast<size_t>(x - 1)) * 2 + 1;
    return i < cells.size() ? cells[i] : 0;
}

} // namespace headless
} // namespace dos
