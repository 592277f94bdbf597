// A copybook is read in three steps: its lines to words (the format's
// columns, comments and literals taken off), the words to entries ended by a
// period and a tree of them by level number, and the tree to offsets. A
// refusal carries the line of the entry it stopped at.
#include "translate/Copybook.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// One word of the text with the number of the line it stood on, so that a refusal can name that
// line. The quotes of a literal are dropped, and only the literal flag tells a quoted 'PIC' from
// the keyword.
struct Word {
    std::string text; // upper case, but for literals
    int line;
    bool literal = false;
    bool ends_entry = false; // a period followed it
};

// A refusal on its way out.
struct Refusal {
    int line;
    std::string reason;
};

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Fixed format: every line with text has only digits or blanks in columns
// 1 to 6 (the sequence number) and an indicator of its own in column 7.
bool IsFixedFormat(const std::vector<std::string_view>& lines) {
    // Stays false when every line is blank, so such a text counts as free format.
    bool any = false;
    for (const std::string_view line : lines) {
        if (std::all_of(line.begin(), line.end(), IsBlank))
            continue;
        any = true;
        // Six digits or six blanks: "    05" is a free-format entry.
        const std::string_view sequence = line.substr(0, 6);
        // A mix of digits and blanks fails both tests. A free-format line such as "01 REC." fails
        // them too, by its letters, and one such line makes the whole text free format.
        if (!std::all_of(sequence.begin(), sequence.end(), IsDigit) &&
            !std::all_of(sequence.begin(), sequence.end(), IsBlank))
            return false;
        // A line of six characters or fewer has no column 7 and passes on its sequence area alone.
        if (line.size() > 6 && std::string_view(" */-Dd").find(line[6]) == std::string_view::npos)
            return false;
    }
    return any;
}

// The part of a line that holds entries: columns 8 to 72 in fixed format,
// nothing on a comment line, everything before "*>".
std::string_view TextArea(std::string_view line, bool fixed) {
    if (fixed) {
        // Without a column 8 there is nothing to read, and the check also keeps substr(7) below
        // within the line.
        if (line.size() <= 7)
            return {};
        if (std::string_view("*/Dd").find(line[6]) != std::string_view::npos)
            return {};
        // Index 7 is column 8, and 65 characters reach column 72. What stands from column 73 on is
        // dropped, so it can't turn into words.
        line = line.substr(7, 65);
    } else {
        const std::size_t first = line.find_first_not_of(" \t\f\v");
        if (first != std::string_view::npos && (line[first] == '*' || line[first] == '/'))
            return {};
    }
    const std::size_t comment = line.find("*>");
    return comment == std::string_view::npos ? line : line.substr(0, comment);
}

