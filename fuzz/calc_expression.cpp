// The calculator's expressions: whatever is typed, a value is given only
// when a plain reference (tokens and precedence climbing, in 128 bits)
// reads the same value from it, and a value printed in each base the
// dialog shows reads back as itself.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "Property.h"
#include "tools/CalcExpression.h"

namespace {

// __extension__ keeps a pedantic build from warning about __int128, which is not standard C++.
__extension__ using Wide = __int128;
// The range joins the signed and unsigned 64-bit ranges, -2^63 to 2^64 - 1, so whatever lies in it
// fits 64 bits read one way or the other.
constexpr Wide kLeast = -(Wide{1} << 63);
constexpr Wide kMost = (Wide{1} << 64) - 1;

// value matters for a number and text for an operator; the other kinds leave both blank.
struct Token {
    enum Kind { number, op, open, close, end } kind;
    Wide value = 0;
    std::string text;
};

// Tokens, or nothing for text that holds no expression's words.
std::optional<std::vector<Token>> Tokens(const std::string& s, const calc::Names& names,
                                         bool& no_file) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t') {
            ++i;
        } else if (c == '(' || c == ')') {
            out.push_back({c == '(' ? Token::open : Token::close, 0, ""});
            ++i;
        } else if (c == '.' || c == '@') {
            const bool have = c == '.' ? names.dot.has_value() : names.at.has_value();
            // An unset name still becomes a number token, 0, so the scan can go on; no_file then
            // makes Reference refuse the whole expression.
            if (!have)
                no_file = true;
            out.push_back({Token::number, have ? (c == '.' ? Wide(*names.dot) : Wide(*names.at)) : 0, ""});
            ++i;
        } else if (s.compare(i, 2, "<<") == 0 || s.compare(i, 2, ">>") == 0) {
            out.push_back({Token::op, 0, s.substr(i, 2)});
            i += 2;
        } else if (std::string("+-*/%&|^~").find(c) != std::string::npos) {
            out.push_back({Token::op, 0, std::string(1, c)});
            ++i;
        } else if (c >= '0' && c <= '9') {
            // The whole run of letters and digits is one word, so 12ab is refused for its a rather
            // than split into 12 and ab.
            std::size_t j = i;
            while (j < s.size() && std::isalnum(static_cast<unsigned char>(s[j])))
                ++j;
            std::string word = s.substr(i, j - i);
            int base = 10;
            if (word.size() >= 2 && word[0] == '0' && std::string("xXbBoO").find(word[1]) != std::string::npos) {
                base = word[1] == 'x' || word[1] == 'X' ? 16 : word[1] == 'b' || word[1] == 'B' ? 2 : 8;
                word = word.substr(2);
            }
            if (word.empty())
                return std::nullopt;
            Wide v = 0;
            for (const char d : word) {
                const std::string digits = "0123456789abcdef";
                const std::size_t at = digits.find(static_cast<char>(std::tolower(d)));
                if (at == std::string::npos || static_cast<int>(at) >= base)
                    return std::nullopt;
                v = v * base + static_cast<int>(at);
                // Held at 2^64, the next step gives at most 2^64 * 16 + 15, far inside 128 bits,
                // and Atom's range check refuses the number however many digits follow.
                if (v > kMost)
                    v = kMost + 1; // held past the range, never wrapped
            }
            out.push_back({Token::number, v, ""});
            i = j;
        } else {
            return std::nullopt;
        }
    }
    // The end token guards the climb: neither Atom nor Expr steps past it, so t_[p_] stays inside
    // the vector.
    out.push_back({Token::end, 0, ""});
    return out;
}

// A higher number binds tighter. ~ gets 0 because it takes no left operand: Expr asks for 1 at
// least, so 1 ~ 2 stops after the 1 and Whole refuses what is left.
int Binding(const std::string& op) {
    if (op == "|") return 1;
    if (op == "^") return 2;
    if (op == "&") return 3;
    if (op == "<<" || op == ">>") return 4;
    if (op == "+" || op == "-") return 5;
    if (op == "*" || op == "/" || op == "%") return 6;
    return 0;
}

// Good for one call of Whole, as p_ and depth_ are not set back. The tokens are held by reference
// and must outlive the object.
class Climber {
public:
    explicit Climber(const std::vector<Token>& t) : t_(t) {}

    // The value, or nothing for any fault.
    std::optional<Wide> Whole() {
        const auto v = Expr(1);
        if (!v || t_[p_].kind != Token::end)
            return std::nullopt;
        return v;
    }

private:
    static bool Ok(Wide v) { return v >= kLeast && v <= kMost; }

