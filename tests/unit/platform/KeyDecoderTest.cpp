/*
 * Checks how bytes read from a terminal become the console's key events. Many tests feed pieces of
 * bytes to a KeyParser through Keys, which ends with Expire so that a start still waiting is
 * settled, and compare the collected events with a wanted list made by Ev. Others hold a parser
 * themselves to see what it waits for between pieces, or call DecodeCharacter, EscapeDelayMs and
 * TerminfoKeys directly. Parsers are local to a call or a test, so no pending bytes pass from one
 * case to the next.
 */
#include "platform/KeyDecoder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/KeyCodes.h"

namespace {

namespace kc = dos::keycode;
using dos::keys::DecodeCharacter;
using dos::keys::Encoding;
using dos::keys::KeyParser;
using dos::keys::kNoKey;
using dos::keys::Sequence;

constexpr int kDelay = 25;

// The console's event of a key code.
constexpr int Ev(int code) {
    // Codes from kExtended up become their scan code with the kExtendedEvent flag; a code below it
    // is its own event, so the cases can mix both kinds in one list.
    return code >= kc::kExtended ? kc::kExtendedEvent | kc::ScanOf(code) : code;
}

// A default Encoding is UTF-8; the two encodings below have to clear utf8 themselves.
Encoding Utf8() {
    return Encoding{};
}

// A locale of one byte a character that has none for 128-255 (the C locale):
// its bytes are read as UTF-8.
Encoding Ascii() {
    // The upper table keeps its default contents, and that is what tells the parser that this
    // locale has no characters from 128 up.
    Encoding e;
    e.utf8 = false;
    return e;
}

// ISO 8859-1: each byte is the code point of the same number.
Encoding Latin1() {
    Encoding e;
    e.utf8 = false;
    // Entry 0 stands for byte 0x80, so byte 0xE9 is entry 0x69 and gives U+00E9, e acute.
    for (std::size_t i = 0; i < e.upper.size(); ++i)
        e.upper[i] = static_cast<char32_t>(0x80 + i);
    return e;
}

// The keys of bytes fed in the given pieces, then left to expire.
std::vector<int> Keys(const std::vector<std::string>& pieces, const Encoding& enc = Utf8(),
                      const std::vector<Sequence>& terminal = {}) {
    // One parser takes all the pieces, so bytes left pending by one piece join with the next:
    // "\033[2" and "5~" make a single key.
    KeyParser p(terminal, enc, kDelay);
    std::vector<int> keys;
    for (const std::string& piece : pieces)
        p.Feed(piece, keys);
    // Without this a lone Esc or an unfinished sequence would stay in the parser and be missing
    // from the result.
    p.Expire(keys);
    return keys;
}

// Gives all the bytes as one piece. Callers that pass a C string have it end at its first zero
// byte, so such a case cannot hold a NUL.
std::vector<int> KeysOf(const std::string& bytes, const Encoding& enc = Utf8()) {
    return Keys(std::vector<std::string>{bytes}, enc);
}

// Keeps the order of the codes, since the vectors compared with it must match in order as well as
// in content.
std::vector<int> Evs(std::initializer_list<int> codes) {
    std::vector<int> out;
    for (const int c : codes)
        out.push_back(Ev(c));
    return out;
}

TEST(KeyDecoderTest, EverySequenceDecodesWholeAndSplitAtEveryByte) {
    for (const Sequence& s : dos::keys::StandardSequences()) {
        const std::string bytes(s.bytes);
        // The leading Esc is left out of the trace, where it would act on the terminal that shows
        // a failure.
        SCOPED_TRACE(bytes.substr(1));
        // The key is compared without Ev because the table already holds events, not key codes.
        EXPECT_EQ(KeysOf(bytes), std::vector<int>{s.key});
        // Both pieces hold at least one byte: a sequence of three bytes is split after the first
        // and after the second.
        for (std::size_t at = 1; at < bytes.size(); ++at) {
            SCOPED_TRACE(at);
            // Uses a parser of its own rather than Keys, because the state between the two pieces
            // is what matters here.
            KeyParser p({}, Utf8(), kDelay);
            std::vector<int> keys;
            p.Feed(bytes.substr(0, at), keys);
            EXPECT_TRUE(keys.empty());
            // The start waits for its rest, past the escape delay once the
            // Esc has company.
            EXPECT_GE(p.PendingWaitMs(), kDelay);
            if (at > 1) {
                EXPECT_GT(p.PendingWaitMs(), kDelay);
            }
            p.Feed(bytes.substr(at), keys);
            EXPECT_EQ(keys, std::vector<int>{s.key});
            // -1 means that nothing is pending, so a caller has no wait to time.
            EXPECT_EQ(p.PendingWaitMs(), -1);
        }
    }
}

// The pairs are spelled out by hand, because the test above takes both the bytes and the key from
// one table and would pass with a wrong key in it. Several spellings may mean one key: ESC [ [ A,
// ESC [ 1 1 ~ and ESC O P are all F1.
TEST(KeyDecoderTest, StandardSequencesGiveTheirKeys) {
    const struct {
        const char* bytes;
        int code;
    } cases[] = {
        {"\033[[A", kc::kF1},      {"\033[[E", kc::kF5},    {"\033[11~", kc::kF1},
        {"\033OP", kc::kF1},       {"\033[21~", kc::kF10},  {"\033[24~", kc::kF12},
        {"\033[1;3P", kc::kAltF1}, {"\033O3P", kc::kAltF1}, {"\033[A", kc::kUp},
        {"\033OB", kc::kDown},     {"\033[1C", kc::kRight}, {"\033[H", kc::kHome},
        {"\033[4~", kc::kEnd},     {"\033[5~", kc::kPgUp},  {"\033[6~", kc::kPgDn},
        {"\033[2~", kc::kIns},     {"\033[3~", kc::kDel},   {"\033[Z", kc::kShiftTab},
        {"\033OM", kc::kEnter},    {"\033Op", '0'},         {"\033Oj", '*'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes + 1);
        EXPECT_EQ(KeysOf(c.bytes), std::vector<int>{Ev(c.code)});
    }
}

TEST(KeyDecoderTest, TheTerminalsOwnSequencesComeFirst) {
    // A terminal whose F1 is ESC [ 2 5 ~ and whose Home is ESC [ 1 1 ~.
    const std::vector<Sequence> terminal = {
        {"\033[25~", Ev(kc::kF1)}, {"\033[11~", Ev(kc::kHome)}, {"not a sequence", Ev(kc::kF2)}};
    EXPECT_EQ(Keys({"\033[25~"}, Utf8(), terminal), Evs({kc::kF1}));
    // The terminal's own sequences must also be joined across pieces, as the standard ones are.
    EXPECT_EQ(Keys({"\033[2", "5~"}, Utf8(), terminal), Evs({kc::kF1}));
    // The standard meaning of these bytes is F1; the terminal's entry has to win over it.
    EXPECT_EQ(Keys({"\033[11~"}, Utf8(), terminal), Evs({kc::kHome}));
    // The terminal does not list this one, so the standard table still answers.
    EXPECT_EQ(Keys({"\033[12~"}, Utf8(), terminal), Evs({kc::kF2}));
    // An entry that does not begin with Esc must not take part: otherwise typing the letters "not"
    // would look like the start of it.
    EXPECT_EQ(Keys({"not"}, Utf8(), terminal), Evs({'n', 'o', 't'}));
}

TEST(KeyDecoderTest, EscapeAloneAndWithAKey) {
    const struct {
        const char* name;
        // Keys calls no Expire between pieces, so an Esc and an x fed apart still join to Alt-x.
        // Only what is pending after the last piece is expired.
        std::vector<std::string> pieces;
        // Esc joins what follows when Alt has a key with it, and is a key of its own when not: ESC
        // x gives Alt-x alone, while ESC . gives Esc and then a full stop. With two Escs before x
        // the first stands alone and the second makes Alt-x.
        std::vector<int> codes;
    } cases[] = {
        {"Esc", {"\033"}, {kc::kEsc}},
        {"Esc Esc", {"\033\033"}, {kc::kEsc, kc::kEsc}},
        {"Esc, then x after the delay", {"\033", "x"}, {kc::kAltX}},
        {"Alt-x", {"\033x"}, {kc::kAltX}},
        {"Alt-X", {"\033X"}, {kc::kAltX}},
        {"Alt-1", {"\0331"}, {kc::kExtended + 120}},
        {"Alt-Backspace", {"\033\177"}, {kc::kAltBackspace}},
        {"Esc and a key Alt has none with", {"\033."}, {kc::kEsc, '.'}},
        {"Esc and Enter", {"\033\r"}, {kc::kEsc, kc::kEnter}},
        {"Esc and an introducer alone", {"\033["}, {kc::kEsc, '['}},
        {"Alt-O", {"\033O"}, {kc::kAltO}},
        {"Alt-F1 as Esc and F1", {"\033\033OP"}, {kc::kAltF1}},
        {"Alt-Up as Esc and Up", {"\033\033[A"}, {kc::kExtended + 152}},
        {"Esc and Shift-Tab", {"\033\033[Z"}, {kc::kEsc, kc::kShiftTab}},
        {"Esc and Esc and x", {"\033\033x"}, {kc::kEsc, kc::kAltX}},
        {"Esc and a character of no Alt", {"\033\xc3\xa9"}, {kc::kEsc, 130}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> want;
        for (const int code : c.codes)
            want.push_back(Ev(code));
        EXPECT_EQ(Keys(c.pieces), want);
    }
    // A lone Esc waits the escape delay, and no longer.
    KeyParser p({}, Utf8(), 80);
    std::vector<int> keys;
    p.Feed("\033", keys);
    EXPECT_TRUE(keys.empty());
    // 80 differs from kDelay, which shows that the wait comes from the constructor's argument.
    EXPECT_EQ(p.PendingWaitMs(), 80);
    p.Expire(keys);
    EXPECT_EQ(keys, Evs({kc::kEsc}));
    EXPECT_EQ(p.PendingWaitMs(), -1);
}

TEST(KeyDecoderTest, SequencesOfNoKeyAreDropped) {
    // Modified keys, modes and broken sequences: nothing of them is typed,
    // and the key after them comes through.
    const struct {
        const char* bytes;
        // In ESC [ x y the x ends the sequence and goes with it, so just y is left. A control
        // character inside a sequence breaks it off and still counts as a key: ESC [ 1 ; CR x
        // gives Enter and then x.
        std::vector<int> codes;
    } cases[] = {
        {"\033[1;5Ax", {'x'}},
        {"\033[5;3~x", {'x'}},
        {"\033[16~x", {'x'}},
        {"\033[?1hx", {'x'}},
        {"\033[xy", {'y'}},
        {"\033OZx", {'x'}},
        {"\033[1;\rx", {kc::kEnter, 'x'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes + 1);
        std::vector<int> want;
        for (const int code : c.codes)
            want.push_back(Ev(code));
        EXPECT_EQ(KeysOf(c.bytes), want);
    }
    // A start cut short is dropped when its wait runs out.
    EXPECT_EQ(Keys(std::vector<std::string>{"\033[1;"}), std::vector<int>{});
}

// Only plain digits count. Null, empty text, a sign, a blank or a unit give the default of 25, and
// a number above 60000 is held to 60000, even one too long for an int.
TEST(KeyDecoderTest, EscapeDelayFromItsText) {
    const struct {
        const char* text;
        int ms;
    } cases[] = {
        {nullptr, 25}, {"", 25},         {"0", 0},         {"7", 7},
        {"250", 250},  {"60000", 60000}, {"60001", 60000}, {"99999999999999", 60000},
        {"-5", 25},    {"25ms", 25},     {" 25", 25},      {"abc", 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(not set)");
        EXPECT_EQ(dos::keys::EscapeDelayMs(c.text), c.ms);
    }
}

// Two bytes may share a key: 13 and 10 are both Enter, 8 and 127 both Backspace. So Ctrl-J, which
// sends 10, and Ctrl-H, which sends 8, cannot be told from those keys.
TEST(KeyDecoderTest, ControlCharacters) {
    const struct {
        const char* name;
        char32_t ch;
        int code;
    } cases[] = {
        {"CR", 13, kc::kEnter},
        {"LF", 10, kc::kEnter},
        {"DEL", 127, kc::kBackspace},
        {"BS", 8, kc::kBackspace},
        {"Tab", 9, kc::kTab},
        {"Ctrl-A", 1, 1},
        {"Ctrl-C", 3, kc::kCtrlC},
        {"Ctrl-F", 6, kc::kCtrlF},
        {"Ctrl-N", 14, kc::kCtrlN},
        {"Ctrl-Z", 26, kc::kCtrlZ},
        {"Ctrl-\\", 28, kc::kCtrlBackslash},
        {"Ctrl-@", 0, kc::kCtrlAt},
        {"a", 'a', 'a'},
        {"~", '~', '~'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeCharacter(c.ch, false), Ev(c.code));
    }
}

TEST(KeyDecoderTest, AltLettersInEitherCase) {
    const char* rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    // Alt codes run on along a keyboard row, so a letter's code is the row's first code plus its
    // position: E is at index 2 of the top row and must give kAltQ + 2.
    const int first[] = {kc::kAltQ, kc::kAltA, kc::kAltZ};
    for (int r = 0; r < 3; ++r)
        for (int i = 0; rows[r][i] != '\0'; ++i) {
            const char upper = rows[r][i];
            SCOPED_TRACE(std::string("Alt-") + upper);
            EXPECT_EQ(DecodeCharacter(static_cast<char32_t>(upper), true), Ev(first[r] + i));
            // The lower-case twin of the letter, 'Q' to 'q', must give the very same event, so
            // Shift or Caps Lock makes no difference with Alt.
            EXPECT_EQ(DecodeCharacter(static_cast<char32_t>(upper - 'A' + 'a'), true),
                      Ev(first[r] + i));
        }
}

TEST(KeyDecoderTest, CharactersOutsideAscii) {
    const struct {
        const char* name;
        const char* utf8;
        // The character's number in code page 437, such as 130 for U+00E9, or kNoKey when the
        // character must yield nothing.
        int code;
    } cases[] = {
        {"e acute", "\xc3\xa9", 130},
        {"C cedilla", "\xc3\x87", 128},
        {"pound", "\xc2\xa3", 156},
        {"sharp s", "\xc3\x9f", 225},
        {"euro", "\xe2\x82\xac", kNoKey},
        {"emoji", "\xf0\x9f\x98\x80", kNoKey},
        // Glyphs of control codes must not act as control keys.
        {"smiley", "\xe2\x98\xba", kNoKey},
        {"up arrow", "\xe2\x86\x91", kNoKey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.utf8;
        std::vector<int> want;
        if (c.code != kNoKey)
            want.push_back(c.code);
        // The x after it shows that a dropped character does not take the next key with it.
        want.push_back('x');
        EXPECT_EQ(KeysOf(bytes + "x"), want);
        // A character read in pieces is the same character.
        std::vector<std::string> pieces;
        // One byte to a piece: e acute arrives as C3, then A9, then the x.
        for (const char b : bytes)
            pieces.emplace_back(1, b);
        pieces.emplace_back("x");
        EXPECT_EQ(Keys(pieces), want);
    }
}

TEST(KeyDecoderTest, MetaBytesAreAltWithTheirSevenBits) {
    // An 8-bit byte that is no character of the locale, nor part of a UTF-8
    // character, is Alt and its lower seven bits, or dropped when Alt has
    // none with them; alone, never taking the key after it.
    const struct {
        const char* name;
        const char* bytes;
        Encoding enc;
        // The Alt key comes from the byte less its top bit: F8 becomes 78, which is x, and E1
        // becomes 61, which is a. A9 becomes 29, a closing bracket, which has no Alt key, so
        // nothing comes of it.
        std::vector<int> codes;
    } cases[] = {
        {"UTF-8: Alt-x, no lead byte", "\xf8y", Utf8(), {kc::kAltX, 'y'}},
        {"UTF-8: Alt-a, a lead byte", "\xe1y", Utf8(), {kc::kAltA, 'y'}},
        {"UTF-8: Alt-a at the end", "\xe1", Utf8(), {kc::kAltA}},
        {"UTF-8: Alt-C then a bad follower", "\xc3y", Utf8(), {kc::kAltC, 'y'}},
        {"UTF-8: a lone follower", "\xa9y", Utf8(), {'y'}},
        {"C: Alt-i", "\xe9y", Ascii(), {kc::kAltI, 'y'}},
        {"C: a byte without Alt", "\xa9y", Ascii(), {'y'}},
        {"C: e acute as UTF-8", "\xc3\xa9y", Ascii(), {130, 'y'}},
        {"C: Alt-C and a key", "\xc3y", Ascii(), {kc::kAltC, 'y'}},
        {"C: 0x80", "\x80y", Ascii(), {'y'}},
        {"C: Esc and a meta byte", "\033\xe9y", Ascii(), {kc::kEsc, kc::kAltI, 'y'}},
        {"Latin-1: e acute", "\xe9y", Latin1(), {130, 'y'}},
        {"Latin-1: a character code page 437 lacks", "\xa4y", Latin1(), {'y'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int> want;
        for (const int code : c.codes)
            want.push_back(Ev(code));
        EXPECT_EQ(KeysOf(c.bytes, c.enc), want);
    }
}

TEST(KeyDecoderTest, TerminfoNamesEveryFunctionAndCursorKey) {
    const struct {
        const char* capability;
        int code;
    } cases[] = {
        {"kf1", kc::kF1},     {"kf10", kc::kF10},   {"kf12", kc::kF12},      {"kf49", kc::kAltF1},
        {"kcuu1", kc::kUp},   {"kcud1", kc::kDown}, {"kcub1", kc::kLeft},    {"kcuf1", kc::kRight},
        {"khome", kc::kHome}, {"kend", kc::kEnd},   {"kpp", kc::kPgUp},      {"knp", kc::kPgDn},
        {"kich1", kc::kIns},  {"kdch1", kc::kDel},  {"kcbt", kc::kShiftTab},
    };
    const auto named = dos::keys::TerminfoKeys();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capability);
        // Stays kNoKey when the table lacks the capability, so a missing name fails the
        // comparison. The search does not stop at a match: of two entries with one name the later
        // would count.
        int found = kNoKey;
        for (const auto& k : named)
            if (std::string(k.capability) == c.capability)
                found = k.key;
        EXPECT_EQ(found, Ev(c.code));
    }
}

} // namespace
