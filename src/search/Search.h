#pragma once

#include "KVWINDOW/KVWINDOW.h"

// The search dialog on the current slot.
void FileSearch();
// A bar of length cells at (x, y) of win, filled to percent_done; no Update.
void DisplayGraph(VirtWindow* win, int x, int y, int length, int percent_done);
