#include "RIDADE.h"

void VoraFile::PrintHex() {}
void VoraFile::PrintList() {}
