#include "platform/KeyDecoder.h"

#include <gtest/gtest.h>

#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace {

using dos::keys::DecodeKey;
using dos::keys::kNoKey;

constexpr int Ext(int scan) {
    return 0x100 | scan;
}

struct KeyCase {
    const char* name;
    int curses;
    int expected;
};

TEST(KeyDecoderTest, NamedKeysGiveTheirScanCodes) {
    const KeyCase cases[] = {
        {"F1", KEY_F(1), Ext(59)},        {"F2", KEY_F(2), Ext(60)},
        {"F3", KEY_F(3), Ext(61)},        {"F4", KEY_F(4), Ext(62)},
        {"F5", KEY_F(5), Ext(63)},        {"F6", KEY_F(6), Ext(64)},
        {"F7", KEY_F(7), Ext(65)},        {"F8", KEY_F(8), Ext(66)},
        {"F9", KEY_F(9), Ext(67)},        {"F10", KEY_F(10), Ext(68)},
        {"F11", KEY_F(11), Ext(133)},     {"F12", KEY_F(12), Ext(134)},
        {"Home", KEY_HOME, Ext(71)},      {"Up", KEY_UP, Ext(72)},
        {"PgUp", KEY_PPAGE, Ext(73)},     {"Left", KEY_LEFT, Ext(75)},
        {"Right", KEY_RIGHT, Ext(77)},    {"End", KEY_END, Ext(79)},
        {"Down", KEY_DOWN, Ext(80)},      {"PgDn", KEY_NPAGE, Ext(81)},
        {"Ins", KEY_IC, Ext(82)},         {"Del", KEY_DC, Ext(83)},
        {"Shift-Tab", KEY_BTAB, Ext(15)}, {"Alt-F1 as kf49", KEY_F(49), Ext(104)},
        {"keypad A1", KEY_A1, Ext(71)},   {"keypad A3", KEY_A3, Ext(73)},
        {"keypad C1", KEY_C1, Ext(79)},   {"keypad C3", KEY_C3, Ext(81)},
        {"Find", KEY_FIND, Ext(71)},      {"Select", KEY_SELECT, Ext(79)},
        {"Enter", KEY_ENTER, 13},         {"Backspace", KEY_BACKSPACE, 8},
        {"resize", KEY_RESIZE, kNoKey},   {"mouse", KEY_MOUSE, kNoKey},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeKey(static_cast<std::uint32_t>(c.curses), true, false), c.expected);
    }
}

TEST(KeyDecoderTest, ControlCharacters) {
    const KeyCase cases[] = {
        {"CR", 13, 13},     {"LF", 10, 13},      {"DEL", 127, 8},       {"BS", 8, 8},
        {"Tab", 9, 9},      {"Esc", 27, 27},     {"Ctrl-A", 1, 1},      {"Ctrl-F", 6, 6},
        {"Ctrl-N", 14, 14}, {"Ctrl-Z", 26, 26},  {"Ctrl-@", 0, Ext(3)}, {"a", 'a', 'a'},
        {"~", '~', '~'},    {"space", ' ', ' '},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeKey(static_cast<std::uint32_t>(c.curses), false, false), c.expected);
    }
}

TEST(KeyDecoderTest, AltLettersInEitherCase) {
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    const int first_scan[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; rows[r][i] != '\0'; ++i) {
            const char upper = rows[r][i];
            const char lower = static_cast<char>(upper - 'A' + 'a');
            SCOPED_TRACE(std::string("Alt-") + upper);
            EXPECT_EQ(DecodeKey(static_cast<std::uint32_t>(upper), false, true),
                      Ext(first_scan[r] + i));
            EXPECT_EQ(DecodeKey(static_cast<std::uint32_t>(lower), false, true),
                      Ext(first_scan[r] + i));
        }
}

