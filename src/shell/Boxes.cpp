/*
 * Modal boxes that draw their text, show themselves and then block on Vora_getch until an accepted
 * key arrives. Each window is a local object, so it lasts only as long as the call. The message
 * and About boxes first drop waiting keys, so that typing ahead cannot close them unread; the
 * other two take waiting keys as answers and ignore those they do not accept.
 */
#include "shell/Boxes.h"

#include <cstring>

#include "KVWINDOW/KVWINDOW.h"
#include "platform/Dos.h"
#include "shell/Keys.h"
#include "shell/Version.h"

namespace {

// A message box of the standard shape around text: width len + 5, height 5.
struct BoxWindow {
    BoxWindow(const char* title, const char* subtitle, int fore, int back, const char* text)
        : win(title, subtitle, fore, back, fore, back, 0, 7,
              static_cast<int>(std::strlen(text)) + 5, 5, 2, 1) {
        // Passing the text through "%s" prints a percent sign in it as it is.
        win.XYWrite(2, 2, "%s", text);
        win.Show(-1, -1);
    }
    VirtWindow win;
};

} // namespace

int YesNoBox(const char* ptr) {
    BoxWindow box("VERIFY", "", 15, 4, ptr);
    for (;;) {
        const int up = AsciiUpper(Vora_getch());
        if (up == 'Y')
            return 1;
        if (up == 'N' || up == 27)
            return 0;
    }
}

void MessageBox(const char* ptr, int color) {
    BoxWindow box("MESSAGE", "", 15, color, ptr);
    DiscardWaitingKeys();
    Vora_getch();
}

void ErrorBox(const char* ptr) {
    BoxWindow box("ERROR", "ESC to Continue", 14, 4, ptr);
    while (Vora_getch() != 27) {
    }
}

void ShowAboutBox() {
    VirtWindow about("ABOUT", "ANY KEY to exit", 15, 5, 15, 5, 0, 7, 65, 10, 2, 1);
    about.XYWrite(2, 2, "VORA II  File Viewer and Byte Editor for text terminals");
    about.XYWrite(2, 3, "Version: %s", kVersion);
    about.XYWrite(2, 4, "Free software, made by its developers for everyone who");
    about.XYWrite(2, 5, "needs to see inside a file.");
    about.XYWrite(2, 6, "DOS Free memory: %lu", static_cast<unsigned long>(dos::coreleft()));
    about.forecolor = 142;
    about.XYWrite(2, 8, "Thank You for using this product!");
    about.Show(-1, -1);
    DiscardWaitingKeys();
    Vora_getch();
}
