/*
 * Runs the main loop on a script of keys and screen resizes and checks which offset the top row
 * shows afterwards. Start comes first, as it sets the screen height and opens the file. Keys and
 * resizes are then queued in the order they should happen, and Run lets the loop work them off
 * until the script is empty.
 */
#include "shell/Relayout.h"

#include <string>
#include <vector>

#include "Keys.h"
#include "MainLoop.h"
#include "MenuLayout.h"
#include "TestSupport.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"

using dos::headless::KeyScriptExhausted;
using dos::headless::PushKeys;
using dos::headless::PushResize;
using testsupport::OpenInSlot;
using testsupport::Row;
using testsupport::TempFile;

namespace {

using namespace testkeys;

std::vector<std::uint8_t> Counting(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

class RelayoutTest : public testsupport::ProgramTest {
protected:
    void Start(int rows) {
        testsupport::ResetProgram(rows);
        testsupport::ShowMainScreen();
        SetupMenu();
        ASSERT_TRUE(OpenInSlot(vorafile[0], file_.path()));
        total_files_open = 1;
    }

    // The keys with the resizes between them, then the loop waits on.
    void Run(const std::vector<int>& keys) {
        PushKeys(keys);
        EXPECT_THROW(MainLoop(), KeyScriptExhausted);
    }

    TempFile file_{Counting(100000)};
};

std::string OffsetOnRow(int y) {
    return Row(y).substr(0, 10);
}

TEST_F(RelayoutTest, ShrinkingAfterPageDownKeepsTheTopRow) {
    Start(40);
    PushKeys({kPgDn});
    PushResize(80, 30);
    Run({});
    // 40 rows show (40 - 4) * 16 = 576 bytes, so one page down from 0 lands here; a page of 30
    // rows would be 416.
    EXPECT_EQ(vorafile[0].GetCurrentOffset(), 576u);
    EXPECT_EQ(OffsetOnRow(2), "0000000576");
}

TEST_F(RelayoutTest, GrowThenPageDownThenShrink) {
    Start(25);
    PushKeys({kDown, kRight});
    PushResize(80, 40);
    PushKeys({kPgDn});
    PushResize(100, 30);
    Run({});
    // A page of the first 25 rows would be 336 bytes, so 576 shows that the page down used the
    // grown height.
    EXPECT_EQ(vorafile[0].GetCurrentOffset(), 576u);
    EXPECT_EQ(OffsetOnRow(2), "0000000576");
}

} // namespace
