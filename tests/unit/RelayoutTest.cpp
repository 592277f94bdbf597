#include "Relayout.h"

#include <random>
#include <string>
#include <vector>

#include "Keys.h"
#include "MainLoop.h"
#include "MenuLayout.h"
#include "TestSupport.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"
#include "shell/Screen.h"
#include "tools/Help.h"

using dos::headless::KeyScriptExhausted;
using dos::headless::PushKeys;
using dos::headless::PushResize;
using testsupport::OpenInSlot;
using testsupport::Row;
using testsupport::TempFile;

namespace {

using namespace testkeys;

constexpr std::uint8_t kCursor = 0x4F;
const std::string kSeparator(80, '\xC4');

std::vector<std::uint8_t> Counting(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

std::string Offset(std::uint64_t n) {
    char text[24];
    std::snprintf(text, sizeof text, "%010llu", static_cast<unsigned long long>(n));
    return text;
}

// The screen row whose offset column shows n, or 0.
int RowShowing(std::uint64_t n, int rows) {
    for (int y = 2; y <= rows - 3; ++y)
        if (Row(y).substr(0, 10) == Offset(n))
            return y;
    return 0;
}

// The main screen with a 100000-byte file, the handler a start-up installs.
class RelayoutTest : public testsupport::ProgramTest {
protected:
    void Start(int rows) {
        testsupport::ResetProgram(rows);
        testsupport::ShowMainScreen();
        SetupMenu();
        dos::SetResizeHandler(FollowScreenHeight);
        ASSERT_TRUE(OpenInSlot(vorafile[0], file_.path()));
        total_files_open = 1;
    }

    // The keys, resizes among them, until the script runs out.
    void Run() { EXPECT_THROW(MainLoop(), KeyScriptExhausted); }

    // What a start at this height shows with the slot's window and cursor
    // where they are now, cell by cell.
    std::vector<std::uint8_t> FreshScreen(int rows) {
        const VoraFile& f = vorafile[0];
        const std::uint64_t top = f.bufferreadoffset + f.windowoffset;
        const std::uint16_t row = f.row, column = f.column;
        Start(rows);
        vorafile[0].GotoOffset(top);
        vorafile[0].row = row;
        vorafile[0].column = column;
        Run();
        return dos::headless::Snapshot();
    }

    TempFile file_{Counting(100000)};
};

TEST_F(RelayoutTest, TheLinesAndTheScreenFollowTheHeight) {
    struct Case {
        int from, to, used;
    };
    for (const Case c : {Case{25, 40, 40}, Case{40, 25, 25}, Case{25, 24, 24}, Case{24, 50, 50},
                         Case{25, 60, 50}, Case{50, 30, 30}}) {
        SCOPED_TRACE(std::to_string(c.from) + " rows to " + std::to_string(c.to));
        Start(c.from);
        PushResize(80, c.to);
        Run();
        const int h = c.used;
        ASSERT_EQ(dos::headless::PresentedRows(), h);
        EXPECT_EQ(Row(1).substr(0, 36), "VORA II  File Viewer and Byte Editor");
        EXPECT_EQ(Row(2).substr(0, 10), Offset(0));
        EXPECT_EQ(Row(h - 3).substr(0, 10), Offset(16u * static_cast<unsigned>(h - 5)));
        EXPECT_EQ(Row(h - 2), kSeparator);
        EXPECT_EQ(Row(h - 1).substr(0, 18), "Filename: DATA.BIN");
        EXPECT_EQ(Row(h).substr(0, 26), "F1 -- Help     F10 for MEN");
        EXPECT_EQ(WINDOWSIZE, 16u * static_cast<unsigned>(h - 4));
    }
}

TEST_F(RelayoutTest, TheCursorStaysOnItsByte) {
    struct Case {
        const char* what;
        int from, to, downs, pagedowns;
    };
    const Case cases[] = {
        {"shrinking below the cursor's row", 40, 25, 30, 0},
        {"shrinking, cursor above the cut", 40, 25, 5, 0},
        {"shrinking after a page down", 40, 30, 0, 1},
        {"growing", 25, 50, 12, 3},
        {"far into the file, past the first block", 40, 25, 30, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.from);
        std::vector<int> keys(static_cast<std::size_t>(c.pagedowns), kPgDn);
        keys.insert(keys.end(), static_cast<std::size_t>(c.downs), kDown);
        keys.push_back(kRight);
        PushKeys(keys);
        PushResize(80, c.to);
        Run();
        const std::uint64_t at = vorafile[0].GetCurrentOffset();
        const int y = RowShowing(at - at % 16, c.to);
        ASSERT_NE(y, 0) << "offset " << at << " is not on the screen";
        EXPECT_EQ(dos::headless::AttrAt(13 + 3 * static_cast<int>(at % 16), y), kCursor);
        // The same screen as a start at this height with the cursor there.
        EXPECT_EQ(dos::headless::Snapshot(), FreshScreen(c.to));
    }
}

TEST_F(RelayoutTest, DialogsComeBackCentredAndTheScreenIsWholeAfterThem) {
    Start(25);
    PushKeys({kF5});
    PushResize(80, 41);
    PushKeys({kEsc});
    Run();
    // While the search box waited at 41 rows: its 20 rows centred as at a
    // start at that height, its fields in place.
    int top = 0;
    for (std::size_t w = 0; w < dos::headless::WaitCount() && top == 0; ++w) {
        if (dos::headless::SnapshotAtWait(w).size() != 41u * 80 * 2)
            continue;
        for (int y = 1; y <= 41 && top == 0; ++y)
            if (dos::headless::RowTextAtWait(w, y).find("SEARCH") != std::string::npos)
                top = y;
        EXPECT_NE(dos::headless::RowTextAtWait(w, top + 4).find("Enter search string:"),
                  std::string::npos);
    }
    EXPECT_EQ(top, 41 / 2 - 20 / 2);
    // Esc closed it: every cell is as the new layout draws it.
    EXPECT_EQ(dos::headless::Snapshot(), FreshScreen(41));
}

TEST_F(RelayoutTest, BelowTheLeastSizeANoticeAndKeysAreDropped) {
    Start(25);
    PushKeys({kRight});
    PushResize(79, 30);
    PushKeys({kRight, kDown, kF5, 'q', kEnter});
    PushResize(80, 25);
    PushKeys({kRight});
    PushResize(60, 10);
    Run();
    // The notice shows while the model keeps the last screen.
    std::string notice;
    for (int y = 1; y <= dos::headless::PresentedRows(); ++y)
        notice += dos::headless::PresentedRow(y) + " ";
    std::string words;
    for (const char ch : notice)
        if (ch != ' ' || (!words.empty() && words.back() != ' '))
            words += ch;
    EXPECT_NE(words.find("The terminal is 60 x 10; this program needs at least 80 columns and 24 "
                         "rows. Alt-X quits."),
              std::string::npos)
        << words;
    EXPECT_EQ(Row(25).substr(0, 10), "F1 -- Help");
    // Only the keys typed at a size that fits moved the cursor.
    EXPECT_EQ(vorafile[0].GetCurrentOffset(), 2u);
}

TEST_F(RelayoutTest, AnEditKeepsItsBytesAndLandsWhereItWasTyped) {
    struct Case {
        const char* what;
        int from, to, downs;
        std::uint64_t first, second; // where the two typed bytes land
    };
    const Case cases[] = {
        {"growing", 25, 40, 3, 48, 49},
        // The window holds still while editing: the cursor moves up onto the
        // last row shown, one column on.
        {"shrinking, cursor below the new last row", 40, 25, 30, 480, 20 * 16 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFile file(Counting(5000));
        Start(c.from);
        ASSERT_TRUE(OpenInSlot(vorafile[0], file.path()));
        PushKeys(std::vector<int>(static_cast<std::size_t>(c.downs), kDown));
        PushKeys({kF3, '4', '1'});
        PushResize(80, c.to);
        PushKeys({'e', 'e', kEsc, 'Y'});
        Run();
        // Shown over the view at the new size while the editor waited.
        if (c.downs < c.to - 4) {
            bool shown = false;
            for (std::size_t w = 0; w < dos::headless::WaitCount(); ++w)
                shown =
                    shown || (dos::headless::SnapshotAtWait(w).size() == 160u * c.to &&
                              dos::headless::RowTextAtWait(w, 2 + c.downs).substr(12, 2) == "41");
            EXPECT_TRUE(shown);
        }
        EXPECT_EQ(Row(2).substr(0, 10), Offset(0)) << "the window did not move";
        const std::vector<std::uint8_t> bytes = file.Contents();
        ASSERT_EQ(bytes.size(), 5000u);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const std::uint8_t want = i == c.first    ? 0x41
                                      : i == c.second ? 0xEE
                                                      : static_cast<std::uint8_t>(i);
            ASSERT_EQ(bytes[i], want) << "offset " << i;
        }
    }
}

TEST_F(RelayoutTest, TheChooserIsMadeAnewForEachHeightWithItsSelectionInView) {
    testsupport::TempDir dir;
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.bin", i);
        dir.Write(name, "x");
    }
    const std::string keep = dos::CurrentDirectory();
    ASSERT_EQ(dos::chdir(dir.path().c_str()), 0);
    Start(40);
    PushKeys({kF2});
    PushKeys(std::vector<int>(30, kDown));
    PushResize(80, 25);
    PushKeys({kDown});
    PushResize(80, 45);
    Run();
    dos::chdir(keep.c_str());

    struct Look {
        int rows, bottom_frame, selected_row;
        const char* selected;
    };
    // At 25 rows: 18 entries shown, the selection (moved on by one) on the last
    // of them; at 45 rows the window grows to 40 rows and the selection stays.
    const Look looks[] = {{25, 20, 19, "f29.bin"}, {45, 40, 19, "f29.bin"}};
    for (const Look& l : looks) {
        SCOPED_TRACE(l.rows);
        std::size_t w = dos::headless::WaitCount();
        while (w > 0 && dos::headless::SnapshotAtWait(w - 1).size() != 160u * l.rows)
            --w;
        ASSERT_GT(w, 0u);
        --w;
        EXPECT_EQ(dos::headless::RowTextAtWait(w, l.bottom_frame)[0], '\xC8');
        EXPECT_NE(dos::headless::RowTextAtWait(w, l.bottom_frame + 1).find("To move cursor:"),
                  std::string::npos);
        EXPECT_EQ(dos::headless::AttrAtWait(w, 4, l.selected_row), 0x3F);
        EXPECT_NE(dos::headless::RowTextAtWait(w, l.selected_row).find(l.selected),
                  std::string::npos)
            << dos::headless::RowTextAtWait(w, l.selected_row);
    }
}

TEST_F(RelayoutTest, TheChooserUnderABoxIsMadeForTheNewHeightWhenTheBoxCloses) {
    struct Case {
        const char* what;
        int from, to;
        std::vector<int>
            keys; // a box over the chooser, the new height (-1) while it waits, its end
    };
    const Case cases[] = {
        {"the drive prompt, shrinking", 40, 25, {kAltD, -1, kEsc}},
        {"the drive prompt, growing", 25, 40, {kAltD, -1, kEsc}},
    };
    const testsupport::TempDir dir;
    for (int i = 0; i < 40; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%02d.bin", i);
        dir.Write(name, "x");
    }
    const std::string keep = dos::CurrentDirectory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(dos::chdir(dir.path().c_str()), 0);
        Start(c.from);
        PushKeys({kF2});
        for (const int key : c.keys) {
            if (key == -1)
                PushResize(80, c.to);
            else
                PushKeys({key});
        }
        Run();
        dos::chdir(keep.c_str());
        // At the chooser's wait after the box: the list to five rows above
        // the bottom, its last row an entry, the instructions on the last five.
        const int h = c.to;
        const auto row = [](int y) {
            return dos::headless::RowTextAtWait(dos::headless::WaitCount() - 1, y);
        };
        EXPECT_EQ(row(1)[0], '\xC9');
        EXPECT_EQ(row(h - 5)[0], '\xC8') << row(h - 5);
        EXPECT_NE(row(h - 6).find(".bin"), std::string::npos) << row(h - 6);
        EXPECT_NE(row(h - 4).find("To move cursor:"), std::string::npos) << row(h - 4);
        EXPECT_NE(row(h - 1).find("To change driive:"), std::string::npos) << row(h - 1);
    }
}

