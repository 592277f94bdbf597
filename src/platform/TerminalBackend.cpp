// The console on a real terminal, written in the terminal's own terminfo
// strings.
//
// The terminal is /dev/tty (or standard input and output when there is none
// to open), so that the program's own streams may be redirected. Full-screen
// mode starts at the first Present, so that text written before the first
// screen reaches the ordinary terminal, and every way out (return, exit(),
// a signal, a crash) gives the terminal back as it was: the modes saved
// before the screen came up, and the sequences that leave full-screen mode,
// written with plain write() so that a signal handler can do it too.
// While the screen is up, a standard error that goes to the same terminal
// is held in a memory file and written out once the terminal is back.
//
// The screen goes out as curses would send it: the same modes, strings and
// colour pairs, the lower right corner written the way the terminal allows,
// but each update in one write and without curses' own copies of the
// screen; the terminal's description is read once, when the start asks
// whether the terminal can show a screen at all.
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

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
constexpr std::array<short, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};
// The terminal's colour for a pair curses has none for: white on black.
constexpr short kPlainFore = 7, kPlainBack = 0;

// Video attributes of a cell.
constexpr unsigned kBold = 1, kBlink = 2, kReverse = 4, kUnderline = 8;

// How a cell looks: its attributes and its colour pair (0: white on black,
// or no colours at all).
struct Look {
    unsigned attrs = 0;
    short pair = 0;
    bool operator==(const Look&) const = default;
};

// One cell as it goes to the terminal: its character's bytes and width, or
// the right half of a character two cells wide, which sends nothing.
struct Cell {
    char bytes[4] = {' '};
    std::uint8_t length = 1;
    std::uint8_t width = 1;
    bool tail = false;
    Look look;
    // A blank that a cleared screen already shows.
    bool Clear() const { return length == 1 && bytes[0] == ' ' && look == Look{}; }
};

// What goes to the terminal with the next write: grown as it needs, its
// memory touched only as far as it is used.
class Output {
public:
    void operator+=(char c) {
        Room(1);
        data_[size_++] = c;
    }
    void operator+=(const std::string& text) { append(text.data(), text.size()); }
    void append(const char* bytes, std::size_t n) {
        Room(n);
        std::memcpy(data_.get() + size_, bytes, n);
        size_ += n;
    }
    // A cell's character: its four bytes copied, length of them kept.
    void AppendCharacter(const char (&bytes)[4], std::size_t length) {
        Room(4);
        std::memcpy(data_.get() + size_, bytes, 4);
        size_ += length;
    }
    const char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }

private:
    void Room(std::size_t n) {
        if (size_ + n > capacity_)
            Grow(n);
    }
    void Grow(std::size_t n) {
        const std::size_t capacity = std::max({capacity_ * 2, size_ + n, std::size_t{8192}});
        std::unique_ptr<char[]> bigger(new char[capacity]);
        if (size_ > 0)
            std::memcpy(bigger.get(), data_.get(), size_);
        data_ = std::move(bigger);
        capacity_ = capacity;
    }
    std::unique_ptr<char[]> data_;
    std::size_t size_ = 0, capacity_ = 0;
};

// The strings of the terminal's description that the screen needs, their
// padding taken out; empty where the terminal has none.
struct Strings {
    std::string enacs, smcup, rmcup, sgr0, rmir, smir, am_mode, smm, op, oc, smkx, rmkx;
    std::string clear, el, ich1, civis, cnorm, cvvis, bold, blink, rev, smul, se;
    std::string rmam, smam;
    const char* cup = nullptr;
    bool ansi_cup = false; // cup is ESC [ row ; col H, written here without tiparm
    const char* csr = nullptr;
    const char* ich = nullptr;
    const char* setaf = nullptr;
    const char* setab = nullptr;
    const char* setf = nullptr;
    const char* setb = nullptr;
    const char* ss = nullptr;
    bool am = false;
    bool bce = false;
};

struct Terminal {
    int fd = -1;          // the terminal, for input, output and its modes
    bool own_fd = false;  // fd was opened here (not standard input)
    bool started = false; // the screen was set up once
    bool session = false; // SessionStart ran
    bool active = false;  // full-screen mode is on
    bool utf8 = true;
    bool colour = false; // colours shown: the terminal has them and NO_COLOR is not set
    bool bright = false; // 16 colours, not 8
    // A coloured screen of a terminal without back-colour erase cannot be
    // cleared to its colours: every cell is written instead.
    bool clear_writes_blanks = false;
    bool start_finished = false; // the first screen is out and the rest of the start has run
    termios saved_modes{};
    termios program_modes{};
    bool have_modes = false;
    char leave_sequence[256] = {}; // what leaves full-screen mode, for write()
    std::size_t leave_length = 0;