// Cuts the text into lines, settles the format from all of them together, then splits each line's
// text area into words. An empty result means success, as with the other steps here that return an
// optional Refusal.
std::optional<Refusal> WordsOf(std::string_view text, std::vector<Word>& words) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // The last line may lack a newline. npos + 1 would wrap to 0, remove nothing and keep the
        // loop running for ever, so that case removes the whole rest.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    const bool fixed = IsFixedFormat(lines);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int number = static_cast<int>(n) + 1;
        const std::string_view area = TextArea(lines[n], fixed);
        std::size_t i = 0;
        while (i < area.size()) {
            const char c = area[i];
            if (IsBlank(c) || c == ',' || c == ';') {
                ++i;
                continue;
            }
            Word w{"", number};
            if (c == '\'' || c == '"') {
                // The literal ends at the next quote of the same kind. A doubled quote therefore
                // gives two literals: 'IT''S' becomes IT and S, and ReadEntry passes over both in
                // a VALUE list.
                const std::size_t close = area.find(c, i + 1);
                if (close == std::string_view::npos)
                    return Refusal{number, "literal not ended on its line"};
                w.text = std::string(area.substr(i + 1, close - i - 1));
                w.literal = true;
                i = close + 1;
                // A period right after the closing quote ends the entry; inside the quotes it is
                // plain text.
                if (i < area.size() && area[i] == '.') {
                    w.ends_entry = true;
                    ++i;
                }
            } else {
                std::size_t end = i;
                // A comma ends the word only before a blank or the end of the area, so "1,5" stays
                // one word while "A, B" gives two.
                while (end < area.size() && !IsBlank(area[end]) && area[end] != ';' &&
                       !(area[end] == ',' && (end + 1 == area.size() || IsBlank(area[end + 1]))))
                    ++end;
                std::string_view token = area.substr(i, end - i);
                i = end;
                // The token holds at least one character, since blanks, commas and semicolons were
                // skipped above. Only a period at its very end closes the entry: "X(5)." gives
                // X(5) and ends it, "1.5" keeps its point.
                if (token.back() == '.') {
                    w.ends_entry = true;
                    token.remove_suffix(1);
                }
                // A period standing alone belongs to the word before it, even one on an earlier
                // line. With no word before it there is no entry to end.
                if (token.empty()) {
                    if (words.empty())
                        return Refusal{number, "period without an entry"};
                    words.back().ends_entry = true;
                    continue;
                }
                w.text = Upper(token);
            }
            words.push_back(std::move(w));
        }
    }
    return std::nullopt;
}

enum class Usage { unset, display, binary, packed, float_single, float_double };

// One item of the description, filled in stages: ReadEntry sets what the clauses say, Read links
// it into the tree, and Measure works out reading, offset and size. Emit only reads it, and copies
// the field for each occurrence.
struct Node {
    int level = 0;
    int line = 0;
    std::string name;
    std::string picture; // as written; empty for none
    Usage usage = Usage::unset;
    int sign = 0; // 0 none, 1 trailing, 2 leading
    bool separate = false;
    bool sync = false;
    // One for an item without OCCURS, so sizes can be multiplied by it without a special case.
    std::uint64_t occurs = 1;
    std::string redefines;
    // Not owned: the parent owns its children through the unique_ptrs below, which also keep a
    // node's address fixed while the lists grow.
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    // Worked out from the tree:
    RecordField field; // an elementary item's reading
    std::uint64_t offset = 0; // in its parent, or in the record for a root
    std::uint64_t size = 0;   // of one occurrence
    // Set by Measure on the item with the REDEFINES itself; Emit hands it down to everything under
    // that item.
    bool alternative = false;
};

// Looks the word up and sets usage only on a match. Callers that get false must not read a
// variable they left unset.
bool IsUsageWord(const std::string& w, Usage& usage) {
    static const struct {
        const char* word;
        Usage usage;
    } kWords[] = {
        {"DISPLAY", Usage::display},         {"COMP", Usage::binary},
        {"COMPUTATIONAL", Usage::binary},    {"COMP-4", Usage::binary},
        {"COMPUTATIONAL-4", Usage::binary},  {"COMP-5", Usage::binary},
        {"COMPUTATIONAL-5", Usage::binary},  {"BINARY", Usage::binary},
        {"COMP-3", Usage::packed},           {"COMPUTATIONAL-3", Usage::packed},
        {"PACKED-DECIMAL", Usage::packed},   {"COMP-1", Usage::float_single},
        {"COMPUTATIONAL-1", Usage::float_single}, {"COMP-2", Usage::float_double},
        {"COMPUTATIONAL-2", Usage::float_double},
    };
    for (const auto& k : kWords)
        if (w == k.word) {
            usage = k.usage;
            return true;
        }
    return false;
}

