#include "fileview/SlotView.h"

#include "fileview/StatusLine.h"
#include "fileview/VoraFile.h"
#include "shell/Keys.h"

void DrawSlot(VoraFile& slot) {
    UpdateFileInfo(slot);
    if (slot.ViewingHex() == LISTVIEW)
        slot.DisplayList();
    else
        slot.DisplayHex();
}

void VoraFile::Display() {
    DrawSlot(*this);
    // Keys typed while the screen was drawn are not acted on.
    DiscardWaitingKeys();
}
