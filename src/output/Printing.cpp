// Printing the view: the hex view page by page, or the list view's screen,
// into a file or to the printer, in the page layout of a DOS printout
// (CR LF line ends, a form feed after every page).
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/HexView.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"
#include "platform/DosFile.h"
#include "shell/Boxes.h"
#include "shell/Characters.h"
#include "shell/Version.h"

namespace {

const std::string kSeparator(78, '-');
constexpr const char* kTitle = "VORA II  File Viewer and Byte Editor, Ver: ";
constexpr const char* kCredits[2] = {
    "Made by the VORA II developers, free for everyone to use and share.",
    "Questions and reports: the VORA II project, see its README file.",
};
constexpr const char* kColumns =
    "OFFSET             Hexidecimal Data                           Char Data";
constexpr int kFirstPageLines = 48;
constexpr int kLaterPageLines = 49;

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    va_list again;
    va_copy(again, ap);
    const int n = std::vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    return text;
}

bool IsPrinterName(const char* name) {
    return EqualIgnoringCase(name, "PRN");
}

// The local date and time as asctime gives it, without its line feed.
std::string DateText() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    std::string text = local ? std::asctime(local) : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The printout's stream: a file, or the printer's spooler for PRN. Every
// line ends in CR LF, as a DOS text stream writes it.
class PrintOutput {
public:
    PrintOutput() = default;
    PrintOutput(const PrintOutput&) = delete;
    PrintOutput& operator=(const PrintOutput&) = delete;

    bool Open(const char* name) {
        printer = IsPrinterName(name);
        if (!printer && dos::CouldBlock(name, dos::OpenFor::Writing))
            return false;
        stream = printer ? dos::OpenPrinter() : dos::Stream(name, "wb");
        return stream.IsOpen();
    }
    bool IsPrinter() const { return printer; }
    void Raw(std::string_view text) {
        if (stream && std::fwrite(text.data(), 1, text.size(), stream.get()) != text.size())
            failed = true;
    }
    void Line(std::string_view text) {
        Raw(text);
        Raw("\r\n");
    }
    // True when every byte was written (and the spooler took the job).
    bool Close() {
        if (!stream)
            return !failed;
        if (std::ferror(stream.get()))
            failed = true;
        if (!stream.Close())
            failed = true;
        return !failed;
    }

private:
    dos::Stream stream;
    bool printer = false;
    bool failed = false;
};

// Steps common to both prints: the output name and, for an existing file,
// the question before it is replaced. False when the user cancelled.
bool AskOutputName(VirtWindow& win, const VoraFile& file, std::array<char, 256>& name) {
    std::snprintf(name.data(), name.size(), "%s", "PRN");
    win.XYWrite(2, 2, "Enter Filename to print into (or PRN for printer):");
    win.Update();
    const int key = EditLine(win, 2, 3, name, 50);
    if (key == 27 || name[0] == '\0')
        return false;
    if (IsPrinterName(name.data()))
        return true;
    // Replacing the file on view would destroy it before it is read.
    if (file.bytes.IsStill(name.data())) {
        ErrorBox("Cannot print a file into itself!");
        return false;
    }
    // A file that exists but cannot be read is asked about too.
    if (dos::NameExists(name.data()))
        return YesNoBox("File exists. Overwrite file (Y/N) ?") == 1;
    return true;
}

// The page count as typed: 0 (nothing to print) for no number, for 0 and
// for a count with a minus sign.
std::uint16_t PageCount(const char* text) {
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '-')
        return 0;
    return static_cast<std::uint16_t>(std::atol(text));
}

void WriteBanner(PrintOutput& out) {
    out.Line(kSeparator);
    out.Line(Format("%-78.78s", (std::string(kTitle) + kVersion).c_str()));
    for (const char* line : kCredits)
        out.Line(Format("%-78.78s", line));
    out.Line(kSeparator);
}

void WriteFirstHeader(PrintOutput& out, const std::string& name, std::uint64_t size,
                      const std::string& date, int pages) {
    WriteBanner(out);
    out.Line(Format("Filename    : %15s    Filesize: %llu", name.c_str(),
                    static_cast<unsigned long long>(size)));
    out.Line("Printed on  : " + date);
    out.Line(Format("Page:1 of %d", pages));
}

void FailedPrint(const PrintOutput& out) {
    ErrorBox(out.IsPrinter() ? "Print failed: the print spooler did not take the job!"
                             : "Print failed: the printout could not be written completely!");
}

bool OpenOrReport(PrintOutput& out, const char* name) {
    if (out.Open(name))
        return true;
    ErrorBox(out.IsPrinter() ? "Could not start the print spooler (lp)!"
                             : "Could not open file for writing!");
    return false;
}

// The page count asked for, 0 when the user gave none.
std::uint16_t AskPageCount(VirtWindow& win) {
    std::array<char, 256> NumScreenStr{};
    std::snprintf(NumScreenStr.data(), NumScreenStr.size(), "%s", "0");
    win.XYWrite(2, 5, "Enter number of pages into file to print (0 to exit):");
    win.Update();
    const int key = EditLine(win, 2, 6, NumScreenStr, 3);
    return key == 27 ? 0 : PageCount(NumScreenStr.data());
}

