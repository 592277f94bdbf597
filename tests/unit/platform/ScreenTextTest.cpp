/*
 * Checks how text is made fit for a character-cell screen or a terminal stream, and how the
 * in-band byte sequences that carry characters outside code page 437 are built, measured, cut and
 * read back. The conversion tests run tables of input and expected bytes under a UTF-8 locale and
 * under the C locale, because the results depend on the process-wide locale. A guard object sets
 * that locale and must stay alive while its table runs. The width and round-trip tests set no
 * locale of their own.
 */
#include "platform/ScreenText.h"

#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace {

using dos::text::Cells;
using dos::text::EncodeWide;
using dos::text::Fit;
using dos::text::FromName;

// The test's locale for its life, the one before put back after.
class Locale {
public:
    // A null name only asks for the current locale. The answer is copied into a string because a
    // later setlocale call may overwrite the storage it points to.
    explicit Locale(const char* name) : before_(std::setlocale(LC_ALL, nullptr)) {
        // An unknown name returns null and leaves the locale as it was, so each test asserts ok()
        // first; otherwise its table would run under the wrong locale.
        ok_ = std::setlocale(LC_ALL, name) != nullptr;
    }
    // Runs on a failed ASSERT too, since that returns from the test, so the next test starts in
    // the earlier locale.
    ~Locale() { std::setlocale(LC_ALL, before_.c_str()); }
    bool ok() const { return ok_; }

private:
    std::string before_;
    bool ok_ = false;
};

// Builds expected text with the encoder itself. The tables thus check which character and cell
// count were chosen, while the round-trip test at the end checks the encoding.
std::string Wide(char32_t ch, int cells = 1) {
    return EncodeWide(ch, cells);
}

struct NameCase {
    const char* what;
    std::string name;
    bool upper;
    std::string shown;
};

TEST(ScreenTextTest, NamesInAUtf8Locale) {
    Locale utf8("C.UTF-8");
    ASSERT_TRUE(utf8.ok());
    const NameCase cases[] = {
        {"ASCII, upper-cased", "data.bin", true, "DATA.BIN"},
        {"ASCII as it is", "Data.bin", false, "Data.bin"},
        {"Latin letters code page 437 has", "\xC3\xA9t\xC3\xA9.txt", false, "\x82t\x82.txt"},
        {"beyond ASCII upper-cased too", "\xC3\xA9t\xC3\xA9.txt", true, "\x90T\x90.TXT"},
        {"Cyrillic, upper-cased, in-band", "\xD0\xB4\xD0\xB0", true, Wide(0x0414) + Wide(0x0410)},
        {"CJK takes two cells", "\xE6\x97\xA5.x", false, Wide(0x65E5, 2) + ".x"},
        {"four-byte character", "\xF0\x9F\x98\x80", false, Wide(0x1F600, 2)},
        {"newline and escape",
         "a\nb\x1B"
         "c",
         false, "a?b?c"},
        {"delete and a C1 control",
         "a\x7F"
         "b\xC2\x85"
         "c",
         false, "a?b?c"},
        {"not UTF-8: a lone byte",
         "a\xE9"
         "b",
         false, "a?b"},
        {"not UTF-8: cut short at the end", "ab\xE6\x97", false, "ab??"},
        {"overlong form", "\xC0\xAF", false, "??"},
        {"surrogate", "\xED\xA0\x80", false, "???"},
        {"a glyph whose code acts (bullet is code 7)", "\xE2\x80\xA2", false, Wide(0x2022)},
        {"a combining mark takes no cell", "e\xCC\x81", false, "e"},
        {"a glyph code page 437 has among its graphics", "\xE2\x96\x91", false, "\xB0"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(FromName(c.name, c.upper), c.shown);
    }
}

TEST(ScreenTextTest, NamesInTheCLocale) {
    Locale plain("C");
    ASSERT_TRUE(plain.ok());
    // Code page 437 still shows its letters (as their stand-ins); the rest
    // of Unicode cannot reach the terminal. Only ASCII is upper-cased.
    EXPECT_EQ(FromName("\xC3\xA9t\xC3\xA9.txt", true), "\x82T\x82.TXT");
    // Each whole character becomes one '?', not each byte: four bytes of Cyrillic give two marks,
    // and the three-byte CJK character below gives one, without keeping its two cells.
    EXPECT_EQ(FromName("\xD0\xB4\xD0\xB0.txt", true), "??.TXT");
    EXPECT_EQ(FromName("\xE6\x97\xA5", false), "?");
    EXPECT_EQ(FromName("a\nb", true), "A?B");
}

// One input with its two expected outputs. They part where a byte from 0x80 to 0x9F sits inside a
// valid character: C2 9B is one control in UTF-8 and gives "?", but in the C locale C2 stays and
// only 9B is replaced.
struct StreamCase {
    const char* what;
    std::string text;
    std::string utf8;  // as written in a UTF-8 locale
    std::string plain; // as written in the C locale
};

TEST(ScreenTextTest, OutsideTextOnAStreamCannotActOnTheTerminal) {
    const StreamCase cases[] = {
        {"a title sequence", "n\x1B]0;X\x07", "n?]0;X?", "n?]0;X?"},
        {"a cursor move and a string terminator", "\x1B[2J\x1B\\x", "?[2J?\\x", "?[2J?\\x"},
        {"line end, tab, carriage return, backspace", "a\nb\tc\rd\be", "a?b?c?d?e", "a?b?c?d?e"},
        {"delete",
         "a\x7F"
         "b",
         "a?b", "a?b"},
        {"C1 CSI as a UTF-8 character",
         "a\xC2\x9B"
         "2J",
         "a?2J", "a\xC2?2J"},
        {"C1 CSI as a lone byte",
         "a\x9B"
         "2J",
         "a?2J", "a?2J"},
        // Outside UTF-8, a byte 0x80-0x9F is a C1 control even where it
        // would have continued a UTF-8 character.
        {"letters beyond ASCII stay",
         "donn\xC3\xA9"
         "es-\xE6\x97\xA5",
         "donn\xC3\xA9"
         "es-\xE6\x97\xA5",
         "donn\xC3\xA9"
         "es-\xE6?\xA5"},
        {"no-break space, just past the C1 controls", "\xC2\xA0", "\xC2\xA0", "\xC2\xA0"},
        {"not UTF-8: cut short and overlong", "x\xE6\x97|\xC0\xAF", "x??|??", "x\xE6?|\xC0\xAF"},
        {"a plain name", "data.bin", "data.bin", "data.bin"},
        {"empty", "", "", ""},
    };
    {
        // The inner block ends this guard before the C locale is set below, so the two never
        // overlap.
        Locale utf8("C.UTF-8");
        ASSERT_TRUE(utf8.ok());
        for (const StreamCase& c : cases) {
            SCOPED_TRACE(c.what);
            EXPECT_EQ(dos::text::ForStream(c.text), c.utf8);
        }
    }
    Locale plain("C");
    ASSERT_TRUE(plain.ok());
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(dos::text::ForStream(c.text), c.plain);
    }
}

