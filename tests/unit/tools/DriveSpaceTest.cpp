#include "tools/DriveSpace.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Keys.h"
#include "TestSupport.h"
#include "platform/Dos.h"

using dos::headless::KeysLeft;
using dos::headless::PushKeys;
using dos::headless::RowTextAtWait;
using dos::headless::Snapshot;
using dos::headless::WaitCount;
using testsupport::ProgramTest;

namespace fs = std::filesystem;

namespace {

using namespace testkeys;

// The window is 75 x 12, centred on 80 x 25: inner row 4 is screen row 10,
// inner column 2 screen column 5.
constexpr int kLineRow = 10;
constexpr int kLineColumn = 5;
// Free space moves a little between the display's question and the test's.
constexpr double kSlack = 256.0 * 1024 * 1024;

std::string LineAtWait(std::size_t wait) {
    return RowTextAtWait(wait, kLineRow).substr(kLineColumn - 1, 72);
}

// The line of refresh n: each refresh is seen at two waits, the sleep after
// it and the read of the key typed meanwhile.
std::string LineOfRefresh(std::size_t n) {
    EXPECT_EQ(LineAtWait(2 * n), LineAtWait(2 * n + 1));
    return LineAtWait(2 * n);
}

// The free bytes of a "The drive X: has N bytes available" line.
unsigned long long BytesOf(const std::string& line) {
    const auto at = line.find(" has ");
    return at == std::string::npos ? 0 : std::strtoull(line.c_str() + at + 5, nullptr, 10);
}

class DriveSpaceTest : public ProgramTest {
protected:
    void TearDown() override { dos::SetMountTableForTests("", nullptr); }
};

} // namespace

TEST(DriveSpaceLineTest, FreeBytesInSixtyFourBitsWithTenDigitsAtLeast) {
    struct Case {
        std::uint64_t clusters, sectors, bytes;
        const char* text;
    };
    const Case cases[] = {
        {12345, 4, 512, "The drive C: has 0025282560 bytes available"},
        {0, 8, 512, "The drive C: has 0000000000 bytes available"},
        // 2^32 and more: the 32-bit sum of the old program wrapped here.
        {1048576, 8, 512, "The drive C: has 4294967296 bytes available"},
        {3000000, 1, 4096, "The drive C: has 12288000000 bytes available"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        dos::dfree space;
        space.df_avail = c.clusters;
        space.df_sclus = c.sectors;
        space.df_bsec = c.bytes;
        EXPECT_EQ(DriveSpaceLine('C', &space), c.text);
    }
    EXPECT_EQ(DriveSpaceLine('Q', nullptr), "Could not obtain size drive Q:");
}

TEST_F(DriveSpaceTest, ShowsDriveCAtOnceAndEscRestoresTheScreen) {
    const auto before = Snapshot();
    PushKeys({kEsc});
    SpaceFree();
    EXPECT_EQ(Snapshot(), before);
    ASSERT_EQ(WaitCount(), 2u);
    EXPECT_NE(RowTextAtWait(0, 8).find("Enter drive letter to show free space (except A or B)"),
              std::string::npos);
    EXPECT_NE(RowTextAtWait(0, 6).find("DRIVE SPACE FREE"), std::string::npos);
    EXPECT_NE(RowTextAtWait(0, 17).find("ESC to Abort"), std::string::npos);
    EXPECT_EQ(dos::headless::AttrAtWait(0, kLineColumn, kLineRow), 0x5F); // white on magenta
    const std::string line = LineOfRefresh(0);
    EXPECT_EQ(line.rfind("The drive C: has ", 0), 0u) << line;
    // The root file system's free space, asked independently.
    const auto expected = fs::space("/").available;
    const auto shown = BytesOf(line);
    EXPECT_NEAR(static_cast<double>(shown), static_cast<double>(expected), kSlack);
}

TEST_F(DriveSpaceTest, LettersChooseTheDriveAAndBShowC) {
    testsupport::TempDir mount;
    dos::SetMountTableForTests("/dev/fake1 " + mount.path() + " ext4 rw 0 0\n",
                               [](const std::string&, const std::string&) { return true; });
    PushKeys({'d', 'a', 'B', 'e', '1', kF1, 'D', kEsc});
    SpaceFree();
    EXPECT_EQ(KeysLeft(), 0u);
    // Drive C at once, then one refresh after each key.
    const char* expected[] = {
        "The drive C: has ",
        "The drive D: has ",
        "The drive C: has ",
        "The drive C: has ",
        "Could not obtain size drive E:",
        "Could not obtain size drive 1:",
        "Could not obtain size drive 1:",
        "The drive D: has ",
    };
    ASSERT_EQ(WaitCount(), 2 * std::size(expected));
    for (std::size_t n = 0; n < std::size(expected); ++n) {
        SCOPED_TRACE(n);
        const std::string line = LineOfRefresh(n);
        EXPECT_EQ(line.rfind(expected[n], 0), 0u) << line;
    }
    // A short line after a long one leaves nothing of the long one behind.
    EXPECT_EQ(LineOfRefresh(4), "Could not obtain size drive E:" + std::string(42, ' '));
    EXPECT_NEAR(static_cast<double>(BytesOf(LineOfRefresh(1))),
                static_cast<double>(fs::space(mount.path()).available), kSlack);
}

TEST_F(DriveSpaceTest, RefreshesWhileNoKeyIsTyped) {
    // Each refresh sleeps; with nothing typed the display goes on, and the
    // headless console ends the test at the first sleep without a key.
    PushKeys({'c'});
    EXPECT_THROW(SpaceFree(), dos::headless::KeyScriptExhausted);
    // The sleep and the key read of the first refresh, the sleep of the second.
    EXPECT_EQ(WaitCount(), 3u);
    EXPECT_EQ(LineAtWait(2).rfind("The drive C: has ", 0), 0u);
}
