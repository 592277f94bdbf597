#pragma once

class VoraFile;

// Redraws the separator, the status line and the measured length for the
// slot it is handed.
void UpdateFileInfo(const VoraFile& f);
// The same for the current slot.
void UpdateFileInfo();
