// The program's key reader, above the toolkit's.
#pragma once

// Nonzero once the main screen is drawn: from then on a key wait lets the
// screen reach the terminal first.
extern int displaying_main_screen;

// A key: 1-255 for a character, keycode::kExtended + scan code for an
// extended key.
int Vora_getch();
// Reads and drops every key that is waiting.
void DiscardWaitingKeys();

// Whether a long operation is to stop now. The line scanner, the search and
// the block writer are handed one; EscTyped is the program's.
using StopCheck = bool (*)();
// Esc typed since the last look; any other key waiting is dropped.
bool EscTyped();
