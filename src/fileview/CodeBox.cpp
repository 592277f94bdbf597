// Page 1 reads bytes, words and double words; page 2 64-bit integers and
// floating point; page 3 decimal encodings and times. Every page has the
// same frame and place; the later pages name the byte order in the title,
// as they need all seven rows for values.
#include "fileview/CodeBox.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/Decoders.h"
#include "fileview/VoraFile.h"

namespace {

// The most bytes a page reads: a zoned number of 18 digits and the byte
// that shows it ends.
constexpr std::size_t kReadBytes = decode::kZonedDigits + 1;

// The bytes from the cursor on; 0 where there is no buffer or past its end
// (the buffer holds 0 past the end of the file).
std::array<std::uint8_t, kReadBytes> CursorBytes(const VoraFile& f) {
    std::array<std::uint8_t, kReadBytes> b{};
    const std::uint64_t at = f.CursorInBuffer();
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = f.buffer && at + i < BUFFERBYTES ? f.buffer[at + i] : 0;
    return b;
}

const char* ProcessorName(const VoraFile& f) {
    return f.programmers_box_cpu == 0 ? "INTEL" : "MOTOROLA";
}

void WriteWords(VirtWindow& box, const VoraFile& f) {
    const auto b = CursorBytes(f);
    const bool intel = f.programmers_box_cpu == 0;
    const std::uint32_t b0 = b[0], b1 = b[1];
    const auto word = static_cast<std::uint16_t>(intel ? b0 | b1 << 8 : b1 | b0 << 8);
    const std::uint32_t dword = CodeBoxDword(f);
    box.XYWrite(3, 1, "Processor: ");
    box.XYWrite(3, 2, "SIGNED BYTE      :  %d", static_cast<std::int8_t>(b0));
    box.XYWrite(3, 3, "UNSIGNED BYTE    :  %u", b0);
    box.XYWrite(15, 1, "%s", ProcessorName(f));
    box.XYWrite(3, 4, "SIGNED WORD      :  %d", static_cast<std::int16_t>(word));
    box.XYWrite(3, 5, "UNSIGNED WORD    :  %u", static_cast<unsigned>(word));
    box.XYWrite(3, 6, "SIGNED DWORD     :  %ld",
                static_cast<long>(static_cast<std::int32_t>(dword)));
    box.XYWrite(3, 7, "UNSIGNED DWORD   :  %lu", static_cast<unsigned long>(dword));
}

// "-" for a reading the bytes cannot be.
std::string OrDash(const std::optional<std::string>& text) {
    return text ? *text : "-";
}

void WriteWideAndFloat(VirtWindow& box, const VoraFile& f) {
    const auto b = CursorBytes(f);
    const bool motorola = f.programmers_box_cpu != 0;
    const std::uint64_t qword = decode::Unsigned(b, 8, motorola);
    const auto dword = static_cast<std::uint32_t>(decode::Unsigned(b, 4, motorola));
    const float single = decode::IeeeSingle(dword);
    const double dbl = decode::IeeeDouble(qword);
    box.XYWrite(3, 1, "%-9s:  %lld", "INT64", static_cast<long long>(qword));
    box.XYWrite(3, 2, "%-9s:  %llu", "UINT64", static_cast<unsigned long long>(qword));
    box.XYWrite(3, 3, "%-9s:  %s", "FLOAT", decode::ShortestText(single).c_str());
    box.XYWrite(3, 4, "%-9s:  %s", "DOUBLE", decode::ShortestText(dbl).c_str());
    box.XYWrite(3, 5, "%-9s:  %s / %s", "CLASS", decode::ClassName(decode::ClassOf(single)),
                decode::ClassName(decode::ClassOf(dbl)));
    box.XYWrite(3, 6, "%-9s:  %s", "IBM32",
                decode::ShortestText(decode::IbmSingle(dword)).c_str());
    box.XYWrite(3, 7, "%-9s:  %s", "IBM64",
                decode::ShortestText(decode::IbmDouble(qword)).c_str());
}

std::optional<std::string> DecimalOrNothing(const std::optional<decode::Decimal>& d) {
    if (!d)
        return std::nullopt;
    return decode::DecimalText(*d);
}

void WriteDecimalAndTime(VirtWindow& box, const VoraFile& f) {
    const auto b = CursorBytes(f);
    const std::span<const std::uint8_t> bytes(b);
    const bool motorola = f.programmers_box_cpu != 0;
    const auto packed = decode::PackedAt(bytes);
    if (packed)
        box.XYWrite(3, 1, "PACKED DECIMAL, %zu BYTE%s:", packed->length,
                    packed->length == 1 ? "" : "S");
    else
        box.XYWrite(3, 1, "PACKED DECIMAL:");
    box.XYWrite(5, 2, "%s", packed ? decode::DecimalText(*packed).c_str() : "not packed");
    box.XYWrite(3, 3, "%-12s:  %s", "ZONED EBCDIC",
                OrDash(DecimalOrNothing(decode::ZonedAt(bytes, decode::Zone::ebcdic))).c_str());
    box.XYWrite(3, 4, "%-12s:  %s", "ZONED ASCII",
                OrDash(DecimalOrNothing(decode::ZonedAt(bytes, decode::Zone::ascii))).c_str());
    const auto time32 = static_cast<std::int32_t>(decode::Unsigned(bytes, 4, motorola));
    const auto time64 = static_cast<std::int64_t>(decode::Unsigned(bytes, 8, motorola));
    box.XYWrite(3, 5, "%-12s:  %s", "UNIX TIME32", OrDash(decode::UnixTimeText(time32)).c_str());
    box.XYWrite(3, 6, "%-12s:  %s", "UNIX TIME64", OrDash(decode::UnixTimeText(time64)).c_str());
    // The FAT layout: the time's word, then the date's.
    const auto time = static_cast<std::uint16_t>(decode::Unsigned(bytes, 2, motorola));
    const auto date = static_cast<std::uint16_t>(decode::Unsigned(bytes.subspan(2), 2, motorola));
    box.XYWrite(3, 7, "%-12s:  %s", "DOS DATETIME",
                OrDash(decode::DosDateTimeText(date, time)).c_str());
}

} // namespace

std::uint32_t CodeBoxDword(const VoraFile& f) {
    return static_cast<std::uint32_t>(decode::Unsigned(CursorBytes(f), 4, f.programmers_box_cpu != 0));
}

void DrawCodeBox(const VoraFile& f) {
    std::string title;
    const char* subtitle = "Hit P to Change Processor";
    if (f.programmers_box_page != 0) {
        title = "Page " + std::to_string(f.programmers_box_page + 1) + ": " + ProcessorName(f);
        subtitle = "Alt-I Next Page, P Change Processor";
    }
    VirtWindow box(title.c_str(), subtitle, 15, 5, 15, 5, 0, 7, 40, 9, 2, 0);
    switch (f.programmers_box_page) {
    case 1:
        WriteWideAndFloat(box, f);
        break;
    case 2:
        WriteDecimalAndTime(box, f);
        break;
    default:
        WriteWords(box, f);
        break;
    }

    // Below the cursor's line in the upper half of the window, above it
    // otherwise: never over it.
    const int h = orgwindow.screenheight;
    const int y = f.row <= h / 2 - 2 ? f.row + 5 : f.row - 9;
    box.Show(10 + 2 * f.column, y);
    box.SetStaticWindow();
}
