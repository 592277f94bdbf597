// The help viewer: one topic of the help text file, page by page, in a
// full-screen window.
#include "Help.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "HelpFile.h"
#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "platform/Dos.h"
#include "platform/DosFile.h"
#include "platform/Stream.h"
#include "shell/Boxes.h"
#include "shell/Keys.h"
#include "shell/LineReader.h"

namespace {

constexpr const char* kOpenFailed = "Could not open help file RIDADE.HLP";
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

// The help file's lines through the shared line reader, up to the most read.
HelpLines::Source LinesOf(LineReader& reader) {
    return [&reader](std::string& line) {
        return reader.Consumed() < kMostBytes && reader.Next(line, kMostBytes);
    };
}

// The help window at the screen's height and the screen of the topic it
// shows; a new screen height makes the window anew at that height and lays
// the same lines out again from the same first line.
class HelpViewer {
public:
    explicit HelpViewer(HelpLines& lines) : topic(lines) { MakeWindow(); }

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
            if (IsShownLine(txtline))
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
        if (dos::NameExists(candidate.c_str()))
            return candidate.string();
    }
    return "";
}

void ShowHelp(const char* intag) {
    ShowHelpFile(intag, FindHelpFile(dos::ProgramPath()));
}

void ShowHelpFile(const char* intag, const std::string& path) {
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
    LineReader reader(file.get());
    HelpLines lines(LinesOf(reader));
    HelpViewer viewer(lines);
    if (FindTopic(lines, intag))
        viewer.Run();
}
