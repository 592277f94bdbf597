// The table loader: reads a slot's translation table from a text file of
// one decimal value per line.
#include <cstdio>
#include <string>

#include "KVWINDOW/KVWINDOW.h"
#include "TableFile.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "platform/Stream.h"
#include "shell/Boxes.h"
#include "shell/LineReader.h"

namespace {

constexpr const char* kOpenFailed = "Could not open table filename!";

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
    const dos::TextKind kind = dos::TextKindOf(TableName);
    if (kind != dos::TextKind::text_file) {
        ErrorBox(kind == dos::TextKind::directory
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
    // it was. Each line, however long, is one entry.
    TableFile loaded;
    LineReader reader(in.get());
    std::string line;
    while (!loaded.Full() && reader.Next(line, TableFile::kMostKept) && !reader.HeldNul())
        loaded.Take(line);
    in.Close();

    if (reader.HeldNul()) {
        ErrorBox("Not a table file: it holds binary data!");
        return;
    }
    if (reader.Failed()) {
        ErrorBox("Could not read table filename!");
        return;
    }
    table = loaded.Table();
    char text[64];
    std::snprintf(text, sizeof text, "Found %d entries. Table successfully loaded.",
                  loaded.Entries());
    MessageBox(text, 2);
}
