#include "RIDADE.h"

void VoraFile::DisplayList() {}
void VoraFile::SetRecordLength() {}
