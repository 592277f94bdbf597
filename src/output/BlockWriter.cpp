#include "RIDADE.h"

void VoraFile::Cut() {}
