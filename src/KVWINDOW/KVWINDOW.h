// The text-mode window toolkit: windows that keep their own cells and save
// and restore what they cover, the line editor and the menu bar.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/Console.h"
#include "platform/KeyCodes.h"

struct screen_char {
    std::uint8_t character;
    std::uint8_t attribute;
};
static_assert(sizeof(screen_char) == 2, "a cell is two bytes, as the console copies them");

class VirtWindow {
public:
    VirtWindow(const char* title, const char* subtitle, int forecolor, int backcolor,
               int title_forecolor, int title_backcolor, int subtitle_forecolor,
               int subtitle_backcolor, int width, int height, int border_type, int shadow_flag);
    ~VirtWindow();
    VirtWindow(const VirtWindow&) = delete;
    VirtWindow& operator=(const VirtWindow&) = delete;

    void GotoXY(int x, int y);
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void XYWrite(int x, int y, const char* format, ...) __attribute__((format(printf, 4, 5)));
    void Cls(int color);
    void SetTextColor(int c) { forecolor = c; }
    void SetTextBackground(int c) { backcolor = c; }
    void Show(int x, int y);
    void Update();
    void Hide();
    void SetStaticWindow() { static_window_flag = 1; }
    void DrawDesktop(int b, int f, char ch);
    void Make();
    // The line editor: 13, 9, 500 + scan code, or 27 when cancelled (text
    // unchanged); 0 when justwrite is nonzero. oldstr holds maxlen + 1.
    int GetWindowLine(int x, int y, char* oldstr, int maxlen, int justwrite);

    std::string title;
    std::string subtitle;
    std::vector<screen_char> behind_buffer;
    std::vector<screen_char> win_buffer;
    // Each cell's character outside code page 437 (0: none), beside the two
    // buffers, so that a name's letters survive a window's save and restore.
    std::vector<char32_t> behind_wide;
    std::vector<char32_t> win_wide;
    dos::text_info last_window{};
    dos::text_info this_window{};
    int shadow_flag = 0;
    int border_type = 0;
    int x_loc = 1, y_loc = 1;
    int width = 0, height = 0;
    int forecolor = 15, backcolor = 0;
    int title_forecolor = 15, title_backcolor = 0;
    int subtitle_forecolor = 15, subtitle_backcolor = 0;
    const char* tl = " ";
    const char* tr = " ";
    const char* bl = " ";
    const char* br = " ";
    const char* vt = " ";
    const char* ht = " ";
    int virt_cursor_x = 0, virt_cursor_y = 0;
    int showing = 0;
    int freewrite = 0;
    int static_window_flag = 0;
    // Where Show was asked to put the window (-1: centred) and its height
    // before Show cut it to the screen: a new screen size places it again.
    int asked_x = 1, asked_y = 1;
    int made_height = 0;

private:
    // Steps 2 to 5 of Write: stores text at the cursor, clipped to the buffer.
    void WriteText(const char* text);
    // The screen rectangle that Show saved (with the shadow when there is one).
    int SavedRight() const { return x_loc + width - 1 + (shadow_flag ? 1 : 0); }
    int SavedBottom() const { return y_loc + height - 1 + (shadow_flag ? 1 : 0); }
};

// Live resize: every window showing comes off the screen (top first); the
// caller lays the screen out anew at the new size, rebuilding the windows it
// owns (it drops them from the list); then each goes back in its order:
// centred again if it was centred, on the last row if it sat on it, else
// where it was, moved up as far as it must to fit. The screen's text window,
// cursor and attribute follow the window they were in.
struct ShownWindows {
    struct Entry {
        VirtWindow* window;
        bool holds_text_window;
    };
    std::vector<Entry> windows; // bottom first
    dos::text_info text{};
    int old_rows = 0;
};
ShownWindows TakeDownWindows();
void PutBackWindows(const ShownWindows& shown);

// While it lives, relayout runs after each new screen size, once every window
// is back in place: a dialog whose windows are sized from the screen's
// height makes them anew. Followers run oldest first.
class ScreenFollower {
public:
    explicit ScreenFollower(std::function<void()> relayout);
    ~ScreenFollower();
    ScreenFollower(const ScreenFollower&) = delete;
    ScreenFollower& operator=(const ScreenFollower&) = delete;
};
void RunScreenFollowers();
// True when w is showing and no window showing lies over it.
bool OnTop(const VirtWindow& w);

// A window the program keeps in a global: it owns the window, deleting it
// when another (or none) takes its place. It deletes nothing at exit, when
// the console and the window list may already be gone: the program hands
// its windows back before it ends.
class HeldWindow {
public:
    constexpr HeldWindow() = default;
    HeldWindow(const HeldWindow&) = delete;
    HeldWindow& operator=(const HeldWindow&) = delete;
    HeldWindow& operator=(VirtWindow* w) {
        if (w != w_) {
            VirtWindow* old = w_;
            w_ = w;
            delete old;
        }
        return *this;
    }
    operator VirtWindow*() const { return w_; }
    VirtWindow* operator->() const { return w_; }
    VirtWindow& operator*() const { return *w_; }

private:
    VirtWindow* w_ = nullptr;
};

extern int initkvwindows;
extern dos::text_info orgwindow;
extern HeldWindow KVMainWindow;
extern char global_buffer[1024];

VirtWindow* InitKVWindows();
void ExitKVWindows();
void cursor(int a);

// Edits a dialog's text field: the cursor shown, the line editor on buffer
// for at most length characters (the buffer's whole room when length is
// negative or larger), the cursor hidden again. The line editor's key.
int EditLine(VirtWindow& win, int x, int y, std::span<char> buffer, int length = -1);

// The key codes of platform/KeyCodes.h, by their short name.
namespace keycode = dos::keycode;

// Waits for a key: 1-255 for a character, kExtended + scan code for an
// extended key.
inline int ReadKey() {
    const int first = dos::getch();
    return first != 0 ? first : keycode::kExtended + dos::getch();
}

// The upper case of a character or key code, from platform/KeyCodes.h.
using keycode::AsciiUpper;

// ---- menu bar ----

class menuitems {
public:
    menuitems() = default;
    void SetItem(const char* str, const char* d, int i);
    void SetHighlightCharacter(const char* ptr);
    const char* GetName() const { return name.c_str(); }
    const char* GetDescr() const { return descr.c_str(); }
    int GetItemNo() const { return itemno; }
    char GetHighlightCharacter() const { return highlight_character; }

    std::int16_t itemno = 0;
    std::string name;
    std::string descr;
    char highlight_character = 0;
};

class MenuObj {
public:
    static constexpr int kMaxItems = 200;

    // Index of the new bar item, 0 for the first.
    int AddItem(const char* ptr, const char* d);
    void AddOption(int i, const char* ptr, const char* d);
    int GetNumOptions(int i) const;
    int GetLongestOption(int i) const;
    // Bar item number (menu -1) or option number of the first entry whose hot
    // letter is ch, counted from 1; -1 when none.
    int GetHighlightLine(int menu, char ch) const;
    // Runs the menu: 1000 + 100 x bar item + option, or 0 (left without
    // opening a pull-down) or -1 (left after opening one).
    int Display();

    menuitems item[kMaxItems];
    int total_items = 0;
    int num_main_items = 0;
};

void DisplayMenuText(int fc, int bc, VirtWindow* win, const char* text);
