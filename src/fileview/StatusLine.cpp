// The status line below the view: the separator, the file's name, length
// and cursor offset, and the measured length on the bottom row.
#include "StatusLine.h"

#include <cstdint>
#include <string>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"
#include "shell/Screen.h"

void UpdateFileInfo() {
    const VoraFile& f = vorafile[current_file];
    const int h = orgwindow.screenheight;
    dos::window(1, 1, orgwindow.screenwidth, h);

    dos::textcolor(15);
    dos::textbackground(1);
    dos::gotoxy(1, h - 2);
    dos::cputs(std::string(80, '\xC4').c_str());

    dos::textcolor(15);
    dos::textbackground(3);
    char drive[256], dir[256], name[256], ext[256];
    dos::fnsplit(f.GetDisplayName().c_str(), drive, dir, name, ext);
    const std::string shown = std::string(name) + ext;

    const bool hex = f.hexoffsets == 1;
    const auto length = static_cast<unsigned long>(f.filesize);
    const auto offset = static_cast<unsigned long>(f.GetCurrentOffset());
    // The status line keeps to its row: a name longer than 20 is cut.
    dos::gotoxy(1, h - 1);
    if (hex)
        dos::cprintf("Filename: %-20.20s  Total Length: %10lX    Offset: %10lX  ", shown.c_str(),
                     length, offset);
    else
        dos::cprintf("Filename: %-20.20s  Total Length: %10lu    Offset: %10lu  ", shown.c_str(),
                     length, offset);

    // Unsigned 32-bit: a mark past the cursor wraps, as it always has.
    const std::uint32_t measured = f.GetCurrentOffset() - f.markedoffset + 1;
    dos::gotoxy(52, h);
    dos::cprintf(hex ? "Measured Length: %10lX  " : "Measured Length: %10lu  ",
                 static_cast<unsigned long>(measured));
}
