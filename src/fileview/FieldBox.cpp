// The box takes the view's rows below its top line, so the line it reads
// stays in sight, and ends above the separator's boxes.
#include "fileview/FieldBox.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "KVWINDOW/KVWINDOW.h"
#include "fileview/RecordLayout.h"
#include "fileview/VoraFile.h"

namespace {

constexpr int kWidth = 78;     // with the frame
constexpr int kNameWidth = 20;
constexpr int kHexWidth = 18;  // nine bytes
// The inner column the value starts in, after the marker, name, offset,
// length and hex columns.
constexpr int kValueColumn = 1 + kNameWidth + 1 + 6 + 1 + 5 + 1 + kHexWidth + 1 + 1;
constexpr int kTopRow = 3;     // the screen row below the view's top line

// Inner rows: the header and the fields.
int InnerRows() {
    // On 25 rows this gives 18: the header and 17 fields. With its frame the box then takes 20
    // rows, from row 3 to row 22.
    return orgwindow.screenheight - 3 - kTopRow - 1;
}

std::string HexOf(std::span<const std::uint8_t> bytes) {
    // More than the column holds: the bytes that fit before a "+".
    const bool cut = bytes.size() * 2 > static_cast<std::size_t>(kHexWidth);
    // Nine bytes fill the 18 columns exactly. Ten are cut to eight, as the "+" needs a column and
    // a byte is never shown by half.
    if (cut)
        bytes = bytes.first((kHexWidth - 1) / 2);
    std::string hex;
    char two[3];
    for (const std::uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    return cut ? hex + "+" : hex;
}

} // namespace

// DrawFieldBox does not repeat these tests: it dereferences the layout and takes its field count
// minus one, so it may be called only when this returns true.
bool FieldBoxShowing(const VoraFile& f) {
    return f.record_fields.fields && f.record_fields.shown && f.mode == LISTVIEW &&
           f.listrecordlength != 0 && !f.record_fields.fields->fields.empty();
}

std::size_t FieldBoxPageRows() {
    // At least 1 even on a very low screen, since the paging code divides by it.
    return static_cast<std::size_t>(std::max(1, InnerRows() - 1));
}

std::uint64_t FieldBoxRecord(const VoraFile& f) {
    const std::uint64_t top = f.bufferreadoffset + f.listviewoffset;
    // Rounds down to a whole record, counted from 0: a view starting at byte 250 with records of
    // 100 bytes gives record 2, so the box reads from byte 200 even though the view begins inside
    // that record.
    return f.listrecordlength == 0 ? 0 : top / f.listrecordlength;
}

// Converts each byte value once, so field values can be translated by table lookup.
ShownBytes ShownBytesOf(const VoraFile& f) {
    ShownBytes shown;
    for (int b = 0; b < 256; ++b) {
        auto c = static_cast<std::uint8_t>(b);
        f.TableConvert(&c, 1);
        shown[static_cast<std::size_t>(b)] = c;
    }
    return shown;
}

decode::Zone ZoneOf(const VoraFile& f) {
    return f.using_EBCDIC != 0 ? decode::Zone::ebcdic : decode::Zone::ascii;
}

void StepFieldBox(VoraFile& f, int step) {
    if (!f.record_fields.fields || f.record_fields.fields->fields.empty())
        return;
    const auto n = static_cast<long long>(f.record_fields.fields->fields.size());
    long long c = static_cast<long long>(f.record_fields.current) + step;
    // The remainder of a negative number is negative, hence the added n: from field 0 of 5, a step
    // of -1 gives -1 and then 4.
    c = ((c % n) + n) % n; // round from the last field to the first
    f.record_fields.current = static_cast<std::size_t>(c);
}

void PageFieldBox(VoraFile& f, int pages) {
    if (!f.record_fields.fields || f.record_fields.fields->fields.empty())
        return;
    const auto rows = static_cast<long long>(FieldBoxPageRows());
    const auto n = static_cast<long long>(f.record_fields.fields->fields.size());
    // Counts from the start of the current page. With 17 rows and field 20 current, one page on
    // goes to field 34; if the layout has only 30 fields, nothing moves.
    const long long first = static_cast<long long>(f.record_fields.current) / rows * rows;
    const long long to = first + pages * rows;
    if (to < 0 || to >= n)
        return;
    f.record_fields.current = static_cast<std::size_t>(to);
}

void DrawFieldBox(const VoraFile& f) {
    const RecordLayout& layout = *f.record_fields.fields;
    const std::size_t n = layout.fields.size();
    const std::size_t rows = FieldBoxPageRows();
    // The stored field may lie beyond this layout's end; the clamp keeps the page non-empty, so
    // the loop below sets from and to.
    const std::size_t current = std::min(f.record_fields.current, n - 1);
    const std::size_t first = current / rows * rows;
    const std::size_t last = std::min(n, first + rows);

    const std::uint64_t record = FieldBoxRecord(f);
    const std::uint64_t start = record * f.listrecordlength;
    // The bytes of the fields on this page, in one read.
    std::uint32_t from = UINT32_MAX, to = 0;
    // Takes the lowest offset and the highest end, so the fields need not be in offset order and
    // may overlap.
    for (std::size_t i = first; i < last; ++i) {
        from = std::min(from, layout.fields[i].offset);
        to = std::max(to, layout.fields[i].offset + layout.fields[i].length);
    }
    std::vector<std::uint8_t> bytes(to - from);
    const std::size_t got = f.bytes.ReadAt(start + from, bytes).bytes;
    // A read near the end of the file may bring fewer bytes; the shortened size is what tells the
    // loop below which fields are incomplete.
    bytes.resize(got);

    char title[96];
    std::snprintf(title, sizeof title, "Record %llu at %llu, fields %zu-%zu of %zu",
                  static_cast<unsigned long long>(record + 1),
                  static_cast<unsigned long long>(start), first + 1, last, n);
    VirtWindow box(title, "< > Page, Tab Field, ? Find, Ctrl-L Load", 15, 5, 15, 5, 0, 7, kWidth,
                   InnerRows() + 2, 2, 0);
    box.XYWrite(2, 1, "%-*s %6s %5s %-*s %s", kNameWidth, "Field", "Offset", "Len", kHexWidth,
                "Hex", "Value");
    const ShownBytes shown = ShownBytesOf(f);
    const decode::Zone zone = ZoneOf(f);
    // 22 columns, from inner column 55 to 76, the last one inside the frame.
    const int value_width = kWidth - 2 - kValueColumn + 1;
    for (std::size_t i = first; i < last; ++i) {
        const RecordField& field = layout.fields[i];
        const std::size_t at = field.offset - from;
        const std::span<const std::uint8_t> held =
            at < bytes.size()
                ? std::span<const std::uint8_t>(bytes).subspan(at, std::min<std::size_t>(
                                                                        field.length,
                                                                        bytes.size() - at))
                : std::span<const std::uint8_t>();
        // A field only partly in the file still shows the hex of the bytes it has, but no value is
        // read from them.
        const bool whole = held.size() == field.length;
        const FieldReading value = whole ? ReadField(field, held, shown, zone)
                                         : FieldReading{false, "past the end"};
        const int y = static_cast<int>(i - first) + 2;
        // The colours are swapped for the current field's row and set back after every row, so the
        // highlight does not carry over.
        if (i == current) {
            box.SetTextColor(0);
            box.SetTextBackground(7);
        }
        // Name and value are both padded and cut to their widths, so a row keeps its columns and
        // the highlight spans the whole inner width.
        box.XYWrite(1, y, "%c%-*.*s %6u %5u %-*s %-*.*s", field.alternative ? '=' : ' ', kNameWidth,
                    kNameWidth, field.name.c_str(), field.offset, field.length, kHexWidth,
                    HexOf(held).c_str(), value_width, value_width, value.text.c_str());
        box.SetTextColor(15);
        box.SetTextBackground(5);
    }
    box.Show(2, kTopRow);
    box.SetStaticWindow();
}
