#pragma once

class VoraFile;

// The programmer's calculator over the slot: expressions worked out as
// 64-bit integers, shown in every base; F4 goes to the result as an offset.
void Calculator(VoraFile& file);

// Forgets the expressions entered so far (the history lives for one run).
void ClearCalculatorHistory();
