/*
 * Drives the print commands of a loaded file through a simulated console and checks both the
 * printout and the screens shown on the way. The usual path is to open a file in slot 0, queue the
 * keys for the whole dialog, call PrintHex or PrintList, then read the output back and split it
 * into pages. Keys have to be queued before the call, since the print runs through its dialog and
 * returns before the test goes on; a count of zero keys left then proves that the dialog asked for
 * as many as expected. Texts such as prompts and errors are searched in the screens recorded at
 * the waits. The printer tests add a PATH of their own, so that a small script takes the place of
 * the spooler.
 */
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "Keys.h"
#include "TestSupport.h"
#include "platform/Console.h"
#include "platform/DosFile.h"
#include "platform/FileSeam.h"
#include "shell/Screen.h"

using dos::headless::KeysLeft;
using dos::headless::PushKeys;
using dos::headless::PushText;
using dos::headless::RowTextAtWait;
using dos::headless::WaitCount;
using testsupport::OpenInSlot;
using testsupport::ProgramTest;
using testsupport::ResetProgram;
using testsupport::TempDir;
using testsupport::TempFile;

namespace fs = std::filesystem;

namespace {

using namespace testkeys;

const std::string kSeparator(78, '-');
constexpr const char* kColumns =
    "OFFSET             Hexidecimal Data                           Char Data";
// A data line with no bytes: the offset, then 51 blanks.
const std::string kNoBytes(51, ' ');

// Binary mode keeps CR LF as it was written. A file that can't be opened reads as an empty string,
// which Pages then reports as a failure.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The printed headings hold the path in upper case, so the expected path goes through here first.
// The cast to unsigned char matters for bytes above 0x7F: toupper is undefined for other negative
// values than EOF.
std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The pages of a printout, each split at its CR LF line ends. Every page
// must end in a line end and a form feed, with nothing after the last one.
std::vector<std::vector<std::string>> Pages(const std::string& out) {
    std::vector<std::vector<std::string>> pages;
    EXPECT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\f');
    size_t start = 0;
    while (start < out.size()) {
        const size_t ff = out.find('\f', start);
        if (ff == std::string::npos) {
            ADD_FAILURE() << "text after the last form feed";
            break;
        }
        const std::string page = out.substr(start, ff - start);
        EXPECT_GE(page.size(), 2u);
        EXPECT_EQ(page.substr(page.size() - 2), "\r\n");
        std::vector<std::string> lines;
        size_t at = 0;
        // Each pass takes one line and steps over its CR LF. With the closing line end in place
        // the last step lands exactly on page.size(), so no extra empty line is added: "a\r\n\r\n"
        // gives "a" and "".
        while (at < page.size()) {
            const size_t end = page.find("\r\n", at);
            lines.push_back(page.substr(at, end - at));
            at = end + 2;
        }
        // The split looks for CR LF pairs, so a bare LF would stay inside a line and is caught
        // here.
        for (const auto& line : lines)
            EXPECT_EQ(line.find('\n'), std::string::npos);
        pages.push_back(lines);
        start = ff + 1;
    }
    return pages;
}

// The banner is five lines: a separator, three lines of exactly 78 characters with the program
// name in the first, and a separator again.
void ExpectBanner(const std::vector<std::string>& page) {
    ASSERT_GE(page.size(), 5u);
    EXPECT_EQ(page[0], kSeparator);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(page[i].size(), 78u);
    EXPECT_NE(page[1].find("VORA II"), std::string::npos);
    EXPECT_EQ(page[4], kSeparator);
}

void ExpectDate(const std::string& line) {
    // The layout is that of ctime, where a day below ten has a blank in place of its first digit,
    // hence [ 0-9]. Being static, the pattern is compiled once.
    static const std::regex date(
        R"(Printed on  : [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4})");
    EXPECT_TRUE(std::regex_match(line, date)) << line;
}

// Lines 1 to 11 of the first page of a hex print.
void ExpectFirstHeader(const std::vector<std::string>& page, const std::string& name,
                       std::uint64_t size, int pages) {
    ExpectBanner(page);
    ASSERT_GE(page.size(), 11u);
    // The name is set flush right in 15 columns: 7 characters get 8 blanks in front. A name of 15
    // or more is printed whole, not cut.
    const std::string padded = name.size() < 15 ? std::string(15 - name.size(), ' ') + name : name;
    EXPECT_EQ(page[5], "Filename    : " + padded + "    Filesize: " + std::to_string(size));
    ExpectDate(page[6]);
    EXPECT_EQ(page[7], "Page:1 of " + std::to_string(pages));
    EXPECT_EQ(page[8], kSeparator);
    EXPECT_EQ(page[9], kColumns);
    EXPECT_EQ(page[10], kSeparator);
}

// The rows holding text on the screens the program waited on.
bool Showed(const std::string& text) {
    // Goes through each recorded wait and its rows 1 to 25. A text is found only if it stands on
    // one row; one that wraps to the next would be missed.
    for (std::size_t w = 0; w < WaitCount(); ++w)
        for (int y = 1; y <= 25; ++y)
            if (RowTextAtWait(w, y).find(text) != std::string::npos)
                return true;
    return false;
}

// The answers to the dialog: the output name (typing replaces "PRN"), then
// for the hex print the page count (typing replaces "0").
void Answer(const std::string& name, const std::string& pages = "") {
    PushText(name);
    PushKeys({kEnter});
    // Without a page count the caller pushes what follows the name itself. That serves PrintList,
    // which asks for no count, and the runs where the overwrite question or a refusal comes right
    // after the name.
    if (!pages.empty()) {
        PushText(pages);
        PushKeys({kEnter});
    }
}

// Byte i holds i modulo 256, so the expected hex follows from the offset: offset 300 holds 300 -
// 256 = 44, or 0x2C.
std::vector<std::uint8_t> Counting(std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

// Runs in a directory of its own, so that typed names stay short.
class PrintingTest : public ProgramTest {
protected:
    // The base setup runs first. The directory is changed last, after keep has stored the old one
    // during construction.
    void SetUp() override {
        ProgramTest::SetUp();
        fs::current_path(work.path());
    }
    // Goes back before the members are destroyed, so the process no longer stands in the work
    // directory when work goes away.
    void TearDown() override { fs::current_path(keep); }

    // Uses EXPECT because ASSERT can't be used in a function that returns a value. The reference
    // is to slot 0 itself, so tests that call ResetProgram open the file in that slot again before
    // they print.
    VoraFile& Load(const TempFile& file) {
        EXPECT_TRUE(OpenInSlot(vorafile[0], file.path()));
        return vorafile[0];
    }
    std::string Out(const std::string& name) const { return ReadAll(work.path() + "/" + name); }
    bool Exists(const std::string& name) const { return fs::exists(work.path() + "/" + name); }

    fs::path keep = fs::current_path();
    TempDir work;
};

} // namespace

TEST_F(PrintingTest, OnePageOfAHundredBytesFileRunsOnPastTheEnd) {
    TempFile file(Counting(100));
    VoraFile& f = Load(file);
    Answer("out.txt", "1");
    // This key answers the wait at the end of the print. If the dialog stopped earlier, it would
    // still be in the queue and KeysLeft would show it.
    PushKeys({'x'});
    f.PrintHex();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Print Complete"));
    EXPECT_TRUE(Showed("PRINT HEX VIEW"));
    EXPECT_TRUE(Showed("Enter Filename to print into (or PRN for printer):"));
    EXPECT_TRUE(Showed("Enter number of pages into file to print (0 to exit):"));

    const auto pages = Pages(Out("out.txt"));
    ASSERT_EQ(pages.size(), 1u);
    const auto& page = pages[0];
    // The first page has 11 heading lines and 48 data lines, which cover 48 * 16 = 768 bytes.
    ASSERT_EQ(page.size(), 11u + 48u);
    ExpectFirstHeader(page, Upper(file.path()), 100, 1);
    EXPECT_EQ(page[11], "0000000000  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  "
                        "................");
    // The third blank after 2F is the character column's own: byte 0x20 is a space.
    EXPECT_EQ(page[13], "0000000032  20 21 22 23 24 25 26 27 28 29 2A 2B 2C 2D 2E 2F   "
                        "!\"#$%&'()*+,-./");
    EXPECT_EQ(page[16], "0000000080  50 51 52 53 54 55 56 57 58 59 5A 5B 5C 5D 5E 5F  "
                        "PQRSTUVWXYZ[\\]^_");
    // Four bytes take 12 of the 48 hex columns. The 36 left over and the one blank before the
    // characters make 37.
    EXPECT_EQ(page[17], "0000000096  60 61 62 63 " + std::string(37, ' ') + "`abc");
    for (size_t i = 18; i < page.size(); ++i)
        EXPECT_EQ(page[i], "0000000100" + kNoBytes) << i;
}

TEST_F(PrintingTest, AnEmptyFilePrintsBlankLines) {
    TempFile file(std::vector<std::uint8_t>{}, "empty.bin");
    VoraFile& f = Load(file);
    Answer("empty.txt", "1");
    PushKeys({'x'});
    f.PrintHex();
    const auto pages = Pages(Out("empty.txt"));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 11u + 48u);
    ExpectFirstHeader(pages[0], Upper(file.path()), 0, 1);
    // With a size of 0 the offset is held at 0 from the first line on, so all 48 lines are alike.
    for (size_t i = 11; i < pages[0].size(); ++i)
        EXPECT_EQ(pages[0][i], "0000000000" + kNoBytes) << i;
}

