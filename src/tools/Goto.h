#pragma once

#include <cstdint>

// The Goto dialog on the current slot.
void Goto();

// The offset that the text of the Goto field stands for in a file of
// filesize bytes: a percentage when it holds "%", hexadecimal when it holds
// "0x" or "0X", else decimal. Not clamped to the file: a value past its end,
// or too large for 64 bits, is left for GotoOffset to put on the last byte.
std::uint64_t ParseOffset(const char* offsetstr, std::uint64_t filesize);

// Forgets the offsets entered so far (the history lives for one run).
void ClearGotoHistory();
