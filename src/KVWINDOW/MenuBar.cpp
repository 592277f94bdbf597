// The pull-down menu bar: a bar of items on the top line, the options of the
// selected item in a framed list under it, and the highlighted entry's
// description on the bottom line. Display() takes every window away again
// before it returns, so the screen under the menu comes back unchanged.
#include <algorithm>
#include <cstring>

#include "KVWINDOW.h"

namespace {

using namespace keycode;

constexpr int kLowerR = 114;
constexpr int kBarFore = 0, kBarBack = 7, kSelFore = 15, kSelBack = 4, kHotFore = 14;

int Wrap(int n, int count) {
    return n < 1 ? count : n > count ? 1 : n;
}

} // namespace

void menuitems::SetItem(const char* str, const char* d, int i) {
    name = str ? str : "";
    descr = d ? d : "";
    itemno = static_cast<std::int16_t>(i);
}

void menuitems::SetHighlightCharacter(const char* ptr) {
    const char* tilde = ptr ? std::strchr(ptr, '~') : nullptr;
    if (tilde)
        highlight_character = static_cast<char>(AsciiUpper(tilde[1]));
}

int MenuObj::AddItem(const char* ptr, const char* d) {
    if (total_items >= kMaxItems)
        return -1;
    menuitems& entry = item[total_items++];
    entry.SetItem(ptr, d, -1);
    entry.SetHighlightCharacter(ptr);
    return num_main_items++;
}

void MenuObj::AddOption(int i, const char* ptr, const char* d) {
    // An option needs a bar item to hang under; -1 would make it one.
    if (total_items >= kMaxItems || i < 0 || i >= num_main_items)
        return;
    menuitems& entry = item[total_items++];
    entry.SetItem(ptr, d, i);
    entry.SetHighlightCharacter(ptr);
}

int MenuObj::GetNumOptions(int i) const {
    return static_cast<int>(
        std::count_if(item, item + total_items, [i](const menuitems& e) { return e.itemno == i; }));
}

int MenuObj::GetLongestOption(int i) const {
    int longest = 0;
    for (int n = 0; n < total_items; ++n)
        if (item[n].itemno == i)
            longest = std::max(longest, static_cast<int>(item[n].name.size()));
    return longest;
}

int MenuObj::GetHighlightLine(int menu, char ch) const {
    const char want = static_cast<char>(AsciiUpper(ch));
    int count = 0;
    for (int n = 0; n < total_items; ++n) {
        if (item[n].itemno != menu)
            continue;
        ++count;
        if (item[n].highlight_character == want)
            return count;
    }
    return -1;
}

void DisplayMenuText(int fc, int bc, VirtWindow* win, const char* text) {
    for (const char* p = text; *p; ++p) {
        win->SetTextColor(fc);
        win->SetTextBackground(bc);
        if (*p == '~') {
            win->SetTextColor(kHotFore);
            if (*++p == '\0')
                break;
        }
        win->Write("%c", *p);
    }
}

