// Drawing a slot: the status line, then its hex or list view.
#pragma once

class VoraFile;

// Draws the status line and the view of the slot it is handed.
void DrawSlot(VoraFile& slot);