TEST(ScreenTextTest, CellsAndFit) {
    const std::string cjk = Wide(0x65E5, 2);
    const std::string cyr = Wide(0x0414);
    EXPECT_EQ(Cells("abc"), 3);
    // One cell for the Cyrillic letter, two for the CJK character and one for "x" make 4, however
    // many bytes they take.
    EXPECT_EQ(Cells(cyr + cjk + "x"), 4);
    EXPECT_EQ(Cells(cjk.substr(0, 3)), 3) << "a cut in-band character counts its bytes";

    struct FitCase {
        const char* what;
        std::string text;
        int cells;
        char mark;
        bool pad;
        std::string fitted;
    };
    // A mark of 0 means none. Padding goes before the mark: "ab" + cjk + "c" needs 5 cells of 4,
    // the mark takes one, the wide character cannot fit in the one left after "ab", so a space
    // fills it: "ab >".
    const FitCase cases[] = {
        {"fits, padded", "ab", 4, 0, true, "ab  "},
        {"fits exactly", "abcd", 4, '>', false, "abcd"},
        {"cut without a mark", "abcdef", 4, 0, false, "abcd"},
        {"cut with a mark", "abcdef", 4, '>', true, "abc>"},
        {"by characters, not bytes", cyr + cyr + cyr, 2, 0, false, cyr + cyr},
        {"a wide character does not split", "a" + cjk, 2, 0, true, "a "},
        {"a wide character before the mark", "ab" + cjk + "c", 4, '>', true, "ab >"},
        {"wide characters that fit", cjk + cjk, 4, '>', false, cjk + cjk},
        {"no cells", "abc", 0, '>', true, ""},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Fit(c.text, c.cells, c.mark, c.pad), c.fitted);
        // An upper bound only, since text shorter than the field stays short when pad is false.
        EXPECT_LE(Cells(Fit(c.text, c.cells, c.mark, c.pad)), c.cells);
    }
}

TEST(ScreenTextTest, InBandCharactersRoundTripAndRefuseDamage) {
    for (const char32_t ch : {char32_t{0x80}, char32_t{0x0414}, char32_t{0xFFFD}, char32_t{0x1F600},
                              char32_t{0x10FFFF}}) {
        // Both widths are tried for each character, so the cell count must travel in the sequence
        // rather than be worked out from the character.
        for (const int cells : {1, 2}) {
            const std::string text = EncodeWide(ch, cells);
            ASSERT_EQ(text.size(), dos::text::kWideBytes);
            // With no zero byte inside, a sequence does not end a C string early.
            EXPECT_EQ(text.find('\0'), std::string::npos);
            char32_t back = 0;
            int back_cells = 0;
            EXPECT_EQ(dos::text::DecodeWide(text, back, back_cells), dos::text::kWideBytes);
            EXPECT_EQ(back, ch);
            EXPECT_EQ(back_cells, cells);
        }
    }
    char32_t ch = 0;
    int cells = 0;
    const std::string good = EncodeWide(0x0414, 1);
    // DecodeWide returns the bytes it used, so 0 means refused.
    EXPECT_EQ(dos::text::DecodeWide(good.substr(0, 4), ch, cells), 0u) << "cut short";
    EXPECT_EQ(dos::text::DecodeWide("\x1B"
                                    "abcd",
                                    ch, cells),
              0u)
        << "payload is not in-band";
    EXPECT_EQ(dos::text::DecodeWide("x" + good.substr(1), ch, cells), 0u) << "no mark";
}

} // namespace
