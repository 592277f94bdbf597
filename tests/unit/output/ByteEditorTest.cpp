#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Keys.h"
#include "MainLoop.h"
#include "MenuLayout.h"
#include "TestSupport.h"
#include "platform/DosFile.h"
#include "shell/Screen.h"

using dos::headless::AttrAtWait;
using dos::headless::KeysLeft;
using dos::headless::PushKeys;
using dos::headless::PushTypeAhead;
using dos::headless::RowTextAtWait;
using dos::headless::WaitCount;
using testsupport::OpenInSlot;
using testsupport::ProgramTest;
using testsupport::TempFile;

namespace fs = std::filesystem;

namespace {

using namespace testkeys;

// Whether any screen the program waited on showed text.
bool Showed(const std::string& text) {
    for (std::size_t w = 0; w < WaitCount(); ++w)
        for (int y = 1; y <= 25; ++y)
            if (RowTextAtWait(w, y).find(text) != std::string::npos)
                return true;
    return false;
}

class ByteEditorTest : public ProgramTest {
protected:
    // Opens the file into slot 0 with the view at its start and the cursor
    // on offset at, as the moves leave it; further on, at is the top line.
    VoraFile& Load(const TempFile& file, std::uint32_t at = 0) {
        VoraFile& slot = vorafile[0];
        EXPECT_TRUE(OpenInSlot(slot, file.path()));
        if (at < WINDOWSIZE) {
            slot.row = static_cast<std::uint16_t>(at / 16);
            slot.column = static_cast<std::uint16_t>(at % 16);
        } else {
            slot.GotoOffset(at);
        }
        return slot;
    }
};

TEST_F(ByteEditorTest, HexDigitsAndCharactersLandInTheFile) {
    struct Case {
        const char* name;
        std::uint32_t start;
        bool ebcdic;
        std::vector<int> keys;
        std::vector<std::pair<std::uint32_t, std::uint8_t>> changed;
    } cases[] = {
        {"two digits then the next byte", 0, false, {'4', '1', '4', '2'}, {{0, 0x41}, {1, 0x42}}},
        {"lower-case digits", 0, false, {'a', 'f'}, {{0, 0xAF}}},
        {"one digit then Left", 1, false, {'4', kLeft, '7'}, {{0, 0x70}, {1, 0x40}}},
        {"one digit then Down keeps the low digit",
         0,
         false,
         {'4', kDown, '5'},
         {{0, 0x40}, {16, 0x05}}},
        {"Up keeps the digit position too",
         0,
         false,
         {kDown, '4', kUp, '5'},
         {{0, 0x05}, {16, 0x40}}},
        {"characters as typed under EBCDIC", 0, true, {kTab, 'A', 'b'}, {{0, 0x41}, {1, 0x62}}},
        {"Tab back to hex digits", 0, false, {kTab, 'A', kTab, '7', '7'}, {{0, 0x41}, {1, 0x77}}},
        {"control codes and other letters change nothing",
         0,
         false,
         {'g', kTab, 1, 8, kTab, 'z'},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        TempFile file(std::vector<std::uint8_t>(64, 0));
        VoraFile& slot = Load(file, c.start);
        slot.using_EBCDIC = c.ebcdic ? 1 : 0;
        PushKeys(c.keys);
        PushKeys({kEsc});
        if (!c.changed.empty())
            PushKeys({'y'});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);

        std::vector<std::uint8_t> want(64, 0);
        for (const auto& [offset, value] : c.changed)
            want[offset] = value;
        EXPECT_EQ(file.Contents(), want);
        EXPECT_EQ(std::vector<std::uint8_t>(slot.buffer.get(), slot.buffer.get() + 64), want);
        EXPECT_EQ(slot.GetCurrentOffset(), c.start) << "the view's cursor stays";
    }
}

TEST_F(ByteEditorTest, MovesStopAtTheLastByteAndTheFirst) {
    struct Case {
        const char* name;
        std::size_t size;
        std::uint32_t start;
        int move;
        std::uint32_t lands;
    } cases[] = {
        {"Right on the last byte", 20, 19, kRight, 19},
        {"Right on a last byte that ends a line", 32, 31, kRight, 31},
        {"Right at a line end wraps", 20, 15, kRight, 17},
        {"Down with no byte below", 20, 5, kDown, 5},
        {"Down onto the last byte", 20, 3, kDown, 19},
        {"Left on the first byte", 20, 0, kLeft, 0},
        {"Left at a line start goes up", 20, 16, kLeft, 14},
        {"Up on the top line", 20, 3, kUp, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        TempFile file(std::vector<std::uint8_t>(c.size, 0x11));
        VoraFile& slot = Load(file, c.start);
        PushKeys({c.move, c.move, '5', '2', kEsc, 'y'});
        slot.Edit();
        std::vector<std::uint8_t> want(c.size, 0x11);
        want[c.lands] = 0x52;
        EXPECT_EQ(file.Contents(), want);
    }
}

TEST_F(ByteEditorTest, TheLastLineShownIsAsFarAsTheCursorGoes) {
    TempFile file(std::vector<std::uint8_t>(1000, 0));
    VoraFile& slot = Load(file, 0);
    std::vector<int> keys(30, kDown);
    keys.insert(keys.end(), {'9', '9', kEsc, 'y'});
    PushKeys(keys);
    slot.Edit();
    // 25 rows show 21 lines: the lowest is line 20.
    EXPECT_EQ(file.Contents()[20 * 16], 0x99);
}

TEST_F(ByteEditorTest, SaveQuestionGivesTheBytesOfTheCopy) {
    struct Case {
        std::size_t size;
        std::uint32_t start;
        const char* text;
    } cases[] = {
        {5000, 0, "2000 Byte Buffer has been modified. SAVE (Y/N)?"},
        {2000, 0, "2000 Byte Buffer has been modified. SAVE (Y/N)?"},
        {20, 0, "20 Byte Buffer has been modified. SAVE (Y/N)?"},
        {1000, 500, "504 Byte Buffer has been modified. SAVE (Y/N)?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::ResetProgram();
        TempFile file(std::vector<std::uint8_t>(c.size, 0));
        VoraFile& slot = Load(file, c.start);
        PushKeys({'1', kEsc, 'n', ' '});
        slot.Edit();
        EXPECT_TRUE(Showed(c.text));
    }
}

TEST_F(ByteEditorTest, NoKeepsTheFileAndTheView) {
    TempFile file(std::vector<std::uint8_t>(64, 0x33));
    VoraFile& slot = Load(file);
    PushKeys({'4', '1', kEsc, 'n', ' '});
    slot.Edit();
    EXPECT_TRUE(Showed("File unchanged."));
    EXPECT_EQ(file.Contents(), std::vector<std::uint8_t>(64, 0x33));
    EXPECT_EQ(slot.buffer[0], 0x33);
}

TEST_F(ByteEditorTest, AByteTypedBackToItsValueAsksNothing) {
    TempFile file(std::vector<std::uint8_t>{0x12, 0x34, 0x56});
    VoraFile& slot = Load(file);
    // No answer is scripted: a question would run out of keys.
    PushKeys({'9', '9', kLeft, '1', '2', kTab, 'x', kLeft, '4', kEsc});
    EXPECT_NO_THROW(slot.Edit());
    EXPECT_EQ(file.Contents(), (std::vector<std::uint8_t>{0x12, 0x34, 0x56}));
}

// Writes bytes into the file behind the program's back and puts its
// modification time back, as a change the editor cannot see would look.
void ChangeUnseen(const std::string& path, std::uint64_t at, const std::string& bytes) {
    const auto stamp = fs::last_write_time(path);
    {
        std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(static_cast<std::streamoff>(at));
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    fs::last_write_time(path, stamp);
}

TEST_F(ByteEditorTest, OnlyChangedBytesAreWritten) {
    // Bytes 0 to 5 and 200 differ on disk from the view's copy. Of them the
    // user changes 0, 1 and 4, types 2's old value over it and leaves 3, 5
    // and 200 alone: only 0, 1 and 4 may be written.
    TempFile file(std::vector<std::uint8_t>(300, 0));
    VoraFile& slot = Load(file);
    ChangeUnseen(file.path(), 0, "abcdef");
    ChangeUnseen(file.path(), 200, "~");
    PushKeys({'4', '1', '4', '2', '0', '0', kRight, '4', '4', kEsc, 'y'});
    slot.Edit();
    EXPECT_EQ(KeysLeft(), 0u);
    std::vector<std::uint8_t> want(300, 0);
    const std::string kept = "\x41\x42"
                             "cd"
                             "\x44"
                             "f";
    std::copy(kept.begin(), kept.end(), want.begin());
    want[200] = '~';
    EXPECT_EQ(file.Contents(), want);
}

TEST_F(ByteEditorTest, AFileChangedOnDiskIsNotWritten) {
    // Cut short or written by another program since the view read it: the
    // editor says so and writes nothing (no zeros up to the edit).
    struct Case {
        const char* name;
        void (*change)(const std::string&);
        std::size_t size;
    } cases[] = {
        {"cut to 100 bytes", [](const std::string& p) { fs::resize_file(p, 100); }, 100},
        {"grown", [](const std::string& p) { fs::resize_file(p, 9000); }, 9000},
        {"written, same length",
         [](const std::string& p) {
             ChangeUnseen(p, 7, "x");
             fs::last_write_time(p, fs::last_write_time(p) + std::chrono::seconds(1));
         },
         8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        TempFile file(std::vector<std::uint8_t>(8000, 0x11));
        VoraFile& slot = Load(file, 5000);
        c.change(file.path());
        const auto changed = file.Contents();
        PushKeys({'4', '1', kEsc, kEsc});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(Showed("The file changed on disk since it was read: nothing saved."));
        EXPECT_FALSE(Showed("Byte Buffer has been modified")) << "no question to answer";
        EXPECT_EQ(file.Contents(), changed);
        EXPECT_EQ(file.Contents().size(), c.size);
    }
}

TEST_F(ByteEditorTest, AnEditLandsWhereTheScreenShowsIt) {
    // Past the first read block, past 1 MiB and past 4 GiB; the file keeps
    // its length, also when the view's cursor was left below the last byte.
    constexpr std::uint64_t k4G = 1ull << 32;
    struct Case {
        std::uint64_t size, at;
        int row; // the view's cursor row when set, else the cursor is on at
        std::uint64_t lands;
    } cases[] = {
        {40000, 35000, -1, 35000},
        {40000, 39990, 5, 39999},
        {3000000, 1048600, -1, 1048600},
        {k4G + 70000, k4G + 5000, -1, k4G + 5000},
        {k4G + 70000, k4G + 69990, 3, k4G + 69999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.at) + " of " + std::to_string(c.size));
        testsupport::ResetProgram();
        testsupport::SparseFile file(c.size);
        VoraFile& slot = vorafile[0];
        ASSERT_TRUE(OpenInSlot(slot, file.path()));
        slot.GotoOffset(c.at);
        if (c.row >= 0)
            slot.row = static_cast<std::uint16_t>(c.row);
        PushKeys({'4', '1', kEsc, 'y'});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_EQ(fs::file_size(file.path()), c.size);
        EXPECT_EQ(testsupport::BytesAt(file.path(), c.lands - 1, 2), std::string("\0A", 2));
        EXPECT_EQ(slot.buffer[c.lands - slot.bufferreadoffset], 0x41) << "the view shows it";
    }
}

TEST_F(ByteEditorTest, AFailedWriteIsReportedAndTheViewKeepsTheFileBytes) {
    TempFile file(std::vector<std::uint8_t>(64, 0x20));
    VoraFile& slot = Load(file);
    // The handle can no longer write, as on a failing disk.
    dos::close(slot.fhandle);
    slot.fhandle = dos::open(file.path().c_str(), dos::O_READONLY);
    ASSERT_GE(slot.fhandle, 0);
    PushKeys({'4', '1', kEsc, 'y', kEsc});
    slot.Edit();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Could not save the changes"));
    EXPECT_EQ(file.Contents(), std::vector<std::uint8_t>(64, 0x20));
    EXPECT_EQ(slot.buffer[0], 0x20);
}

TEST_F(ByteEditorTest, RefusalsAndNothingToEdit) {
    struct Case {
        const char* name;
        std::size_t size;
        void (*setup)(VoraFile&);
        const char* message;
    } cases[] = {
        {"read only", 10, [](VoraFile& f) { f.writemode = 0; }, "File was opened for READ only"},
        {"list view", 10, [](VoraFile& f) { f.ToggleView(); }, "Edit only works in HEX view"},
        {"empty file", 0, [](VoraFile&) {}, "No bytes to edit in this view."},
        {"view past the end", 10, [](VoraFile& f) { f.windowoffset = 16; },
         "No bytes to edit in this view."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        TempFile file(std::vector<std::uint8_t>(c.size, 0x5A));
        VoraFile& slot = Load(file);
        c.setup(slot);
        PushKeys({' '});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(Showed(c.message));
        EXPECT_EQ(file.Contents(), std::vector<std::uint8_t>(c.size, 0x5A));
    }
}

TEST_F(ByteEditorTest, ACursorLeftPastTheEndEditsTheLastByte) {
    TempFile file(std::vector<std::uint8_t>(20, 0));
    VoraFile& slot = Load(file);
    slot.row = 3; // as the list view can leave it
    PushKeys({'6', '6', kEsc, 'y'});
    slot.Edit();
    EXPECT_EQ(file.Contents()[19], 0x66);
}

TEST_F(ByteEditorTest, EditCursorColours) {
    // Screen row of the first line shown is 2; byte k's pair at column 13 + 3k.
    TempFile file(std::vector<std::uint8_t>{0x80, 0x01, 0x02});
    VoraFile& slot = Load(file);
    PushKeys({'4', '1', kLeft, kEsc, 'n', ' '});
    slot.Edit();
    // First wait: the cursor on the unedited 0x80, yellow on blue.
    EXPECT_EQ(AttrAtWait(0, 13, 2), 0x1E);
    EXPECT_EQ(RowTextAtWait(0, 2).substr(12, 2), "80");
    // After 4: the high digit typed, the low digit under a yellow cursor on black.
    bool edited_on_black = false;
    for (std::size_t w = 0; w < WaitCount(); ++w)
        if (RowTextAtWait(w, 2).substr(12, 2) == "41" && AttrAtWait(w, 16, 2) == 0x1E &&
            AttrAtWait(w, 13, 2) == 0x0F && AttrAtWait(w, 14, 2) == 0x0F &&
            AttrAtWait(w, 62, 2) == 0x0F)
            edited_on_black = true;
    EXPECT_TRUE(edited_on_black) << "41 white on black while the cursor is on the next byte";
}

// A file whose offsets need 13 digits: the edits show in the cells the view
// draws further right, not in the old columns.
TEST_F(ByteEditorTest, EditsShowWhereAWideRowHasItsCells) {
    testsupport::SparseFile file((1ull << 40) + 1000);
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file.path()));
    slot.GotoOffset(1ull << 40);
    testsupport::ShowMainScreen();
    slot.Display();
    ASSERT_EQ(testsupport::Row(2).substr(0, 20), "1099511627776 00 00 ");
    PushKeys({'4', '1', kTab, 'B', kEsc, 'n', ' '});
    slot.Edit();
    bool shown = false;
    for (std::size_t w = 0; w < WaitCount(); ++w)
        if (RowTextAtWait(w, 2).substr(0, 21) == "1099511627776 41 42 " + std::string(1, '0') &&
            RowTextAtWait(w, 2).substr(63, 2) == "AB")
            shown = true;
    EXPECT_TRUE(shown) << "41 42 in the hex cells at column 15, AB in the characters at 64";
}

TEST_F(ByteEditorTest, TheCursorNeverReachesTheCellPastTheLastByte) {
    // 20 bytes: the last is byte 3 of line 1; the cell after it (column 25,
    // screen row 3) never gets the edit cursor, by Right or by Down.
    struct Case {
        std::uint32_t start;
        std::vector<int> keys;
        int x, y; // the cell the cursor ends on
    } cases[] = {
        {19, {kRight, kRight, kDown}, 22, 3},
        {4, {kDown, kDown}, 25, 2},
        {18, {kTab, kRight, kRight, kRight}, 65, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        testsupport::ResetProgram();
        TempFile file(std::vector<std::uint8_t>(20, 0x11));
        VoraFile& slot = Load(file, c.start);
        PushKeys(c.keys);
        PushKeys({kEsc});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);
        ASSERT_GT(WaitCount(), c.keys.size());
        for (std::size_t w = 0; w < WaitCount(); ++w) {
            SCOPED_TRACE(w);
            EXPECT_NE(AttrAtWait(w, 25, 3) & 0x0F, 14) << "hex cell past the end";
            EXPECT_NE(AttrAtWait(w, 66, 3) & 0x0F, 14) << "character cell past the end";
        }
        // The cursor stays on the last byte it could reach, drawn there while
        // the program waits for the Esc.
        const std::size_t last = WaitCount() - 1;
        EXPECT_TRUE(AttrAtWait(last, c.x, c.y) == 0x1E || AttrAtWait(last - 1, c.x, c.y) == 0x1E);
    }
}

TEST_F(ByteEditorTest, AByteEditedEarlierShowsEditedWhenTheCursorComesBack) {
    TempFile file(std::vector<std::uint8_t>{0x10, 0x20, 0x30});
    VoraFile& slot = Load(file);
    // 41 into byte 0, on to byte 1, back to byte 0, then to the characters.
    PushKeys({'4', '1', kLeft, kTab, kEsc, 'n', ' '});
    slot.Edit();
    EXPECT_EQ(KeysLeft(), 0u);
    // Back on byte 0: yellow on black, as over any edited byte, in the hex
    // pair and then in the character column; byte 1, left untouched, light
    // grey on blue again.
    bool pair = false, character = false;
    for (std::size_t w = 0; w < WaitCount(); ++w) {
        const std::string row = RowTextAtWait(w, 2);
        if (row.substr(12, 2) == "41" && AttrAtWait(w, 13, 2) == 0x0E &&
            AttrAtWait(w, 14, 2) == 0x0E && AttrAtWait(w, 16, 2) == 0x17)
            pair = true;
        if (row[61] == 'A' && AttrAtWait(w, 62, 2) == 0x0E)
            character = true;
    }
    EXPECT_TRUE(pair);
    EXPECT_TRUE(character);
}

TEST_F(ByteEditorTest, KeysTypedWhileTheViewIsRedrawnAreDropped) {
    // After the save the main loop draws the view anew; keys typed during
    // that move nothing and open no second editor.
    testsupport::ShowMainScreen();
    SetupMenu();
    TempFile file(std::vector<std::uint8_t>(64, 0));
    VoraFile& slot = Load(file);
    total_files_open = 1;
    PushKeys({kF3, '4', '1', kEsc, 'y'});
    PushTypeAhead({kDown, kRight, kF3, '4', '2'});
    PushKeys({'Q', 'Y'});
    MainLoop();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(file.Contents()[0], 0x41);
    EXPECT_EQ(file.Contents()[1], 0x00);
    EXPECT_EQ(slot.GetCurrentOffset(), 0u);
}

} // namespace
