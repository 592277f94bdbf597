// The help viewer: one topic of the help text file, page by page, in a
// full-screen window.
#include "Help.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

bool IsPageEnd(std::string_view line) {
    return BeginsWith(line, "<<PAGE>");
}

bool IsTopicEnd(std::string_view line) {
    return BeginsWith(line, "<<END>>");
}

// The lines of the topic after its topic line, read from the file as they
// are first asked for: a new screen height may show more of them.
class TopicLines {
public:
    explicit TopicLines(HelpReader& reader_) : reader(reader_) {}
    // Line i of the topic, or null past the end of the file.
    const std::string* Line(std::size_t i) {
        std::string line;
        while (lines.size() <= i && !ended) {
            ended = !reader.Next(line);
            if (!ended)
                lines.push_back(line);
        }
        return i < lines.size() ? &lines[i] : nullptr;
    }

private:
    HelpReader& reader;
    std::vector<std::string> lines;
    bool ended = false;
};

// One screenful of the topic: lines first to next (not included) on rows 1
// on, then the prompt that ends it.
struct HelpScreen {
    enum class Ends { NextPage, TopicEnd, FileEnd };
    std::size_t first = 0;
    std::size_t next = 0;
    Ends ends = Ends::FileEnd;
    int prompt_row = 0;
};

// The screen that starts at line first of a window whose prompt goes on
// prompt_row. A page longer than the window goes on on a fresh screen at the
// line that did not fit.
HelpScreen LayOutScreen(TopicLines& topic, std::size_t first, int prompt_row) {
    const int page_rows = prompt_row - 3;
    HelpScreen screen;
    screen.first = first;
    int yloc = 1;
    for (std::size_t i = first;; ++i) {
        const std::string* line = topic.Line(i);
        if (!line) {
            screen.next = i;
            return screen;
        }
        const bool page_end = IsPageEnd(*line);
        const bool topic_end = IsTopicEnd(*line);
        if (!page_end && !topic_end && yloc > page_rows) {
            screen.next = i;
            screen.ends = HelpScreen::Ends::NextPage;
            screen.prompt_row = prompt_row;
            return screen;
        }
        ++yloc;
        if (page_end || topic_end) {
            screen.next = i + 1;
            screen.ends = page_end ? HelpScreen::Ends::NextPage : HelpScreen::Ends::TopicEnd;
            // The prompt two rows below the last text row.
            screen.prompt_row = std::min(yloc + 1, prompt_row);
            return screen;
        }
    }
}

// The help window at the screen's height and the screen of the topic it
// shows; a new screen height makes the window anew at that height and lays
// the same lines out again from the same first line.
class HelpViewer {
public:
    explicit HelpViewer(HelpReader& reader_) : reader(reader_), topic(reader_) { MakeWindow(); }

    // Reads up to the topic line; false when the file has none.
    bool FindTopic(std::string_view helptag) {
        std::string txtline;
        while (reader.Next(txtline))
            if (BeginsWith(txtline, helptag))
                return true;
        return false;
    }

    void Run() {
        for (std::size_t first = 0;;) {
            screen = LayOutScreen(topic, first, PromptRow());
            Draw();
            if (screen.ends == HelpScreen::Ends::FileEnd)
                return;
            const int ch = Vora_getch();
            if (screen.ends != HelpScreen::Ends::NextPage || ch == 27)
                return;
            first = screen.next;
        }
    }

private:
    void MakeWindow() {
        HelpWin.reset();
        HelpWin =
            std::make_unique<VirtWindow>("HELP", "ESC to Abort", 7, 0, 14, 0, 0, 7, 80, -1, 1, 0);
        HelpWin->SetTextColor(7);
        HelpWin->SetTextBackground(0);
        HelpWin->Show(-1, -1);
    }

    // The prompt goes on the last row inside the frame, two below the text.
    int PromptRow() const { return HelpWin->height - 2; }

    void Draw() {
        VirtWindow& win = *HelpWin;
        win.Cls(0);
        for (std::size_t i = screen.first; i < screen.next; ++i) {
            const std::string& txtline = *topic.Line(i);
            if (!BeginsWith(txtline, "<<"))
                win.XYWrite(1, static_cast<int>(i - screen.first) + 1, "%s", txtline.c_str());
        }
        if (screen.ends != HelpScreen::Ends::FileEnd) {
            const bool last = screen.ends == HelpScreen::Ends::TopicEnd;
            win.SetTextColor(last ? 15 | 128 : 15);
            win.SetTextBackground(4);
            win.XYWrite(1, screen.prompt_row, "%s",
                        last ? "HIT ANY KEY to EXIT" : "HIT ANY KEY FOR NEXT PAGE or ESC to EXIT");
            win.SetTextColor(7);
            win.SetTextBackground(0);
        }
        win.Update();
    }

    void FollowScreen() {
        if (!OnTop(*HelpWin))
            return;
        MakeWindow();
        screen = LayOutScreen(topic, screen.first, PromptRow());
        Draw();
    }

    HelpReader& reader;
    TopicLines topic;
    std::unique_ptr<VirtWindow> HelpWin;
    HelpScreen screen;
    const ScreenFollower follower{[this] { FollowScreen(); }};
};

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
    HelpViewer viewer(helpfptr);
    if (viewer.FindTopic(helptag))
        viewer.Run();
}
