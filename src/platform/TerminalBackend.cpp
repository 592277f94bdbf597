// The console on a real terminal, through ncursesw.
//
// The terminal is /dev/tty (or standard input and output when there is none
// to open), so that the program's own streams may be redirected. Curses is
// started at the first Present, so that text written before the first
// screen reaches the ordinary terminal, and every way out (return, exit(),
// a signal, a crash) gives the terminal back as it was: the modes saved
// before curses started, and the sequences that leave full-screen mode,
// written with plain write() so that a signal handler can do it too.
// While the screen is up, a standard error that goes to the same terminal
// is held in a memory file and written out once the terminal is back.
#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

#include "ConsoleBackend.h"
#include "Glyphs.h"
#include "KeyCodes.h"
#include "KeyDecoder.h"
#include "ScreenText.h"

// Set by the sanitizers when they are linked in; called before they end
// the program after a report.
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace dos::backend {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS,  SIGFPE, SIGILL,
                                 SIGQUIT, SIGSYS,  SIGXCPU, SIGXFSZ};
// Every other signal whose default ends the program, so that none leaves
// the terminal raw.
constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE};

// PC colour number to the terminal's: blue and red, cyan and brown swap.
constexpr std::array<short, 8> kAnsiColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                              COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                              COLOR_YELLOW, COLOR_WHITE};

struct Terminal {
    int fd = -1;         // the terminal, for input, output and its modes
    bool own_fd = false; // fd was opened here (not standard input)
    std::FILE* file = nullptr;
    SCREEN* screen = nullptr;
    bool session = false; // SessionStart ran
    bool active = false;  // full-screen mode is on
    bool utf8 = true;
    bool colour = false; // colours shown: the terminal has them and NO_COLOR is not set
    bool bright = false; // 16 colours, not 8
    // Curses clears a coloured screen of a terminal without back-colour
    // erase by writing a blank into every cell.
    bool clear_writes_blanks = false;
    bool start_finished = false; // the first screen is out and the rest of the start has run
    termios saved_modes{};
    bool have_modes = false;
    char leave_sequence[256] = {}; // what leaves full-screen mode, for write()
    std::size_t leave_length = 0;

    // Standard error while the screen is up.
    int saved_stderr = -1;
    int held_stderr = -1;

    int wake[2] = {-1, -1};           // self-pipe of SIGWINCH
    ScreenImage last;                 // the model as last presented
    std::vector<std::uint8_t> shadow; // cells as the terminal shows them
    std::vector<char32_t> shadow_wide;
    int shadow_width = 0, shadow_height = 0;
    bool size_noted = false; // the size may have changed since the console was last told
    bool repaint = true;
    int cursor_shape = -1;
    int term_cols = 80, term_rows = 25;

    std::array<short, 256> pair_of{}; // PC (fg, bg) to colour pair, 0: none yet
    short next_pair = 1;
    std::optional<keys::KeyParser> parser;
    std::deque<int> keys;
    bool job_control = false; // a stop signal is not ignored: Ctrl-Z stops
};

Terminal& T() {
    static Terminal t;
    return t;
}

volatile std::sig_atomic_t resized = 0;
volatile std::sig_atomic_t leaving = 0;
volatile std::sig_atomic_t stop_requested = 0;
struct sigaction previous_actions[65];

