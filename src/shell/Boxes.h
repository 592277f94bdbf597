// The standard boxes every dialog uses.
#pragma once

// 1 for Y, 0 for N or Esc.
int YesNoBox(const char* ptr);
// A notice (color 2) or a warning (color 4), closed by any key.
void MessageBox(const char* ptr, int color);
// A failure, closed by Esc.
void ErrorBox(const char* ptr);
void ShowAboutBox();
