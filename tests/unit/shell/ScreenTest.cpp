// The fixed screen lines: title, separator, status and key lines around the
// display window, at every height.
#include "shell/Screen.h"

#include <cstdint>
#include <string>

#include "TestSupport.h"
#include "shell/Keys.h"

using dos::headless::AttrAt;
using dos::headless::CharAt;
using testsupport::Row;

namespace {

TEST(ScreenTest, CreateTitlesDrawsTheFixedLines) {
    for (int rows : {25, 50}) {
        SCOPED_TRACE(rows);
        testsupport::ResetProgram(rows);
        testsupport::ShowMainScreen();
        EXPECT_EQ(WINDOWSIZE, static_cast<std::uint32_t>(16 * rows - 64));
        EXPECT_NE(Row(1).find(", Ver: 1.10"), std::string::npos);
        EXPECT_EQ(AttrAt(1, 1), 0x3F);
        EXPECT_EQ(Row(rows - 2), std::string(80, '\xC4'));
        EXPECT_EQ(AttrAt(1, rows - 2), 0x1E);
        EXPECT_EQ(
            Row(rows - 1),
            "Filename:                       Total Length: 0000000000    Offset: 0000000000  ");
        EXPECT_EQ(Row(rows).substr(0, 78), "F1 -- Help     F10 for MENU" + std::string(51, ' '));
        EXPECT_EQ(CharAt(79, rows), 177);
        EXPECT_EQ(AttrAt(2, 2), 0x1F); // the display window, white on blue
        EXPECT_EQ(AttrAt(80, rows - 3), 0x1F);
        EXPECT_EQ(displaying_main_screen, 1);
    }
}

} // namespace