// ---- giving the terminal back; all of it async-signal-safe ----

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// Puts standard error back and copies out what was written meanwhile.
void ReleaseStderr() {
    Terminal& t = T();
    if (t.saved_stderr < 0)
        return;
    ::dup2(t.saved_stderr, STDERR_FILENO);
    ::close(t.saved_stderr);
    t.saved_stderr = -1;
    char buffer[4096];
    ::lseek(t.held_stderr, 0, SEEK_SET);
    for (;;) {
        const ssize_t n = ::read(t.held_stderr, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        WriteAll(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
    }
    ::ftruncate(t.held_stderr, 0);
}

void RestoreTerminalRaw() {
    Terminal& t = T();
    if (t.active) {
        WriteAll(t.fd, t.leave_sequence, t.leave_length);
        if (t.have_modes)
            ::tcsetattr(t.fd, TCSAFLUSH, &t.saved_modes);
        t.active = false;
    }
    ReleaseStderr();
}

void OnEndSignal(int sig) {
    leaving = 1;
    RestoreTerminalRaw();
    ::sigaction(sig, &previous_actions[sig], nullptr);
    ::raise(sig);
}

void OnWindowChange(int) {
    const int saved = errno;
    resized = 1;
    if (T().wake[1] >= 0) {
        const char c = 'w';
        [[maybe_unused]] const ssize_t n = ::write(T().wake[1], &c, 1);
    }
    errno = saved;
}

// Stops the program until the shell continues it; async-signal-safe.
void StopNow() {
    struct sigaction ours {};
    struct sigaction stop {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTSTP, &stop, &ours);
    sigset_t tstp, old;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &tstp, &old);
    ::raise(SIGTSTP);
    ::sigprocmask(SIG_SETMASK, &old, nullptr);
    ::sigaction(SIGTSTP, &ours, nullptr);
}

// A stop from outside: with the screen up, the program gives the terminal
// back through curses first, at its next look at the keyboard.
void OnStop(int) {
    const int saved = errno;
    if (T().active) {
        stop_requested = 1;
        if (T().wake[1] >= 0) {
            const char c = 's';
            [[maybe_unused]] const ssize_t n = ::write(T().wake[1], &c, 1);
        }
    } else {
        StopNow();
    }
    errno = saved;
}

void OnSanitizerDeath() {
    RestoreTerminalRaw();
}

void InstallHandler(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    struct sigaction old {};
    ::sigaction(sig, nullptr, &old);
    // A signal the user's shell ignores stays ignored.
    if (old.sa_handler == SIG_IGN && handler != OnWindowChange)
        return;
    ::sigaction(sig, &action, &previous_actions[sig]);
}

// ---- the terminal device ----

bool OpenTerminal() {
    Terminal& t = T();
    if (t.fd >= 0)
        return true;
    const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd >= 0) {
        t.fd = fd;
        t.own_fd = true;
    } else if (::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO)) {
        t.fd = STDIN_FILENO;
    } else {
        return false;
    }
    return true;
}

bool TerminalSize(int fd, int& cols, int& rows) {
    winsize ws{};
    if (::ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0)
        return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return true;
}

// Whether fd writes to the program's terminal; /dev/tty has a device
// number of its own, so for it the test is whether fd is the controlling
// terminal.
bool OnTerminal(int fd) {
    const Terminal& t = T();
    if (!::isatty(fd))
        return false;
    if (t.own_fd)
        return ::tcgetsid(fd) != -1;
    struct stat a {
    }, b{};
    return ::fstat(fd, &a) == 0 && ::fstat(t.fd, &b) == 0 && a.st_rdev == b.st_rdev;
}

// Sends standard error to a memory file while it would write over the
// screen.
void HoldStderr() {
    Terminal& t = T();
    if (t.saved_stderr >= 0 || !OnTerminal(STDERR_FILENO))
        return;
    if (t.held_stderr < 0)
        t.held_stderr = ::memfd_create("vora-stderr", MFD_CLOEXEC);
    if (t.held_stderr < 0)
        return;
    std::fflush(stderr);
    t.saved_stderr = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 10);
    if (t.saved_stderr < 0)
        return;
    ::dup2(t.held_stderr, STDERR_FILENO);
}

// Capability text, or null when the terminal lacks it.
const char* Capability(const char* name) {
    char* cap = ::tigetstr(name);
    return cap == nullptr || cap == reinterpret_cast<char*>(-1) ? nullptr : cap;
}

void AppendCapability(const char* name) {
    Terminal& t = T();
    const char* cap = Capability(name);
    if (cap == nullptr)
        return;
    const std::size_t n = std::strlen(cap);
    if (t.leave_length + n >= sizeof t.leave_sequence)
        return;
    std::memcpy(t.leave_sequence + t.leave_length, cap, n);
    t.leave_length += n;
}

// Sends a capability to the terminal itself, not through putp, which
// writes to standard output: that may be a file. Curses has sent what it
// holds by then (at the end of an update, in curs_set).
void PutCapability(const char* cap) {
    static std::string text;
    text.clear();
    ::tputs(cap, 1, [](int c) {
        text += static_cast<char>(c);
        return c;
    });
    WriteAll(T().fd, text.data(), text.size());
}

