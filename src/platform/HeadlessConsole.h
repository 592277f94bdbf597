// Test access to the headless console: a key script in, screen cells out.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dos::headless {

// Thrown when the program asks for a key (or sleeps waiting for one) after
// the script is used up, so that a test fails at once instead of hanging.
struct KeyScriptExhausted : std::runtime_error {
    KeyScriptExhausted() : std::runtime_error("key script exhausted") {}
};

// A fresh blank screen of 80 x rows and an empty key script.
void Reset(int rows = 25);
// Keys in the program's own codes: 1-255 a character, 500 + scan an
// extended key (F1 is 559, Up 572, ...).
//
// PushKeys and PushText script keys that the user types when the program
// waits for one: kbhit() does not see them before the program blocks in a
// key read, so "discard what is typed ahead" loops do not eat them.
// PushTypeAhead scripts keys that are already waiting: kbhit() sees them at
// once (an Esc typed while a search runs, keys typed ahead of a box).
// Both go into one queue, in the order pushed.
void PushKeys(std::initializer_list<int> keys);
void PushKeys(const std::vector<int>& keys);
void PushText(std::string_view text);
void PushTypeAhead(std::initializer_list<int> keys);
// The terminal changes to cols x rows when the program next waits for a key
// (PushResize), or before it next looks at the keys at all (Resize); in the
// same queue as the keys.
void PushResize(int cols, int rows);
void Resize(int cols, int rows);
std::size_t KeysLeft();

std::uint8_t CharAt(int x, int y); // 1-based screen position
std::uint8_t AttrAt(int x, int y);
// Row y as its character bytes (code page 437, one char a cell).
std::string RowText(int y);
// The character a cell shows beside its byte (0: none, ScreenText.h).
char32_t WideAt(int x, int y);
// Row y as the terminal shows it, in UTF-8 (a wide character's right half
// adds nothing).
std::string RowUtf8(int y);
// What was last presented (the screen, or the notice of a terminal too
// small): its rows, and row y as bytes.
int PresentedRows();
std::string PresentedRow(int y);
// Every cell, 2 bytes each, row by row.
std::vector<std::uint8_t> Snapshot();
// Number of times the model was presented (tests of redraw behaviour).
int PresentCount();

// The screen as it stood each time the program began to wait for a key
// (0 for the first wait since Reset): what a dialog showed while it waited.
std::size_t WaitCount();
std::string RowTextAtWait(std::size_t wait, int y);
std::uint8_t AttrAtWait(std::size_t wait, int x, int y);
std::vector<std::uint8_t> SnapshotAtWait(std::size_t wait);

} // namespace dos::headless
