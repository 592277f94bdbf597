#include "RIDADE.h"

void VoraFile::MoveCursorDown() {}
void VoraFile::MoveCursorUp() {}
void VoraFile::MoveCursorLeft() {}
void VoraFile::MoveCursorRight() {}
void VoraFile::Home() {}
void VoraFile::End() {}
void VoraFile::PageUp() {}
void VoraFile::PageDown() {}
void VoraFile::readonelineforward() {}
void VoraFile::readonelinebackward() {}