TEST_F(PrintingTest, LaterPagesHaveTheShortHeaderAndFortyNineLines) {
    TempFile file(Counting(2000), "two.bin");
    VoraFile& f = Load(file);
    Answer("two.txt", "3");
    PushKeys({'x'});
    f.PrintHex();
    const auto pages = Pages(Out("two.txt"));
    ASSERT_EQ(pages.size(), 3u);
    ExpectFirstHeader(pages[0], Upper(file.path()), 2000, 3);
    ASSERT_EQ(pages[0].size(), 11u + 48u);
    EXPECT_EQ(pages[0].back().substr(0, 12), "0000000752  ");
    for (int p = 2; p <= 3; ++p) {
        SCOPED_TRACE(p);
        const auto& page = pages[static_cast<size_t>(p - 1)];
        // Later pages have four heading lines fewer and one data line more, so each moves on by 49
        // * 16 = 784 bytes: from 768 to 1552.
        ASSERT_EQ(page.size(), 7u + 49u);
        EXPECT_EQ(page[0], kSeparator);
        EXPECT_EQ(page[1], "Filename    : " + Upper(file.path()));
        EXPECT_EQ(page[2], pages[0][6]); // the same date on every page
        EXPECT_EQ(page[3], "Page:" + std::to_string(p) + " of 3");
        EXPECT_EQ(page[4], kSeparator);
        EXPECT_EQ(page[5], kColumns);
        EXPECT_EQ(page[6], kSeparator);
    }
    EXPECT_EQ(pages[1][7].substr(0, 12), "0000000768  ");
    EXPECT_EQ(pages[1].back().substr(0, 12), "0000001536  ");
    // Byte 1999 is 0xCF, the last one of the file, on the line at 1984.
    EXPECT_EQ(pages[2][7].substr(0, 12), "0000001552  ");
    EXPECT_EQ(pages[2][34].substr(0, 59),
              "0000001984  C0 C1 C2 C3 C4 C5 C6 C7 C8 C9 CA CB CC CD CE CF");
    // 2000 is a multiple of 16, so there is no partly filled line; the blank ones follow the last
    // full line directly.
    EXPECT_EQ(pages[2][35], "0000002000" + kNoBytes);
    EXPECT_EQ(pages[2].back(), "0000002000" + kNoBytes);
}

