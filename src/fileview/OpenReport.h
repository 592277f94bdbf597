// What opening a slot's file came to, said where the user sees it.
#pragma once

#include "fileview/VoraFile.h"

// Says the outcome as the program always has: in a box once the windows are
// up, on standard error before (a read-only file waits for a key there).
// 1 when the slot now holds the file, else 0.
int ReportOpen(OpenOutcome outcome);

// Opens the slot's named file and says how it went: 1 when it holds it.
int OpenAndReport(VoraFile& slot);
