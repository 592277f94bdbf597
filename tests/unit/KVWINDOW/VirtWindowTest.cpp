/*
 * Checks the cells a VirtWindow builds in win_buffer and the way Show, Update and Hide carry them
 * to the headless screen and take them off again. Writes change the buffer alone, and several
 * tests read it without showing the window: it is row by row, width cells to a row, counted from
 * 0, while screen places count from 1. The constructor ends with width, height, frame style and
 * shadow. The last test takes shown windows through changes of screen height.
 */
#include "KVWINDOW/KVWINDOW.h"
#include "TestSupport.h"
#include "shell/Screen.h"

using testsupport::ProgramTest;

namespace {

TEST_F(ProgramTest, CentresAndFitsToTheScreen) {
    struct Case {
        // x and y of -1 ask for centring: height 22 of 25 rows goes to (25 - 22) / 2 = 1. A
        // full-width window with a shadow shrinks to 79 so that the shadow has a column.
        int width, height, shadow, x, y;
        int want_x, want_y, want_width;
    } cases[] = {
        {60, 22, 0, -1, -1, 10, 1, 60}, {80, 5, 0, -1, -1, 1, 10, 80},
        {75, 5, 0, -1, -1, 3, 10, 75},  {80, 5, 1, 1, 1, 1, 1, 79},
        {80, 5, 0, 1, 1, 1, 1, 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " shadow " << c.shadow);
        VirtWindow w("", "", 15, 1, 15, 1, 15, 1, c.width, c.height, 0, c.shadow);
        w.Show(c.x, c.y);
        EXPECT_EQ(w.x_loc, c.want_x);
        EXPECT_EQ(w.y_loc, c.want_y);
        EXPECT_EQ(w.width, c.want_width);
    }
}

} // namespace

namespace {

using dos::headless::AttrAt;
using dos::headless::CharAt;

TEST_F(ProgramTest, SecondShowKeepsTheScreenUntilUpdate) {
    VirtWindow w("", "", 15, 1, 15, 1, 15, 1, 10, 3, 0, 0);
    w.Show(5, 5);
    w.XYWrite(1, 1, "X");
    // Already showing, so this call copies nothing; the X waits in the buffer until Update.
    w.Show(5, 5);
    EXPECT_EQ(CharAt(5, 5), ' ');
    w.Update();
    EXPECT_EQ(CharAt(5, 5), 'X');
}

TEST_F(ProgramTest, BorderClipsAtTheRightFrame) {
    VirtWindow w("", "", 15, 1, 15, 1, 15, 1, 10, 4, 1, 0);
    w.XYWrite(1, 1, "ABCDEFGHIJKL");
    std::string row;
    for (int c = 0; c < 10; ++c)
        row.push_back(static_cast<char>(w.win_buffer[static_cast<size_t>(10 + c)].character));
    EXPECT_EQ(row, "\xB3"
                   "ABCDEFGH"
                   "\xB3");
}

TEST_F(ProgramTest, BorderlessWindowRunsOnIntoTheNextRow) {
    VirtWindow w("", "", 15, 1, 15, 1, 15, 1, 80, 3, 0, 0);
    w.XYWrite(1, 1, "%s", (std::string(80, 'a') + "b").c_str());
    EXPECT_EQ(w.win_buffer[0].character, 'a');
    EXPECT_EQ(w.win_buffer[80].character, 'b');
}

TEST_F(ProgramTest, WritesNeverLeaveTheBuffer) {
    VirtWindow w("", "", 15, 1, 15, 1, 15, 1, 5, 2, 0, 0);
    w.XYWrite(1, 1, "%s", std::string(40, 'z').c_str());
    w.GotoXY(1, 1);
    w.Write("\b\bQ");
    w.GotoXY(-20, 50);
    w.Write("overflow");
    EXPECT_EQ(w.win_buffer[9].character, 'z');
    EXPECT_EQ(w.win_buffer[10].character, ' '); // the spare cells past the window
}

TEST_F(ProgramTest, ClsFillsTheInsideAndKeepsTheFrame) {
    VirtWindow w("", "", 15, 4, 15, 4, 15, 4, 6, 4, 2, 0);
    // 1 is the new background: cells inside become 1 * 16 + 15 = 0x1F, while the frame keeps 0x4F.
    // Cell 7 is the first one inside, on the second row of width 6.
    w.Cls(1);
    EXPECT_EQ(w.win_buffer[0].character, 0xC9);
    EXPECT_EQ(w.win_buffer[0].attribute, 0x4F);
    EXPECT_EQ(w.win_buffer[7].character, ' ');
    EXPECT_EQ(w.win_buffer[7].attribute, 0x1F);
}

TEST_F(ProgramTest, TitleCentredAndSubtitleRightAligned) {
    VirtWindow w("Load Table", "ESC to EXIT", 15, 1, 14, 1, 0, 7, 60, 5, 2, 0);
    const auto cell = [&w](int c, int r) { return w.win_buffer[static_cast<size_t>(r * 60 + c)]; };
    EXPECT_EQ(cell(24, 0).character, 'L');
    EXPECT_EQ(cell(24, 0).attribute, 0x1E);
    EXPECT_EQ(cell(48, 4).character, 'E');
    EXPECT_EQ(cell(58, 4).character, 'T');
    EXPECT_EQ(cell(58, 4).attribute, 0x70);
    EXPECT_EQ(cell(59, 4).character, 0xBC);
}

TEST_F(ProgramTest, OverlongTitleIsCutAtTheEdge) {
    // Longer than the whole window of 60 cells, so an unchecked copy would overwrite the frame's
    // sides.
    const std::string title(300, 'T');
    VirtWindow w(title.c_str(), title.c_str(), 15, 1, 15, 1, 15, 1, 20, 3, 1, 0);
    EXPECT_EQ(w.win_buffer[0].character, 0xDA); // the corners stay
    EXPECT_EQ(w.win_buffer[19].character, 0xBF);
    EXPECT_EQ(w.win_buffer[1].character, 'T');
    EXPECT_EQ(w.win_buffer[59].character, 0xD9);
    EXPECT_EQ(w.win_buffer[20].character, 0xB3); // row 1 keeps its frame
}

TEST_F(ProgramTest, PercentInTextIsShown) {
    VirtWindow w("", "", 15, 1, 15, 1, 15, 1, 10, 3, 0, 0);
    w.XYWrite(1, 1, "%s", "50%d");
    EXPECT_EQ(w.win_buffer[2].character, '%');
    EXPECT_EQ(w.win_buffer[3].character, 'd');
}

TEST_F(ProgramTest, HideRestoresUnderWindowAndShadow) {
    testsupport::ShowDesktop();
    const auto before = dos::headless::Snapshot();
    {
        // In a block of its own, so that the destructor takes the window down.
        VirtWindow box("VERIFY", "", 15, 4, 15, 4, 0, 7, 20, 5, 2, 1);
        box.Show(-1, -1);
        // The shadow keeps the character and masks the attribute: 0x30 & 7 = 0.
        EXPECT_EQ(AttrAt(box.x_loc + box.width, box.y_loc + 1), 0x30 & 7);
        EXPECT_EQ(CharAt(box.x_loc + box.width, box.y_loc + 1), 177);
        EXPECT_EQ(AttrAt(box.x_loc, box.y_loc + box.height), 0x30);
    }
    EXPECT_EQ(dos::headless::Snapshot(), before);
}

TEST_F(ProgramTest, StaticWindowLeavesItsImage) {
    {
        VirtWindow box("", "", 15, 3, 15, 3, 15, 3, 13, 1, 0, 0);
        box.XYWrite(2, 1, "Using table");
        box.Show(34, 22);
        // Stops the destructor from putting the old cells back.
        box.SetStaticWindow();
    }
    EXPECT_EQ(testsupport::Row(22).substr(34, 11), "Using table");
}

TEST_F(ProgramTest, DrawDesktopFillsEveryCell) {
    MainWindow->DrawDesktop(3, 0, static_cast<char>(177));
    MainWindow->Show(1, 1);
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            ASSERT_EQ(CharAt(x, y), 177) << x << "," << y;
            ASSERT_EQ(AttrAt(x, y), 0x30) << x << "," << y;
        }
}

