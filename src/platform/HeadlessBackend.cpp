// The backend of the tests: no terminal, keys from a script.
#include <deque>
#include <vector>

#include "ConsoleBackend.h"
#include "HeadlessConsole.h"

namespace dos {
namespace {

struct Key {
    int event;  // backend event: 1-255, or 0x100 | scan
    bool typed; // already waiting: kbhit() sees it
};

struct State {
    std::deque<Key> keys;
    int rows = 25;
    int presents = 0;
    std::vector<std::vector<std::uint8_t>> screens_at_waits;
};

State& S() {
    static State s;
    return s;
}

void PushKey(int code, bool typed) {
    const int event = code >= 500 ? 0x100 | ((code - 500) & 0xFF) : code & 0xFF;
    S().keys.push_back(Key{event, typed});
}

} // namespace

namespace backend {

bool QuerySize(int& cols, int& rows) {
    cols = 80;
    rows = S().rows;
    return true;
}

void Present(const ScreenImage&) {
    ++S().presents;
}
bool KeyWaiting() {
    return !S().keys.empty() && S().keys.front().typed;
}

// The program waits: the user types the next key of the script.
bool WaitKey(int) {
    S().screens_at_waits.push_back(detail::Screen().cells);
    if (S().keys.empty())
        throw headless::KeyScriptExhausted();
    S().keys.front().typed = true;
    return true;
}

int ReadKeyEvent() {
    if (S().keys.empty())
        throw headless::KeyScriptExhausted();
    const int ev = S().keys.front().event;
    S().keys.pop_front();
    return ev;
}

// A program that sleeps waits for the user too: the next key is typed.
void Sleep(unsigned) {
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

void Reset(int rows) {
    S().keys.clear();
    S().rows = rows;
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
    for (unsigned char c : text)
        PushKey(c, false);
}

void PushTypeAhead(std::initializer_list<int> keys) {
    for (int k : keys)
        PushKey(k, true);
}

std::size_t KeysLeft() {
    return S().keys.size();
}

std::uint8_t CharAt(int x, int y) {
    const auto& s = detail::Screen();
    return s.cells[(static_cast<size_t>(y - 1) * s.width + (x - 1)) * 2];
}

std::uint8_t AttrAt(int x, int y) {
    const auto& s = detail::Screen();
    return s.cells[(static_cast<size_t>(y - 1) * s.width + (x - 1)) * 2 + 1];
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
    return wait < S().screens_at_waits.size() ? S().screens_at_waits[wait]
                                              : std::vector<std::uint8_t>{};
}

std::string RowTextAtWait(std::size_t wait, int y) {
    const auto cells = SnapshotAtWait(wait);
    std::string row;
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
