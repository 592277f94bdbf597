#pragma once

// The Goto dialog on the current slot.
void Goto();

// Forgets the offsets entered so far (the history lives for one run).
void ClearGotoHistory();
