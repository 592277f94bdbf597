// The copybook loader: the record fields of a slot read from a copybook.
#pragma once

class VoraFile;

// Asks for a copybook and makes its fields the slot's layout, shown; a
// copybook refused leaves the layout the slot had.
void LoadCopybook(VoraFile& f);
// Alt-F: loads a layout when the slot has none, else hides or shows its box.
void CopybookKey(VoraFile& f);