    std::optional<Wide> Atom() {
        // Signs and parentheses both nest: -(1) is three deep, for the minus, the parenthesis and
        // the 1. Leaving here without counting down is harmless, since a fault ends the whole
        // climb.
        if (++depth_ > calc::kMaxNesting)
            return std::nullopt;
        const Token& t = t_[p_];
        std::optional<Wide> v;
        if (t.kind == Token::op && (t.text == "-" || t.text == "+" || t.text == "~")) {
            ++p_;
            v = Atom();
            if (v && t.text == "-")
                v = -*v;
            // In two's complement ~v is -v - 1, so ~5 is -6. The check below refuses ~ of anything
            // above 2^63 - 1, whose result would be under kLeast.
            if (v && t.text == "~")
                v = -*v - 1;
        } else if (t.kind == Token::open) {
            ++p_;
            v = Expr(1);
            if (v && t_[p_].kind == Token::close)
                ++p_;
            else
                v.reset();
        } else if (t.kind == Token::number) {
            ++p_;
            v = t.value;
        }
        --depth_;
        if (v && !Ok(*v))
            return std::nullopt;
        return v;
    }

    // Reads an atom, then the operators that bind at least as tightly as least. The right side
    // asks for one level more, which groups equals from the left: in 10-4-3 it stops at the second
    // minus, giving 6 and then 3. In 1+2*3 it takes the product first.
    std::optional<Wide> Expr(int least) {
        auto left = Atom();
        while (left && t_[p_].kind == Token::op && Binding(t_[p_].text) >= least) {
            const std::string op = t_[p_].text;
            ++p_;
            const auto right = Expr(Binding(op) + 1);
            if (!right)
                return std::nullopt;
            const Wide a = *left, b = *right;
            Wide r = 0;
            // Negative operands carry their sign through all 128 bits: -1 & 255 is 255, but -1 ^
            // kMost is -2^64 and is refused below.
            if (op == "|") r = a | b;
            else if (op == "^") r = a ^ b;
            else if (op == "&") r = a & b;
            else if (op == "+") r = a + b;
            else if (op == "-") r = a - b;
            else if (op == "<<" || op == ">>") {
                if (b < 0 || b > 63)
                    return std::nullopt;
                // With b at most 63, p is at most 2^63 and a * p stays below 2^127, so the shift
                // cannot overflow. To the right, -5 >> 1 is -((5 + 2 - 1) / 2), or -3.
                Wide p = 1;
                for (int k = 0; k < b; ++k)
                    p *= 2;
                // Floor division by a power of two.
                r = op == "<<" ? a * p : (a >= 0 ? a / p : -((-a + p - 1) / p));
            } else if (op == "*") {
                // Two operands near 2^64 have a product near 2^128, too large even for Wide.
                if (__builtin_mul_overflow(a, b, &r))
                    return std::nullopt;
            } else {
                if (b == 0)
                    return std::nullopt;
                // Division cuts toward zero, unlike the right shift: -7 / 2 is -3 and -7 % 2 is
                // -1.
                r = op == "/" ? a / b : a % b;
            }
            // Intermediate results must be in range too: kMost + 1 - 1 is refused although its end
            // value would fit.
            if (!Ok(r))
                return std::nullopt;
            left = r;
        }
        return left;
    }

    const std::vector<Token>& t_;
    std::size_t p_ = 0;
    int depth_ = 0;
};

std::optional<Wide> Reference(const std::string& text, const calc::Names& names) {
    bool no_file = false;
    const auto tokens = Tokens(text, names, no_file);
    if (!tokens || no_file)
        return std::nullopt;
    return Climber(*tokens).Whole();
}

// Compares the bits and not the sign, because one pattern can be printed as -1 or as
// 18446744073709551615.
void ReadsBack(const std::string& printed, std::uint64_t bits) {
    const calc::Result r = calc::Evaluate(printed, {});
    Expect(r.error == calc::Error::none && r.bits == bits, "a printed value reads back as itself");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 4096)
        return 0;
    calc::Names names;
    if (size > 0 && data[0] % 2 == 0) {
        names.dot = 0x123456789ULL;
        names.at = 0xDEADBEEF;
    }
    const std::string text(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                           size > 0 ? size - 1 : 0);
    const calc::Result r = calc::Evaluate(text, names);
    const std::optional<Wide> want = Reference(text, names);
    Expect((r.error == calc::Error::none) == want.has_value(), "a value exactly when the reference has one");
    if (!want)
        return 0;
    // The cast wraps modulo 2^64, so -1 and kMost have the same bits; the negative flag tells them
    // apart.
    Expect(r.bits == static_cast<std::uint64_t>(*want) && r.negative == (*want < 0),
           "the reference's value");
    char buf[80];
    // Bits from 2^63 up print as a negative number here, which must read back to the same bits.
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(r.bits));
    ReadsBack(buf, r.bits);
    std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(r.bits));
    ReadsBack(buf, r.bits);
    std::snprintf(buf, sizeof buf, "0x%llX", static_cast<unsigned long long>(r.bits));
    ReadsBack(buf, r.bits);
    std::snprintf(buf, sizeof buf, "0o%llo", static_cast<unsigned long long>(r.bits));
    ReadsBack(buf, r.bits);
    // The blanks between groups are dropped, as a blank would end the number and leave the next
    // group as a second one.
    std::string binary = "0b";
    for (const char c : calc::BinaryGroups(r.bits))
        if (c != ' ')
            binary += c;
    ReadsBack(binary, r.bits);
    return 0;
}
