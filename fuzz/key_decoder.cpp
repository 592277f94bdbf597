// The key decoder: a run of keys typed as terminals send them decodes to
// the keys a plain reference gives over the table, whether the bytes come
// whole, split at any byte, or with the Esc timer running out between two
// keys. Any bytes at all give only real key events, the same however they
// are split, and leave nothing pending once the timer has run out.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Property.h"
#include "platform/KeyDecoder.h"

namespace {

using dos::keys::KeyParser;
using dos::keys::Sequence;

constexpr int kEsc = 27;

constexpr int Ev(int scan) {
    return 0x100 | scan;
}

// The terminal's own sequences: one of a key the table lacks, one that
// overrides a standard sequence, and three the decoder must pass over.
const std::vector<Sequence> kTerminal = {
    {"\033[25~", Ev(84)},      // Shift-F1
    {"\033[1~", Ev(79)},       // End, where the standard table has Home
    {"\033", Ev(59)},          // too short
    {"\033[\xC3\xA9", Ev(60)}, // not ASCII
    {"x[1~", Ev(61)},          // no Esc
};

struct Entry {
    std::string bytes;
    int key;
};

// The table as the decoder is to use it: the terminal's sequences, then the
// standard ones; of Esc and ASCII only, the first of equal ones winning.
std::vector<Entry> TableOf() {
    std::vector<Entry> table;
    auto add = [&table](const Sequence& s) {
        if (s.bytes.size() < 2 || s.bytes[0] != '\033')
            return;
        for (const char c : s.bytes.substr(1))
            if (static_cast<unsigned char>(c) >= 0x80 || c == '\033')
                return;
        for (const Entry& e : table)
            if (e.bytes == s.bytes)
                return;
        table.push_back({std::string(s.bytes), s.key});
    };
    for (const Sequence& s : kTerminal)
        add(s);
    for (const Sequence& s : dos::keys::StandardSequences())
        add(s);
    return table;
}

const std::vector<Entry>& Table() {
    static const std::vector<Entry> table = TableOf();
    return table;
}

// Alt and a character as the PC has it: letters by their keyboard row,
// digits, minus, equals and Backspace; -1 for the rest.
int AltOf(int ch) {
    static constexpr std::string_view kRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    static constexpr int kRowScan[] = {16, 30, 44};
    const int up = ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch;
    for (int r = 0; r < 3; ++r)
        if (const std::size_t i = kRows[r].find(static_cast<char>(up));
            up > 0 && i != std::string_view::npos)
            return Ev(kRowScan[r] + static_cast<int>(i));
    if (ch >= '1' && ch <= '9')
        return Ev(120 + ch - '1');
    if (ch == '0')
        return Ev(129);
    if (ch == '-')
        return Ev(130);
    if (ch == '=')
        return Ev(131);
    if (ch == 8 || ch == 127)
        return Ev(14);
    return -1;
}

// Alt and a key of a sequence: the function keys and the cursor and
// editing keys have one.
int AltOfKey(int key) {
    if ((key & ~0xFF) != 0x100)
        return -1;
    const int scan = key & 0xFF;
    if (scan >= 59 && scan <= 68)
        return Ev(scan + 45);
    if (scan == 133 || scan == 134)
        return Ev(scan + 6);
    for (const int cursor : {71, 72, 73, 75, 77, 79, 80, 81, 82, 83})
        if (scan == cursor)
            return Ev(scan + 80);
    return -1;
}

// A control character's key.
int ControlKey(int c) {
    switch (c) {
    case 0:
        return Ev(3); // Ctrl-@
    case 8:
    case 127:
        return 8;
    case 10:
    case 13:
        return 13;
    default:
        return c;
    }
}

// Characters outside ASCII and their code page 437 codes (-1: none).
struct Typed {
    const char* utf8;
    int code;
};
constexpr Typed kTyped[] = {
    {"\xc3\xa9", 130},    {"\xc3\x87", 128},        {"\xc2\xa3", 156},    {"\xc3\x9f", 225},
    {"\xe2\x82\xac", -1}, {"\xf0\x9f\x98\x80", -1}, {"\xe2\x98\xba", -1},
};

// One key as typed: its bytes, the keys it stands for, and whether the
// decoder can know it is whole only when the timer runs out.
struct Token {
    std::string bytes;
    std::vector<int> keys;
    bool needs_expire = false;
};

// A small generator of choices beyond the input's own bytes.
struct Choices {
    std::uint64_t state;
    unsigned Next(unsigned n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((state >> 33) % n);
    }
};

std::vector<int> KeyOrNone(int key) {
    return key < 0 ? std::vector<int>{} : std::vector<int>{key};
}

Token MakeToken(unsigned kind, unsigned param, Choices& choices) {
    const std::vector<Entry>& table = Table();
    switch (kind % 11) {
    case 0: {
        const Entry& e = table[param % table.size()];
        return {e.bytes, {e.key}};
    }
    case 1: {
        const Entry& e = table[param % table.size()];
        const int alt = AltOfKey(e.key);
        return {"\033" + e.bytes, alt >= 0 ? std::vector<int>{alt} : std::vector<int>{kEsc, e.key}};
    }
    case 2: {
        const char c = static_cast<char>(0x20 + param % 95);
        return {std::string(1, c), {c}};
    }
    case 3: {
        int c = static_cast<int>(param % 32);
        if (c == kEsc)
            c = 127;
        return {std::string(1, static_cast<char>(c)), {ControlKey(c)}};
    }
    case 4: {
        const char c = static_cast<char>(0x20 + param % 95);
        // "O" and "[" may begin a sequence: only the timer makes them Alt.
        if (c == 'O')
            return {"\033O", {AltOf('O')}, true};
        if (c == '[')
            return {"\033[", {kEsc, '['}, true};
        const int alt = AltOf(c);
        return {std::string("\033") + c,
                alt >= 0 ? std::vector<int>{alt} : std::vector<int>{kEsc, c}};
    }
    case 5:
        return {param % 2 ? "\033\x7f" : "\033\x08", {Ev(14)}};
    case 6:
        return {"\033", {kEsc}, true};
    case 7:
        return {"\033\033", {kEsc, kEsc}, true};
    case 8: {
        const Typed& t = kTyped[param % std::size(kTyped)];
        return {t.utf8, KeyOrNone(t.code)};
    }
    case 9: {
        // A byte that starts no UTF-8 character: Alt and its seven bits,
        // or nothing when Alt has none with them.
        const unsigned b = param % 2 ? 0x80 + (param / 2) % 64 : 0xF5 + (param / 2) % 11;
        return {std::string(1, static_cast<char>(b)), KeyOrNone(AltOf(static_cast<int>(b & 0x7F)))};
    }
    default: {
        // A whole control sequence: a key's when the table has it, else none.
        static constexpr std::string_view kMiddle = "0123456789;";
        static constexpr std::string_view kFinal = "~ABCDFHPQRSZ@abjmz";
        std::string bytes = param % 2 ? "\033O" : "\033[";
        if (bytes[1] == '[')
            for (unsigned n = choices.Next(4); n > 0; --n)
                bytes += kMiddle[choices.Next(static_cast<unsigned>(kMiddle.size()))];
        bytes += kFinal[choices.Next(static_cast<unsigned>(kFinal.size()))];
        for (const Entry& e : table)
            if (e.bytes == bytes)
                return {bytes, {e.key}};
        return {bytes, {}};
    }
    }
}

KeyParser NewParser() {
    return KeyParser(kTerminal, dos::keys::Encoding{}, 25);
}

bool IsKeyEvent(int key) {
    return (key >= 1 && key <= 255) || ((key & ~0xFF) == 0x100 && (key & 0xFF) != 0);
}

// The bytes fed in pieces cut at the chosen points.
void FeedSplit(KeyParser& parser, std::string_view bytes, Choices& choices,
               std::vector<int>& keys) {
    while (!bytes.empty()) {
        const std::size_t n = 1 + choices.Next(static_cast<unsigned>(bytes.size()));
        parser.Feed(bytes.substr(0, n), keys);
        bytes.remove_prefix(n);
    }
}

void CheckTokens(const std::vector<Token>& tokens, Choices& choices) {
    std::vector<int> want;
    for (const Token& t : tokens)
        want.insert(want.end(), t.keys.begin(), t.keys.end());

    // Whole, up to each place where only the timer can end a key.
    for (const bool split : {false, true}) {
        KeyParser parser = NewParser();
        std::vector<int> keys;
        std::string run;
        for (const Token& t : tokens) {
            run += t.bytes;
            if (!t.needs_expire)
                continue;
            if (split)
                FeedSplit(parser, run, choices, keys);
            else
                parser.Feed(run, keys);
            run.clear();
            parser.Expire(keys);
        }
        if (split)
            FeedSplit(parser, run, choices, keys);
        else
            parser.Feed(run, keys);
        parser.Expire(keys);
        Expect(keys == want, split ? "split at any byte: the reference's keys"
                                   : "fed whole: the reference's keys");
    }

    // The timer running out after every key changes nothing, and after a
    // key that is whole nothing is left waiting.
    KeyParser parser = NewParser();
    std::vector<int> keys;
    for (const Token& t : tokens) {
        parser.Feed(t.bytes, keys);
        Expect((parser.PendingWaitMs() >= 0) == t.needs_expire,
               "only a key the timer must end is left waiting");
        parser.Expire(keys);
    }
    Expect(keys == want, "the timer run out between keys: the reference's keys");
}

void CheckRaw(std::string_view bytes, Choices& choices) {
    KeyParser whole = NewParser();
    std::vector<int> keys;
    whole.Feed(bytes, keys);
    whole.Expire(keys);
    Expect(whole.PendingWaitMs() == -1, "nothing waits once the timer has run out");
    for (const int key : keys)
        Expect(IsKeyEvent(key), "only real key events");

    KeyParser split = NewParser();
    std::vector<int> split_keys;
    FeedSplit(split, bytes, choices, split_keys);
    split.Expire(split_keys);
    Expect(split_keys == keys, "any bytes split anywhere give the same keys");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint64_t seed = 1469598103934665603ULL;
    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 1099511628211ULL;
    Choices choices{seed};

    std::vector<Token> tokens;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        tokens.push_back(MakeToken(data[i], data[i + 1], choices));
    CheckTokens(tokens, choices);
    CheckRaw(std::string_view(reinterpret_cast<const char*>(data), size), choices);
    return 0;
}