TEST_F(RelayoutTest, TheHelpIsMadeAnewForEachHeightFromTheLineAtItsTop) {
    std::string text = "<<General>>\n";
    for (int i = 1; i <= 75; ++i)
        text += "Line " + std::to_string(i) + (i == 20 || i == 45 ? "\n<<PAGE>>\n" : "\n");
    const testsupport::TempDir dir;
    const std::string path = dir.Write("RIDADE.HLP", text + "<<END>>\n");
    const std::string next_page = "HIT ANY KEY FOR NEXT PAGE or ESC to EXIT";
    const std::string last_page = "HIT ANY KEY to EXIT";
    struct Case {
        const char* what;
        int keys, to;                // keys at 25 rows before the new height
        int first, last, prompt_row; // text lines and the prompt's row inside the frame
        const std::string& prompt;
        int next; // the first line after one more key; 0: that key closes the help
    };
    const Case cases[] = {
        {"growing on a page that ends at its page-end line", 0, 40, 1, 20, 23, next_page, 21},
        {"growing on a long page: the rest of it comes in", 1, 40, 21, 45, 28, next_page, 46},
        {"growing to the topic end", 3, 40, 46, 75, 33, last_page, 0},
        {"shrinking cuts a page that fitted", 0, 24, 1, 19, 22, next_page, 20},
        {"shrinking on a long page", 1, 24, 21, 39, 22, next_page, 40},
        {"growing to the most rows", 2, 50, 41, 45, 8, next_page, 46},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(25);
        PushKeys(std::vector<int>(static_cast<std::size_t>(c.keys), ' '));
        PushResize(80, c.to);
        PushKeys({' '});
        if (c.next != 0)
            PushKeys({kEsc});
        ShowHelpFile("General", path);

        // The first wait at the new height, and the first after it with another
        // text at the top: the next key's screen.
        std::size_t w = 0;
        while (w < dos::headless::WaitCount() &&
               dos::headless::SnapshotAtWait(w).size() != 160u * c.to)
            ++w;
        ASSERT_LT(w, dos::headless::WaitCount());
        std::size_t after = w;
        while (after < dos::headless::WaitCount() &&
               dos::headless::RowTextAtWait(after, 2) == dos::headless::RowTextAtWait(w, 2))
            ++after;
        EXPECT_EQ(after < dos::headless::WaitCount(), c.next != 0);
        const auto inside = [](std::size_t wait, int y) {
            return dos::headless::RowTextAtWait(wait, y + 1).substr(1, 78);
        };
        const auto line = [](int n) {
            const std::string t = "Line " + std::to_string(n);
            return t + std::string(78 - t.size(), ' ');
        };
        EXPECT_NE(dos::headless::RowTextAtWait(w, 1).find("HELP"), std::string::npos);
        EXPECT_EQ(dos::headless::RowTextAtWait(w, c.to).substr(0, 1), "\xC0");
        EXPECT_NE(dos::headless::RowTextAtWait(w, c.to).find("ESC to Abort"), std::string::npos);
        for (int y = 1; y <= c.to - 2; ++y) {
            const std::string want = y <= c.last - c.first + 1 ? line(c.first + y - 1)
                                     : y == c.prompt_row
                                         ? c.prompt + std::string(78 - c.prompt.size(), ' ')
                                         : std::string(78, ' ');
            EXPECT_EQ(inside(w, y), want) << "row " << y;
        }
        EXPECT_EQ(dos::headless::AttrAtWait(w, 2, c.prompt_row + 1), c.next ? 0x4F : 0xCF);
        if (c.next != 0) {
            EXPECT_EQ(inside(after, 1), line(c.next));
        }
        // Closed: every cell is as the new layout draws it.
        EXPECT_EQ(dos::headless::Snapshot(), FreshScreen(c.to));
    }
}

