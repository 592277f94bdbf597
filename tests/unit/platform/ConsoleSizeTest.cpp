// The console's screen model as the terminal's size changes, and cells that
// carry characters outside the code page.
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Console.h"
#include "platform/HeadlessConsole.h"
#include "platform/KeyCodes.h"
#include "platform/ScreenText.h"

namespace {

using namespace dos::headless;

// The heights the handler was called with.
std::vector<int> relayouts;

void CountingHandler(int rows) {
    relayouts.push_back(rows);
    dos::ResizeScreen(rows);
}

class ConsoleSizeTest : public ::testing::Test {
protected:
    void SetUp() override {
        Reset(25);
        relayouts.clear();
        dos::SetResizeHandler(CountingHandler);
    }

    static int Height() {
        dos::text_info t{};
        dos::gettextinfo(&t);
        return t.screenheight;
    }
};

TEST_F(ConsoleSizeTest, ANewHeightIsLaidOutWhenTheProgramWaitsNeverInAPoll) {
    Resize(80, 40);
    PushTypeAhead({'a'});
    // A poll, then a key typed ahead: the operation that polls goes on with
    // the screen it has.
    EXPECT_EQ(dos::kbhit(), 1);
    EXPECT_EQ(dos::getch(), 'a');
    EXPECT_TRUE(relayouts.empty());
    EXPECT_EQ(Height(), 25);
    // The next wait with nothing typed lays the screen out, once.
    PushKeys({'b'});
    EXPECT_EQ(dos::getch(), 'b');
    EXPECT_EQ(relayouts, std::vector<int>{40});
    EXPECT_EQ(Height(), 40);
    EXPECT_EQ(PresentedRows(), 40);

    // A sleep is a wait too; a taller terminal uses its top 50 rows. The
    // same usable height again asks for nothing.
    Resize(100, 60);
    PushKeys({'c'});
    dos::delay(1);
    EXPECT_EQ(relayouts, (std::vector<int>{40, 50}));
    EXPECT_EQ(dos::getch(), 'c');
    Resize(90, 55);
    PushKeys({'d'});
    dos::delay(1);
    EXPECT_EQ(relayouts, (std::vector<int>{40, 50}));
}

TEST_F(ConsoleSizeTest, BelowTheLeastSizeKeysAreDroppedUntilItFitsAgain) {
    dos::gotoxy(1, 1);
    dos::cputs("kept");
    PushResize(79, 40);
    PushKeys({'x', 572, 'y'}); // Up among them
    PushResize(80, 24);
    PushKeys({'z'});
    EXPECT_EQ(dos::getch(), 'z');
    // No layout for the size that did not fit; 24 rows fit.
    EXPECT_EQ(relayouts, std::vector<int>{24});
    EXPECT_EQ(RowText(1).substr(0, 4), "kept");
    EXPECT_EQ(KeysLeft(), 0u);

    // A poll while it is too small sees no key and drops what is typed.
    Resize(60, 20);
    PushTypeAhead({'q'});
    EXPECT_EQ(dos::kbhit(), 0);
    EXPECT_EQ(KeysLeft(), 0u);
    dos::refresh();
    std::string shown;
    for (int y = 1; y <= PresentedRows(); ++y)
        shown += PresentedRow(y);
    EXPECT_NE(shown.find("The terminal is 60 x 20;"), std::string::npos) << shown;
    EXPECT_EQ(RowText(1).substr(0, 4), "kept") << "the model keeps the screen";
}

TEST_F(ConsoleSizeTest, AQuitKeyUnderTheNoticeAsksAndOnlyYesEnds) {
    const auto shown = [] {
        std::string text;
        for (int y = 1; y <= PresentedRows(); ++y)
            text += PresentedRow(y);
        return text;
    };
    const std::string question = "Are you sure you want to QUIT (Y/N) ?";
    Resize(60, 20);
    // A quit key alone does not end the program.
    EXPECT_EXIT(
        {
            PushTypeAhead({dos::keycode::kAltX, 'x', 'n', dos::keycode::kCtrlC});
            dos::kbhit();
            std::exit(3);
        },
        ::testing::ExitedWithCode(3), "");
    // Other keys leave the question up; N or Esc take it down again.
    for (const int no : {int{'n'}, int{'N'}, dos::keycode::kEsc}) {
        SCOPED_TRACE(no);
        PushTypeAhead({dos::keycode::kAltX, 'x', dos::keycode::kUp});
        EXPECT_EQ(dos::kbhit(), 0);
        EXPECT_NE(shown().find(question), std::string::npos) << shown();
        PushTypeAhead({no});
        EXPECT_EQ(dos::kbhit(), 0);
        EXPECT_NE(shown().find("The terminal is 60 x 20;"), std::string::npos) << shown();
    }
    // A size that fits forgets an open question.
    PushTypeAhead({dos::keycode::kCtrlC});
    EXPECT_EQ(dos::kbhit(), 0);
    PushResize(80, 25);
    PushKeys({'z'});
    EXPECT_EQ(dos::getch(), 'z');
    Resize(60, 20);
    EXPECT_EQ(dos::kbhit(), 0);
    EXPECT_EQ(shown().find(question), std::string::npos) << shown();

    for (const int quit : {dos::keycode::kAltX, dos::keycode::kCtrlC, dos::keycode::kCtrlBackslash})
        for (const int yes : {int{'y'}, int{'Y'}})
            EXPECT_EXIT(
                {
                    PushTypeAhead({quit, yes});
                    dos::kbhit();
                    std::exit(3);
                },
                ::testing::ExitedWithCode(0), "")
                << quit << " " << yes;
}

TEST_F(ConsoleSizeTest, ResizeScreenKeepsWhatFitsAndBlanksTheRest) {
    dos::textattr(0x1F);
    dos::gotoxy(1, 1);
    dos::cputs("top");
    dos::gotoxy(1, 25);
    dos::cputs("bottom");
    dos::ResizeScreen(30);
    EXPECT_EQ(RowText(1).substr(0, 3), "top");
    EXPECT_EQ(RowText(25).substr(0, 6), "bottom");
    EXPECT_EQ(RowText(30), std::string(80, ' '));
    EXPECT_EQ(AttrAt(1, 30), 0x07);
    dos::ResizeScreen(24);
    EXPECT_EQ(RowText(1).substr(0, 3), "top");
    EXPECT_EQ(Height(), 24);
    dos::text_info t{};
    dos::gettextinfo(&t);
    EXPECT_EQ(t.winbottom, 24) << "the text window is the whole screen";
}

TEST_F(ConsoleSizeTest, CharactersOutsideTheCodePageKeepTheirCells) {
    const std::string cyr = dos::text::EncodeWide(0x0414, 1);
    const std::string cjk = dos::text::EncodeWide(0x65E5, 2);
    dos::gotoxy(1, 1);
    dos::cputs(("a" + cyr + cjk + "b").c_str());
    EXPECT_EQ(RowText(1).substr(0, 5), "a?? b");
    EXPECT_EQ(WideAt(2, 1), char32_t{0x0414});
    EXPECT_EQ(WideAt(3, 1), char32_t{0x65E5});
    EXPECT_EQ(WideAt(4, 1), dos::text::kWideTail);
    EXPECT_EQ(CharAt(5, 1), 'b');
    EXPECT_EQ(RowUtf8(1).substr(0, 8), "a\xD0\x94\xE6\x97\xA5"
                                       "b ");

    // Saved and put back with a window's two buffers, lost without them.
    std::vector<std::uint8_t> cells(5 * 2);
    std::vector<char32_t> wide(5);
    ASSERT_EQ(dos::gettext(1, 1, 5, 1, cells.data(), wide.data()), 1);
    dos::puttext(1, 2, 5, 2, cells.data(), wide.data());
    EXPECT_EQ(RowUtf8(2), RowUtf8(1));
    dos::puttext(1, 1, 5, 1, cells.data());
    EXPECT_EQ(WideAt(2, 1), char32_t{0});
    EXPECT_EQ(CharAt(2, 1), dos::text::kWideStandIn);

    // Scrolling carries them with their row; a wide one that would cross
    // the window's right edge shows as its stand-in there.
    dos::window(1, 1, 80, 2);
    dos::gotoxy(1, 2);
    dos::cputs("\n");
    EXPECT_EQ(WideAt(2, 1), char32_t{0x0414});
    dos::window(1, 5, 4, 6);
    dos::gotoxy(4, 1);
    dos::cputs(cjk.c_str());
    EXPECT_EQ(CharAt(4, 5), dos::text::kWideStandIn);
    EXPECT_EQ(WideAt(4, 5), char32_t{0});
}

} // namespace
