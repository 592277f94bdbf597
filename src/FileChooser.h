// The directory scan and the file chooser.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct file_rec {
    std::uint8_t attrib = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint32_t size = 0;
    std::string name; // display name, with the 0x18 / 0x19 prefix for directories
};

// The last scan: entry 0 is the fixed "CHOOSE HERE TO ENTER FILENAME".
extern std::vector<std::unique_ptr<file_rec>> files;

// Rebuilds files from a pattern; returns the count, the fixed entry included.
std::uint16_t FindFiles(const char* in_filespec);
void mysort(unsigned int total_files);
void EnterString(const char* ptr, char* buffer, int maxlen);
// Runs the chooser on the current slot; non-zero when a file was opened.
int FileOpen();