TEST_F(ProgramTest, ShowMovesTheTextWindowAndHideRestoresIt) {
    VirtWindow w("", "", 15, 1, 15, 1, 15, 1, 20, 6, 2, 0);
    w.Show(10, 5);
    dos::text_info info{};
    dos::gettextinfo(&info);
    EXPECT_EQ(info.winleft, 11);
    EXPECT_EQ(info.wintop, 6);
    // Left 10 + width 20 - 2, because the frame takes the last column; the bottom is 5 + 6 - 2 =
    // 9.
    EXPECT_EQ(info.winright, 28);
    EXPECT_EQ(info.winbottom, 9);
    w.Hide();
    dos::gettextinfo(&info);
    EXPECT_EQ(info.winleft, 1);
    EXPECT_EQ(info.winright, 80);
}

} // namespace

namespace {

// What the relayout does with the windows showing for a new height.
void NewHeight(int rows) {
    // The windows come off before the resize and go back after screenheight has the new value, so
    // they are placed by that height.
    ShownWindows shown = TakeDownWindows();
    dos::ResizeScreen(rows);
    orgwindow.screenheight = rows;
    PutBackWindows(shown);
}

TEST_F(ProgramTest, WindowsGoBackInPlaceForEachNewHeight) {
    const auto blank = dos::headless::Snapshot();
    VirtWindow top("", "", 15, 1, 15, 1, 15, 1, 80, 20, 1, 0);
    VirtWindow bar("", "", 15, 3, 15, 3, 15, 3, 80, 5, 0, 0);
    VirtWindow box("BOX", "", 15, 4, 15, 4, 15, 4, 40, 10, 1, 1);
    top.Show(1, 1);
    bar.Show(1, 21);
    box.Show(-1, -1);
    box.XYWrite(2, 2, "kept");
    box.Update();
    struct Step {
        // The bar's row is rows - 5 + 1 and the box's (rows - 10) / 2, rounded down: 36 and 15 for
        // 40 rows, 41 and 17 for 45. At 16 rows the top window is cut to 16.
        int rows, top_height, bar_y, box_y;
    };
    // Centred stays centred, the bar on the last row, the top window where
    // it was, cut while it does not fit and whole again after.
    for (const Step s : {Step{40, 20, 36, 15}, Step{25, 20, 21, 7}, Step{16, 16, 12, 3},
                         Step{45, 20, 41, 17}, Step{25, 20, 21, 7}}) {
        SCOPED_TRACE(s.rows);
        NewHeight(s.rows);
        EXPECT_EQ(top.y_loc, 1);
        EXPECT_EQ(top.height, s.top_height);
        EXPECT_EQ(bar.y_loc, s.bar_y);
        EXPECT_EQ(box.y_loc, s.box_y);
        EXPECT_EQ(box.x_loc, 20);
        EXPECT_EQ(dos::headless::RowText(s.box_y + 2).substr(21, 4), "kept");
    }
    // Taken down in reverse order, since each window puts back the cells it covered when it was
    // shown.
    box.Hide();
    bar.Hide();
    top.Hide();
    EXPECT_EQ(dos::headless::Snapshot(), blank);
}

} // namespace