[[noreturn]] void NoTerminal(const char* why) {
    std::fprintf(stderr, "Cannot use the terminal: %s\n", why);
    std::exit(1);
}

// The categories of the user's locale other than its character set: none
// of them shapes the first screen, so they are taken once it is out.
void TakeWholeLocale() {
    static bool taken = false;
    if (!taken)
        std::setlocale(LC_ALL, "");
    taken = true;
}

// The key decoder for this terminal: its terminfo key strings, and the
// locale's characters for the bytes 128-255.
void MakeKeyParser() {
    Terminal& t = T();
    std::vector<keys::Sequence> named;
    for (const keys::NamedKey& k : keys::TerminfoKeys())
        if (const char* cap = Capability(k.capability))
            named.push_back({cap, k.key});
    keys::Encoding encoding;
    encoding.utf8 = t.utf8;
    if (!t.utf8)
        for (int i = 0; i < 128; ++i) {
            const std::wint_t ch = std::btowc(0x80 + i);
            encoding.upper[static_cast<std::size_t>(i)] =
                ch == WEOF ? 0 : static_cast<char32_t>(ch);
        }
    t.parser.emplace(named, encoding, keys::EscapeDelayMs(std::getenv("ESCDELAY")));
}

void StartCurses() {
    Terminal& t = T();
    if (!OpenTerminal())
        NoTerminal("standard input is not a terminal.");
    const char* codeset = ::nl_langinfo(CODESET);
    t.utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    t.have_modes = ::tcgetattr(t.fd, &t.saved_modes) == 0;
    if (::pipe2(t.wake, O_CLOEXEC | O_NONBLOCK) != 0)
        t.wake[0] = t.wake[1] = -1;
    // Ours, before curses: then curses keeps out of SIGWINCH. A change before
    // it was there is found by the first look.
    InstallHandler(SIGWINCH, OnWindowChange, SA_RESTART);
    t.size_noted = true;
    t.file = ::fdopen(::fcntl(t.fd, F_DUPFD_CLOEXEC, 3), "r+");
    if (t.file == nullptr) {
        const int error = errno;
        TakeWholeLocale();
        NoTerminal(std::strerror(error));
    }
    t.screen = ::newterm(nullptr, t.file, t.file);
    if (t.screen == nullptr)
        NoTerminal("its type is not known (TERM).");
    ::set_term(t.screen);
    ::raw();
    ::noecho();
    ::nonl();
    ::intrflush(stdscr, FALSE);
    ::scrollok(stdscr, FALSE);
    ::leaveok(stdscr, FALSE);
    ::meta(stdscr, TRUE);
    // NO_COLOR set and not empty: attributes, no colours.
    const char* no_colour = std::getenv("NO_COLOR");
    t.colour = ::has_colors() && !(no_colour && *no_colour);
    if (t.colour) {
        ::start_color();
        t.bright = COLORS >= 16;
    }
    t.clear_writes_blanks = t.colour && ::tigetflag("bce") <= 0;
    AppendCapability("sgr0");
    AppendCapability("Se");
    AppendCapability("cnorm");
    AppendCapability("rmkx");
    AppendCapability("rmcup");
    getmaxyx(stdscr, t.term_rows, t.term_cols);
    t.active = true;
    t.repaint = true;
}

// What the terminal needs only once the first screen is out: the keypad
// mode (with it curses builds a key table of its own, unused here), the key
// decoder and the rest of the locale. Every key is read after this.
void FinishStart() {
    Terminal& t = T();
    if (t.start_finished || t.screen == nullptr)
        return;
    t.start_finished = true;
    // Keys are read from the terminal and decoded here; keypad mode only
    // puts the terminal's cursor keys and keypad in the mode its key
    // strings name.
    ::keypad(stdscr, TRUE);
    MakeKeyParser();
    TakeWholeLocale();
}

// Curses and the drawing take the terminal's present size.
void FollowTerminalSize() {
    Terminal& t = T();
    int cols = 0, rows = 0;
    if (TerminalSize(t.fd, cols, rows)) {
        ::resize_term(rows, cols);
        t.term_cols = cols;
        t.term_rows = rows;
    }
}

