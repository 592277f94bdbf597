// FormatText against the C library's vsnprintf: the same bytes, the same
// count, the same cut at every room, for the conversions it formats itself
// and for those it hands on.
#include "platform/Console.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// Both ways, at each room; the output and the count must agree.
struct Both {
    std::string ours, library;
    int ours_count = 0, library_count = 0;
};

// No format attribute: the odd formats below are meant.
Both Format(std::size_t room, const char* format, ...) {
    Both r;
    std::string a(room + 8, '#'), b(room + 8, '#');
    va_list ap, aq;
    va_start(ap, format);
    va_copy(aq, ap);
    r.ours_count = dos::FormatText(room ? a.data() : nullptr, room, format, ap);
    r.library_count = std::vsnprintf(room ? b.data() : nullptr, room, format, aq);
    va_end(aq);
    va_end(ap);
    r.ours = a;
    r.library = b;
    return r;
}

#define EXPECT_SAME(...)                                                                           \
    for (std::size_t room : {0, 1, 2, 5, 11, 1024}) {                                              \
        const Both r = Format(room, __VA_ARGS__);                                                  \
        EXPECT_EQ(r.ours, r.library) << #__VA_ARGS__ << " in " << room;                            \
        EXPECT_EQ(r.ours_count, r.library_count) << #__VA_ARGS__ << " in " << room;                \
    }

TEST(FormatTextTest, IntegersWithFlagsWidthsAndLengths) {
    for (int v : {0, 7, -7, 255, -255, 123456, INT_MAX, INT_MIN}) {
        EXPECT_SAME("%d|%i|%5d|%-5d|%05d|%-05d|%0d|%1d", v, v, v, v, v, v, v, v);
        EXPECT_SAME("%u %x %X %o %08X %-8x|", unsigned(v), unsigned(v), unsigned(v), unsigned(v),
                    unsigned(v), unsigned(v));
        EXPECT_SAME("[%*d] [%*d] [%0*d]", 6, v, -6, v, 9, v);
    }
    for (long long v : {0LL, 1LL, -1LL, 9000000000LL, LLONG_MAX, LLONG_MIN}) {
        EXPECT_SAME("%lld %ld %llu %lu %0*llX %0*llu %zu %zd", v, long(v),
                    static_cast<unsigned long long>(v), static_cast<unsigned long>(v), 10,
                    static_cast<unsigned long long>(v), 12, static_cast<unsigned long long>(v),
                    static_cast<std::size_t>(v), static_cast<std::ptrdiff_t>(v));
    }
    EXPECT_SAME("Total Length: %010lu    Offset: %010lu  ", 1000000000UL, 0UL);
    EXPECT_SAME("%02X", 0xABu);
    EXPECT_SAME("%3d%%", 42);
}

TEST(FormatTextTest, CharactersAndStrings) {
    EXPECT_SAME("%c%c%c", 'a', 0xB1, ' ');
    EXPECT_SAME("[%5c][%-5c]", 'x', 'y');
    // A zero character cuts the text where the caller reads it, as before.
    EXPECT_SAME("a%cb", 0);
    EXPECT_SAME("%s|%-20s|%20s|%*s|%-*s|", "name", "left", "right", 7, "st", -7, "neg");
    EXPECT_SAME("%s, Ver: %s", "VORA II  File Viewer and Byte Editor", "1.10");
    EXPECT_SAME("%-78s", "F1 -- Help     F10 for MENU");
    EXPECT_SAME("%s", static_cast<const char*>(nullptr));
    EXPECT_SAME("%s", "\x1b\x80\x80\x84\x16 in-band and \xC4\xC4 bytes");
    std::string long_text(3000, 'L');
    EXPECT_SAME("%s and more", long_text.c_str());
}

TEST(FormatTextTest, PlainTextAndWhatIsHandedOn) {
    EXPECT_SAME("");
    EXPECT_SAME("no conversions at all");
    EXPECT_SAME("%%");
    EXPECT_SAME("50%% of %d", 8);
    // Precision, the other flags and conversions: the library's own.
    EXPECT_SAME("%.3s|%5.1f|%+d|% d|%#x|%hd|%hhu|%e|%5%|%p", "abcdef", 2.25, 5, 5, 255, short(-3),
                static_cast<unsigned char>(200), 1e10, static_cast<void*>(nullptr));
    EXPECT_SAME("%ls", L"wide");
    EXPECT_SAME("trailing %");
}

} // namespace