TEST_F(PrintingTest, StartsAtTheTopLineOfTheViewNotAtTheCursor) {
    TempFile file(Counting(10000));
    VoraFile& f = Load(file);
    // Two lines down and one byte right put the cursor 33 bytes on, while the view still starts at
    // 4096. A print from the cursor would begin with 21, not 00.
    f.GotoOffset(4096);
    f.MoveCursorDown();
    f.MoveCursorDown();
    f.MoveCursorRight();
    ASSERT_EQ(f.GetCurrentOffset(), 4096u + 33u);
    Answer("view.txt", "1");
    PushKeys({'x'});
    f.PrintHex();
    const auto pages = Pages(Out("view.txt"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][11], "0000004096  00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F  "
                            "................");
    // Printing must leave the cursor where it was.
    EXPECT_EQ(f.GetCurrentOffset(), 4096u + 33u);
}

TEST_F(PrintingTest, TranslationChangesTheCharactersNotTheHex) {
    // In EBCDIC these are A, B, C, a blank, 1, two control codes and a. The control codes print as
    // dots, and the hex part keeps the raw bytes.
    TempFile file(std::vector<std::uint8_t>{0xC1, 0xC2, 0xC3, 0x40, 0xF1, 0x25, 0x00, 0x81});
    VoraFile& f = Load(file);
    f.ToggleUsingEBCDIC();
    Answer("ebcdic.txt", "1");
    PushKeys({'x'});
    f.PrintHex();
    const auto pages = Pages(Out("ebcdic.txt"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0][11],
              "0000000000  C1 C2 C3 40 F1 25 00 81 " + std::string(25, ' ') + "ABC 1..a");
}