// Full-screen mode on: curses the first time, its program mode after a
// Suspend.
void Activate() {
    Terminal& t = T();
    if (t.active || leaving)
        return;
    if (t.screen == nullptr) {
        StartCurses();
    } else {
        ::reset_prog_mode();
        FollowTerminalSize();
        t.active = true;
        t.repaint = true;
    }
    HoldStderr();
}

void Deactivate() {
    Terminal& t = T();
    if (!t.active)
        return;
    if (const char* reset = Capability("Se"))
        PutCapability(reset);
    ::curs_set(1);
    ::endwin();
    t.active = false;
    t.cursor_shape = -1;
    ReleaseStderr();
}

// ---- drawing ----

short PairFor(int fg, int bg) {
    Terminal& t = T();
    const std::size_t slot = static_cast<std::size_t>(fg * 16 + bg);
    if (t.pair_of[slot] != 0)
        return t.pair_of[slot];
    if (t.next_pair >= COLOR_PAIRS)
        return 0;
    const short pair = t.next_pair++;
    const short f =
        static_cast<short>(kAnsiColour[static_cast<std::size_t>(fg & 7)] + (fg > 7 ? 8 : 0));
    ::init_pair(pair, f, kAnsiColour[static_cast<std::size_t>(bg & 7)]);
    t.pair_of[slot] = pair;
    return pair;
}

// Without colours each PC background has a look of its own, so that the
// cursor byte (white on red), the mark (white on green), the selected menu
// entry (on red among grey) and the chooser's selection (on cyan among black
// and the green first entry) each differ from what is around them, and the
// blue data area stays plain: black and blue plain; green, magenta, brown
// and grey reversed; cyan and red reversed and underlined. A bright
// foreground is bold. Blanks, shades and box pieces take no underline, so
// that boxes and bars do not turn into ruled lines.
attr_t MonoAttributes(int fg, int bg, std::uint8_t ch) {
    constexpr attr_t kLook[8] = {
        A_NORMAL,  A_NORMAL,  A_REVERSE, A_REVERSE | A_UNDERLINE, A_REVERSE | A_UNDERLINE,
        A_REVERSE, A_REVERSE, A_REVERSE};
    attr_t attrs = kLook[bg & 7];
    const bool plain_glyph = ch == 0 || ch == ' ' || ch == 255 || (ch >= 176 && ch <= 223);
    if (plain_glyph)
        attrs &= ~A_UNDERLINE;
    if (fg > 7)
        attrs |= A_BOLD;
    return attrs;
}

// Draws one cell: its code page 437 glyph, or shown (when not 0) instead.
void DrawCell(int x, int y, std::uint8_t ch, std::uint8_t attribute, char32_t shown = 0) {
    Terminal& t = T();
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    attr_t attrs = (attribute & 0x80) ? A_BLINK : A_NORMAL;
    short pair = 0;
    if (t.colour && t.bright) {
        pair = PairFor(fg, bg);
    } else if (t.colour) {
        pair = PairFor(fg & 7, bg);
        if (fg > 7)
            attrs |= A_BOLD;
    } else {
        attrs |= MonoAttributes(fg, bg, shown != 0 ? std::uint8_t{'x'} : ch);
    }
    wchar_t glyph = t.utf8 ? static_cast<wchar_t>(glyphs::ToUnicode(ch))
                           : static_cast<wchar_t>(glyphs::AsciiStandIn(ch));
    if (shown != 0)
        glyph = t.utf8 ? static_cast<wchar_t>(shown) : static_cast<wchar_t>(text::kWideStandIn);
    wchar_t text[2] = {glyph, L'\0'};
    cchar_t cell{};
    ::setcchar(&cell, text, attrs, pair, nullptr);
    ::mvwadd_wch(stdscr, y, x, &cell);
}

