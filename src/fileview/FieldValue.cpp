/*
 * Turns the raw bytes of one record field into text for display, and tests such a field against a
 * typed value. Number fields take one path for both jobs: NumberDigits picks a reader by the
 * field's kind, which fills a Digits with unscaled digits and a sign or rejects the bytes. Text
 * and floats branch off before that. FieldMatch::For does the parsing once, bringing the typed
 * value to the same unscaled form, so that Matches is a plain comparison for each record. The
 * match points to the caller's ShownBytes table, which must outlive it.
 */
#include "fileview/FieldValue.h"

#include <cstdlib>
#include <string>

namespace {

// The unscaled digits of a numeric field and its sign, read without
// allocating: the search runs this on every record.
struct Digits {
    // Most significant digit first, without a terminator: n is the length, and a field read into
    // it may have at most 32 digits.
    char d[32];
    int n = 0;
    bool negative = false;
    bool has_sign = false;
};

bool IsDigitNibble(unsigned v) {
    return v <= 9;
}

// Zoned: one digit a byte, the sign in the zone of the last (or first)
// byte, or in a byte of its own.
bool ZonedDigits(const RecordField& f, const std::uint8_t* b, decode::Zone zone, Digits& out) {
    // The EBCDIC bytes F1 F5 D0 give the digits 150 and a minus; in ASCII the same value is 31 35
    // 70.
    const bool ebcdic = zone == decode::Zone::ebcdic;
    const unsigned plain = ebcdic ? 0xF : 0x3;
    std::uint32_t first = 0, last = f.length;
    int sign_at = -1; // the byte whose zone carries the sign
    if (f.is_signed && f.sign_separate) {
        const std::uint8_t s = f.sign_leading ? b[0] : b[f.length - 1];
        const std::uint8_t plus = ebcdic ? 0x4E : 0x2B, minus = ebcdic ? 0x60 : 0x2D;
        // A separate sign byte must be a plus or a minus; even a blank makes the field invalid.
        if (s != plus && s != minus)
            return false;
        out.negative = s == minus;
        out.has_sign = true;
        if (f.sign_leading)
            first = 1;
        else
            last = f.length - 1;
    } else if (f.is_signed) {
        sign_at = f.sign_leading ? 0 : static_cast<int>(f.length) - 1;
        out.has_sign = true;
    }
    for (std::uint32_t i = first; i < last; ++i) {
        const unsigned zone_nibble = b[i] >> 4, digit = b[i] & 0xF;
        if (!IsDigitNibble(digit))
            return false;
        // For an unsigned field or a separate sign, sign_at stays -1 and no byte matches, so every
        // digit must have the plain zone.
        if (static_cast<int>(i) == sign_at) {
            if (ebcdic ? (zone_nibble == 0xD) : (zone_nibble == 0x7))
                out.negative = true;
            else if (ebcdic ? (zone_nibble != 0xC && zone_nibble != 0xF) : zone_nibble != 0x3)
                return false;
        } else if (zone_nibble != plain) {
            return false;
        }
        out.d[out.n++] = static_cast<char>('0' + digit);
    }
    return true;
}

// Two digits a byte, except that the last low nibble is the sign: 12 34 5D gives 12345 and a
// minus.
bool PackedDigits(const RecordField& f, const std::uint8_t* b, Digits& out) {
    for (std::uint32_t i = 0; i < f.length; ++i) {
        const unsigned hi = b[i] >> 4, lo = b[i] & 0xF;
        if (!IsDigitNibble(hi))
            return false;
        out.d[out.n++] = static_cast<char>('0' + hi);
        if (i + 1 < f.length) {
            if (!IsDigitNibble(lo))
                return false;
            out.d[out.n++] = static_cast<char>('0' + lo);
        } else if (lo == 0xD) {
            out.negative = true;
            out.has_sign = true;
        } else if (lo == 0xC) {
            out.has_sign = true;
        } else if (lo != 0xF) {
            return false;
        }
    }
    // An unsigned picture shows no sign even where the bytes carry one.
    out.has_sign = f.is_signed;
    // A minus nibble in an unsigned field makes it invalid, while C and F both pass.
    return !(out.negative && !f.is_signed);
}

// Big-endian, at most 8 bytes. A signed FF FE is extended to 64 bits, read as -2 and leaves the
// digit 2 with the minus set.
void BinaryDigits(const RecordField& f, const std::uint8_t* b, Digits& out) {
    std::uint64_t v = 0;
    for (std::uint32_t i = 0; i < f.length; ++i)
        v = v << 8 | b[i];
    if (f.is_signed) {
        out.has_sign = true;
        const unsigned bits = 8 * f.length;
        // A shift by 64 is undefined, so an 8-byte value skips this; its top bit is already the
        // sign.
        if (bits < 64 && (v >> (bits - 1)) != 0)
            v |= ~std::uint64_t{0} << bits; // sign-extended
        if (static_cast<std::int64_t>(v) < 0) {
            out.negative = true;
            // Negated as unsigned, so that the lowest 64-bit value gives its magnitude, 2^63,
            // without overflow.
            v = 0 - v;
        }
    }
    char tmp[24];
    int k = 0;
    // The digits come out lowest first and are turned round below. The body runs once even for
    // zero, which gives "0".
    do {
        tmp[k++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (k > 0)
        out.d[out.n++] = tmp[--k];
}

bool NumberDigits(const RecordField& f, const std::uint8_t* b, decode::Zone zone, Digits& out) {
    switch (f.kind) {
    case FieldKind::zoned:
        return ZonedDigits(f, b, zone, out);
    case FieldKind::packed:
        return PackedDigits(f, b, out);
    case FieldKind::binary:
        BinaryDigits(f, b, out);
        return true;
    // Text and floats have no digits to give; both callers handle them before coming here.
    default:
        return false;
    }
}

// The digits without their leading zeros, "0" for none.
std::string_view Significant(const char* d, int n) {
    int i = 0;
    // Stops before the last digit, so "000" gives "0" and "00150" gives "150". The result is a
    // view into d and lives no longer than it.
    while (i + 1 < n && d[i] == '0')
        ++i;
    return n == 0 ? std::string_view("0") : std::string_view(d + i, static_cast<std::size_t>(n - i));
}

double FloatOf(const RecordField& f, const std::uint8_t* b) {
    std::uint64_t v = 0;
    for (std::uint32_t i = 0; i < f.length; ++i)
        v = v << 8 | b[i];
    return f.kind == FieldKind::float_single ? decode::IbmSingle(static_cast<std::uint32_t>(v))
                                             : decode::IbmDouble(v);
}

bool IsFloat(const RecordField& f) {
    return f.kind == FieldKind::float_single || f.kind == FieldKind::float_double;
}

} // namespace

FieldReading ReadField(const RecordField& f, std::span<const std::uint8_t> bytes,
                       const ShownBytes& shown, decode::Zone zone) {
    // The readers below take a bare pointer and trust f.length, so the size is checked here,
    // before any of them runs.
    if (bytes.size() < f.length)
        return {false, "invalid"};
    if (f.kind == FieldKind::text) {
        std::string text;
        for (std::uint32_t i = 0; i < f.length; ++i) {
            const std::uint8_t c = shown[bytes[i]];
            text.push_back(c < 32 || c == 127 ? '.' : static_cast<char>(c));
        }
        return {true, text};
    }
    if (IsFloat(f))
        return {true, decode::ShortestText(FloatOf(f, bytes.data()))};
    Digits d;
    if (!NumberDigits(f, bytes.data(), zone, d))
        return {false, "invalid"};
    decode::Decimal dec;
    dec.digits = std::string(Significant(d.d, d.n));
    // A zero with a minus sign, such as packed 0D, is shown without the minus.
    dec.negative = d.negative && dec.digits != "0";
    dec.has_sign = d.has_sign;
    return {true, decode::ScaledText(dec, f.scale)};
}

std::optional<FieldMatch> FieldMatch::For(const RecordField& f, std::string_view typed,
                                          const ShownBytes& shown, decode::Zone zone) {
    FieldMatch m;
    m.field_ = f;
    m.shown_ = &shown;
    m.zone_ = zone;
    if (f.kind == FieldKind::text) {
        std::string_view t = typed;
        // Matches takes positions past the typed text as blanks, so trailing blanks add nothing;
        // they go before the length check so that they cannot make a fitting value too long.
        while (!t.empty() && t.back() == ' ')
            t.remove_suffix(1);
        if (t.size() > f.length)
            return std::nullopt;
        m.want_ = std::string(t);
        return m;
    }
    // strtod needs a terminated string, which a string_view does not promise.
    const std::string text(typed);
    if (IsFloat(f)) {
        char* end = nullptr;
        m.number_ = std::strtod(text.c_str(), &end);
        // The whole text must be a number: neither an empty one nor one with something after the
        // number passes.
        if (end == text.c_str() || *end != '\0')
            return std::nullopt;
        return m;
    }
    // [+|-]digits[.digits], then aligned to the picture's scale.
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        m.negative_ = text[i++] == '-';
    std::string whole, fraction;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        whole += text[i++];
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9';)
            fraction += text[i++];
    // Anything left over is refused, and so is a lone sign or point; "5." and ".5" both pass.
    if (i != text.size() || (whole.empty() && fraction.empty()))
        return std::nullopt;
    std::string digits = whole;
    if (f.scale >= 0) {
        const auto s = static_cast<std::size_t>(f.scale);
        // Surplus decimals may be dropped only when they are zeros: at scale 2, "1.500" is taken
        // and "1.505" is not.
        if (fraction.size() > s) {
            if (fraction.find_first_not_of('0', s) != std::string::npos)
                return std::nullopt;
            fraction.resize(s);
        }
        // Filled up to the scale, so at scale 2 "1.5" becomes 150, the digits the field itself
        // holds.
        fraction.append(s - fraction.size(), '0');
        digits += fraction;
    } else {
        // With a negative scale the field leaves out that many final zeros. At scale -3, "12000"
        // becomes 12, while "12500" and "500" are values it cannot hold. Zero is exempt, as it has
        // no zeros to drop.
        if (fraction.find_first_not_of('0') != std::string::npos)
            return std::nullopt;
        const auto drop = static_cast<std::size_t>(-f.scale);
        std::string_view sig = Significant(digits.data(), static_cast<int>(digits.size()));
        if (sig != "0") {
            if (sig.size() <= drop || sig.find_first_not_of('0', sig.size() - drop) !=
                                          std::string_view::npos)
                return std::nullopt;
            digits = std::string(sig.substr(0, sig.size() - drop));
        }
    }
    m.want_ = std::string(Significant(digits.data(), static_cast<int>(digits.size())));
    // Must come before the check on unsigned fields, so that "-0" is accepted there as plain zero.
    if (m.want_ == "0")
        m.negative_ = false;
    if (m.negative_ && !f.is_signed)
        return std::nullopt;
    // Counted after leading zeros are gone, so typing extra ones does no harm.
    if (m.want_.size() > 31)
        return std::nullopt;
    return m;
}

bool FieldMatch::Matches(const std::uint8_t* b) const {
    const RecordField& f = field_;
    if (f.kind == FieldKind::text) {
        const ShownBytes& shown = *shown_;
        for (std::uint32_t i = 0; i < f.length; ++i) {
            const std::uint8_t want =
                i < want_.size() ? static_cast<std::uint8_t>(want_[i]) : std::uint8_t{' '};
            // Compares the translated code itself, not the "." that ReadField puts for a control
            // code: a typed "." does not find one.
            if (shown[b[i]] != want)
                return false;
        }
        return true;
    }
    if (IsFloat(f)) {
        const double v = FloatOf(f, b);
        // A single has fewer bits than the typed double: 0.7 stored as 40 B3 33 33 reads as about
        // 0.69999999. Rounding both to float lets them meet.
        return v == number_ || (f.kind == FieldKind::float_single &&
                                static_cast<float>(v) == static_cast<float>(number_));
    }
    Digits d;
    // Bytes that do not fit the picture match no value.
    if (!NumberDigits(f, b, zone_, d))
        return false;
    const std::string_view sig = Significant(d.d, d.n);
    if (sig != want_)
        return false;
    // The sign of a stored zero is ignored, since For clears the typed one.
    return sig == "0" || d.negative == negative_;
}
