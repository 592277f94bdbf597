#include "RIDADE.h"

void VoraFile::LoadTable() {}