TEST_F(RelayoutTest, RandomKeysAmongNewSizesEndWithTheScreenAtItsSize) {
    // Keys that open and close boxes, menus, the chooser, the editor and the
    // help, and move; among them new sizes, some too small.
    const int keys[] = {kDown, kUp, kPgDn, kPgUp, kHome, kEnd, kLeft, kRight, kF5,  kF10, kF2,
                        kF1,   kF3, kF4,   kF7,   '4',   'e',  kEsc,  kEnter, kTab, 'N',  'a'};
    // The chooser may go up a directory: it starts in one of the test's own,
    // and the one before is put back.
    const testsupport::TempDir dir;
    const std::string keep = dos::CurrentDirectory();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        ASSERT_EQ(dos::chdir(dir.path().c_str()), 0);
        Start(25);
        for (int n = 0; n < 300; ++n) {
            if (random() % 6 == 0) {
                const int cols = 70 + static_cast<int>(random() % 40);
                const int rows = 20 + static_cast<int>(random() % 40);
                PushResize(cols, rows);
            } else {
                PushKeys({keys[random() % std::size(keys)]});
            }
        }
        PushResize(80, 30);
        Run();
        EXPECT_EQ(dos::headless::PresentedRows(), 30);
        dos::text_info t{};
        dos::gettextinfo(&t);
        EXPECT_EQ(t.screenheight, 30);
        dos::chdir(keep.c_str());
        // The search keeps its text from one dialog to the next: emptied, as
        // the other tests find it.
        Start(25);
        PushKeys({kF5});
        PushKeys(std::vector<int>(49, kBackspace));
        PushKeys({kEnter});
        Run();
    }
}

} // namespace