namespace {

// Array index of entry number k (from 1) among those whose itemno is group;
// -1 when there is none.
int EntryIndex(const MenuObj& m, int group, int k) {
    for (int n = 0; n < m.total_items; ++n)
        if (m.item[n].itemno == group && --k == 0)
            return n;
    return -1;
}

void ShowDescription(VirtWindow& bottom_line, const menuitems& entry) {
    bottom_line.Cls(kBarBack);
    bottom_line.XYWrite(2, 1, "%s", entry.GetDescr());
    bottom_line.Update();
}

// The bar from the left: two blanks, then each item followed by two blanks.
// Returns the 0-based column at which the selected item's name begins.
int DrawBar(const MenuObj& m, VirtWindow& top_line, int selected_main_item) {
    int option_x = 0;
    top_line.SetTextColor(kBarFore);
    top_line.SetTextBackground(kBarBack);
    top_line.GotoXY(1, 1);
    top_line.Write("  ");
    for (int bar = 1; bar <= m.num_main_items; ++bar) {
        const int n = EntryIndex(m, -1, bar);
        const bool selected = bar == selected_main_item;
        if (selected)
            option_x = top_line.virt_cursor_x;
        DisplayMenuText(selected ? kSelFore : kBarFore, selected ? kSelBack : kBarBack, &top_line,
                        m.item[n].GetName());
        top_line.SetTextColor(kBarFore);
        top_line.SetTextBackground(kBarBack);
        top_line.Write("  ");
    }
    top_line.Update();
    return option_x;
}

// The bar's key: Enter opens the pull-down as Down does; a hot letter first
// selects its item.
int ReadBarKey(const MenuObj& m, int& selected_main_item) {
    const int key = ReadKey();
    if (key < kExtended) {
        const int found = m.GetHighlightLine(-1, static_cast<char>(key));
        if (found != -1)
            selected_main_item = found;
    }
    return key == kEnter ? kDown : key;
}

void DrawOptions(const MenuObj& m, VirtWindow& option_win, int bar_index, int num_options,
                 int selected_option) {
    for (int k = 1; k <= num_options; ++k) {
        const bool lit = k == selected_option;
        option_win.GotoXY(2, k);
        DisplayMenuText(lit ? kSelFore : kBarFore, lit ? kSelBack : kBarBack, &option_win,
                        m.item[EntryIndex(m, bar_index, k)].GetName());
    }
}

// How a pull-down ended: an option chosen, Left or Right to the next bar
// item's (step -1 or 1), or Esc.
struct PullDownEnd {
    enum { chosen, moved, closed } how;
    int value; // the option chosen, or the step
};

// Runs the pull-down of bar item bar_index, its left edge at option_x; the
// window is gone again when this returns.
PullDownEnd RunPullDown(const MenuObj& m, VirtWindow& bottom_line, int bar_index, int option_x) {
    const int num_options = m.GetNumOptions(bar_index);
    VirtWindow option_win("", "", kBarFore, kBarBack, kBarFore, kBarBack, kBarFore, kBarBack,
                          m.GetLongestOption(bar_index) + 3, num_options + 2, 1, 1);
    option_win.Show(option_x, 2);
    int selected_option = 1;
    for (;;) {
        DrawOptions(m, option_win, bar_index, num_options, selected_option);
        ShowDescription(bottom_line, m.item[EntryIndex(m, bar_index, selected_option)]);
        option_win.Update();

        const int k = ReadKey();
        if (k < kExtended) {
            const int found = m.GetHighlightLine(bar_index, static_cast<char>(k));
            if (found != -1)
                selected_option = found;
        }
        if (k == kUp)
            selected_option = Wrap(selected_option - 1, num_options);
        else if (k == kDown)
            selected_option = Wrap(selected_option + 1, num_options);
        else if (k == kLeft || k == kRight)
            return {PullDownEnd::moved, k == kLeft ? -1 : 1};
        else if (k == kEnter)
            return {PullDownEnd::chosen, selected_option};
        else if (k == kEsc)
            return {PullDownEnd::closed, 0};
    }
}

} // namespace

int MenuObj::Display() {
    if (num_main_items <= 0)
        return 0;
    int selected_main_item = 1;
    int retval = 0;
    // Left or Right in a pull-down opens the next item's at once.
    bool reopen = false;

    const int screen_width = orgwindow.screenwidth, screen_height = orgwindow.screenheight;
    VirtWindow top_line("", "", kBarFore, kBarBack, kBarFore, kBarBack, kBarFore, kBarBack,
                        screen_width, 1, 0, 0);
    top_line.Show(1, 1);
    VirtWindow bottom_line("", "", kBarFore, kBarBack, kBarFore, kBarBack, kBarFore, kBarBack,
                           screen_width, 1, 0, 0);
    bottom_line.Show(1, screen_height);

    for (;;) {
        const int option_x = DrawBar(*this, top_line, selected_main_item);
        ShowDescription(bottom_line, item[EntryIndex(*this, -1, selected_main_item)]);

        const int key = reopen ? kDown : ReadBarKey(*this, selected_main_item);
        reopen = false;
        if (key == kLeft) {
            selected_main_item = Wrap(selected_main_item - 1, num_main_items);
        } else if (key == kRight || key == kLowerR) {
            selected_main_item = Wrap(selected_main_item + 1, num_main_items);
        } else if (key == kEsc) {
            return retval;
        } else if (key == kDown && GetNumOptions(selected_main_item - 1) > 0) {
            // A bar item without options has no pull-down to open.
            const PullDownEnd end =
                RunPullDown(*this, bottom_line, selected_main_item - 1, option_x);
            retval = -1;
            if (end.how == PullDownEnd::chosen)
                return 1000 + 100 * selected_main_item + end.value;
            if (end.how == PullDownEnd::moved) {
                selected_main_item = Wrap(selected_main_item + end.value, num_main_items);
                reopen = true;
            }
        }
    }
}