// Draws row y from column 0 to cols - 1 whole, pairing each character two
// cells wide with its right half; a half whose other half was drawn over
// shows as a stand-in or a blank.
void DrawWideRow(const ScreenImage& screen, int y, int cols) {
    for (int x = 0; x < cols; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * screen.width + x;
        const std::uint8_t ch = screen.cells[i * 2], attr = screen.cells[i * 2 + 1];
        const char32_t w = screen.wide[i];
        if (w == 0) {
            DrawCell(x, y, ch, attr);
        } else if (w == text::kWideTail) {
            DrawCell(x, y, ' ', attr);
        } else if (::wcwidth(static_cast<wchar_t>(w)) == 2 && T().utf8) {
            if (x + 1 < cols && screen.wide[i + 1] == text::kWideTail) {
                DrawCell(x, y, ch, attr, w);
                ++x;
            } else {
                DrawCell(x, y, static_cast<std::uint8_t>(text::kWideStandIn), attr);
            }
        } else {
            DrawCell(x, y, ch, attr, w);
        }
    }
}

// 0 hidden, 1 underline, 2 block. Some terminals' "very visible" cursor
// does not also show it, so the cursor is shown first; the shape itself
// comes from the cursor-style capability where the terminal has one.
void SetCursorShape(int shape) {
    if (shape == 0) {
        ::curs_set(0);
        return;
    }
    ::curs_set(1);
    if (const char* style = Capability("Ss")) {
        PutCapability(::tiparm(style, shape == 2 ? 1 : 3)); // blinking, as on the PC
    } else if (shape == 2) {
        ::curs_set(2);
    }
}

void PlaceCursor(const ScreenImage& screen) {
    Terminal& t = T();
    const bool inside = screen.cursor_x >= 1 && screen.cursor_y >= 1 &&
                        screen.cursor_x <= t.term_cols && screen.cursor_y <= t.term_rows &&
                        screen.cursor_x <= screen.width && screen.cursor_y <= screen.height;
    int shape = 0;
    if (inside && screen.cursor_shape == 2) // _NORMALCURSOR
        shape = 1;
    else if (inside && screen.cursor_shape == 1) // _SOLIDCURSOR
        shape = 2;
    if (shape != t.cursor_shape) {
        SetCursorShape(shape);
        t.cursor_shape = shape;
    }
    if (inside)
        ::wmove(stdscr, screen.cursor_y - 1, screen.cursor_x - 1);
}

// Draws the cells that differ from what the terminal shows; all of them
// after a resize or a Resume.
void Draw(const ScreenImage& screen) {
    Terminal& t = T();
    const bool full = t.repaint || t.shadow_width != screen.width ||
                      t.shadow_height != screen.height || t.shadow.size() != screen.cells.size() ||
                      t.shadow_wide.size() != screen.wide.size();
    if (full) {
        ::werase(stdscr);
        if (t.clear_writes_blanks) {
            // Such a clear writes every cell twice, blank and then drawn:
            // what curses thinks the terminal shows is thrown away instead,
            // so that every cell is written once.
            ::clearok(curscr, FALSE);
            ::clearok(newscr, FALSE);
            ::clearok(stdscr, FALSE);
            ::redrawwin(stdscr);
        } else {
            ::clearok(curscr, TRUE);
        }
        t.shadow.assign(screen.cells.size(), 0);
        t.shadow_wide.assign(screen.wide.size(), 0);
        t.shadow_width = screen.width;
        t.shadow_height = screen.height;
    }
    const int cols = std::min(screen.width, t.term_cols);
    const int rows = std::min(screen.height, t.term_rows);
    for (int y = 0; y < rows; ++y) {
        const std::size_t first = static_cast<std::size_t>(y) * screen.width;
        // A row that holds characters outside code page 437, now or as last
        // shown, is drawn whole when anything in it changed: a wide
        // character and its right half go together.
        bool changed = full, wide = false;
        for (int x = 0; x < cols; ++x) {
            const std::size_t i = first + x;
            wide = wide || screen.wide[i] != 0 || t.shadow_wide[i] != 0;
            changed = changed || t.shadow[i * 2] != screen.cells[i * 2] ||
                      t.shadow[i * 2 + 1] != screen.cells[i * 2 + 1] ||
                      t.shadow_wide[i] != screen.wide[i];
        }
        if (!changed)
            continue;
        if (wide) {
            DrawWideRow(screen, y, cols);
        } else {
            for (int x = 0; x < cols; ++x) {
                const std::size_t i = (first + x) * 2;
                if (full || t.shadow[i] != screen.cells[i] ||
                    t.shadow[i + 1] != screen.cells[i + 1])
                    DrawCell(x, y, screen.cells[i], screen.cells[i + 1]);
            }
        }
        std::copy_n(screen.cells.begin() + static_cast<long>(first * 2), cols * 2,
                    t.shadow.begin() + static_cast<long>(first * 2));
        std::copy_n(screen.wide.begin() + static_cast<long>(first), cols,
                    t.shadow_wide.begin() + static_cast<long>(first));
    }
    if (&screen != &t.last)
        t.last = screen;
    PlaceCursor(screen);
    t.repaint = false;
    ::wnoutrefresh(stdscr);
    ::doupdate();
}