// The words that begin a clause: a name is none of them.
bool StartsClause(const std::string& w) {
    // ReadEntry relies on this list twice: to see that an entry has no name, as in "05 PIC X.",
    // and to stop skip_list. A clause added to ReadEntry must be added here too, or its keyword is
    // taken for a name or swallowed by a VALUE list.
    static const char* const kClauses[] = {
        "PIC",       "PICTURE",     "USAGE",    "SIGN",   "LEADING",    "TRAILING",
        "OCCURS",    "REDEFINES",   "VALUE",    "VALUES", "SYNC",       "SYNCHRONIZED",
        "JUST",      "JUSTIFIED",   "BLANK",    "GLOBAL", "EXTERNAL",   "INDEXED",
        "ASCENDING", "DESCENDING",  "SEPARATE",
    };
    Usage u;
    if (IsUsageWord(w, u))
        return true;
    return std::find_if(std::begin(kClauses), std::end(kClauses),
                        [&](const char* c) { return w == c; }) != std::end(kClauses);
}

// Accepts up to 30 letters, digits and hyphens, with no hyphen at either end and at least one
// letter: "2ND-QTY" is a name, "123" is not.
bool IsName(const std::string& w) {
    if (w.empty() || w.size() > 30 || w.front() == '-' || w.back() == '-')
        return false;
    bool letter = false;
    for (const char c : w) {
        if (std::isalpha(static_cast<unsigned char>(c)))
            letter = true;
        else if (!IsDigit(c) && c != '-')
            return false;
    }
    return letter;
}

// Nine digits at most, so stoull can't throw for range, and a 32-bit size times a count of up to
// 999,999,999 still fits in 64 bits when Measure multiplies them. Zero is returned as a number;
// callers that can't use it refuse it.
std::optional<std::uint64_t> Count(const std::string& w) {
    if (w.empty() || w.size() > 9 || !std::all_of(w.begin(), w.end(), IsDigit))
        return std::nullopt;
    return std::stoull(w);
}

