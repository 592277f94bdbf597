// Comparing two slots: both files at one offset, one above the other, every
// differing byte marked, the next and previous difference, the count, and
// the switch between aligned and resynchronising comparison.
#pragma once

#include <functional>
#include <span>

class VoraFile;

// Set by the start-up: the main loop compares the first two slots before
// it reads its first key.
extern int CompareAtStart;

// The menu while the comparison is on: the key of the command chosen, 0
// for none.
using MenuKey = std::function<int()>;

// Asks which slot to compare slots[current] with, offering the next one
// that holds a file, then compares the two until Alt-D or Esc. The slots'
// cursors are left where the comparison's cursor was.
void CompareSlots(std::span<VoraFile> slots, int current, const MenuKey& menu);

// Compares slots[first] (above) with slots[second] (below) until Alt-D or Esc.
void RunComparison(std::span<VoraFile> slots, int first, int second, const MenuKey& menu);