    // Standard error while the screen is up.
    int saved_stderr = -1;
    int held_stderr = -1;

    int wake[2] = {-1, -1};  // self-pipe of SIGWINCH
    ScreenImage last;        // the model as last presented: what the terminal shows
    bool size_noted = false; // the size may have changed since the console was last told
    bool repaint = true;
    int cursor_shape = -1;
    int term_cols = 80, term_rows = 25;

    Strings s;
    Output out;
    std::vector<Cell> row;    // the row being drawn, one Cell a column
    int at_x = -1, at_y = -1; // where the terminal's cursor is; -1: not known
    Look pen;                 // the attributes and colours the terminal writes with
    bool pen_known = false;
    int visibility = -1; // the cursor's visibility as last set (curs_set's 0-2); -1: never
    std::array<short, 256> pair_of{}; // PC (fg, bg) to colour pair, 0: none yet
    std::vector<std::pair<short, short>> pair_colours{{kPlainFore, kPlainBack}};
    std::vector<std::string> pair_text; // each pair's colour strings, made on first use
    std::array<Look, 512> look{};       // see LookFor
    std::array<bool, 512> look_made{};
    std::array<Cell, 256> glyph{}; // see GlyphOf
    std::array<bool, 256> glyph_made{};
    int pair_limit = 0;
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
// back in order first, at its next look at the keyboard.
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

// False when the signal stays ignored.
bool InstallHandler(int sig, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    struct sigaction old {};
    ::sigaction(sig, &action, &old);
    // A signal the user's shell ignores stays ignored. The callers block
    // the signal meanwhile, so that none arrives to ours in between.
    if (old.sa_handler == SIG_IGN && handler != OnWindowChange) {
        ::sigaction(sig, &old, nullptr);
        return false;
    }
    previous_actions[sig] = old;
    return true;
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

// A positive number from the environment, as curses reads LINES and
// COLUMNS; 0 when it is not one.
int EnvironmentNumber(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr)
        return 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 0);
    return end != text && *end == '\0' && value > 0 && value <= 32767 ? static_cast<int>(value) : 0;
}