// One entry's words to a node; nothing for an entry that is passed over
// (levels 66 and 88).
std::optional<Refusal> ReadEntry(const std::vector<Word>& e, std::unique_ptr<Node>& out) {
    // The entry has at least one word, because Read adds a word before it calls this.
    const int line = e.front().line;
    const std::string& lv = e.front().text;
    const auto level = Count(lv);
    if (e.front().literal || lv.size() > 2 || !level ||
        !((*level >= 1 && *level <= 49) || *level == 66 || *level == 88))
        return Refusal{line, "level number not understood: " + lv};
    // Success with out left null, which tells Read to leave the entry out of the tree.
    if (*level == 66 || *level == 88)
        return std::nullopt;
    auto node = std::make_unique<Node>();
    node->level = static_cast<int>(*level);
    node->line = line;
    std::size_t i = 1;
    // Stands for an entry without a name; a name found next replaces it.
    node->name = "FILLER";
    if (i < e.size() && !e[i].literal && !StartsClause(e[i].text)) {
        if (!IsName(e[i].text))
            return Refusal{e[i].line, "name not understood: " + e[i].text};
        node->name = e[i].text;
        ++i;
    }
    // Gives an empty string past the end or for a literal. The keyword tests below can thus look
    // ahead without a bounds check, and a quoted word never matches a keyword.
    auto word = [&](std::size_t k) -> std::string {
        return k < e.size() && !e[k].literal ? e[k].text : std::string();
    };
    // Passes over what a clause lists (values, keys, index names) up to the
    // next clause.
    auto skip_list = [&] {
        while (i < e.size() && (e[i].literal || !StartsClause(e[i].text)))
            ++i;
    };
    // Each turn handles one clause and leaves i on the first word after it. Clauses may come in
    // any order, and a repeated one overwrites what the earlier one set.
    while (i < e.size()) {
        const std::string w = word(i);
        const int at = e[i].line;
        Usage usage;
        if (w == "IS") {
            ++i;
        } else if (w == "PIC" || w == "PICTURE") {
            ++i;
            if (word(i) == "IS")
                ++i;
            if (i >= e.size() || e[i].literal)
                return Refusal{at, "PIC clause not understood: no picture"};
            node->picture = e[i].text;
            ++i;
        } else if (w == "USAGE") {
            ++i;
            if (word(i) == "IS")
                ++i;
            if (!IsUsageWord(word(i), usage))
                return Refusal{at, "USAGE not understood: " + (i < e.size() ? e[i].text : "")};
            node->usage = usage;
            ++i;
        } else if (IsUsageWord(w, usage)) {
            // The usage may stand without the word USAGE, as in "PIC S9(5) COMP-3".
            node->usage = usage;
            ++i;
        } else if (w == "SIGN" || w == "LEADING" || w == "TRAILING") {
            // Only SIGN moves past its keyword here. A bare LEADING or TRAILING is itself the
            // side, so i stays on it and both forms meet at the next test.
            if (w == "SIGN" && ++i < e.size() && word(i) == "IS")
                ++i;
            const std::string side = word(i);
            if (side != "LEADING" && side != "TRAILING")
                return Refusal{at, "SIGN clause not understood: " + side};
            node->sign = side == "LEADING" ? 2 : 1;
            ++i;
            if (word(i) == "SEPARATE") {
                node->separate = true;
                if (word(++i) == "CHARACTER")
                    ++i;
            }
        } else if (w == "OCCURS") {
            const auto n = Count(word(++i));
            // Tested before the count, so that "OCCURS 1 TO 5" is refused as a variable table.
            // DEPENDING is looked for in the whole entry, as other words may stand before it.
            if (word(i + 1) == "TO" || std::any_of(e.begin(), e.end(), [](const Word& x) {
                    return !x.literal && x.text == "DEPENDING";
                }))
                return Refusal{at, "OCCURS DEPENDING ON not understood: only fixed counts"};
            if (!n || *n == 0)
                return Refusal{at, "OCCURS count not understood: " + word(i)};
            node->occurs = *n;
            if (word(++i) == "TIMES")
                ++i;
        } else if (w == "REDEFINES") {
            const std::string name = word(++i);
            if (!IsName(name))
                return Refusal{at, "REDEFINES not understood: " + name};
            node->redefines = name;
            ++i;
        } else if (w == "SYNC" || w == "SYNCHRONIZED") {
            node->sync = true;
            // The first test moves i on, and the second looks at the same word again.
            if (word(++i) == "LEFT" || word(i) == "RIGHT")
                ++i;
        } else if (w == "VALUE" || w == "VALUES" || w == "INDEXED" || w == "ASCENDING" ||
                   w == "DESCENDING") {
            ++i;
            // Values, keys and index names don't affect the layout. Literals are passed over
            // whatever they hold, so VALUE 'PIC' doesn't start a picture.
            skip_list();
        } else if (w == "JUST" || w == "JUSTIFIED") {
            if (word(++i) == "RIGHT")
                ++i;
        } else if (w == "BLANK") {
            if (word(++i) == "WHEN")
                ++i;
            const std::string z = word(i);
            if (z != "ZERO" && z != "ZEROS" && z != "ZEROES")
                return Refusal{at, "BLANK clause not understood: " + z};
            ++i;
        } else if (w == "GLOBAL" || w == "EXTERNAL") {
            ++i;
        } else {
            return Refusal{at, "clause not understood: " + e[i].text};
        }
    }
    out = std::move(node);
    return std::nullopt;
}

