/*
 * Feeds scripted keys to the window's line editor and checks the key it returns, the text it
 * leaves in the caller's buffer and the cells it draws. The fixture shows one window at a fixed
 * place, so that Field can read the edited cells back from the screen. Hand-written key scripts
 * cover the named rules, and a small model of those rules then judges random scripts. Where a test
 * wants the screen in the middle of an edit, it lets the keys run out and catches
 * KeyScriptExhausted.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KVWINDOW/KVWINDOW.h"
#include "platform/ConsoleBackend.h"
#include "Keys.h"
#include "TestSupport.h"

namespace {

using namespace testkeys;

using dos::headless::CharAt;
using dos::headless::PushKeys;
using testsupport::ProgramTest;

// The cast gives the same char value that Field makes from a cell, also where char is signed.
const char kDot = static_cast<char>(249);

// A dialog window with its field at window position (2, 2): screen column
// 12, row 7 (the frame is at column 10, row 5).
class LineEditorTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        // Field and the CharAt checks below use screen cells worked out from this position, so
        // moving the window or the field means changing them too.
        win = std::make_unique<VirtWindow>("Test", "", 14, 1, 14, 1, 0, 7, 40, 5, 2, 0);
        win->Show(10, 5);
    }
    // The field's cells on the screen as text.
    static std::string Field(int maxlen) {
        std::string s;
        for (int i = 0; i < maxlen; ++i)
            s.push_back(static_cast<char>(CharAt(12 + i, 7)));
        return s;
    }
    static std::string Dots(int n) { return std::string(static_cast<std::size_t>(n), kDot); }

    std::unique_ptr<VirtWindow> win;
};

// The first letter replaces the old text, while a backspace first keeps it for editing: "abc" with
// x gives "x", with backspace and x "abx". Room is checked before the replacing, so "ab" in a
// field of 2 refuses x until a backspace has made room. After x, the first Esc only restores "abc"
// and the second one cancels.
TEST_F(LineEditorTest, KeyScripts) {
    struct Case {
        const char* name;
        const char* old;
        int maxlen;
        std::vector<int> keys;
        int want_key;
        const char* want_text;
    } cases[] = {
        {"typing replaces", "abc", 10, {'x', kEnter}, kEnter, "x"},
        {"backspace edits the end", "abc", 10, {kBackspace, 'x', kEnter}, kEnter, "abx"},
        {"backspace to empty", "abc", 10, {kBackspace, kBackspace, kBackspace, kEnter}, kEnter, ""},
        {"enter keeps", "abc", 10, {kEnter}, kEnter, "abc"},
        {"first esc restores", "abc", 10, {'x', kEsc, kEnter}, kEnter, "abc"},
        {"restored then typed", "abc", 10, {'x', kEsc, 'y', kEnter}, kEnter, "y"},
        {"second esc cancels", "abc", 10, {'x', kEsc, kEsc}, kEsc, "abc"},
        {"esc at once cancels", "abc", 10, {kEsc}, kEsc, "abc"},
        {"tab ends", "abc", 10, {'x', 'y', kTab}, kTab, "xy"},
        {"up ends", "abc", 10, {kBackspace, kUp}, kUp, "ab"},
        {"other extended keys end", "abc", 10, {kPgDn}, kPgDn, "abc"},
        {"f1 ends", "", 10, {'q', kF1}, kF1, "q"},
        {"full field refuses", "", 2, {'a', 'b', 'c', kEnter}, kEnter, "ab"},
        {"full field refuses a blank", "", 2, {'a', 'b', ' ', kEnter}, kEnter, "ab"},
        {"full old text refuses the first letter", "ab", 2, {'x', kEnter}, kEnter, "ab"},
        {"backspace then letter on a full field", "ab", 2, {kBackspace, 'x', kEnter}, kEnter, "ax"},
        {"backspace in an empty field", "", 5, {kBackspace, kBackspace, 'z', kEnter}, kEnter, "z"},
        {"control codes store nothing", "abc", 10, {1, 31, kEnter}, kEnter, "abc"},
        {"high characters are text", "", 10, {0x80, 0xFF, kEnter}, kEnter, "\x80\xFF"},
        {"zero-length field", "", 0, {'a', kEnter}, kEnter, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char text[256];
        std::strcpy(text, c.old);
        PushKeys(c.keys);
        EXPECT_EQ(win->GetWindowLine(2, 2, text, c.maxlen, 0), c.want_key);
        EXPECT_STREQ(text, c.want_text);
        // No key left over shows that the edit did not end before the last key of the script.
        EXPECT_EQ(dos::headless::KeysLeft(), 0u);
    }
}

// Characters of code 128 and above (cp437: 168 is ¿, 152 is ÿ, 249 the
// field's own dot) are text like any other: typed, shown in their cells,
// edited one at a time, restored and handed back as they were typed.
TEST_F(LineEditorTest, HighCharactersAreKeptAsTyped) {
    const int inv_q = 168, y_dia = 152;
    struct Case {
        const char* name;
        const char* old;
        int maxlen;
        std::vector<int> keys;
        const char* want_text;
    } cases[] = {
        {"typed", "", 6, {inv_q, y_dia, kEnter}, "\xA8\x98"},
        {"after ASCII and the dot's code", "", 6, {'a', inv_q, 249, y_dia, 128, kEnter},
         "a\xA8\xF9\x98\x80"},
        {"backspace takes one of them", "\xA8\x98", 6, {kBackspace, kEnter}, "\xA8"},
        {"backspace then typed again", "\xA8\x98", 6, {kBackspace, y_dia, y_dia, kEnter},
         "\xA8\x98\x98"},
        {"first esc brings them back", "\xA8\x98", 6, {'x', kEsc, kEnter}, "\xA8\x98"},
        {"a full field keeps them", "", 3, {y_dia, inv_q, y_dia, inv_q, kEnter}, "\x98\xA8\x98"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char text[16];
        std::strcpy(text, c.old);
        PushKeys(c.keys);
        EXPECT_EQ(win->GetWindowLine(2, 2, text, c.maxlen, 0), kEnter);
        EXPECT_STREQ(text, c.want_text);
        const std::string want(c.want_text);
        // The screen alone can't tell a typed 249 from the filler dot, so the text is compared as
        // well. Two characters in a field of 6 leave four dots.
        EXPECT_EQ(Field(c.maxlen), want + Dots(c.maxlen - static_cast<int>(want.size())));
        EXPECT_EQ(dos::headless::KeysLeft(), 0u);
    }
    // Through a dialog's field into a caller's buffer of exactly its size.
    char field[4] = "";
    // The array of 4 holds three characters and the terminator, so the z is refused.
    PushKeys({inv_q, y_dia, 255, 'z', kEnter});
    EXPECT_EQ(EditLine(*win, 2, 2, field), kEnter);
    EXPECT_STREQ(field, "\xA8\x98\xFF");
}

TEST_F(LineEditorTest, ShowsTextOverDotsAndUpdatesWhileTyping) {
    char text[16] = "abc";
    // The keys run out while the editor waits for the next one, which leaves its last drawing on
    // the screen for the checks.
    PushKeys({'x'});
    EXPECT_THROW(win->GetWindowLine(2, 2, text, 6, 0), dos::headless::KeyScriptExhausted);
    EXPECT_EQ(Field(6), "x" + Dots(5));
    // Six cells from column 12 end at column 17, so 18 is the first one outside.
    EXPECT_EQ(CharAt(18, 7), ' ') << "nothing drawn past the field";

    std::strcpy(text, "abc");
    PushKeys({kBackspace, kBackspace});
    EXPECT_THROW(win->GetWindowLine(2, 2, text, 6, 0), dos::headless::KeyScriptExhausted);
    // The cells of the removed b and c must turn back into dots.
    EXPECT_EQ(Field(6), "a" + Dots(5));

    std::strcpy(text, "abc");
    PushKeys({'x', 'y', kEsc});
    EXPECT_THROW(win->GetWindowLine(2, 2, text, 6, 0), dos::headless::KeyScriptExhausted);
    EXPECT_EQ(Field(6), "abc" + Dots(3)) << "the first Esc shows the old text again";
}

TEST_F(LineEditorTest, HardwareCursorFollowsTheText) {
    char text[16] = "ab";
    PushKeys({'x', 'y'});
    EXPECT_THROW(win->GetWindowLine(2, 2, text, 6, 0), dos::headless::KeyScriptExhausted);
    dos::text_info ti{};
    dos::gettextinfo(&ti);
    // The cursor is counted from 1 inside the text window, hence the minus 1 for a screen column.
    // Two characters typed from column 12 put it on 14.
    EXPECT_EQ(ti.winleft + ti.curx - 1, 14) << "after xy, on the third cell of the field";
    EXPECT_EQ(ti.wintop + ti.cury - 1, 7);
}

TEST_F(LineEditorTest, JustWriteDrawsAndReadsNoKey) {
    char text[16] = "abc";
    // The last argument 1 asks for drawing only; no keys are pushed, so a read would run the
    // script dry.
    EXPECT_EQ(win->GetWindowLine(2, 2, text, 5, 1), 0);
    EXPECT_STREQ(text, "abc");
    EXPECT_EQ(Field(5), "abc" + Dots(2));
}

TEST_F(LineEditorTest, OldTextLongerThanTheFieldIsCutToIt) {
    char text[16] = "abcdefgh";
    EXPECT_EQ(win->GetWindowLine(2, 2, text, 4, 1), 0);
    EXPECT_EQ(Field(4), "abcd");
    EXPECT_EQ(CharAt(16, 7), ' ') << "nothing of the text past the field";

    PushKeys({kEsc});
    EXPECT_EQ(win->GetWindowLine(2, 2, text, 4, 0), kEsc);
    EXPECT_STREQ(text, "abcdefgh") << "a cancelled edit leaves the caller's text alone";

    PushKeys({kEnter});
    EXPECT_EQ(win->GetWindowLine(2, 2, text, 4, 0), kEnter);
    EXPECT_STREQ(text, "abcd") << "Enter hands back what was shown";

    std::strcpy(text, "abcdefgh");
    // The edit works on the cut text: "abcd" loses its d, not the h of the full string, and then
    // takes the z.
    PushKeys({kBackspace, 'z', kEnter});
    EXPECT_EQ(win->GetWindowLine(2, 2, text, 4, 0), kEnter);
    EXPECT_STREQ(text, "abcz");
}

TEST_F(LineEditorTest, NeverWritesMoreThanTheFieldIntoTheCallersBuffer) {
    // A caller's buffer of exactly maxlen + 1, guarded on both sides.
    char guard[12];
    std::memset(guard, '#', sizeof guard);
    // Four guard bytes, four for a field of 3 with its terminator, then four guard bytes again.
    char* text = guard + 4;
    std::strcpy(text, "");
    PushKeys({'1', '2', '3', '4', '5', kEnter});
    EXPECT_EQ(win->GetWindowLine(2, 2, text, 3, 0), kEnter);
    EXPECT_STREQ(text, "123");
    EXPECT_EQ(std::string(guard, 4), "####");
    EXPECT_EQ(std::string(guard + 8, 4), "####");
}

// The editor's rules in a few lines: the result and text any keys must give.
struct EditModel {
    std::string old_text, text;
    int maxlen;
    // While this is false, text equals old_text. It decides whether a letter replaces or appends,
    // and whether Esc cancels or restores.
    bool changed = false;

    // The key's result when it ends the edit, else 0.
    int Key(int key) {
        if (key == kEsc) {
            if (!changed)
                return kEsc;
            text = old_text;
            // After restoring, the edit counts as untouched: the next letter replaces the text
            // again and the next Esc cancels.
            changed = false;
        } else if (key == kBackspace) {
            // A backspace in an empty text changes nothing, so an Esc right after it can still
            // cancel.
            if (!text.empty()) {
                text.pop_back();
                changed = true;
            }
        } else if (key == kEnter || key == kTab || key >= kExtended) {
            // Extended codes are above 32 too, so they must be caught before the branch that
            // stores characters.
            return key;
        } else if (key >= 32 && static_cast<int>(text.size()) < maxlen) {
            // The length test above counts the old text, even though this first letter would
            // replace it.
            if (!changed)
                text.clear();
            text.push_back(static_cast<char>(key));
            changed = true;
        }
        return 0;
    }
};

TEST_F(LineEditorTest, AnyKeysGiveTheModelsTextAndKeepToTheField) {
    const int pool[] = {'a', 'Z', ' ', 0xFF, kBackspace, kBackspace, kEsc, 1, 31, kTab, kUp};
    std::uint32_t seed = 777;
    // The fixed seed repeats the same scripts on each execution, so a failing run number can be
    // reproduced. The upper 16 bits are used because the low bits of such a generator repeat after
    // short periods.
    auto next = [&seed]() { return (seed = seed * 1103515245u + 12345u) >> 16; };
    for (int run = 0; run < 400; ++run) {
        SCOPED_TRACE(run);
        const int maxlen = static_cast<int>(next() % 6);
        // From 0 to maxlen, so the old text fits the field and the model needs no rule for cutting
        // it.
        const int old_length = static_cast<int>(next() % static_cast<std::uint32_t>(maxlen + 1));
        char guard[16];
        std::memset(guard, '#', sizeof guard);
        char* text = guard + 4;
        std::memset(text, 'o', static_cast<size_t>(old_length));
        text[old_length] = '\0';
        EditModel model{text, text, maxlen};
        std::vector<int> keys;
        int want = 0;
        // Stops at the key that ends the edit, since later keys would stay unread.
        for (std::uint32_t n = next() % 15; n > 0 && want == 0; --n) {
            keys.push_back(pool[next() % std::size(pool)]);
            want = model.Key(keys.back());
        }
        // The model needn't see this Enter, as it changes no text.
        if (want == 0) {
            keys.push_back(kEnter);
            want = kEnter;
        }
        dos::headless::Reset();
        PushKeys(keys);
        const int got = win->GetWindowLine(2, 2, text, maxlen, 0);
        EXPECT_EQ(got, want);
        EXPECT_EQ(std::string(text), want == kEsc ? model.old_text : model.text);
        EXPECT_EQ(Field(maxlen), model.text + Dots(maxlen - static_cast<int>(model.text.size())));
        EXPECT_EQ(std::string(guard, 4), "####");
        // The bytes behind the buffer start after 4 guards, maxlen characters and the terminator:
        // at index 8 for a maxlen of 3, which leaves 8 of them.
        EXPECT_EQ(std::string(guard + 5 + maxlen, 16 - 5 - static_cast<size_t>(maxlen)),
                  std::string(16 - 5 - static_cast<size_t>(maxlen), '#'));
    }
}

// The dialogs' field: the cursor off after the edit, and
// never more than the buffer holds however long the field is asked to be.
TEST_F(LineEditorTest, EditLineShowsTheCursorAndKeepsToTheBuffer) {
    char guard[12];
    std::memset(guard, '#', sizeof guard);
    std::span<char> buffer(guard + 4, 4);
    buffer[0] = '\0';
    PushKeys({'1', '2', '3', '4', '5', kEnter});
    // The field asks for 50 characters, but the span of 4 limits it to 3 and the terminator.
    EXPECT_EQ(EditLine(*win, 2, 2, buffer, 50), kEnter);
    EXPECT_STREQ(buffer.data(), "123");
    EXPECT_EQ(dos::detail::Screen().cursor_shape, dos::_NOCURSOR);
    EXPECT_EQ(std::string(guard, 4), "####");
    EXPECT_EQ(std::string(guard + 8, 4), "####");

    char field[10] = "abc";
    PushKeys({kBackspace, 'x', kEnter});
    // Here the asked length is the smaller limit: "abc" is cut to "ab", and backspace and x make
    // "ax".
    EXPECT_EQ(EditLine(*win, 2, 2, field, 2), kEnter);
    EXPECT_STREQ(field, "ax");
    PushKeys({kEsc});
    EXPECT_EQ(EditLine(*win, 2, 2, field), kEsc);
    EXPECT_STREQ(field, "ax");
}

} // namespace
