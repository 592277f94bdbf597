#include "KeyDecoder.h"

#include <array>

#include "Glyphs.h"

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace dos::keys {
namespace {

struct NamedKey {
    int curses;
    int scan;
    int alt_scan; // 0: Esc then the key stays two keys
};

// Function keys: F1-F12, and the shifted, Ctrl and Alt forms that xterm-like
// terminals report as F13-F24, F25-F36 and F49-F60.
constexpr int kFScan[12] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134};
constexpr int kShiftFScan[12] = {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136};
constexpr int kCtrlFScan[12] = {94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 137, 138};
constexpr int kAltFScan[12] = {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140};

constexpr NamedKey kNamedKeys[] = {
    {KEY_HOME, 71, 151},
    {KEY_UP, 72, 152},
    {KEY_PPAGE, 73, 153},
    {KEY_LEFT, 75, 155},
    {KEY_RIGHT, 77, 157},
    {KEY_END, 79, 159},
    {KEY_DOWN, 80, 160},
    {KEY_NPAGE, 81, 161},
    {KEY_IC, 82, 162},
    {KEY_DC, 83, 163},
    {KEY_BTAB, 15, 0},
    // The keypad's corners, and the names some terminals give Home and End.
    {KEY_A1, 71, 151},
    {KEY_A3, 73, 153},
    {KEY_C1, 79, 159},
    {KEY_C3, 81, 161},
    {KEY_FIND, 71, 151},
    {KEY_SELECT, 79, 159},
};

// Scan codes of the letters A-Z, for Alt and a letter.
constexpr int kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                 49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
// Alt and 1-9, 0.
constexpr int kDigitScan[10] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};

constexpr int Extended(int scan) {
    return kExtended | scan;
}

int DecodeKeyCode(int code, bool alt) {
    for (int i = 0; i < 12; ++i) {
        if (code == KEY_F(i + 1))
            return Extended(alt ? kAltFScan[i] : kFScan[i]);
        if (code == KEY_F(i + 13))
            return alt ? kNoKey : Extended(kShiftFScan[i]);
        if (code == KEY_F(i + 25))
            return alt ? kNoKey : Extended(kCtrlFScan[i]);
        if (code == KEY_F(i + 49))
            return alt ? kNoKey : Extended(kAltFScan[i]);
    }
    for (const NamedKey& k : kNamedKeys)
        if (code == k.curses)
            return alt ? (k.alt_scan ? Extended(k.alt_scan) : kNoKey) : Extended(k.scan);
    if (code == KEY_ENTER)
        return alt ? kNoKey : 13;
    if (code == KEY_BACKSPACE)
        return alt ? Extended(14) : 8;
    return kNoKey; // KEY_RESIZE, mouse and the keys the console lacks
}

int DecodeCharacter(std::uint32_t ch, bool alt) {
    if (alt) {
        if (ch >= 'a' && ch <= 'z')
            return Extended(kLetterScan[ch - 'a']);
        if (ch >= 'A' && ch <= 'Z')
            return Extended(kLetterScan[ch - 'A']);
        if (ch >= '0' && ch <= '9')
            return Extended(kDigitScan[ch - '0']);
        if (ch == '-')
            return Extended(130);
        if (ch == '=')
            return Extended(131);
        return kNoKey;
    }
    switch (ch) {
    case 0: // Ctrl-@ is an extended key on the PC
        return Extended(3);
    case 10:
    case 13:
        return 13;
    case 8:
    case 127:
        return 8;
    default:
        break;
    }
    if (ch < 128)
        return static_cast<int>(ch);
    // Only the upper half: a typed glyph must not act as a control key.
    const int code = glyphs::FromUnicode(static_cast<char32_t>(ch));
    return code >= 128 ? code : kNoKey;
}

} // namespace

int DecodeKeypad(std::uint32_t final) {
    // Esc O j to Esc O y: * + , - . / and the digits 0-9.
    constexpr char kKeypad[] = "*+,-./0123456789";
    if (final >= 'j' && final <= 'y')
        return kKeypad[final - 'j'];
    if (final == 'M')
        return 13;
    if (final == 'X')
        return '=';
    return kNoKey;
}

int DecodeSequence(std::uint32_t intro, std::string_view params, std::uint32_t final) {
    // Finals that name a key by themselves; which introducer each takes.
    struct Final {
        char final;
        bool after_csi, after_ss3;
        int scan;
    };
    static constexpr Final kFinals[] = {
        {'A', true, true, 72},  {'B', true, true, 80},  {'C', true, true, 77},
        {'D', true, true, 75},  {'H', true, true, 71},  {'F', true, true, 79},
        {'Z', true, false, 15}, {'P', false, true, 59}, {'Q', false, true, 60},
        {'R', false, true, 61}, {'S', false, true, 62},
    };
    struct Tilde {
        std::string_view number;
        int scan;
    };
    static constexpr Tilde kTilde[] = {
        {"1", 71},  {"2", 82},  {"3", 83},  {"4", 79},  {"5", 73},   {"6", 81},   {"7", 71},
        {"8", 79},  {"11", 59}, {"12", 60}, {"13", 61}, {"14", 62},  {"15", 63},  {"17", 64},
        {"18", 65}, {"19", 66}, {"20", 67}, {"21", 68}, {"23", 133}, {"24", 134},
    };
    const bool csi = intro == '[';
    if (!csi && intro != 'O')
        return kNoKey;
    if (csi && final == '~') {
        for (const Tilde& t : kTilde)
            if (params == t.number)
                return kExtended | t.scan;
        return kNoKey;
    }
    // "1" alone is the plain form some terminals give the cursor keys.
    if (!params.empty() && !(csi && params == "1"))
        return kNoKey;
    for (const Final& f : kFinals)
        if (static_cast<std::uint32_t>(f.final) == final && (csi ? f.after_csi : f.after_ss3))
            return kExtended | f.scan;
    return csi ? kNoKey : DecodeKeypad(final);
}

int DecodeKey(std::uint32_t ch, bool is_key_code, bool alt) {
    if (is_key_code)
        return DecodeKeyCode(static_cast<int>(ch), alt);
    return DecodeCharacter(ch, alt);
}

} // namespace dos::keys