// The size curses starts with: the terminal's, unless LINES or COLUMNS
// say otherwise; what the description says when the terminal cannot tell.
void StartSize(int fd, int& cols, int& rows) {
    if (!TerminalSize(fd, cols, rows)) {
        cols = ::tigetnum("cols");
        rows = ::tigetnum("lines");
    }
    if (const int n = EnvironmentNumber("LINES"))
        rows = n;
    if (const int n = EnvironmentNumber("COLUMNS"))
        cols = n;
    if (rows <= 0)
        rows = 24;
    if (cols <= 0)
        cols = 80;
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

// Capability text as the terminal takes it, through tputs, which takes out
// the padding a terminal of today does without.
std::string* put_text = nullptr;
Output* put_output = nullptr;

int PutByte(int c) {
    if (put_output)
        *put_output += static_cast<char>(c);
    else
        put_text->push_back(static_cast<char>(c));
    return c;
}

void Put(std::string& to, const char* cap) {
    if (cap == nullptr)
        return;
    put_text = &to;
    ::tputs(cap, 1, PutByte);
}

void Put(Output& to, const char* cap) {
    if (cap == nullptr)
        return;
    put_output = &to;
    ::tputs(cap, 1, PutByte);
    put_output = nullptr;
}

std::string Expanded(const char* name) {
    std::string text;
    Put(text, Capability(name));
    return text;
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

// ---- writing the screen ----

void Flush() {
    Terminal& t = T();
    WriteAll(t.fd, t.out.data(), t.out.size());
    t.out.clear();
}

void AppendNumber(Output& to, int n) {
    char digits[12];
    int i = 0;
    do
        digits[i++] = static_cast<char>('0' + n % 10);
    while ((n /= 10) > 0);
    while (i > 0)
        to += digits[--i];
}

// Moves the terminal's cursor to row y, column x (0-based).
void MoveCursor(Terminal& t, int y, int x) {
    if (t.s.ansi_cup) {
        t.out.append("\x1b[", 2);
        AppendNumber(t.out, y + 1);
        t.out += ';';
        AppendNumber(t.out, x + 1);
        t.out += 'H';
    } else {
        Put(t.out, ::tiparm(t.s.cup, y, x));
    }
    t.at_y = y;
    t.at_x = x;
}

inline void MoveTo(Terminal& t, int y, int x) {
    if (t.at_y != y || t.at_x != x)
        MoveCursor(t, y, x);
}

void MoveTo(int y, int x) {
    MoveTo(T(), y, x);
}

// curses' mapping of the ANSI colours to those of setf and setb.
int ToggledColour(int c) {
    constexpr int kToggled[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    return c >= 0 && c < 16 ? kToggled[c] : c;
}

// The strings that set pair's colours.
const std::string& PairText(short pair) {
    Terminal& t = T();
    const std::size_t p = static_cast<std::size_t>(pair);
    if (t.pair_text.size() <= p)
        t.pair_text.resize(p + 1);
    std::string& text = t.pair_text[p];
    if (text.empty()) {
        const auto [fore, back] = t.pair_colours[p];
        if (t.s.setaf)
            Put(text, ::tiparm(t.s.setaf, fore));
        else if (t.s.setf)
            Put(text, ::tiparm(t.s.setf, ToggledColour(fore)));
        if (t.s.setab)
            Put(text, ::tiparm(t.s.setab, back));
        else if (t.s.setb)
            Put(text, ::tiparm(t.s.setb, ToggledColour(back)));
    }
    return text;
}

// Sets the attributes and colours the terminal writes with; an attribute
// turned off turns all off, and the colours are set again.
void ChangePen(Terminal& t, Look look) {
    const bool reset = !t.pen_known || (t.pen.attrs & ~look.attrs) != 0;
    if (reset) {
        t.out += t.s.sgr0;
        t.pen.attrs = 0;
    }
    const unsigned add = look.attrs & ~t.pen.attrs;
    if (add & kBold)
        t.out += t.s.bold;
    if (add & kBlink)
        t.out += t.s.blink;
    if (add & kReverse)
        t.out += t.s.rev;
    if (add & kUnderline)
        t.out += t.s.smul;
    if (t.colour && (reset || t.pen.pair != look.pair))
        t.out += PairText(look.pair);
    t.pen = look;
    t.pen_known = true;
}

inline void SetPen(Terminal& t, Look look) {
    if (!t.pen_known || t.pen.attrs != look.attrs || (t.colour && t.pen.pair != look.pair))
        ChangePen(t, look);
}

void SetPen(Look look) {
    SetPen(T(), look);
}

// Shows or hides the cursor as curs_set does: 0 hidden, 1 normal, 2 very
// visible; nothing is sent when it is already so.
void SetVisibility(int v) {
    Terminal& t = T();
    if (v == t.visibility)
        return;
    t.out += v == 0 ? t.s.civis : v == 1 ? t.s.cnorm : t.s.cvvis;
    t.visibility = v;
}

// Puts the cursor's visibility back after the terminal was away.
void RestoreVisibility() {
    Terminal& t = T();
    if (t.visibility == -1)
        return;
    const int v = t.visibility;
    t.visibility = -1;
    SetVisibility(v);
}

// Sends cell at the cursor, which moves on by its width.
void Send(const Cell& cell) {
    Terminal& t = T();
    SetPen(cell.look);
    t.out.AppendCharacter(cell.bytes, cell.length);
    t.at_x += cell.width;
    if (t.at_x >= t.term_cols)
        t.at_x = t.at_y = -1; // at the margin: where it is next depends on the terminal
}

// The lower right corner, where a terminal with automatic margins would
// scroll after the character: written with the margins off, or into the
// cell before it and pushed over by inserting that cell's character; left
// as it is on a terminal that can do neither.
void SendCorner(int y, int x, const Cell& cell, const Cell& before) {
    Terminal& t = T();
    const Strings& s = t.s;
    if (!s.rmam.empty() && !s.smam.empty()) {
        MoveTo(y, x);
        t.out += s.rmam;
        SetPen(cell.look);
        t.out.append(cell.bytes, cell.length);
        t.out += s.smam;
        return;
    }
    const bool insert_mode = !s.smir.empty() && !s.rmir.empty();
    if (x == 0 || (!insert_mode && s.ich1.empty() && s.ich == nullptr))
        return;
    MoveTo(y, x - 1);
    Send(cell);
    MoveTo(y, x - 1);
    if (s.ich != nullptr) {
        Put(t.out, ::tiparm(s.ich, 1));
        if (!before.tail)
            Send(before);
    } else if (insert_mode) {
        t.out += s.smir;
        if (!before.tail)
            Send(before);
        t.out += s.rmir;
    } else {
        t.out += s.ich1;
        if (!before.tail)
            Send(before);
    }
}

// Writes the cell at row y, column x of the row being drawn.
void WriteCell(int y, int x) {
    Terminal& t = T();
    const Cell& cell = t.row[static_cast<std::size_t>(x)];
    if (cell.tail)
        return;
    if (t.s.am && y == t.term_rows - 1 && x == t.term_cols - 1 && cell.width == 1) {
        SendCorner(y, x, cell, x > 0 ? t.row[static_cast<std::size_t>(x - 1)] : cell);
        return;
    }
    MoveTo(y, x);
    Send(cell);
}

void StoreUtf8(Cell& cell, char32_t ch) {
    auto* b = reinterpret_cast<unsigned char*>(cell.bytes);
    if (ch < 0x80) {
        b[0] = static_cast<unsigned char>(ch);
        cell.length = 1;
    } else if (ch < 0x800) {
        b[0] = static_cast<unsigned char>(0xC0 | (ch >> 6));
        b[1] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        cell.length = 2;
    } else if (ch < 0x10000) {
        b[0] = static_cast<unsigned char>(0xE0 | (ch >> 12));
        b[1] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
        b[2] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        cell.length = 3;
    } else {
        b[0] = static_cast<unsigned char>(0xF0 | (ch >> 18));
        b[1] = static_cast<unsigned char>(0x80 | ((ch >> 12) & 0x3F));
        b[2] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
        b[3] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        cell.length = 4;
    }
}

// The character ch as the terminal shows it, width cells wide; curses shows
// a character that takes no cell as a blank.
void StoreCharacter(Cell& cell, char32_t ch, int width) {
    if (width <= 0) {
        ch = ' ';
        width = 1;
    }
    StoreUtf8(cell, ch);
    cell.width = static_cast<std::uint8_t>(width);
}

// Each code page 437 code's bytes and width, made on first use.
void MakeGlyph(Terminal& t, std::uint8_t code) {
    Cell& glyph = t.glyph[code];
    t.glyph_made[code] = true;
    if (t.utf8) {
        const char32_t ch = glyphs::ToUnicode(code);
        StoreCharacter(glyph, ch, ::wcwidth(static_cast<wchar_t>(ch)));
    } else {
        StoreCharacter(glyph, static_cast<unsigned char>(glyphs::AsciiStandIn(code)), 1);
    }
}

inline const Cell& GlyphOf(Terminal& t, std::uint8_t code) {
    if (!t.glyph_made[code])
        MakeGlyph(t, code);
    return t.glyph[code];
}

short PairFor(int fg, int bg) {
    Terminal& t = T();
    const std::size_t slot = static_cast<std::size_t>(fg * 16 + bg);
    if (t.pair_of[slot] != 0)
        return t.pair_of[slot];
    if (static_cast<int>(t.pair_colours.size()) >= t.pair_limit)
        return 0;
    const short pair = static_cast<short>(t.pair_colours.size());
    const short f =
        static_cast<short>(kAnsiColour[static_cast<std::size_t>(fg & 7)] + (fg > 7 ? 8 : 0));
    t.pair_colours.emplace_back(f, kAnsiColour[static_cast<std::size_t>(bg & 7)]);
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
bool PlainGlyph(std::uint8_t ch) {
    return ch == 0 || ch == ' ' || ch == 255 || (ch >= 176 && ch <= 223);
}

unsigned MonoAttributes(int fg, int bg, std::uint8_t ch) {
    constexpr unsigned kLook[8] = {
        0, 0, kReverse, kReverse | kUnderline, kReverse | kUnderline, kReverse, kReverse, kReverse};
    unsigned attrs = kLook[bg & 7];
    if (PlainGlyph(ch))
        attrs &= ~kUnderline;
    if (fg > 7)
        attrs |= kBold;
    return attrs;
}

// How a cell of attribute byte attribute looks; ch is the code for the
// monochrome look (a character outside code page 437 counts as a letter).
Look LookOf(std::uint8_t ch, std::uint8_t attribute) {
    Terminal& t = T();
    const int fg = attribute & 0x0F;
    const int bg = (attribute >> 4) & 0x07;
    Look look;
    look.attrs = (attribute & 0x80) ? kBlink : 0;
    if (t.colour && t.bright) {
        look.pair = PairFor(fg, bg);
    } else if (t.colour) {
        look.pair = PairFor(fg & 7, bg);
        if (fg > 7)
            look.attrs |= kBold;
    } else {
        look.attrs |= MonoAttributes(fg, bg, ch);
    }
    return look;
}

// The look of a cell of attribute byte attribute and code ch, made once for
// each attribute byte (and, without colours, each kind of glyph): its
// colour pair is taken when the attribute is first drawn.
void MakeLook(Terminal& t, std::size_t k, std::uint8_t ch, std::uint8_t attribute) {
    t.look[k] = LookOf(ch, attribute);
    t.look_made[k] = true;
}

inline Look LookFor(Terminal& t, std::uint8_t ch, std::uint8_t attribute) {
    const std::size_t k = attribute + (!t.colour && PlainGlyph(ch) ? 256u : 0u);
    if (!t.look_made[k])
        MakeLook(t, k, ch, attribute);
    return t.look[k];
}

// A cell of code page 437 code ch, or showing shown (when not 0) instead.
Cell MakeCell(std::uint8_t ch, std::uint8_t attribute, char32_t shown = 0, int width = 1) {
    Cell cell;
    if (shown == 0) {
        Terminal& t = T();
        cell = GlyphOf(t, ch);
        cell.look = LookFor(t, ch, attribute);
    } else {
        cell.look = LookOf('x', attribute);
        if (T().utf8)
            StoreCharacter(cell, shown, width);
        else
            StoreCharacter(cell, static_cast<unsigned char>(text::kWideStandIn), 1);
    }
    return cell;
}

// Row y of the model into t.row, pairing each character two cells wide
// with its right half; a half whose other half was drawn over shows as a
// stand-in or a blank.
void LayWideRow(const ScreenImage& screen, int y, int cols) {
    Terminal& t = T();
    for (int x = 0; x < cols; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * screen.width + x;
        const std::uint8_t ch = screen.cells[i * 2], attr = screen.cells[i * 2 + 1];
        const char32_t w = screen.wide[i];
        Cell& cell = t.row[static_cast<std::size_t>(x)];
        if (w == 0) {
            cell = MakeCell(ch, attr);
        } else if (w == text::kWideTail) {
            cell = MakeCell(' ', attr);
        } else if (::wcwidth(static_cast<wchar_t>(w)) == 2 && t.utf8) {
            if (x + 1 < cols && screen.wide[i + 1] == text::kWideTail) {
                cell = MakeCell(ch, attr, w, 2);
                Cell& right = t.row[static_cast<std::size_t>(x + 1)];
                right = cell;
                right.tail = true;
                ++x;
            } else {
                cell = MakeCell(static_cast<std::uint8_t>(text::kWideStandIn), attr);
            }
        } else {
            cell = MakeCell(ch, attr, w, ::wcwidth(static_cast<wchar_t>(w)));
        }
    }
}

// 0 hidden, 1 underline, 2 block. Some terminals' "very visible" cursor
// does not also show it, so the cursor is shown first; the shape itself
// comes from the cursor-style capability where the terminal has one.
void SetCursorShape(int shape) {
    Terminal& t = T();
    if (shape == 0) {
        SetVisibility(0);
        return;
    }
    SetVisibility(1);
    if (t.s.ss) {
        Put(t.out, ::tiparm(t.s.ss, shape == 2 ? 1 : 3)); // blinking, as on the PC
    } else if (shape == 2) {
        SetVisibility(2);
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
        MoveTo(screen.cursor_y - 1, screen.cursor_x - 1);
}

// Clears the screen to white on black (or the terminal's plain look without
// colours); false when the terminal has no way to.
bool ClearScreen() {
    Terminal& t = T();
    if (t.s.clear.empty())
        return false;
    if (!t.pen_known || t.pen.attrs != 0) {
        t.out += t.s.sgr0;
        t.pen.attrs = 0;
    }
    if (t.colour)
        t.out += PairText(0);
    t.pen.pair = 0;
    t.pen_known = true;
    t.out += t.s.clear;
    t.at_x = t.at_y = 0;
    return true;
}

// Sends a cell of code page 437 code ch at row y, column x.
void WriteCode(Terminal& t, int y, int x, std::uint8_t ch, std::uint8_t attribute,
               const ScreenImage& screen) {
    const Cell& glyph = GlyphOf(t, ch);
    const Look look = LookFor(t, ch, attribute);
    if (y == t.term_rows - 1 && x == t.term_cols - 1 && t.s.am) {
        Cell cell = glyph, before;
        cell.look = look;
        if (x > 0) {
            const std::size_t i = (static_cast<std::size_t>(y) * screen.width + x - 1) * 2;
            before = MakeCell(screen.cells[i], screen.cells[i + 1]);
        }
        SendCorner(y, x, cell, before);
        return;
    }
    MoveTo(t, y, x);
    SetPen(t, look);
    t.out.AppendCharacter(glyph.bytes, glyph.length);
    if (++t.at_x >= t.term_cols)
        t.at_x = t.at_y = -1;
}

// Draws the cells that differ from what the terminal shows (the model as
// last presented); all of them after a resize or a Resume. The whole update
// goes out in one write.
void Draw(const ScreenImage& screen) {
    Terminal& t = T();
    const bool full = t.repaint || t.last.width != screen.width || t.last.height != screen.height ||
                      t.last.cells.size() != screen.cells.size() ||
                      t.last.wide.size() != screen.wide.size();
    // Outside the model the terminal shows blanks, white on black.
    const Cell blank;
    const bool cleared = full && !t.clear_writes_blanks && ClearScreen();
    // Without a clear every cell of the terminal is written, the model's and
    // the blanks beyond it.
    const bool beyond = full && !cleared;
    const int cols = std::min(screen.width, t.term_cols);
    const int rows = std::min(screen.height, t.term_rows);
    for (int y = 0; y < rows; ++y) {
        const std::size_t first = static_cast<std::size_t>(y) * screen.width;
        const std::uint8_t* cells = screen.cells.data() + first * 2;
        const char32_t* wide = screen.wide.data() + first;
        const std::uint8_t* was = full ? nullptr : t.last.cells.data() + first * 2;
        const char32_t* was_wide = full ? nullptr : t.last.wide.data() + first;
        // A row that holds characters outside code page 437, now or as last
        // shown, is drawn whole when anything in it changed: a wide
        // character and its right half go together.
        bool changed = full, has_wide = false;
        for (int x = 0; x < cols; ++x) {
            has_wide = has_wide || wide[x] != 0 || (was_wide && was_wide[x] != 0);
            changed = changed || was[x * 2] != cells[x * 2] || was[x * 2 + 1] != cells[x * 2 + 1] ||
                      was_wide[x] != wide[x];
        }
        if (!changed)
            continue;
        if (has_wide) {
            t.row.assign(static_cast<std::size_t>(std::max(t.term_cols, 1)), blank);
            LayWideRow(screen, y, cols);
            for (int x = 0; x < cols; ++x)
                if (!(cleared && t.row[static_cast<std::size_t>(x)].Clear()))
                    WriteCell(y, x);
        } else {
            for (int x = 0; x < cols; ++x) {
                const std::uint8_t ch = cells[x * 2], attr = cells[x * 2 + 1];
                if (was && was[x * 2] == ch && was[x * 2 + 1] == attr)
                    continue;
                if (cleared && GlyphOf(t, ch).Clear() && LookFor(t, ch, attr) == Look{})
                    continue;
                WriteCode(t, y, x, ch, attr, screen);
            }
        }
        if (beyond) {
            // The blanks after the model's cells; the last of these goes out
            // again with the corner.
            if (!has_wide) {
                t.row.assign(static_cast<std::size_t>(std::max(t.term_cols, 1)), blank);
                if (cols > 0)
                    t.row[static_cast<std::size_t>(cols - 1)] =
                        MakeCell(cells[(cols - 1) * 2], cells[(cols - 1) * 2 + 1]);
            }
            for (int x = cols; x < t.term_cols; ++x)
                WriteCell(y, x);
        }
    }
    if (beyond) {
        t.row.assign(static_cast<std::size_t>(std::max(t.term_cols, 1)), blank);
        for (int y = rows; y < t.term_rows; ++y)
            for (int x = 0; x < t.term_cols; ++x)
                WriteCell(y, x);
    }
    if (&screen != &t.last)
        t.last = screen;
    PlaceCursor(screen);
    t.repaint = false;
    SetPen(Look{});
    Flush();
}

// ---- full-screen mode ----

// The modes curses gives the terminal: characters at once, no echo, no
// signals from the keyboard, no translation of CR or of LF on output, no
// flow control, and no flush of the output at an interrupt.
termios ProgramModes(termios modes) {
    modes.c_oflag &= ~static_cast<tcflag_t>(TABDLY);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    modes.c_lflag |= NOFLSH;
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | BRKINT | PARMRK);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

void SetModes(const termios& modes) {
    Terminal& t = T();
    if (!t.have_modes)
        return;
    while (::tcsetattr(t.fd, TCSADRAIN, &modes) != 0 && errno == EINTR) {
    }
}

// What every start of full-screen mode sends, the first and each after a
// Suspend: the alternate screen, the whole screen to scroll in, the cursor
// as it was, plain attributes and colours, no insert mode, the margins as
// the description says.
void EnterScreen() {
    Terminal& t = T();
    const Strings& s = t.s;
    t.out += s.smcup;
    if (s.csr)
        Put(t.out, ::tiparm(s.csr, 0, t.term_rows - 1));
    t.at_x = t.at_y = -1;
    RestoreVisibility();
    if (t.started && t.colour) {
        t.out += s.op;
        t.out += s.oc;
    }
    t.out += s.sgr0;
    t.out += s.rmir;
    t.out += s.am_mode;
    // What curses takes the terminal to show now.
    t.pen = Look{};
    t.pen_known = true;
    t.active = true;
    t.repaint = true;
}

void LoadStrings() {
    Terminal& t = T();
    Strings& s = t.s;
    s.enacs = Expanded("enacs");
    s.smcup = Expanded("smcup");
    s.rmcup = Expanded("rmcup");
    s.sgr0 = Expanded("sgr0");
    s.rmir = Expanded("rmir");
    s.smir = Expanded("smir");
    s.rmam = Expanded("rmam");
    s.smam = Expanded("smam");
    s.smm = Expanded("smm");
    s.op = Expanded("op");
    s.oc = Expanded("oc");
    s.smkx = Expanded("smkx");
    s.rmkx = Expanded("rmkx");
    s.clear = Expanded("clear");
    s.el = Expanded("el");
    s.ich1 = Expanded("ich1");
    s.civis = Expanded("civis");
    s.cnorm = Expanded("cnorm");
    s.cvvis = Expanded("cvvis");
    s.bold = Expanded("bold");
    s.blink = Expanded("blink");
    s.rev = Expanded("rev");
    s.smul = Expanded("smul");
    s.se = Expanded("Se");
    s.cup = Capability("cup");
    s.ansi_cup = s.cup != nullptr && std::strcmp(s.cup, "\x1b[%i%p1%d;%p2%dH") == 0;
    s.csr = Capability("csr");
    s.ich = Capability("ich");
    s.setaf = Capability("setaf");
    s.setab = Capability("setab");
    s.setf = Capability("setf");
    s.setb = Capability("setb");
    s.ss = Capability("Ss");
    s.am = ::tigetflag("am") > 0;
    s.bce = ::tigetflag("bce") > 0;
    if (!s.rmam.empty() && !s.smam.empty())
        s.am_mode = s.am ? s.smam : s.rmam;
}

// Colours as curses has them: a count of colours and pairs, and strings to
// set the foreground and background.
bool HasColours() {
    const Strings& s = T().s;
    return ::tigetnum("colors") >= 0 && ::tigetnum("pairs") >= 0 &&
           ((s.setf && s.setb) || (s.setaf && s.setab));
}

void StartScreen() {
    Terminal& t = T();
    if (!OpenTerminal())
        NoTerminal("standard input is not a terminal.");
    const char* codeset = ::nl_langinfo(CODESET);
    t.utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    t.have_modes = ::tcgetattr(t.fd, &t.saved_modes) == 0;
    if (::pipe2(t.wake, O_CLOEXEC | O_NONBLOCK) != 0)
        t.wake[0] = t.wake[1] = -1;
    // Ours, first: a change before it was there is found by the first look.
    InstallHandler(SIGWINCH, OnWindowChange, SA_RESTART);
    t.size_noted = true;
    // The description TerminalUsable read; read here when it did not ask.
    int error = 0;
    if (cur_term == nullptr && ::setupterm(nullptr, t.fd, &error) != 0)
        NoTerminal("its type is not known (TERM).");
    LoadStrings();
    // NO_COLOR set and not empty: attributes, no colours.
    const char* no_colour = std::getenv("NO_COLOR");
    t.colour = HasColours() && !(no_colour && *no_colour);
    if (t.colour) {
        t.bright = ::tigetnum("colors") >= 16;
        t.pair_limit = ::tigetnum("pairs");
    }
    t.clear_writes_blanks = t.colour && !t.s.bce;
    AppendCapability("sgr0");
    AppendCapability("Se");
    AppendCapability("cnorm");
    AppendCapability("rmkx");
    AppendCapability("rmcup");
    StartSize(t.fd, t.term_cols, t.term_rows);
    t.program_modes = ProgramModes(t.saved_modes);
    SetModes(t.program_modes);
    t.out += t.s.enacs;
    EnterScreen();
    // Eight-bit input, the colours plain, and the keypad in the mode its key
    // strings name.
    t.out += t.s.smm;
    if (t.colour)
        t.out += t.s.op.empty() ? PairText(0) : t.s.op;
    t.out += t.s.smkx;
    t.started = true;
}

// What the terminal needs only once the first screen is out: standard
// error held, the key decoder and the rest of the locale. Every key is read
// after this.
void FinishStart() {
    Terminal& t = T();
    if (t.start_finished || !t.started)
        return;
    t.start_finished = true;
    HoldStderr();
    MakeKeyParser();
    TakeWholeLocale();
}

// The drawing takes the terminal's present size.
void FollowTerminalSize() {
    Terminal& t = T();
    int cols = 0, rows = 0;
    if (TerminalSize(t.fd, cols, rows)) {
        t.term_cols = cols;
        t.term_rows = rows;
    }
}

// Full-screen mode on: set up the first time, back in program mode after a
// Suspend.
void Activate() {
    Terminal& t = T();
    if (t.active || leaving)
        return;
    if (!t.started) {
        StartScreen();
    } else {
        // As curses comes back: its keypad mode stays off once it was left.
        SetModes(t.program_modes);
        FollowTerminalSize();
        EnterScreen();
    }
    // The first time once the first screen is out: nothing writes to
    // standard error before.
    if (t.start_finished)
        HoldStderr();
}

// Full-screen mode off, as curses leaves it: plain colours, the last row
// cleared, the cursor at its start and shown, the normal screen back, the
// keypad in its normal mode and the modes the terminal had.
void Deactivate() {
    Terminal& t = T();
    if (!t.active)
        return;
    t.out += t.s.se;
    SetVisibility(1);
    SetPen(Look{});
    if (t.colour) {
        t.out += t.s.op;
        MoveTo(t.term_rows - 1, 0);
        t.out += t.s.el;
    }
    t.at_x = t.at_y = -1;
    MoveTo(t.term_rows - 1, 0);
    t.out += t.s.rmcup;
    t.out += '\r';
    t.out += t.s.rmkx;
    Flush();
    SetModes(t.saved_modes);
    t.active = false;
    t.pen_known = false;
    t.at_x = t.at_y = -1;
    t.cursor_shape = -1;
    ReleaseStderr();
}

// Takes a SIGWINCH: the drawing follows the terminal's size, and the next
// Draw repaints everything. True when there was one.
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
    if (t.started || !OpenTerminal())
        return true;
    // The description read here is the one the screen is written with.
    // terminfo fails a printing terminal with error 1.
    int error = 0;
    bool known = ::setupterm(nullptr, t.fd, &error) == 0;
    bool addressable = false;
    if (known) {
        addressable = ::tigetflag("hc") <= 0 && Capability("cup") != nullptr;
        if (!addressable)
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
    // One call for each handler; the signals wait until all are in place.
    sigset_t all, before;
    sigemptyset(&all);
    for (int sig : kEndSignals)
        sigaddset(&all, sig);
    for (int sig : kFatalSignals)
        sigaddset(&all, sig);
    sigaddset(&all, SIGTSTP);
    ::sigprocmask(SIG_BLOCK, &all, &before);
    for (int sig : kEndSignals)
        InstallHandler(sig, OnEndSignal, 0);
    for (int sig : kFatalSignals)
        InstallHandler(sig, OnEndSignal, 0);
    // Ours, as for SIGWINCH; a shell without job control
    // leaves it ignored, and then Ctrl-Z is an ordinary key.
    t.job_control = InstallHandler(SIGTSTP, OnStop, SA_RESTART);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
    std::atexit([] { SessionEnd(); });
    if (__sanitizer_set_death_callback)
        __sanitizer_set_death_callback(OnSanitizerDeath);
}

void SessionEnd() {
    leaving = 1; // nothing starts the screen again after this
    Deactivate();
}

} // namespace dos::backend
