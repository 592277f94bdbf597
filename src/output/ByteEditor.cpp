#include "RIDADE.h"

void VoraFile::Edit() {}
