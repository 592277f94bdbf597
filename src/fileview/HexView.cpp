#include "HexView.h"

#include "RIDADE.h"

void VoraFile::DisplayHex() {}
void UpdateFileInfo() {}