// The hex print's pages: the offset column as wide as the view's for the
// same file (ten digits below 4 GiB), the rest of the line after it.
class HexPrint {
public:
    HexPrint(PrintOutput& out, const VoraFile& file, std::string name, std::string date, int pages)
        : out_(out), file_(file), name_(std::move(name)), date_(std::move(date)), pages_(pages),
          digits_(OffsetDigits(file.filesize, false)) {}

    // Past the end every line repeats the file size as its offset, as the
    // position of a handle that has reached the end stays there.
    void Run(std::uint64_t L) {
        WriteFirstHeader(out_, name_, file_.filesize, date_, pages_);
        WriteColumnHeads();
        std::vector<std::uint8_t> page(static_cast<size_t>(kLaterPageLines) * LINESIZE);
        for (int p = 1; p <= pages_; ++p) {
            if (p > 1)
                WriteLaterHeader(p);
            const int lines = p == 1 ? kFirstPageLines : kLaterPageLines;
            const size_t got =
                file_.bytes.ReadAt(L, {page.data(), static_cast<size_t>(lines) * LINESIZE}).bytes;
            for (int i = 0; i < lines; ++i) {
                const size_t first = static_cast<size_t>(i) * LINESIZE;
                const size_t n = got > first ? std::min<size_t>(LINESIZE, got - first) : 0;
                out_.Line(DataLine(L, page.data() + first, n));
                L += n;
            }
            out_.Raw("\f");
        }
    }

private:
    void WriteColumnHeads() {
        out_.Line(kSeparator);
        // The heads stay over their columns when the offsets widen.
        std::string heads = kColumns;
        heads.insert(6, static_cast<size_t>(digits_ - 10), ' ');
        out_.Line(heads);
        out_.Line(kSeparator);
    }

    void WriteLaterHeader(int p) {
        out_.Line(kSeparator);
        out_.Line(Format("Filename    : %s", name_.c_str()));
        out_.Line("Printed on  : " + date_);
        out_.Line(Format("Page:%d of %d", p, pages_));
        WriteColumnHeads();
    }

    // The line of the n bytes read at offset L: offset, hex part, and the
    // characters after the file's translation.
    std::string DataLine(std::uint64_t L, const std::uint8_t* bytes, size_t n) const {
        std::string line = Format("%0*llu  ", digits_, static_cast<unsigned long long>(L));
        for (size_t k = 0; k < LINESIZE; ++k) {
            if (k < n && L + k < file_.filesize)
                line += Format("%02X", bytes[k]);
            else
                line += "  ";
            line += ' ';
        }
        line += ' ';
        std::array<std::uint8_t, LINESIZE> chbuffer{};
        std::copy_n(bytes, n, chbuffer.begin());
        file_.TableConvert(chbuffer.data(), static_cast<unsigned int>(n));
        for (size_t k = 0; k < n; ++k)
            line += ShownCharacter(chbuffer[k]);
        return line;
    }

    PrintOutput& out_;
    const VoraFile& file_;
    const std::string name_;
    const std::string date_;
    const int pages_;
    const int digits_;
};

} // namespace

void VoraFile::PrintHex() {
    VirtWindow win("PRINT HEX VIEW", "ESC to Abort", 15, 5, 15, 5, 0, 3, 75, 12, 2, 1);
    win.Show(-1, -1);
    std::array<char, 256> FilenameStr{};
    if (!AskOutputName(win, *this, FilenameStr))
        return;
    const std::uint16_t ScreenVal = AskPageCount(win);
    if (ScreenVal == 0)
        return;

    PrintOutput out;
    if (!OpenOrReport(out, FilenameStr.data()))
        return;
    HexPrint(out, *this, GetDisplayName(), DateText(), ScreenVal)
        .Run(bufferreadoffset + windowoffset);

    if (out.Close())
        MessageBox("Print Complete", 2);
    else
        FailedPrint(out);
}

void VoraFile::PrintList() {
    VirtWindow win("PRINT LIST VIEW", "ESC to Abort", 15, 5, 15, 5, 0, 3, 75, 12, 2, 1);
    win.Show(-1, -1);
    std::array<char, 256> FilenameStr{};
    if (!AskOutputName(win, *this, FilenameStr))
        return;

    PrintOutput out;
    if (!OpenOrReport(out, FilenameStr.data()))
        return;
    WriteFirstHeader(out, GetDisplayName(), filesize, DateText(), 1);
    out.Line(kSeparator);
    out.Line("");

    // The printout is a copy of the file display as the screen shows it.
    win.Hide();
    dos::text_info screen{};
    dos::gettextinfo(&screen);
    std::vector<screen_char> cells(static_cast<size_t>(screen.screenwidth));
    for (int r = 2; r <= screen.screenheight - 3; ++r) {
        std::string line;
        if (dos::gettext(1, r, screen.screenwidth, r, cells.data())) {
            size_t last = cells.size();
            while (last > 0 && cells[last - 1].character == ' ')
                --last;
            for (size_t x = 0; x < last; ++x)
                line += static_cast<char>(cells[x].character);
        }
        out.Line(line);
    }
    out.Raw("\f");

    if (out.Close())
        MessageBox("Print Complete", 2);
    else
        FailedPrint(out);
}
