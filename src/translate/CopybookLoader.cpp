/*
 * Asks for a file name, checks and reads the whole file into memory, has ReadCopybook turn it into
 * a layout, and puts that on the slot. Every check that fails shows a box and returns before the
 * slot is touched, so its fields change only at the end. The key handler calls the loader only
 * while the slot has no layout.
 */
#include "translate/CopybookLoader.h"

#include <cstdio>
#include <memory>
#include <string>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/VoraFile.h"
#include "platform/DosFile.h"
#include "platform/Stream.h"
#include "shell/Boxes.h"
#include "translate/Copybook.h"

namespace {

constexpr const char* kOpenFailed = "Could not open copybook filename!";
// A copybook is text of a few pages; more is some other file.
constexpr std::size_t kLargestCopybook = 4u << 20;
// The message box is as wide as its text: it stays on an 80-column screen.
constexpr std::size_t kLongestMessage = 72;
// The record length a slot has until one is set.
constexpr std::uint32_t kUnsetRecordLength = 80;

} // namespace

void LoadCopybook(VoraFile& f) {
    VirtWindow win("Load Copybook", "ESC to EXIT", 14, 1, 14, 1, 0, 7, 60, 5, 2, 1);
    win.XYWrite(2, 2, "Enter copybook filename to load:");
    win.Show(-1, -1);
    char name[56] = "";
    EditLine(win, 2, 3, name);
    if (name[0] == '\0')
        return;

    // As the table loader: a terminal, pipe or disk is no text to read.
    const dos::TextKind kind = dos::TextKindOf(name);
    if (kind != dos::TextKind::text_file) {
        ErrorBox(kind == dos::TextKind::directory
                     ? kOpenFailed
                     : "Not a copybook: only a plain file can be loaded!");
        return;
    }
    dos::Stream in(name, "rb");
    if (!in) {
        ErrorBox(kOpenFailed);
        return;
    }
    std::string text;
    char block[65536];
    std::size_t got = 0;
    // Stops once the limit is passed, so at most 4 MiB and one block are held. A file of exactly 4
    // MiB is still accepted.
    while ((got = std::fread(block, 1, sizeof block, in.get())) > 0 &&
           text.size() <= kLargestCopybook)
        text.append(block, got);
    // fread gives 0 both at the end and on an error. Only the stream can tell which, so it is
    // asked before it is closed.
    const bool failed = std::ferror(in.get()) != 0;
    in.Close();
    if (failed) {
        ErrorBox("Could not read copybook filename!");
        return;
    }
    if (text.size() > kLargestCopybook) {
        ErrorBox("Not a copybook: it is larger than 4 MiB!");
        return;
    }
    if (text.find('\0') != std::string::npos) {
        ErrorBox("Not a copybook: it holds binary data!");
        return;
    }
    CopybookRead read = ReadCopybook(text);
    if (!read.ok) {
        std::string message = read.Message();
        if (message.size() > kLongestMessage)
            message.resize(kLongestMessage);
        ErrorBox(message.c_str());
        return;
    }
    const std::uint32_t length = read.layout.record_length;
    // The layout is moved, not copied, into a shared object that is constant from here on.
    f.record_fields.fields = std::make_shared<const RecordLayout>(std::move(read.layout));
    f.record_fields.shown = true;
    f.record_fields.current = 0;
    // A length other than the default is kept, even where the copybook gives another.
    if (f.listrecordlength == kUnsetRecordLength)
        f.listrecordlength = length;
    char done[96];
    std::snprintf(done, sizeof done, "Found %zu fields, record length %u.",
                  f.record_fields.fields->fields.size(), static_cast<unsigned>(length));
    MessageBox(done, 2);
}

void CopybookKey(VoraFile& f) {
    if (!f.record_fields.fields) {
        LoadCopybook(f);
        return;
    }
    f.record_fields.shown = !f.record_fields.shown;
}