// Takes a SIGWINCH: curses and the drawing follow the terminal's size, and
// the next Draw repaints everything. True when there was one.
bool NoteResize() {
    Terminal& t = T();
    if (!resized)
        return false;
    resized = 0;
    if (t.wake[0] >= 0) {
        char buffer[64];
        while (::read(t.wake[0], buffer, sizeof buffer) > 0) {
        }
    }
    t.size_noted = true;
    if (t.active) {
        FollowTerminalSize();
        t.repaint = true;
    }
    return true;
}

// ---- input ----

// Reads what the terminal has sent within wait_ms (0: what is there now);
// 0 when nothing came.
std::size_t ReadTerminal(char* buffer, std::size_t size, int wait_ms) {
    pollfd fd{T().fd, POLLIN, 0};
    int ready = 0;
    do
        ready = ::poll(&fd, 1, wait_ms);
    while (ready < 0 && errno == EINTR);
    if (ready <= 0 || !(fd.revents & POLLIN))
        return 0;
    ssize_t n = 0;
    do
        n = ::read(T().fd, buffer, size);
    while (n < 0 && errno == EINTR);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void DrainWakePipe() {
    if (T().wake[0] < 0)
        return;
    char buffer[64];
    while (::read(T().wake[0], buffer, sizeof buffer) > 0) {
    }
}

// Ctrl-Z, or a stop from outside: the terminal goes back to the shell, and
// when the shell continues the program the whole screen is drawn again.
void StopForShell() {
    Terminal& t = T();
    Deactivate();
    StopNow();
    Activate();
    // The terminal may have changed size meanwhile, with the window-change
    // signal sent to the shell: the console looks again, as after one.
    OnWindowChange(0);
    if (t.active) {
        const ScreenImage last = t.last;
        Draw(last);
    }
}

void HandleStop() {
    if (!stop_requested)
        return;
    stop_requested = 0;
    DrainWakePipe();
    if (T().active)
        StopForShell();
}

// Moves every key the terminal has sent into the queue; waits only for the
// rest of a sequence or a character whose start has come, or after a lone
// Esc for the escape delay.
void Drain() {
    Terminal& t = T();
    FinishStart();
    if (!t.parser)
        return;
    std::vector<int> keys;
    char buffer[256];
    for (;;) {
        std::size_t n = ReadTerminal(buffer, sizeof buffer, 0);
        if (n == 0) {
            const int wait = t.parser->PendingWaitMs();
            if (wait < 0)
                break;
            n = ReadTerminal(buffer, sizeof buffer, wait);
            if (n == 0) {
                t.parser->Expire(keys);
                continue;
            }
        }
        t.parser->Feed(std::string_view(buffer, n), keys);
    }
    for (const int key : keys) {
        if (key == keycode::kCtrlZ && t.job_control) {
            StopForShell();
            continue;
        }
        t.keys.push_back(key);
    }
}

} // namespace

bool TerminalUsable(std::string* why) {
    Terminal& t = T();
    if (t.screen != nullptr || !OpenTerminal())
        return true;
    // Asked of terminfo alone; curses starts later, with the first screen.
    // terminfo fails a printing terminal with error 1.
    int error = 0;
    bool known = ::setupterm(nullptr, t.fd, &error) == OK;
    bool addressable = false;
    if (known) {
        addressable = ::tigetflag("hc") <= 0 && Capability("cup") != nullptr;
        ::del_curterm(cur_term);
    } else if (error == 1) {
        known = true;
    }
    if (known && addressable)
        return true;
    if (why && known) {
        const char* term = std::getenv("TERM");
        *why = std::string("Cannot use the terminal: TERM=") + (term ? term : "") +
               " cannot move its cursor to show a screen.";
    } else if (why) {
        *why = "Cannot use the terminal: its type is not known (TERM).";
    }
    return false;
}

