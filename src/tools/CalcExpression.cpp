// A recursive descent over the text, one function a level of precedence,
// in exact 128-bit arithmetic checked against the 64-bit range after every
// step.
#include "tools/CalcExpression.h"

namespace calc {

const char* ErrorText(Error e) {
    switch (e) {
    case Error::none:
        return "";
    case Error::syntax:
        return "Syntax error";
    case Error::division_by_zero:
        return "Division by zero";
    case Error::overflow:
        return "Overflow";
    case Error::shift:
        return "Shift count not 0 to 63";
    case Error::no_file:
        return "No file loaded in current window!";
    }
    return "";
}

namespace {

__extension__ using Wide = __int128;

// The range joins signed and unsigned 64-bit values, so both -1 and 18446744073709551615 are valid
// results.
constexpr Wide kLeast = -(Wide{1} << 63);
constexpr Wide kMost = (Wide{1} << 64) - 1;

// Evaluates one text in one pass. Each level from Or down to Primary reads its operands through
// the next tighter level, leaves the value in v and returns true; false means error_ is set and
// the whole evaluation ends. Blanks are skipped after each token, so a level starts on the next
// token.
class Reader {
public:
    Reader(std::string_view text, const Names& names) : text_(text), names_(names) {}

    Result Run() {
        Wide v = 0;
        Skip();
        if (!Or(v))
            return Fail();
        Skip();
        // Text left over, as the 3 in "2 3", is an error, not ignored.
        if (pos_ != text_.size())
            return Fail(Error::syntax);
        Result r;
        // Two's complement: -1 and 2^64 - 1 give the same 64 one bits, and only negative tells
        // them apart.
        r.bits = static_cast<std::uint64_t>(v);
        r.negative = v < 0;
        return r;
    }

private:
    Result Fail(Error e = Error::none) {
        Result r;
        r.error = e != Error::none ? e : error_;
        return r;
    }

    // Keeps the first error and returns false, so a failing level can return its result directly.
    bool Stop(Error e) {
        if (error_ == Error::none)
            error_ = e;
        return false;
    }

    bool InRange(Wide v) { return (v >= kLeast && v <= kMost) || Stop(Error::overflow); }

    void Skip() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t'))
            ++pos_;
    }

    // Takes op (and the blanks after it) when the text goes on with it.
    bool Take(std::string_view op) {
        if (text_.substr(pos_, op.size()) != op)
            return false;
        pos_ += op.size();
        Skip();
        return true;
    }

    bool Or(Wide& v) {
        if (!Xor(v))
            return false;
        while (Take("|")) {
            Wide r = 0;
            if (!Xor(r))
                return false;
            // No range check is needed: | and & of two values in range stay in range.
            v |= r;
        }
        return true;
    }

    bool Xor(Wide& v) {
        if (!And(v))
            return false;
        while (Take("^")) {
            Wide r = 0;
            if (!And(r))
                return false;
            v ^= r;
            // Unlike | and &, ^ can leave the range: -1 ^ 2^63 is -2^63 - 1.
            if (!InRange(v))
                return false;
        }
        return true;
    }

    bool And(Wide& v) {
        if (!Shift(v))
            return false;
        while (Take("&")) {
            Wide r = 0;
            if (!Shift(r))
                return false;
            v &= r;
        }
        return true;
    }

    bool Shift(Wide& v) {
        if (!Sum(v))
            return false;
        for (;;) {
            const bool left = Take("<<");
            if (!left && !Take(">>"))
                return true;
            Wide n = 0;
            if (!Sum(n))
                return false;
            // Must precede the shift, which C++ leaves undefined for a negative count. With at
            // most 63, a value below 2^64 grows to less than 2^127 and still fits Wide. The floor
            // makes -5 >> 1 give -3, while -5 / 2 gives -2.
            if (n < 0 || n > 63)
                return Stop(Error::shift);
            // Exact: a product for <<, a floor for >>.
            v = left ? v * (Wide{1} << n) : v >> n;
            if (!InRange(v))
                return false;
        }
    }

    bool Sum(Wide& v) {
        if (!Product(v))
            return false;
        for (;;) {
            const bool plus = Take("+");
            if (!plus && !Take("-"))
                return true;
            Wide r = 0;
            if (!Product(r))
                return false;
            v = plus ? v + r : v - r;
            if (!InRange(v))
                return false;
        }
    }

