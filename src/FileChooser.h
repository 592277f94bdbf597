// The file chooser.
#pragma once

void EnterString(const char* ptr, char* buffer, int maxlen);
// Runs the chooser on the current slot; non-zero when a file was opened.
int FileOpen();