// The picture read: its symbols counted, its repeats spelled out.
std::optional<Refusal> ReadPicture(Node& n, Usage usage) {
    const std::string pic = Upper(n.picture);
    const Refusal refused{n.line, "PIC clause not understood: " + n.picture};
    std::uint64_t text = 0, before = 0, after = 0, lead_p = 0, trail_p = 0;
    bool s = false, v = false, nines = false, alpha = false;
    // i moves on inside the body: past the symbol, then past a repeat count. "S9(5)V99" is read as
    // S, five 9s, V, 9 and 9.
    for (std::size_t i = 0; i < pic.size();) {
        const char c = pic[i++];
        std::uint64_t count = 1;
        if (i < pic.size() && pic[i] == '(') {
            const std::size_t close = pic.find(')', i);
            if (close == std::string::npos)
                return refused;
            const auto k = Count(pic.substr(i + 1, close - i - 1));
            if (!k || *k == 0 || *k > kCopybookLongestRecord)
                return refused;
            count = *k;
            i = close + 1;
        }
        switch (c) {
        case 'X':
        case 'A':
            alpha = true;
            text += count;
            break;
        case '9':
            if (trail_p != 0)
                return refused;
            // Nines also count into text, because a picture that mixes them with X or A is read as
            // text: "X(3)99" is 5 bytes long.
            nines = true;
            text += count;
            (v ? after : before) += count;
            break;
        case 'S':
            // i is already past the symbol, so 1 means that S is the first character and has no
            // repeat count.
            if (i != 1 || count != 1)
                return refused;
            s = true;
            break;
        case 'V':
            if (v || count != 1)
                return refused;
            v = true;
            break;
        // A P before the first 9 moves the point left of the digits, a P after one moves it right
        // of them.
        case 'P':
            (nines ? trail_p : lead_p) += count;
            break;
        default:
            return refused;
        }
    }
    // Refuses a picture that has no stored character, such as "S" or "V".
    if (text == 0 && !nines)
        return refused;
    RecordField& f = n.field;
    if (alpha) {
        if (s || v || lead_p || trail_p || (usage != Usage::display && usage != Usage::unset))
            return refused;
        f.kind = FieldKind::text;
        f.length = static_cast<std::uint32_t>(text);
        return std::nullopt;
    }
    if ((lead_p && trail_p) || (trail_p && after) || (lead_p && before))
        return refused;
    const std::uint64_t digits = before + after;
    // The widest binary field made below has 8 bytes, and 18 digits are the most that fit in it
    // whatever their value.
    const std::uint64_t most = usage == Usage::binary ? 18 : 31;
    if (digits > most)
        return Refusal{n.line, "PIC clause not understood: " + n.picture + " has more than " +
                                   std::to_string(most) + " digits"};
    f.digits = static_cast<int>(digits);
    // The scale is the number of decimal places, negative when trailing zeros are implied: 9(5)V99
    // gives 2, 99PP gives -2, and VPP99 gives 4, two places for the Ps and two for the digits.
    f.scale = trail_p ? -static_cast<int>(trail_p) : static_cast<int>(after + lead_p);
    f.is_signed = s;
    switch (usage) {
    case Usage::binary:
        f.kind = FieldKind::binary;
        // The digit count picks the width: up to 4 digits take 2 bytes, 5 to 9 take 4, and 10 to
        // 18 take 8.
        f.length = digits <= 4 ? 2 : digits <= 9 ? 4 : 8;
        break;
    case Usage::packed:
        f.kind = FieldKind::packed;
        // Two digits fit in a byte and the sign takes a half byte: 5 digits need 3 bytes, and 4
        // digits also need 3, with one half byte spare.
        f.length = static_cast<std::uint32_t>(digits / 2 + 1);
        break;
    default:
        f.kind = FieldKind::zoned;
        // The sign options count only when the picture has an S. A separate sign adds a byte of
        // its own, so S9(4) takes 5 bytes instead of 4.
        f.sign_leading = s && n.sign == 2;
        f.sign_separate = s && n.separate;
        f.length = static_cast<std::uint32_t>(digits + (f.sign_separate ? 1 : 0));
        break;
    }
    return std::nullopt;
}

// What a group gives the items under it that say nothing of their own.
void Inherit(Node& n) {
    if (!n.parent)
        return;
    if (n.usage == Usage::unset)
        n.usage = n.parent->usage;
    // Side and separateness go together: an item with its own SIGN clause takes neither from the
    // group, so a plain LEADING stays unseparated under a group that says SEPARATE.
    if (n.sign == 0) {
        n.sign = n.parent->sign;
        n.separate = n.parent->separate;
    }
}