TEST_F(PrintingTest, HexPartMatchesAnIndependentDump) {
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<std::uint8_t> bytes(1500);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    TempFile file(bytes, "random.bin");
    VoraFile& f = Load(file);
    Answer("random.txt", "2");
    PushKeys({'x'});
    f.PrintHex();

    // Plain xxd output is 32 lower case digits per line, without offsets or blanks. The printed
    // hex is brought to that form below, so the two lists can be compared directly.
    const std::string command = "xxd -p -c16 '" + file.path() + "'";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> dump;
    char line[64];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string hex(line);
        while (!hex.empty() && (hex.back() == '\n' || hex.back() == '\r'))
            hex.pop_back();
        dump.push_back(hex);
    }
    // A status other than 0 means that xxd is not there or failed, and then the dump proves
    // nothing.
    ASSERT_EQ(::pclose(pipe), 0);
    ASSERT_EQ(dump.size(), 94u); // 1500 bytes: 93 full lines and 12 bytes

    std::vector<std::string> printed;
    const auto pages = Pages(Out("random.txt"));
    ASSERT_EQ(pages.size(), 2u);
    // Data starts at index 11 on the first page and at 7 on the next one.
    for (size_t p = 0; p < pages.size(); ++p)
        for (size_t i = p == 0 ? 11 : 7; i < pages[p].size(); ++i) {
            std::string hex;
            for (char c : pages[p][i].substr(12, 48))
                if (c != ' ')
                    hex += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // Two pages hold 48 + 49 = 97 data lines, but the file fills 94. The last three have a
            // blank hex field and no counterpart in the dump.
            if (!hex.empty())
                printed.push_back(hex);
        }
    EXPECT_EQ(printed, dump);
}

