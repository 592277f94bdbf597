// The one-line editor every dialog reads its text with: typing replaces the
// shown text, Backspace edits it from its end, the first Esc undoes the
// changes of this call and a second one cancels.
#include <algorithm>
#include <cstring>
#include <string>

#include "KVWINDOW.h"

namespace {

// The longest line the editor keeps, as its 250-character work buffer did.
constexpr int kMaxLine = 249;
constexpr char kDot = static_cast<char>(249);

// The caller's text as the field can hold it: a longer text is cut to the
// field, so what is shown is what Enter hands back.
std::string FieldText(const char* oldstr, int maxlen) {
    const std::size_t len = oldstr ? strnlen(oldstr, static_cast<std::size_t>(kMaxLine)) : 0;
    return std::string(oldstr ? oldstr : "", std::min(len, static_cast<std::size_t>(maxlen)));
}

} // namespace

int VirtWindow::GetWindowLine(int x, int y, char* oldstr, int maxlen, int justwrite) {
    maxlen = std::clamp(maxlen, 0, kMaxLine);
    const std::string dots(static_cast<std::size_t>(maxlen), kDot);

    // Dots over the whole field, then the text over them; the window's cursor
    // ends after the text.
    auto draw_field = [&](const std::string& shown) {
        GotoXY(x, y);
        Write("%s", dots.c_str());
        GotoXY(x, y);
        XYWrite(x, y, "%s", shown.c_str());
        Update();
    };
    // The hardware cursor on the window's cursor cell, wherever the console's
    // text window stands.
    auto place_cursor = [this]() {
        dos::text_info ti{};
        dos::gettextinfo(&ti);
        dos::gotoxy(x_loc + virt_cursor_x - ti.winleft + 1, y_loc + virt_cursor_y - ti.wintop + 1);
    };

    dos::_setcursortype(dos::_SOLIDCURSOR);
    std::string text = FieldText(oldstr, maxlen);
    int first_char_hit = 0;

    GotoXY(x, y);
    place_cursor();
    draw_field(text);
    if (justwrite != 0)
        return 0;

    int ch = 0;
    for (;;) {
        place_cursor();
        ch = ReadKey();
        if (ch == 27) {
            if (first_char_hit == 0)
                return 27;
            text = FieldText(oldstr, maxlen);
            draw_field(text);
            first_char_hit = 0;
            continue;
        }
        if (ch == 8 && !text.empty()) {
            first_char_hit = 1;
            Write("\b%c\b", kDot);
            Update();
            text.pop_back();
            continue;
        }
        if (ch >= 32 && ch <= 255) {
            if (static_cast<int>(text.size()) >= maxlen)
                continue;
            if (first_char_hit == 0) {
                text.clear();
                draw_field(text);
            }
            first_char_hit = 1;
            text.push_back(static_cast<char>(ch));
            Write("%c", static_cast<char>(ch));
            Update();
            continue;
        }
        if (ch == 13 || ch == 9 || ch >= keycode::kExtended)
            break;
    }

    if (oldstr)
        std::memcpy(oldstr, text.c_str(), text.size() + 1);
    return ch;
}

int EditLine(VirtWindow& win, int x, int y, std::span<char> buffer, int length) {
    if (buffer.empty())
        return 27;
    const int room = static_cast<int>(std::min<std::size_t>(buffer.size() - 1, kMaxLine));
    cursor(1);
    const int key = win.GetWindowLine(x, y, buffer.data(), length < 0 ? room : std::min(length, room), 0);
    cursor(0);
    return key;
}