    bool Product(Wide& v) {
        if (!Unary(v))
            return false;
        for (;;) {
            char op = 0;
            if (Take("*"))
                op = '*';
            else if (Take("/"))
                op = '/';
            else if (Take("%"))
                op = '%';
            else
                return true;
            Wide r = 0;
            if (!Unary(r))
                return false;
            if (op == '*') {
                // Two operands near 2^64 have a product too large even for Wide, so InRange alone
                // would come too late.
                if (__builtin_mul_overflow(v, r, &v))
                    return Stop(Error::overflow);
            } else if (r == 0) {
                return Stop(Error::division_by_zero);
            } else {
                // Truncates toward zero: -7 / 2 is -3 and -7 % 2 is -1.
                v = op == '/' ? v / r : v % r;
            }
            if (!InRange(v))
                return false;
        }
    }

    bool Unary(Wide& v) {
        // Parentheses come back here through Or, so one counter bounds the recursion of both
        // "((((1" and "----1". A failure may leave it raised, since nothing is read afterwards.
        if (++depth_ > kMaxNesting)
            return Stop(Error::syntax);
        bool ok;
        if (Take("-")) {
            // The operand is read as a positive number first: 2^63 fits and negates to kLeast,
            // while negating anything larger overflows.
            ok = Unary(v) && InRange(v = -v);
        } else if (Take("+")) {
            ok = Unary(v);
        } else if (Take("~")) {
            ok = Unary(v) && InRange(v = ~v);
        } else {
            ok = Primary(v);
        }
        --depth_;
        return ok;
    }

    bool Primary(Wide& v) {
        if (Take("(")) {
            // Parentheses start again at the loosest level, so any operator may stand inside.
            if (!Or(v))
                return false;
            return Take(")") || Stop(Error::syntax);
        }
        if (Take(".")) {
            if (!names_.dot)
                return Stop(Error::no_file);
            v = *names_.dot;
            return true;
        }
        if (Take("@")) {
            if (!names_.at)
                return Stop(Error::no_file);
            v = *names_.at;
            return true;
        }
        return Number(v);
    }

    static int DigitValue(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'z')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'Z')
            return c - 'A' + 10;
        // Above every base, and the mark that ends a number; g to z give 16 to 35 and so are
        // refused as digits.
        return 99;
    }

    bool Number(Wide& v) {
        if (pos_ >= text_.size() || text_[pos_] < '0' || text_[pos_] > '9')
            return Stop(Error::syntax);
        int base = 10;
        if (text_[pos_] == '0' && pos_ + 1 < text_.size()) {
            const char p = text_[pos_ + 1];
            // Only a letter after the 0 changes the base: "010" is decimal ten, "0o10" is eight. A
            // bare "0x" fails below for want of digits.
            base = p == 'x' || p == 'X' ? 16 : p == 'b' || p == 'B' ? 2 : p == 'o' || p == 'O' ? 8 : 10;
            if (base != 10)
                pos_ += 2;
        }
        v = 0;
        std::size_t digits = 0;
        bool over = false;
        // Letters and digits run to the end of the number: one out of the
        // base makes it no number at all.
        for (; pos_ < text_.size() && DigitValue(text_[pos_]) != 99; ++pos_, ++digits) {
            const int d = DigitValue(text_[pos_]);
            if (d >= base)
                return Stop(Error::syntax);
            // Once over, v stops growing, so a long number cannot overflow Wide. The scan goes on,
            // so a wrong digit later still gives a syntax error rather than an overflow.
            if (!over) {
                v = v * base + d;
                over = v > kMost;
            }
        }
        if (digits == 0)
            return Stop(Error::syntax);
        Skip();
        return !over || Stop(Error::overflow);
    }

    std::string_view text_;
    // Held by reference: the names must outlive the Reader, as they do in Evaluate.
    const Names& names_;
    std::size_t pos_ = 0;
    int depth_ = 0;
    Error error_ = Error::none;
};

} // namespace

Result Evaluate(std::string_view text, const Names& names) {
    return Reader(text, names).Run();
}

std::string BinaryGroups(std::uint64_t bits) {
    std::string s;
    for (int i = 63; i >= 0; --i) {
        s += (bits >> i & 1) != 0 ? '1' : '0';
        // Sixteen groups of four, highest bit first, with no blank after the last: 79 characters,
        // ending in "0101" for 5.
        if (i % 4 == 0 && i != 0)
            s += ' ';
    }
    return s;
}

} // namespace calc