bool QuerySize(int& cols, int& rows) {
    if (!OpenTerminal())
        return false;
    return TerminalSize(T().fd, cols, rows);
}

bool TakeResize(int& cols, int& rows) {
    Terminal& t = T();
    NoteResize();
    if (!t.size_noted)
        return false;
    t.size_noted = false;
    return TerminalSize(t.fd, cols, rows);
}

void Present(const ScreenImage& screen) {
    Activate();
    if (!T().active)
        return;
    HandleStop();
    NoteResize();
    Draw(screen);
    FinishStart();
}

bool KeyWaiting() {
    Terminal& t = T();
    if (!t.keys.empty())
        return true;
    // A long operation asks once per block; asking the terminal more than
    // once a millisecond only costs system calls. The kernel's tick is
    // precise enough for that, and cheaper to read.
    static timespec last_empty{};
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    const long since_us =
        (now.tv_sec - last_empty.tv_sec) * 1000000L + (now.tv_nsec - last_empty.tv_nsec) / 1000;
    if (since_us >= 0 && since_us < 1000)
        return false;
    Activate();
    if (!t.active)
        return false;
    HandleStop();
    Drain();
    if (t.keys.empty())
        last_empty = now;
    return !t.keys.empty();
}

bool WaitKey(int timeout_ms) {
    Terminal& t = T();
    if (KeyWaiting())
        return true;
    if (!t.active)
        return false;
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int wait = -1;
        if (timeout_ms >= 0) {
            timespec now{};
            ::clock_gettime(CLOCK_MONOTONIC, &now);
            const long elapsed =
                (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
            if (elapsed >= timeout_ms)
                return false;
            wait = static_cast<int>(timeout_ms - elapsed);
        }
        pollfd fds[2] = {{t.fd, POLLIN, 0}, {t.wake[0], POLLIN, 0}};
        const int n = ::poll(fds, t.wake[0] >= 0 ? 2 : 1, wait);
        if (n < 0 && errno != EINTR)
            return false;
        HandleStop();
        if (NoteResize())
            return false;
        if (n > 0 && (fds[0].revents & POLLIN)) {
            Drain();
            if (!t.keys.empty())
                return true;
        }
        if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
            // The terminal is gone: nobody is left to press a key.
            std::exit(1);
        }
    }
}

int ReadKeyEvent() {
    Terminal& t = T();
    while (t.keys.empty())
        if (!WaitKey(-1))
            return 27;
    const int key = t.keys.front();
    t.keys.pop_front();
    return key;
}

void Sleep(unsigned milliseconds) {
    timespec left{static_cast<time_t>(milliseconds / 1000),
                  static_cast<long>(milliseconds % 1000) * 1000000L};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
        HandleStop();
    }
}

void Suspend() {
    Deactivate();
}

void Resume() {
    Activate();
}

void SessionStart() {
    Terminal& t = T();
    if (t.session)
        return;
    t.session = true;
    // The user's character set from the start: names are shown by its
    // characters. The rest of the locale follows the first screen.
    std::setlocale(LC_CTYPE, "");
    for (int sig : kEndSignals)
        InstallHandler(sig, OnEndSignal, 0);
    for (int sig : kFatalSignals)
        InstallHandler(sig, OnEndSignal, 0);
    // Ours before curses', as for SIGWINCH; a shell without job control
    // leaves it ignored, and then Ctrl-Z is an ordinary key.
    struct sigaction stop {};
    ::sigaction(SIGTSTP, nullptr, &stop);
    t.job_control = stop.sa_handler != SIG_IGN;
    InstallHandler(SIGTSTP, OnStop, SA_RESTART);
    std::atexit([] { SessionEnd(); });
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(OnSanitizerDeath);
}

void SessionEnd() {
    Terminal& t = T();
    leaving = 1; // nothing starts the screen again after this
    Deactivate();
    if (t.screen != nullptr) {
        ::delscreen(t.screen);
        t.screen = nullptr;
    }
    if (t.file != nullptr) {
        std::fclose(t.file);
        t.file = nullptr;
    }
}

} // namespace dos::backend
