// The calculator dialog: an expression typed, its value in decimal, hex,
// octal, binary and as a character, the run's history on Up and Down as
// the Goto dialog keeps it, and F4 to go to the value.
#include "tools/Calculator.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "CalcExpression.h"
#include "KVWINDOW/KVWINDOW.h"
#include "fileview/CodeBox.h"
#include "fileview/HexView.h"
#include "fileview/VoraFile.h"

namespace {

using namespace keycode;

constexpr std::uint16_t kMaxExpressions = 30;
constexpr int kFieldLength = 64;
constexpr int kFieldRow = 6;
constexpr int kFirstResultRow = 8, kLastResultRow = 14;

// Oldest first; the slot after the newest is always blank.
std::array<std::array<char, kFieldLength + 1>, kMaxExpressions + 1> prev_expressions{};
std::uint16_t num_prev_expressions = 0;

calc::Names NamesOf(const VoraFile& file) {
    calc::Names names;
    if (file.FileOk()) {
        names.dot = file.GetCurrentOffset();
        names.at = CodeBoxDword(file);
    }
    return names;
}

void ClearResult(VirtWindow& win) {
    for (int y = kFirstResultRow; y <= kLastResultRow; ++y)
        win.XYWrite(2, y, "%-66s", "");
}

void ShowResult(VirtWindow& win, const calc::Result& r) {
    ClearResult(win);
    if (r.error != calc::Error::none) {
        win.XYWrite(2, kFirstResultRow, "%s", calc::ErrorText(r.error));
        win.Update();
        return;
    }
    const std::string binary = calc::BinaryGroups(r.bits);
    win.XYWrite(2, 8, "Signed   : %lld", static_cast<long long>(r.bits));
    win.XYWrite(2, 9, "Unsigned : %llu", static_cast<unsigned long long>(r.bits));
    win.XYWrite(2, 10, "Hex      : 0x%llX", static_cast<unsigned long long>(r.bits));
    win.XYWrite(2, 11, "Octal    : 0o%llo", static_cast<unsigned long long>(r.bits));
    // Thirty-two bits to a row: the high half, then the low half.
    win.XYWrite(2, 12, "Binary   : %s", binary.substr(0, 39).c_str());
    win.XYWrite(2, 13, "           %s", binary.substr(40).c_str());
    if (!r.negative && r.bits <= 255)
        win.XYWrite(2, 14, "Character: %c", ShownCharacter(static_cast<std::uint8_t>(r.bits)));
    else
        win.XYWrite(2, 14, "Character: -");
    win.Update();
}

void Remember(const char* text, std::uint16_t cur) {
    if (cur != num_prev_expressions || num_prev_expressions >= kMaxExpressions)
        return;
    auto& slot = prev_expressions[num_prev_expressions];
    slot.fill('\0');
    std::memcpy(slot.data(), text, strnlen(text, kFieldLength));
    ++num_prev_expressions;
}

// F4: the cursor to the value, the last byte for one past the end. False,
// with the reason shown, when the value is no offset of this slot.
bool GoToResult(VirtWindow& win, VoraFile& file, const calc::Result& r) {
    if (r.error != calc::Error::none) {
        ShowResult(win, r);
        return false;
    }
    const char* refusal = !file.FileOk() ? calc::ErrorText(calc::Error::no_file)
                          : r.negative   ? "A negative number is no offset"
                                         : nullptr;
    if (refusal) {
        ShowResult(win, r);
        win.XYWrite(2, kFirstResultRow, "%-66s", refusal);
        win.Update();
        return false;
    }
    // A jump is a movement: it takes up a length another program changed.
    file.FollowFileLength();
    const std::uint64_t size = file.filesize;
    const std::uint64_t offset = r.bits < size ? r.bits : size == 0 ? 0 : size - 1;
    win.Hide();
    file.GotoOffset(offset);
    return true;
}

} // namespace

void ClearCalculatorHistory() {
    for (auto& slot : prev_expressions)
        slot.fill('\0');
    num_prev_expressions = 0;
}

void Calculator(VoraFile& file) {
    VirtWindow CWindow("Programmers Calculator", "", 15, 2, 15, 2, 15, 2, 70, 16, 2, 1);
    CWindow.Show(-1, -1);
    CWindow.XYWrite(2, 1, "Operators: + - * / %% & | ^ ~ << >> and ( ), on 64-bit integers.");
    CWindow.XYWrite(2, 2, "Numbers: 15766, 0xFF4d, 0b1010, 0o17; . is the cursor's offset,");
    CWindow.XYWrite(2, 3, "@ the code box's UNSIGNED DWORD.  Up & down arrows: earlier ones.");
    CWindow.XYWrite(2, 4, "ENTER shows the result.  F4 goes to the result.  ESC leaves.");
    CWindow.XYWrite(2, kFieldRow, ">");
    CWindow.Update();
    char text[kFieldLength + 1] = "";
    std::uint16_t cur = num_prev_expressions;

    for (;;) {
        const int key = EditLine(CWindow, 3, kFieldRow, text, kFieldLength);
        if (key == kEsc)
            return;
        if (key == kUp || key == kDown) {
            if (num_prev_expressions == 0)
                continue;
            if (key == kUp && cur > 0)
                --cur;
            if (key == kDown && cur < num_prev_expressions)
                ++cur;
            std::memcpy(text, prev_expressions[cur].data(), sizeof text);
            continue;
        }
        if (key != kEnter && key != kF4)
            continue;
        if (text[0] == '\0') {
            ClearResult(CWindow);
            CWindow.Update();
            continue;
        }
        Remember(text, cur);
        cur = num_prev_expressions;
        const calc::Result r = calc::Evaluate(text, NamesOf(file));
        if (key == kEnter)
            ShowResult(CWindow, r);
        else if (GoToResult(CWindow, file, r))
            return;
    }
}
