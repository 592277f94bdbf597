#include "FileChooser.h"

#include "RIDADE.h"

std::vector<std::unique_ptr<file_rec>> files;

std::uint16_t FindFiles(const char*) { return 1; }
void mysort(unsigned int) {}
void EnterString(const char*, char* buffer, int) { buffer[0] = 0; }
int FileOpen() { return 0; }
void VoraFile::AquireFileName() {}
