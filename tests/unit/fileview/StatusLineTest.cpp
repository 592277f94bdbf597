// The status lines: the name as the screen shows it, the length and the
// offset, and the measured length from the mark to the cursor.
#include "fileview/StatusLine.h"

#include <cstdint>
#include <string>

#include "TestSupport.h"

using testsupport::Row;
using testsupport::TempFile;

namespace {

using StatusLineTest = testsupport::MainScreenTest;
using testsupport::Cols;

TEST_F(StatusLineTest, StatusLineShowsTheNameUpperCasedAndCutTo20) {
    TempFile file(std::string("abc"), "a-rather-long-file-name.binary");
    Open(file);
    Redraw();
    EXPECT_EQ(Row(24),
              "Filename: A-RATHER-LONG-FILE-N  Total Length:          3    Offset:          0  ");
    EXPECT_EQ(Cols(25, 1, 10), "F1 -- Help");
}

TEST_F(StatusLineTest, MeasuredLengthCountsBothEnds) {
    TempFile file(std::string(200, 'x'));
    Open(file);
    struct Case {
        std::uint32_t cursor, mark;
        int hex;
        const char* want;
    } cases[] = {
        {0, 0, 0, "Measured Length:          1  "},
        {9, 0, 0, "Measured Length:         10  "},
        {40, 100, 0, "Measured Length: 4294967237  "},
        {40, 100, 1, "Measured Length:   FFFFFFC5  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.mark << " hex " << c.hex);
        Slot().GotoOffset(c.cursor);
        Slot().SetMarkedOffset(c.mark);
        Slot().hexoffsets = c.hex;
        Redraw();
        EXPECT_EQ(Cols(25, 52, 29), c.want);
        EXPECT_EQ(Cols(25, 1, 27), "F1 -- Help     F10 for MENU");
    }
}

// A mark after the cursor in a file of 4 GiB or more: the bytes between
// them, both counted, with a minus sign, never a wrapped count.
TEST_F(StatusLineTest, MeasuredLengthOfALargeFileNeverWraps) {
    const std::uint64_t size = 6ULL << 30;
    testsupport::SparseFile file(size);
    Open(file);
    struct Case {
        std::uint64_t cursor, mark;
        int hex;
        const char* want;
    } cases[] = {
        {0, 0, 0, "Measured Length:           1  "},
        {40, 100, 0, "Measured Length:         -61  "},
        {100, 40, 0, "Measured Length:          61  "},
        {40, 100, 1, "Measured Length:         -3D  "},
        {0, size - 1, 0, "Measured Length: -6442450944  "},
        {size - 1, 0, 1, "Measured Length:   180000000  "},
        {(5ULL << 30) + 7, 4294967295u, 0, "Measured Length:  1073741833  "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cursor << " " << c.mark << " hex " << c.hex);
        Slot().GotoOffset(c.cursor);
        Slot().SetMarkedOffset(c.mark);
        Slot().hexoffsets = c.hex;
        Redraw();
        EXPECT_EQ(Cols(25, 51, 30), c.want);
    }
}

} // namespace