// Sizes of one occurrence and offsets within the parent, from the leaves up.
std::optional<Refusal> Measure(Node& n) {
    // Must come before the children are measured: each child takes from its parent what the parent
    // may itself have inherited, and a leaf's usage decides its length.
    Inherit(n);
    const bool is_float = n.usage == Usage::float_single || n.usage == Usage::float_double;
    if (!n.children.empty()) {
        if (!n.picture.empty() || is_float)
            return Refusal{n.children.front()->line,
                           "field under an elementary item: " + n.children.front()->name};
        // The first byte after everything placed so far, counted from the start of this group.
        std::uint64_t at = 0;
        for (std::size_t k = 0; k < n.children.size(); ++k) {
            Node& c = *n.children[k];
            // The child comes first, since its size, and for SYNC its field length, are needed to
            // place it.
            if (auto r = Measure(c))
                return r;
            std::uint64_t start = at;
            if (!c.redefines.empty()) {
                const Node* target = nullptr;
                // Only earlier siblings that redefine nothing can be the target. When several have
                // the name, the last of them is taken.
                for (std::size_t j = 0; j < k; ++j)
                    if (n.children[j]->name == c.redefines && n.children[j]->redefines.empty())
                        target = n.children[j].get();
                if (!target)
                    return Refusal{c.line, "REDEFINES names no earlier field: " + c.redefines};
                start = target->offset;
                c.alternative = true;
            } else if (c.sync && c.children.empty() && c.field.length > 1) {
                // Rounds up to a multiple of the field's length: a 4-byte binary due at 5 goes to
                // (5 + 3) / 4 * 4 = 8, and one due at 8 stays there.
                start = (at + c.field.length - 1) / c.field.length * c.field.length;
            }
            c.offset = start;
            // A redefinition starts back at its target, so the end may only grow. Over a 10-byte
            // field, one of 6 bytes leaves the end at 10 and one of 12 moves it to 12.
            at = std::max(at, start + c.size * c.occurs);
            if (at > kCopybookLongestRecord)
                return Refusal{c.line, "record longer than " +
                                           std::to_string(kCopybookLongestRecord) + " bytes"};
        }
        n.size = at;
        return std::nullopt;
    }
    if (is_float) {
        n.field.kind = n.usage == Usage::float_single ? FieldKind::float_single
                                                      : FieldKind::float_double;
        n.field.length = n.usage == Usage::float_single ? 4 : 8;
    } else if (n.picture.empty()) {
        return Refusal{n.line, "no PIC clause for " + n.name};
    } else if (auto r = ReadPicture(n, n.usage)) {
        return r;
    }
    n.field.line = n.line;
    n.size = n.field.length;
    if (n.size * n.occurs > kCopybookLongestRecord)
        return Refusal{n.line,
                       "record longer than " + std::to_string(kCopybookLongestRecord) + " bytes"};
    return std::nullopt;
}

