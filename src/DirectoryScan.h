// The directory scan: the entries of a directory that match a pattern, in
// the list the chooser and the start-up read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct file_rec {
    std::uint8_t attrib = 0;
    std::uint16_t time = 0;
    std::uint16_t date = 0;
    std::uint64_t size = 0;
    std::string name; // display name, with the 0x18 / 0x19 prefix for directories
};

// The last scan: entry 0 is the fixed "CHOOSE HERE TO ENTER FILENAME", then
// every entry found, however many, sorted.
extern std::vector<std::unique_ptr<file_rec>> files;

// Rebuilds files from a pattern; returns the count, the fixed entry included.
std::size_t FindFiles(const char* in_filespec);
// Sorts files[1] to files[total_files].
void mysort(std::size_t total_files);
