// The copybook reader: every field it gives lies inside the record it
// reports, a refusal names a line the text has, and CR LF line ends read as
// LF ones do.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "Property.h"
#include "translate/Copybook.h"

namespace {

// A last line without an LF counts, and an empty text has one line: "a\nb" gives 2, "a\n" gives 1.
// So there is a valid line number for a refusal of any text.
int LinesIn(std::string_view text) {
    int n = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    if (!text.empty() && text.back() != '\n')
        ++n;
    return std::max(n, 1);
}

// An LF that already follows a CR is left alone, so mixed text does not end up with CR CR LF. No
// LF is added or removed, which keeps the line numbers comparable.
std::string WithCrLf(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// The line is compared as well, so a CR must not shift where a field is reported.
bool SameField(const RecordField& a, const RecordField& b) {
    return a.name == b.name && a.offset == b.offset && a.length == b.length && a.kind == b.kind &&
           a.digits == b.digits && a.scale == b.scale && a.is_signed == b.is_signed &&
           a.sign_leading == b.sign_leading && a.sign_separate == b.sign_separate &&
           a.alternative == b.alternative && a.line == b.line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const CopybookRead r = ReadCopybook(text);
    const int lines = LinesIn(text);
    if (r.ok) {
        const RecordLayout& l = r.layout;
        Expect(!l.fields.empty(), "a layout read holds a field");
        Expect(l.fields.size() <= kCopybookMostFields, "no more fields than the most");
        Expect(l.record_length <= kCopybookLongestRecord, "no record longer than the longest");
        // The furthest end over all the fields, not the end of the last one listed: fields at 0 to
        // 4 and 0 to 10 give 10 in either order.
        std::uint64_t end = 0;
        for (const RecordField& f : l.fields) {
            Expect(f.length >= 1, "a field takes a byte at least");
            // Widened before the addition, so that a large offset and length cannot wrap round and
            // pass.
            Expect(std::uint64_t{f.offset} + f.length <= l.record_length,
                   "a field ends inside the record");
            Expect(f.line >= 1 && f.line <= lines, "a field's line is one of the text's");
            end = std::max<std::uint64_t>(end, std::uint64_t{f.offset} + f.length);
        }
        Expect(end == l.record_length, "the record ends where its last field ends");
    } else {
        Expect(r.line >= 1 && r.line <= lines, "a refusal names a line of the text");
        Expect(!r.reason.empty(), "a refusal says why");
        Expect(r.layout.fields.empty(), "a refusal gives no fields");
    }
    // Checked for refused texts too: the line and the wording of the reason must match.
    const CopybookRead crlf = ReadCopybook(WithCrLf(text));
    Expect(crlf.ok == r.ok && crlf.line == r.line && crlf.reason == r.reason,
           "CR LF line ends read as LF ones");
    // The sizes are compared first because std::equal takes no end for the second list and would
    // run past a shorter one.
    Expect(crlf.layout.record_length == r.layout.record_length &&
               crlf.layout.fields.size() == r.layout.fields.size() &&
               std::equal(r.layout.fields.begin(), r.layout.fields.end(),
                          crlf.layout.fields.begin(), SameField),
           "CR LF line ends give the same fields");
    return 0;
}