TEST_F(PrintingTest, NothingIsPrintedWithoutAPageCountOrAName) {
    TempFile file(Counting(100));
    VoraFile& f = Load(file);
    struct Case {
        const char* name;
        std::vector<int> keys;
    };
    // Turns typed text into key codes, one per character, so that join can mix it with special
    // keys in a single list.
    const auto text = [](const std::string& s) { return std::vector<int>(s.begin(), s.end()); };
    auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // The three backspaces clear the preset "PRN". In the case of page count 0 the second Enter
    // accepts the preset "0". Each list must be used up in full, or the check on KeysLeft fails.
    const Case cases[] = {
        {"Esc on the name", {kEsc}},
        {"empty name", {kBackspace, kBackspace, kBackspace, kEnter}},
        {"page count 0", join(text("none.txt"), {kEnter, kEnter})},
        {"page count not a number",
         join(text("none.txt"), join({kEnter}, join(text("ab"), {kEnter})))},
        {"page count with a minus sign",
         join(text("none.txt"), join({kEnter}, join(text("-1"), {kEnter})))},
        {"Esc on the page count", join(text("none.txt"), {kEnter, '5', kEsc, kEsc})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProgram();
        ASSERT_TRUE(OpenInSlot(vorafile[0], file.path()));
        // Taken after the file is opened and before the print, so the comparison at the end shows
        // that a cancelled dialog puts the screen back as it was.
        const auto before = dos::headless::Snapshot();
        PushKeys(c.keys);
        vorafile[0].PrintHex();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_FALSE(Exists("none.txt"));
        EXPECT_FALSE(Exists("PRN"));
        EXPECT_EQ(dos::headless::Snapshot(), before);
    }
    (void)f;
}

TEST_F(PrintingTest, AnExistingFileIsReplacedOnlyOnYes) {
    TempFile file(Counting(100));
    VoraFile& f = Load(file);
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the print looks for the file.
    std::ofstream(work.path() + "/PRNTEST.TXT") << "keep me";
    // The overwrite question comes between the name and the page count, so the count can't be
    // given here. A single n, without Enter, ends the dialog and no count is asked for.
    Answer("PRNTEST.TXT");
    PushKeys({'n'});
    f.PrintHex();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("File exists. Overwrite file (Y/N) ?"));
    EXPECT_EQ(Out("PRNTEST.TXT"), "keep me");

    Answer("PRNTEST.TXT");
    PushKeys({'y'});
    PushKeys({'1', kEnter});
    PushKeys({'x'});
    f.PrintHex();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_EQ(Pages(Out("PRNTEST.TXT")).size(), 1u);
}

TEST_F(PrintingTest, TheFileOnViewIsNeverPrintedIntoItself) {
    TempFile file(Counting(100), "self.bin");
    VoraFile& f = Load(file);
    // Makes the short name typed below lead to the file on view. The refusal comes right after the
    // name, before an overwrite question or a page count, so the one key left to push is the Esc
    // for the message.
    fs::current_path(file.dir());
    Answer("self.bin");
    PushKeys({kEsc});
    f.PrintHex();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Cannot print a file into itself!"));
    EXPECT_EQ(file.Contents(), Counting(100));
}

TEST_F(PrintingTest, FailuresOfTheOutputAreReported) {
    TempFile file(Counting(100));
    VoraFile& f = Load(file);
    // The directory doesn't exist. The page count is still asked for, because the output is opened
    // after the dialog is complete.
    Answer("missing/out.txt", "1");
    PushKeys({kEsc});
    f.PrintHex();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Could not open file for writing!"));

    // A full disk: the output opens, but after its first line no more of
    // its bytes can be written, however often the writes are tried.
    ResetProgram();
    const dos::seam::Scope seam;
    ASSERT_TRUE(OpenInSlot(vorafile[0], file.path()));
    std::ofstream(work.path() + "/full.txt") << "old";
    // 80 bytes are the 78 dashes of the separator and its CR LF, so exactly one line gets through
    // before the disk is full.
    dos::seam::Plan({dos::seam::Call::Write, 1, ENOSPC, 80});
    for (int i = 0; i < 100; ++i)
        dos::seam::Plan({dos::seam::Call::Write, 1, ENOSPC, -1});
    Answer("full.txt");
    PushKeys({'y'});
    PushKeys({'9', kEnter});
    PushKeys({kEsc});
    vorafile[0].PrintHex();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Print failed: the printout could not be written completely!"));
    EXPECT_FALSE(Showed("Print Complete"));
    // The line written before the failure stays in the file, and "old" is gone, since the
    // overwrite was confirmed and the file opened.
    EXPECT_EQ(Out("full.txt"), kSeparator + "\r\n");
}

