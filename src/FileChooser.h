// The file chooser.
#pragma once

#include <span>

void EnterString(const char* ptr, std::span<char> buffer, int maxlen);
// Runs the chooser on the current slot; non-zero when a file was opened.
int FileOpen();
