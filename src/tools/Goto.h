#pragma once

#include <cstdint>

// The Goto dialog on the current slot.
void Goto();

// The offset that the text of the Goto field stands for in a file of
// filesize bytes: a percentage when it holds "%", hexadecimal when it holds
// "0x" or "0X", else decimal. Not clamped to the file.
std::uint32_t ParseOffset(const char* offsetstr, std::uint32_t filesize);

// Forgets the offsets entered so far (the history lives for one run).
void ClearGotoHistory();