TEST_F(PrintingTest, APipeIsNoOutputFile) {
    // A pipe nobody reads would never open: refused, nothing waits.
    ASSERT_EQ(::mkfifo((work.path() + "/pipe").c_str(), 0600), 0);
    TempFile file(Counting(100));
    VoraFile& f = Load(file);
    Answer("pipe");
    // The pipe counts as an existing file, so the overwrite question comes up first. The refusal
    // follows after the page count.
    PushKeys({'y'});
    PushKeys({'1', kEnter});
    PushKeys({kEsc});
    f.PrintHex();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Could not open file for writing!"));
    EXPECT_FALSE(Showed("Print Complete"));
    // The pipe must still be there as a pipe, not replaced by a regular file.
    EXPECT_TRUE(fs::is_fifo(work.path() + "/pipe"));
}

// PRN goes to the spooler "lp" found on the PATH; here a stand-in.
class PrinterTest : public PrintingTest {
protected:
    void SetUp() override {
        PrintingTest::SetUp();
        const char* path = std::getenv("PATH");
        // Copied into a string at once, because the pointer from getenv may no longer be valid
        // after setenv changes PATH.
        old_path = path ? path : "";
        ::setenv("PATH", bin.path().c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path.c_str(), 1);
        PrintingTest::TearDown();
    }
    // The stand-in runs with the test's PATH: it names its tools in full.
    void Spooler(const std::string& body) {
        // PATH holds bin and nothing else, so the lp written here is the one found, and without a
        // call to this method there is none. A later call writes the script again with a new body.
        const std::string lp = bin.Write("lp", "#!/bin/sh\n" + body + "\n");
        // The shell script needs the execute permission to be started by name.
        fs::permissions(lp, fs::perms::owner_all);
    }
    std::string Printed() const { return ReadAll(bin.path() + "/printed"); }

    TempDir bin;
    std::string old_path;
};

TEST_F(PrinterTest, PrnInAnyCaseGoesToTheSpoolerWithoutTheQuestion) {
    // The script copies its standard input to a file, which is how Printed gets at the job.
    Spooler("/bin/cat > '" + bin.path() + "/printed'");
    TempFile file(Counting(100));
    VoraFile& f = Load(file);
    // A file named like the device does not raise the question either.
    std::ofstream(work.path() + "/prn") << "keep me";
    for (const char* name : {"prn", "Prn", "PRN"}) {
        SCOPED_TRACE(name);
        ResetProgram();
        ASSERT_TRUE(OpenInSlot(vorafile[0], file.path()));
        // Removes the job of the previous round, so each spelling of the name has to produce its
        // own printout.
        fs::remove(bin.path() + "/printed");
        Answer(name, "1");
        PushKeys({'x'});
        vorafile[0].PrintHex();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_FALSE(Showed("File exists"));
        EXPECT_TRUE(Showed("Print Complete"));
        const auto pages = Pages(Printed());
        ASSERT_EQ(pages.size(), 1u);
        ExpectFirstHeader(pages[0], Upper(file.path()), 100, 1);
    }
    EXPECT_EQ(Out("prn"), "keep me");
    (void)f;
}

TEST_F(PrinterTest, ASpoolerThatFailsOrIsMissingIsReported) {
    TempFile file(Counting(100));
    VoraFile& f = Load(file);
    // No script has been written yet, so bin has no lp and the spooler can't be started.
    Answer("PRN", "1");
    PushKeys({kEsc});
    f.PrintHex();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("Could not start the print spooler (lp)!"));

    struct Case {
        const char* name;
        const char* body;
    };
    // The first script reads the whole job, so its exit status alone tells of the failure. The
    // second reports success but reads nothing. At 200 pages the job is over 600,000 bytes, far
    // more than the 64 KiB a Linux pipe usually buffers, so writing it must fail.
    const Case cases[] = {
        {"takes the job, then fails", "/bin/cat > /dev/null; exit 1"},
        {"quits at once", "exit 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spooler(c.body);
        ResetProgram();
        ASSERT_TRUE(OpenInSlot(vorafile[0], file.path()));
        // Enough pages that a spooler that quit cannot take them all.
        Answer("PRN", "200");
        PushKeys({kEsc});
        vorafile[0].PrintHex();
        EXPECT_EQ(KeysLeft(), 0u);
        EXPECT_TRUE(Showed("Print failed: the print spooler did not take the job!"));
        EXPECT_FALSE(Showed("Print Complete"));
    }
}

