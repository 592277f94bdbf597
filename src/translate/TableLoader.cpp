// The table loader: reads a slot's translation table from a text file of
// one decimal value per line.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "platform/Stream.h"
#include "shell/Boxes.h"
#include "tools/Characters.h"

namespace {

// A line is taken in pieces of at most this many characters, its line end
// counted, as a line read into an 80-byte buffer.
constexpr int kPiece = 79;

enum class PieceResult { Piece, End, Binary, Error };

// The next piece of the file. A CR before the LF is part of the line end,
// as text mode reads it; a NUL byte means the file is not text.
PieceResult ReadPiece(std::FILE* fp, std::string& piece) {
    piece.clear();
    while (static_cast<int>(piece.size()) < kPiece) {
        int c = std::getc(fp);
        if (c == EOF)
            break;
        if (c == '\0')
            return PieceResult::Binary;
        if (c == '\r') {
            const int next = std::getc(fp);
            if (next == '\n')
                c = '\n';
            else if (next != EOF)
                std::ungetc(next, fp);
        }
        piece.push_back(static_cast<char>(c));
        if (c == '\n')
            break;
    }
    if (std::ferror(fp))
        return PieceResult::Error;
    return piece.empty() ? PieceResult::End : PieceResult::Piece;
}

// The low 8 bits of the leading decimal number (white space, a sign,
// digits); 0 when the piece does not start with one.
std::uint8_t LeadingValue(const std::string& piece) {
    const char* s = piece.c_str();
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

    dos::Stream fp;
    if (!dos::CouldBlock(TableName, dos::OpenFor::Reading))
        fp = dos::Stream(TableName, "r");
    if (!fp) {
        ErrorBox("Could not open table filename!");
        return;
    }
    // Filled apart, so that a file that cannot be read leaves the table as
    // it was.
    std::array<std::uint8_t, 256> loaded{};
    for (int i = 0; i < 256; ++i)
        loaded[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    int entries = 0;
    std::string piece;
    PieceResult result = PieceResult::End;
    while (entries < 256 && (result = ReadPiece(fp.get(), piece)) == PieceResult::Piece)
        loaded[static_cast<std::size_t>(entries++)] = LeadingValue(piece);
    fp.Close();

    if (result == PieceResult::Binary) {
        ErrorBox("Not a table file: it holds binary data!");
        return;
    }
    if (result == PieceResult::Error) {
        ErrorBox("Could not read table filename!");
        return;
    }
    table = loaded;
    char text[64];
    std::snprintf(text, sizeof text, "Found %d entries. Table successfully loaded.", entries);
    MessageBox(text, 2);
}