TEST(KeyDecoderTest, EscapeThenKey) {
    // A lone Esc is Esc; Esc and a letter is Alt and the letter.
    EXPECT_EQ(DecodeKey(27, false, false), 27);
    EXPECT_EQ(DecodeKey('x', false, true), Ext(45));
    EXPECT_EQ(DecodeKey('x', false, false), 'x');
    // Alt-F1 sent as Esc then F1.
    EXPECT_EQ(DecodeKey(static_cast<std::uint32_t>(KEY_F(1)), true, true), Ext(104));
    EXPECT_EQ(DecodeKey(static_cast<std::uint32_t>(KEY_F(10)), true, true), Ext(113));
    // Alt with a digit has a scan code; with punctuation or Esc it has none,
    // and the caller gives the two keys.
    EXPECT_EQ(DecodeKey('1', false, true), Ext(120));
    EXPECT_EQ(DecodeKey('0', false, true), Ext(129));
    EXPECT_EQ(DecodeKey('.', false, true), kNoKey);
    EXPECT_EQ(DecodeKey(27, false, true), kNoKey);
    EXPECT_EQ(DecodeKey(static_cast<std::uint32_t>(KEY_BTAB), true, true), kNoKey);
}

TEST(KeyDecoderTest, CharactersOutsideAscii) {
    const KeyCase cases[] = {
        {"e acute", 0x00E9, 130},
        {"C cedilla", 0x00C7, 128},
        {"u umlaut", 0x00FC, 129},
        {"pound", 0x00A3, 156},
        {"sharp s", 0x00DF, 225},
        {"half", 0x00BD, 171},
        {"euro", 0x20AC, kNoKey},
        {"CJK", 0x4E2D, kNoKey},
        {"emoji", 0x1F600, kNoKey},
        // Glyphs of control codes must not act as control keys.
        {"smiley", 0x263A, kNoKey},
        {"up arrow", 0x2191, kNoKey},
        {"house", 0x2302, kNoKey},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeKey(static_cast<std::uint32_t>(c.curses), false, false), c.expected);
    }
}

TEST(KeyDecoderTest, KeypadInApplicationMode) {
    using dos::keys::DecodeKeypad;
    const struct {
        char final;
        int expected;
    } cases[] = {{'M', 13},     {'p', '0'},    {'u', '5'},   {'y', '9'}, {'j', '*'},
                 {'k', '+'},    {'m', '-'},    {'n', '.'},   {'o', '/'}, {'X', '='},
                 {'Z', kNoKey}, {'a', kNoKey}, {'P', kNoKey}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.final);
        EXPECT_EQ(DecodeKeypad(static_cast<std::uint32_t>(c.final)), c.expected);
    }
}

TEST(KeyDecoderTest, SequencesSplitPastTheEscapeDelay) {
    using dos::keys::DecodeSequence;
    const struct {
        char intro;
        const char* params;
        char final;
        int expected;
    } cases[] = {
        {'[', "", 'A', 0x100 | 72},   {'[', "", 'B', 0x100 | 80},   {'[', "", 'C', 0x100 | 77},
        {'[', "", 'D', 0x100 | 75},   {'[', "1", 'H', 0x100 | 71},  {'[', "", 'F', 0x100 | 79},
        {'[', "1", '~', 0x100 | 71},  {'[', "4", '~', 0x100 | 79},  {'[', "5", '~', 0x100 | 73},
        {'[', "6", '~', 0x100 | 81},  {'[', "2", '~', 0x100 | 82},  {'[', "3", '~', 0x100 | 83},
        {'[', "11", '~', 0x100 | 59}, {'[', "15", '~', 0x100 | 63}, {'[', "17", '~', 0x100 | 64},
        {'[', "21", '~', 0x100 | 68}, {'[', "24", '~', 0x100 | 134}, {'[', "", 'Z', 0x100 | 15},
        {'O', "", 'A', 0x100 | 72},   {'O', "", 'P', 0x100 | 59},   {'O', "", 'S', 0x100 | 62},
        {'O', "", 'M', 13},           {'O', "", 'p', '0'},
        // Modified keys and sequences of no key are dropped.
        {'[', "1;5", 'A', kNoKey},    {'[', "5;3", '~', kNoKey},    {'[', "16", '~', kNoKey},
        {'[', "?1", 'h', kNoKey},     {'[', "", 'x', kNoKey},       {'O', "", 'Z', kNoKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.intro) + c.params + c.final);
        EXPECT_EQ(DecodeSequence(static_cast<std::uint32_t>(c.intro), c.params,
                                 static_cast<std::uint32_t>(c.final)),
                  c.expected);
    }
}

} // namespace