TEST_F(PrintingTest, ListPrintCopiesTheRowsOfTheFileDisplay) {
    // These 15 bytes give the size in the heading, but none of the rows drawn below. The print can
    // therefore match only if it copies the screen and doesn't format the file again.
    TempFile file(std::string("AB\r\nCD\tX\n\x01 end\n"), "list.txt");
    VoraFile& f = Load(file);
    // Rows 2 to 22 as the screen holds them; row 5 blank, row 7 with blanks
    // at its end, row 9 filled to its last column.
    dos::window(1, 1, 80, 25);
    for (int r = 2; r <= 22; ++r) {
        dos::gotoxy(1, r);
        if (r == 5)
            dos::cputs(std::string(80, ' ').c_str());
        else if (r == 7)
            dos::cputs(("  row 7" + std::string(73, ' ')).c_str());
        else if (r == 9)
            dos::cputs(std::string(80, 'z').c_str());
        else
            dos::cprintf("Row %d", r);
    }
    // Row 23 lies just below the copied range; its text would show up as an extra line.
    dos::gotoxy(1, 23);
    dos::cputs("not printed");
    Answer("list.out");
    PushKeys({'x'});
    f.PrintList();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("PRINT LIST VIEW"));
    EXPECT_TRUE(Showed("Print Complete"));

    const auto pages = Pages(Out("list.out"));
    ASSERT_EQ(pages.size(), 1u);
    const auto& page = pages[0];
    // 10 heading lines, the last of them blank in place of the column heads, and the 21 rows from
    // 2 to 22.
    ASSERT_EQ(page.size(), 10u + 21u);
    ExpectBanner(page);
    EXPECT_EQ(page[5], "Filename    : " + Upper(file.path()) + "    Filesize: 15");
    ExpectDate(page[6]);
    EXPECT_EQ(page[7], "Page:1 of 1");
    EXPECT_EQ(page[8], kSeparator);
    EXPECT_EQ(page[9], "");
    for (int r = 2; r <= 22; ++r) {
        SCOPED_TRACE(r);
        // Row 2 is the line at index 10, hence 8 + r. Blanks at the end of a row are dropped,
        // those at its start are kept, and a row of 80 characters stays whole.
        const auto& line = page[static_cast<size_t>(8 + r)];
        if (r == 5)
            EXPECT_EQ(line, "");
        else if (r == 7)
            EXPECT_EQ(line, "  row 7");
        else if (r == 9)
            EXPECT_EQ(line, std::string(80, 'z'));
        else
            EXPECT_EQ(line, "Row " + std::to_string(r));
    }
}

TEST_F(PrintingTest, ListPrintOfTheListView) {
    TempFile file(std::string("AB\r\nCD\tX\n\x01 end\n"), "list.txt");
    VoraFile& f = Load(file);
    // The list view has to be on the screen before PrintList is called, since the screen is what
    // gets printed.
    CreateTitles();
    f.ToggleView();
    f.Display();
    Answer("view.out");
    PushKeys({'x'});
    f.PrintList();
    const auto pages = Pages(Out("view.out"));
    ASSERT_EQ(pages.size(), 1u);
    ASSERT_EQ(pages[0].size(), 31u);
    // Both CR LF and a single LF end a line, the tab shows as four blanks here, and byte 0x01 as a
    // dot.
    EXPECT_EQ(pages[0][10], "AB");
    EXPECT_EQ(pages[0][11], "CD    X");
    EXPECT_EQ(pages[0][12], ". end");
    for (size_t i = 13; i < pages[0].size(); ++i)
        EXPECT_EQ(pages[0][i], "") << i;
}

