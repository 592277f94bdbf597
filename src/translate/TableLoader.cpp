// The table loader: reads a slot's translation table from a text file of
// one decimal value per line.
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "platform/Stream.h"
#include "shell/Boxes.h"
#include "shell/Characters.h"
#include "shell/LineReader.h"

namespace {

constexpr const char* kOpenFailed = "Could not open table filename!";
// Of a line only this much is looked at: far more than any number needs.
constexpr std::size_t kMostKept = 64u << 10;

// The low 8 bits of the leading decimal number (white space, a sign,
// digits); 0 when the line does not start with one.
std::uint8_t LeadingValue(const std::string& line) {
    const char* s = line.c_str();
    const bool negative = SkipBlanksAndSign(s);
    unsigned value = 0;
    for (; *s >= '0' && *s <= '9'; ++s)
        value = (value * 10 + static_cast<unsigned>(*s - '0')) & 0xFF;
    return static_cast<std::uint8_t>(negative ? 0u - value : value);
}

} // namespace

void VoraFile::LoadTable() {
    VirtWindow win("Load Table", "ESC to EXIT", 14, 1, 14, 1, 0, 7, 60, 5, 2, 1);
    win.XYWrite(2, 2, "Enter table filename to load:");
    win.Show(-1, -1);
    char TableName[56] = "";
    EditLine(win, 2, 3, TableName);
    if (TableName[0] == '\0')
        return;

    // A terminal, a pipe or a socket would wait for text for ever, a disk is
    // no text; a directory is no file to open.
    std::error_code ec;
    if (std::filesystem::is_block_file(TableName, ec) ||
        dos::CouldBlock(TableName, dos::OpenFor::Reading)) {
        ErrorBox(std::filesystem::is_directory(TableName, ec)
                     ? kOpenFailed
                     : "Not a table file: only a plain file can be loaded!");
        return;
    }
    dos::Stream in(TableName, "rb");
    if (!in) {
        ErrorBox(kOpenFailed);
        return;
    }
    // Filled apart, so that a file that cannot be read leaves the table as
    // it was.
    std::array<std::uint8_t, 256> loaded{};
    for (int i = 0; i < 256; ++i)
        loaded[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    // Each line, however long, is one entry.
    LineReader reader(in.get());
    int entries = 0;
    std::string line;
    while (entries < 256 && reader.Next(line, kMostKept) && !reader.HeldNul())
        loaded[static_cast<std::size_t>(entries++)] = LeadingValue(line);
    in.Close();

    if (reader.HeldNul()) {
        ErrorBox("Not a table file: it holds binary data!");
        return;
    }
    if (reader.Failed()) {
        ErrorBox("Could not read table filename!");
        return;
    }
    table = loaded;
    char text[64];
    std::snprintf(text, sizeof text, "Found %d entries. Table successfully loaded.", entries);
    MessageBox(text, 2);
}