// The elementary fields of a measured tree, each occurrence with its
// subscripts.
std::optional<Refusal> Emit(const Node& n, std::uint64_t base, bool alternative,
                            const std::string& subscripts, RecordLayout& out) {
    // Once set on an item, it holds for the whole subtree.
    alternative = alternative || n.alternative;
    for (std::uint64_t k = 0; k < n.occurs; ++k) {
        std::string subs = subscripts;
        if (n.occurs > 1) {
            // Appended in two steps: GCC 12 at -O3 takes "," + string for
            // an overlapping copy.
            if (!subs.empty())
                subs += ',';
            // Subscripts count from 1 and run from the outermost table inwards: the third element
            // inside the second group gives "(2,3)". Items that don't repeat add none.
            subs += std::to_string(k + 1);
        }
        // For an item of 4 bytes at offset 10 in its parent, the occurrences start at base + 10,
        // base + 14 and so on.
        const std::uint64_t at = base + n.offset + k * n.size;
        if (n.children.empty()) {
            // The size limit alone would allow millions of one-byte fields; this stops the loops
            // before the list grows that far.
            if (out.fields.size() >= kCopybookMostFields)
                return Refusal{n.line, "more than " + std::to_string(kCopybookMostFields) +
                                           " fields"};
            RecordField f = n.field;
            f.name = subs.empty() ? n.name : n.name + "(" + subs + ")";
            f.offset = static_cast<std::uint32_t>(at);
            f.alternative = alternative;
            // The furthest end is kept, not the last one, because a redefinition emitted later may
            // end before the field it overlays.
            out.record_length = std::max(out.record_length, f.offset + f.length);
            out.fields.push_back(std::move(f));
            continue;
        }
        for (const auto& c : n.children)
            if (auto r = Emit(*c, at, alternative, subs, out))
                return r;
    }
    return std::nullopt;
}

// Runs the steps in order and passes on the first refusal. Emit may already have added fields to
// the layout when it refuses, so the caller must discard them.
std::optional<Refusal> Read(std::string_view text, RecordLayout& layout) {
    std::vector<Word> words;
    if (auto r = WordsOf(text, words))
        return r;
    std::vector<std::unique_ptr<Node>> roots;
    // The chain of items from a root down to the latest one, with levels rising. The pointers
    // don't own; the nodes belong to roots or to their parents.
    std::vector<Node*> open;
    std::vector<Word> entry;
    for (std::size_t k = 0; k < words.size(); ++k) {
        entry.push_back(words[k]);
        if (!words[k].ends_entry) {
            if (k + 1 == words.size())
                return Refusal{entry.front().line, "entry not ended by a period"};
            continue;
        }
        std::unique_ptr<Node> node;
        if (auto r = ReadEntry(entry, node))
            return r;
        entry.clear();
        if (!node)
            continue;
        // Items of the same or a deeper level can't hold this one. After 01, 05, 10, a new 05
        // removes the 10 and the old 05 and goes under the 01.
        while (!open.empty() && open.back()->level >= node->level)
            open.pop_back();
        Node* placed = node.get();
        if (open.empty()) {
            roots.push_back(std::move(node));
        } else {
            node->parent = open.back();
            open.back()->children.push_back(std::move(node));
        }
        open.push_back(placed);
    }
    const int last_line = std::max(1, words.empty() ? 1 : words.back().line);
    if (roots.empty())
        return Refusal{last_line, "no fields found"};
    // Roots follow one another; a later 01 record describes the same bytes
    // anew, as a REDEFINES does.
    Node top;
    top.line = roots.front()->line;
    const std::string first = roots.front()->name;
    for (std::size_t k = 0; k < roots.size(); ++k) {
        auto& r = roots[k];
        // Only level 01 is laid over the first record. Roots of other levels, as in a copybook
        // that starts at 05, are placed one after another.
        if (k > 0 && r->level == 1 && r->redefines.empty())
            r->redefines = first;
        r->parent = &top;
        top.children.push_back(std::move(r));
    }
    // Emit reads the offsets and sizes that Measure sets, so the order matters.
    if (auto r = Measure(top))
        return r;
    if (auto r = Emit(top, 0, false, "", layout))
        return r;
    return std::nullopt;
}

} // namespace

std::string CopybookRead::Message() const {
    return "line " + std::to_string(line) + ": " + reason;
}

CopybookRead ReadCopybook(std::string_view text) {
    CopybookRead read;
    if (auto r = Read(text, read.layout)) {
        read.line = r->line;
        read.reason = std::move(r->reason);
        // Drops the fields gathered before the refusal, so a failed read carries no partial
        // layout.
        read.layout = RecordLayout{};
        return read;
    }
    read.ok = true;
    return read;
}