TEST_F(PrintingTest, APageFarIntoTheFilePrintsWhatTheScreenShows) {
    // Past 5 GiB of a 6 GiB file: every data line that holds bytes equals
    // the screen's row for the same offset, as the view drew it.
    const std::uint64_t at = (5ull << 30) + 40000;
    // 37 is odd, so the first 256 steps reach every byte value once. The 400 bytes therefore put
    // each value through the character column of both the screen and the printout.
    std::string marks;
    for (int i = 0; i < 400; ++i)
        marks += static_cast<char>((i * 37) & 0xFF);
    testsupport::SparseFile file(6ull << 30, {{at + 5, marks}, {at + 32000 - 3, "edge"}});
    VoraFile& f = vorafile[0];
    ASSERT_TRUE(OpenInSlot(f, file.path()));
    CreateTitles();
    f.GotoOffset(at + 7);
    f.Display();
    // The rows are saved before PrintHex draws its dialog on the same screen.
    std::vector<std::string> screen;
    for (int y = 2; y < 2 + static_cast<int>(WINDOWSIZE / LINESIZE); ++y)
        screen.push_back(testsupport::Row(y));
    // The offset at is a multiple of 16, so going to at + 7 leaves the line that starts at at on
    // top, and this is where the print begins.
    ASSERT_EQ(screen[0].substr(0, 12), std::to_string(at) + "  ");
    Answer("far.txt", "1");
    PushKeys({'x'});
    f.PrintHex();
    const auto pages = Pages(Out("far.txt"));
    ASSERT_EQ(pages.size(), 1u);
    ExpectFirstHeader(pages[0], Upper(file.path()), 6ull << 30, 1);
    for (size_t i = 0; i < screen.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string& line = pages[0][11 + i];
        // 10 digits, 2 blanks, 48 columns of hex, 1 blank and 16 characters make 77. The screen
        // row is cut to that width before the two are compared.
        ASSERT_EQ(line.size(), 77u);
        EXPECT_EQ(line, screen[i].substr(0, 77));
    }
    // The last of the 48 lines, 752 bytes past the first.
    EXPECT_EQ(pages[0][11 + 47].substr(0, 12), std::to_string(at + 47 * 16) + "  ");
}

TEST_F(PrintingTest, OffsetsWidenOnlyForFilesThatNeedIt) {
    // Eleven digits and more only where the view shows them too: a 1 TiB
    // file's offsets take 13 digits, the heads move over their columns.
    const std::uint64_t size = 1ull << 40;
    testsupport::SparseFile file(size, {{size - 2, "\xAB"
                                                   "Z"}});
    VoraFile& f = vorafile[0];
    ASSERT_TRUE(OpenInSlot(f, file.path()));
    // The size is a multiple of 16, so the last line starts at size - 16 = 1099511627760. It holds
    // 14 zero bytes and then the two written at the end.
    f.GotoOffset(size - 2);
    Answer("tera.txt", "1");
    PushKeys({'x'});
    f.PrintHex();
    const auto pages = Pages(Out("tera.txt"));
    ASSERT_EQ(pages.size(), 1u);
    const auto& page = pages[0];
    EXPECT_NE(page[5].find("    Filesize: 1099511627776"), std::string::npos) << page[5];
    // Three digits more than the usual ten, so the heads after OFFSET stand three columns further
    // right than in kColumns.
    EXPECT_EQ(page[9],
              "OFFSET                Hexidecimal Data                           Char Data");
    std::string hex;
    for (int k = 0; k < 14; ++k)
        hex += "00 ";
    // The zero bytes print as dots, while 0xAB goes out as the raw byte.
    EXPECT_EQ(page[11], "1099511627760  " + hex + "AB 5A  " + std::string(14, '.') +
                            "\xAB"
                            "Z");
    // The line past the end shows the file size in 13 digits; the blank part behind it keeps its
    // width of 51.
    EXPECT_EQ(page[12], "1099511627776" + kNoBytes);
}
