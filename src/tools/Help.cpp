// The help viewer: one topic of the help text file, page by page, in a
// full-screen window.
#include "Help.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"
#include "platform/DosFile.h"
#include "platform/Stream.h"
#include "shell/Boxes.h"
#include "shell/Characters.h"
#include "shell/Keys.h"
#include "shell/LineReader.h"

namespace {

constexpr const char* kOpenFailed = "Could not open help file RIDADE.HLP";
// One read of the help file takes at most this many characters.
constexpr size_t kReadLength = 127;
// Help texts are small; nothing past this is read.
constexpr size_t kMostBytes = 4u << 20;

enum class Checked { Text, Binary, Failed };

// Reads the help file through once: a file with a NUL byte is no help
// text. Text leaves the stream at its start again.
Checked CheckHelpText(std::FILE* in) {
    LineReader reader(in);
    std::string line;
    while (reader.Consumed() < kMostBytes && reader.Next(line, kMostBytes)) {
    }
    if (reader.Failed())
        return Checked::Failed;
    if (reader.HeldNul())
        return Checked::Binary;
    std::rewind(in);
    return Checked::Text;
}

// The help text as the viewer reads it: line by line through the shared
// line reader, a line longer than 127 characters in pieces.
class HelpReader {
public:
    explicit HelpReader(std::FILE* in) : reader(in) {}
    bool Next(std::string& line) {
        if (pending.empty()) {
            if (reader.Consumed() >= kMostBytes || !reader.Next(whole, kMostBytes))
                return false;
            pending = whole;
            if (pending.empty()) {
                line.clear();
                return true;
            }
        }
        const size_t take = std::min(pending.size(), kReadLength);
        line.assign(pending.substr(0, take));
        pending.remove_prefix(take);
        return true;
    }

private:
    LineReader reader;
    std::string whole;
    std::string_view pending;
};

bool BeginsWith(std::string_view line, std::string_view tag) {
    return EqualIgnoringCase(line.substr(0, tag.size()), tag);
}

// Writes a prompt in fore on red at row and waits for a key.
int Prompt(VirtWindow& win, int row, const char* text, int fore) {
    win.SetTextColor(fore);
    win.SetTextBackground(4);
    win.XYWrite(1, row, "%s", text);
    win.SetTextColor(7);
    win.SetTextBackground(0);
    win.Update();
    return Vora_getch();
}

} // namespace

std::string FindHelpFile(const std::string& program_path) {
    if (program_path.empty())
        return "";
    const std::filesystem::path dir = std::filesystem::path(program_path).parent_path();
    for (const auto& candidate :
         {dir / "RIDADE.HLP", dir / ".." / "share" / "vora" / "RIDADE.HLP"}) {
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec))
            return candidate.string();
    }
    return "";
}

void ShowHelp(const char* intag) {
    ShowHelpFile(intag, FindHelpFile(dos::ProgramPath()));
}

void ShowHelpFile(const char* intag, const std::string& path) {
    const std::string helptag = std::string("<<") + intag + ">>";
    dos::Stream file;
    if (!path.empty() && !dos::CouldBlock(path.c_str(), dos::OpenFor::Reading))
        file = dos::Stream(path.c_str(), "rb");
    switch (file ? CheckHelpText(file.get()) : Checked::Failed) {
    case Checked::Failed:
        ErrorBox(kOpenFailed);
        return;
    case Checked::Binary:
        ErrorBox("Help file RIDADE.HLP is not a text file");
        return;
    case Checked::Text:
        break;
    }
    HelpReader helpfptr(file.get());

    VirtWindow HelpWin("HELP", "ESC to Abort", 7, 0, 14, 0, 0, 7, 80, -1, 1, 0);
    HelpWin.SetTextColor(7);
    HelpWin.SetTextBackground(0);
    HelpWin.Show(-1, -1);

    std::string txtline;
    bool tagfound = false;
    while (!tagfound && helpfptr.Next(txtline))
        tagfound = BeginsWith(txtline, helptag);
    if (!tagfound)
        return;

    // The prompt goes on the last row inside the frame, two below the text.
    const int prompt_row = HelpWin.height - 2;
    const int page_rows = prompt_row - 3;
    int yloc = 1;
    int ch = 0;
    bool done = false;
    while (!done && helpfptr.Next(txtline)) {
        const bool page_end = BeginsWith(txtline, "<<PAGE>");
        const bool topic_end = BeginsWith(txtline, "<<END>>");
        // A page longer than the window goes on on a fresh page.
        if (!page_end && !topic_end && yloc > page_rows) {
            ch = Prompt(HelpWin, prompt_row, "HIT ANY KEY FOR NEXT PAGE or ESC to EXIT", 15);
            HelpWin.Cls(0);
            yloc = 1;
            if (ch == 27)
                break;
        }
        if (!BeginsWith(txtline, "<<")) {
            HelpWin.XYWrite(1, yloc, "%s", txtline.c_str());
            HelpWin.Update();
        }
        ++yloc;
        if (page_end) {
            ch = Prompt(HelpWin, std::min(yloc + 1, prompt_row),
                        "HIT ANY KEY FOR NEXT PAGE or ESC to EXIT", 15);
            HelpWin.Cls(0);
            yloc = 1;
        } else if (topic_end) {
            Prompt(HelpWin, std::min(yloc + 1, prompt_row), "HIT ANY KEY to EXIT", 15 | 128);
            done = true;
        }
        if (ch == 27)
            done = true;
    }
}
