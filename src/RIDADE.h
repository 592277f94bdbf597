// The program's start-up and shutdown.
#pragma once

// The program; main() only calls it.
int VoraMain(int argc, char* argv[]);
// Opens the file, or up to five files matching the pattern, into the slots
// from 0; 0 (reported on the error stream) when one cannot be opened.
int FindAllFiles(const char* ptr);
