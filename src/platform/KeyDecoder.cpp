#include "KeyDecoder.h"

#include <algorithm>

#include "Glyphs.h"
#include "KeyCodes.h"

namespace dos::keys {
namespace {

namespace kc = dos::keycode;

constexpr int Ext(int code) {
    return kExtended | kc::ScanOf(code);
}

constexpr Sequence kStandard[] = {
    // Cursor keys: normal and application mode, and the plain "1" form.
    {"\033[A", Ext(kc::kUp)},
    {"\033[B", Ext(kc::kDown)},
    {"\033[C", Ext(kc::kRight)},
    {"\033[D", Ext(kc::kLeft)},
    {"\033[H", Ext(kc::kHome)},
    {"\033[F", Ext(kc::kEnd)},
    {"\033OA", Ext(kc::kUp)},
    {"\033OB", Ext(kc::kDown)},
    {"\033OC", Ext(kc::kRight)},
    {"\033OD", Ext(kc::kLeft)},
    {"\033OH", Ext(kc::kHome)},
    {"\033OF", Ext(kc::kEnd)},
    {"\033[1A", Ext(kc::kUp)},
    {"\033[1B", Ext(kc::kDown)},
    {"\033[1C", Ext(kc::kRight)},
    {"\033[1D", Ext(kc::kLeft)},
    {"\033[1H", Ext(kc::kHome)},
    {"\033[1F", Ext(kc::kEnd)},
    {"\033[Z", Ext(kc::kShiftTab)},
    // The editing keys (7 and 8 are Home and End on some terminals).
    {"\033[1~", Ext(kc::kHome)},
    {"\033[2~", Ext(kc::kIns)},
    {"\033[3~", Ext(kc::kDel)},
    {"\033[4~", Ext(kc::kEnd)},
    {"\033[5~", Ext(kc::kPgUp)},
    {"\033[6~", Ext(kc::kPgDn)},
    {"\033[7~", Ext(kc::kHome)},
    {"\033[8~", Ext(kc::kEnd)},
    // Function keys: the vt220 forms, the vt100 keypad's PF1-PF4 and the
    // linux console's F1-F5.
    {"\033[11~", Ext(kc::kF1)},
    {"\033[12~", Ext(kc::kF2)},
    {"\033[13~", Ext(kc::kF3)},
    {"\033[14~", Ext(kc::kF4)},
    {"\033[15~", Ext(kc::kF5)},
    {"\033[17~", Ext(kc::kF6)},
    {"\033[18~", Ext(kc::kF7)},
    {"\033[19~", Ext(kc::kF8)},
    {"\033[20~", Ext(kc::kF9)},
    {"\033[21~", Ext(kc::kF10)},
    {"\033[23~", Ext(kc::kF11)},
    {"\033[24~", Ext(kc::kF12)},
    {"\033OP", Ext(kc::kF1)},
    {"\033OQ", Ext(kc::kF2)},
    {"\033OR", Ext(kc::kF3)},
    {"\033OS", Ext(kc::kF4)},
    {"\033[[A", Ext(kc::kF1)},
    {"\033[[B", Ext(kc::kF2)},
    {"\033[[C", Ext(kc::kF3)},
    {"\033[[D", Ext(kc::kF4)},
    {"\033[[E", Ext(kc::kF5)},
    {"\033[1;3P", Ext(kc::kAltF1)},
    {"\033O3P", Ext(kc::kAltF1)},
    // The keypad in application mode gives its characters.
    {"\033OM", kc::kEnter},
    {"\033OX", '='},
    {"\033Oj", '*'},
    {"\033Ok", '+'},
    {"\033Ol", ','},
    {"\033Om", '-'},
    {"\033On", '.'},
    {"\033Oo", '/'},
    {"\033Op", '0'},
    {"\033Oq", '1'},
    {"\033Or", '2'},
    {"\033Os", '3'},
    {"\033Ot", '4'},
    {"\033Ou", '5'},
    {"\033Ov", '6'},
    {"\033Ow", '7'},
    {"\033Ox", '8'},
    {"\033Oy", '9'},
};

// Scan codes of F1-F12 and of their Shift, Ctrl and Alt forms.
constexpr int kFScan[12] = {kc::ScanOf(kc::kF1),  kc::ScanOf(kc::kF2),  kc::ScanOf(kc::kF3),
                            kc::ScanOf(kc::kF4),  kc::ScanOf(kc::kF5),  kc::ScanOf(kc::kF6),
                            kc::ScanOf(kc::kF7),  kc::ScanOf(kc::kF8),  kc::ScanOf(kc::kF9),
                            kc::ScanOf(kc::kF10), kc::ScanOf(kc::kF11), kc::ScanOf(kc::kF12)};
constexpr int kShiftFScan[12] = {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136};
constexpr int kCtrlFScan[12] = {94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 137, 138};
constexpr int kAltFScan[12] = {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140};

// The function keys by terminfo name: kf1-kf12, and the Shift, Ctrl and Alt
// forms that xterm-like terminals name kf13-kf24, kf25-kf36, kf49-kf60.
constexpr NamedKey kTerminfo[] = {
    {"kf1", kExtended | kFScan[0]},
    {"kf2", kExtended | kFScan[1]},
    {"kf3", kExtended | kFScan[2]},
    {"kf4", kExtended | kFScan[3]},
    {"kf5", kExtended | kFScan[4]},
    {"kf6", kExtended | kFScan[5]},
    {"kf7", kExtended | kFScan[6]},
    {"kf8", kExtended | kFScan[7]},
    {"kf9", kExtended | kFScan[8]},
    {"kf10", kExtended | kFScan[9]},
    {"kf11", kExtended | kFScan[10]},
    {"kf12", kExtended | kFScan[11]},
    {"kf13", kExtended | kShiftFScan[0]},
    {"kf14", kExtended | kShiftFScan[1]},
    {"kf15", kExtended | kShiftFScan[2]},
    {"kf16", kExtended | kShiftFScan[3]},
    {"kf17", kExtended | kShiftFScan[4]},
    {"kf18", kExtended | kShiftFScan[5]},
    {"kf19", kExtended | kShiftFScan[6]},
    {"kf20", kExtended | kShiftFScan[7]},
    {"kf21", kExtended | kShiftFScan[8]},
    {"kf22", kExtended | kShiftFScan[9]},
    {"kf23", kExtended | kShiftFScan[10]},
    {"kf24", kExtended | kShiftFScan[11]},
    {"kf25", kExtended | kCtrlFScan[0]},
    {"kf26", kExtended | kCtrlFScan[1]},
    {"kf27", kExtended | kCtrlFScan[2]},
    {"kf28", kExtended | kCtrlFScan[3]},
    {"kf29", kExtended | kCtrlFScan[4]},
    {"kf30", kExtended | kCtrlFScan[5]},
    {"kf31", kExtended | kCtrlFScan[6]},
    {"kf32", kExtended | kCtrlFScan[7]},
    {"kf33", kExtended | kCtrlFScan[8]},
    {"kf34", kExtended | kCtrlFScan[9]},
    {"kf35", kExtended | kCtrlFScan[10]},
    {"kf36", kExtended | kCtrlFScan[11]},
    {"kf49", kExtended | kAltFScan[0]},
    {"kf50", kExtended | kAltFScan[1]},
    {"kf51", kExtended | kAltFScan[2]},
    {"kf52", kExtended | kAltFScan[3]},
    {"kf53", kExtended | kAltFScan[4]},
    {"kf54", kExtended | kAltFScan[5]},
    {"kf55", kExtended | kAltFScan[6]},
    {"kf56", kExtended | kAltFScan[7]},
    {"kf57", kExtended | kAltFScan[8]},
    {"kf58", kExtended | kAltFScan[9]},
    {"kf59", kExtended | kAltFScan[10]},
    {"kf60", kExtended | kAltFScan[11]},
    {"khome", Ext(kc::kHome)},
    {"kcuu1", Ext(kc::kUp)},
    {"kpp", Ext(kc::kPgUp)},
    {"kcub1", Ext(kc::kLeft)},
    {"kcuf1", Ext(kc::kRight)},
    {"kend", Ext(kc::kEnd)},
    {"kcud1", Ext(kc::kDown)},
    {"knp", Ext(kc::kPgDn)},
    {"kich1", Ext(kc::kIns)},
    {"kdch1", Ext(kc::kDel)},
    {"kcbt", Ext(kc::kShiftTab)},
    {"kent", kc::kEnter},
    // The keypad's corners, and the names some terminals give Home and End.
    {"ka1", Ext(kc::kHome)},
    {"ka3", Ext(kc::kPgUp)},
    {"kc1", Ext(kc::kEnd)},
    {"kc3", Ext(kc::kPgDn)},
    {"kfnd", Ext(kc::kHome)},
    {"kslt", Ext(kc::kEnd)},
};

// Alt with a key of a sequence: the function keys and the cursor and
// editing keys have one.
int AltForm(int key) {
    struct Pair {
        int plain, alt;
    };
    static constexpr Pair kCursor[] = {
        {Ext(kc::kHome), kExtended | 151},  {Ext(kc::kUp), kExtended | 152},
        {Ext(kc::kPgUp), kExtended | 153},  {Ext(kc::kLeft), kExtended | 155},
        {Ext(kc::kRight), kExtended | 157}, {Ext(kc::kEnd), kExtended | 159},
        {Ext(kc::kDown), kExtended | 160},  {Ext(kc::kPgDn), kExtended | 161},
        {Ext(kc::kIns), kExtended | 162},   {Ext(kc::kDel), kExtended | 163},
    };
    for (int i = 0; i < 12; ++i)
        if (key == (kExtended | kFScan[i]))
            return kExtended | kAltFScan[i];
    for (const Pair& p : kCursor)
        if (key == p.plain)
            return p.alt;
    return kNoKey;
}

// Scan codes of the letters A-Z, for Alt and a letter.
constexpr int kLetterScan[26] = {
    kc::ScanOf(kc::kAltA), kc::ScanOf(kc::kAltB), kc::ScanOf(kc::kAltC), kc::ScanOf(kc::kAltD),
    kc::ScanOf(kc::kAltE), kc::ScanOf(kc::kAltF), kc::ScanOf(kc::kAltG), kc::ScanOf(kc::kAltH),
    kc::ScanOf(kc::kAltI), kc::ScanOf(kc::kAltJ), kc::ScanOf(kc::kAltK), kc::ScanOf(kc::kAltL),
    kc::ScanOf(kc::kAltM), kc::ScanOf(kc::kAltN), kc::ScanOf(kc::kAltO), kc::ScanOf(kc::kAltP),
    kc::ScanOf(kc::kAltQ), kc::ScanOf(kc::kAltR), kc::ScanOf(kc::kAltS), kc::ScanOf(kc::kAltT),
    kc::ScanOf(kc::kAltU), kc::ScanOf(kc::kAltV), kc::ScanOf(kc::kAltW), kc::ScanOf(kc::kAltX),
    kc::ScanOf(kc::kAltY), kc::ScanOf(kc::kAltZ)};
// Alt and 1-9, 0.
constexpr int kDigitScan[10] = {129, 120, 121, 122, 123, 124, 125, 126, 127, 128};

// Parameter and intermediate bytes of a control sequence after Esc '[',
// and the bytes that end one.
constexpr bool IsSequenceMiddle(char32_t c) {
    return c >= 0x20 && c <= 0x3F;
}
constexpr bool IsSequenceFinal(char32_t c) {
    return c >= 0x40 && c <= 0x7E;
}

constexpr bool IsContinuation(std::uint8_t b) {
    return b >= 0x80 && b <= 0xBF;
}

// The bytes a UTF-8 lead byte needs after it; 0 for a byte that leads none.
int ContinuationsOf(std::uint8_t b) {
    if (b >= 0xC2 && b <= 0xDF)
        return 1;
    if (b >= 0xE0 && b <= 0xEF)
        return 2;
    if (b >= 0xF0 && b <= 0xF4)
        return 3;
    return 0;
}

// Whether b may follow lead as its first continuation: no overlong form,
// no surrogate, nothing past U+10FFFF.
bool FitsAfterLead(std::uint8_t lead, std::uint8_t b) {
    switch (lead) {
    case 0xE0:
        return b >= 0xA0 && b <= 0xBF;
    case 0xED:
        return b >= 0x80 && b <= 0x9F;
    case 0xF0:
        return b >= 0x90 && b <= 0xBF;
    case 0xF4:
        return b >= 0x80 && b <= 0x8F;
    default:
        return IsContinuation(b);
    }
}

} // namespace

std::span<const Sequence> StandardSequences() {
    return kStandard;
}

std::span<const NamedKey> TerminfoKeys() {
    return kTerminfo;
}

int EscapeDelayMs(const char* text) {
    constexpr int kDefault = 25;
    constexpr int kMost = 60000;
    if (text == nullptr || *text == '\0')
        return kDefault;
    int ms = 0;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return kDefault;
        ms = std::min(ms * 10 + (*p - '0'), kMost);
    }
    return ms;
}

int DecodeCharacter(char32_t ch, bool alt) {
    if (alt) {
        if (ch >= 'a' && ch <= 'z')
            return kExtended | kLetterScan[ch - 'a'];
        if (ch >= 'A' && ch <= 'Z')
            return kExtended | kLetterScan[ch - 'A'];
        if (ch >= '0' && ch <= '9')
            return kExtended | kDigitScan[ch - '0'];
        if (ch == '-')
            return kExtended | 130;
        if (ch == '=')
            return kExtended | 131;
        if (ch == 8 || ch == 127)
            return Ext(kc::kAltBackspace);
        return kNoKey;
    }
    switch (ch) {
    case 0: // Ctrl-@ is an extended key on the PC
        return Ext(kc::kCtrlAt);
    case 10:
    case 13:
        return kc::kEnter;
    case 8:
    case 127:
        return kc::kBackspace;
    default:
        break;
    }
    if (ch < 128)
        return static_cast<int>(ch);
    // Only the upper half: a typed glyph must not act as a control key.
    const int code = glyphs::FromUnicode(ch);
    return code >= 128 ? code : kNoKey;
}

KeyParser::KeyParser(const std::vector<Sequence>& terminal, const Encoding& encoding,
                     int escape_delay_ms)
    : encoding_(encoding), escape_delay_ms_(escape_delay_ms) {
    // A locale with no character above 127 (the C locale) says nothing of
    // what the terminal sends: today's terminals send UTF-8, and what is no
    // UTF-8 is a meta byte.
    if (std::all_of(encoding_.upper.begin(), encoding_.upper.end(),
                    [](char32_t ch) { return ch == 0; }))
        encoding_.utf8 = true;
    auto add = [this](const Sequence& s) {
        // Only sequences of Esc and plain ASCII are told apart from typing.
        if (s.bytes.size() < 2 || s.bytes[0] != '\033')
            return;
        const std::string_view rest = s.bytes.substr(1);
        if (std::any_of(rest.begin(), rest.end(),
                        [](char c) { return static_cast<unsigned char>(c) >= 0x80 || c == 27; }))
            return;
        for (const Entry& e : entries_)
            if (e.bytes == rest)
                return; // the first one named wins
        entries_.push_back({std::string(rest), s.key});
    };
    for (const Sequence& s : terminal)
        add(s);
    for (const Sequence& s : kStandard)
        add(s);
}

void KeyParser::Feed(std::string_view bytes, std::vector<int>& keys) {
    for (const char c : bytes)
        FeedByte(static_cast<std::uint8_t>(c), keys);
}

int KeyParser::PendingWaitMs() const {
    // The rest of a sequence or of a character may come later than the
    // escape delay over a slow line.
    const int rest_wait = std::max(100, escape_delay_ms_);
    if (pending_length_ > 0)
        return rest_wait;
    if (!in_escape_)
        return -1;
    return after_esc_.empty() ? escape_delay_ms_ : rest_wait;
}

void KeyParser::Expire(std::vector<int>& keys) {
    FlushCharacter(keys);
    if (!in_escape_)
        return;
    in_escape_ = false;
    if (alt_prefix_)
        keys.push_back(kc::kEsc);
    if (after_esc_.empty())
        keys.push_back(kc::kEsc);
    else if (after_esc_.size() == 1)
        EmitAlt(static_cast<unsigned char>(after_esc_[0]), keys);
    // A longer start of a sequence is no key.
    after_esc_.clear();
    alt_prefix_ = false;
}

void KeyParser::FeedByte(std::uint8_t b, std::vector<int>& keys) {
    if (!encoding_.utf8 || (b < 0x80 && pending_length_ == 0)) {
        if (b < 0x80) {
            FeedUnit({b, false}, keys);
        } else if (const char32_t ch = encoding_.upper[b - 0x80]; ch != 0) {
            FeedUnit({ch, false}, keys);
        } else {
            FeedUnit({static_cast<char32_t>(b & 0x7F), true}, keys);
        }
        return;
    }
    if (pending_length_ > 0) {
        const bool fits = pending_length_ == 1 ? FitsAfterLead(pending_[0], b) : IsContinuation(b);
        if (!fits) {
            FlushCharacter(keys);
            FeedByte(b, keys);
            return;
        }
        pending_[pending_length_++] = b;
        if (pending_length_ <= pending_needed_)
            return;
        char32_t ch = pending_[0] & (0x7F >> pending_length_);
        for (int i = 1; i < pending_length_; ++i)
            ch = (ch << 6) | (pending_[i] & 0x3F);
        pending_length_ = 0;
        FeedUnit({ch, false}, keys);
        return;
    }
    if (const int needed = ContinuationsOf(b); needed > 0) {
        pending_[0] = b;
        pending_length_ = 1;
        pending_needed_ = needed;
        return;
    }
    // A byte no UTF-8 character starts with: Alt and its seven bits.
    FeedUnit({static_cast<char32_t>(b & 0x7F), true}, keys);
}

// A character cut short: each of its bytes is a meta byte.
void KeyParser::FlushCharacter(std::vector<int>& keys) {
    const int n = pending_length_;
    pending_length_ = 0;
    for (int i = 0; i < n; ++i)
        FeedUnit({static_cast<char32_t>(pending_[i] & 0x7F), true}, keys);
}

void KeyParser::FeedUnit(Unit u, std::vector<int>& keys) {
    if (in_escape_) {
        FeedAfterEsc(u, keys);
        return;
    }
    if (!u.meta && u.ch == kc::kEsc) {
        in_escape_ = true;
        alt_prefix_ = false;
        after_esc_.clear();
        return;
    }
    // A meta byte whose Alt form is no key is dropped, never Esc and a key.
    const int key = DecodeCharacter(u.ch, u.meta);
    if (key != kNoKey)
        keys.push_back(key);
}

void KeyParser::FeedAfterEsc(Unit u, std::vector<int>& keys) {
    const bool ascii = !u.meta && u.ch < 0x80;
    if (ascii && u.ch == kc::kEsc && after_esc_.empty()) {
        // Esc Esc: the first is a key unless a sequence follows the second.
        if (alt_prefix_)
            keys.push_back(kc::kEsc);
        alt_prefix_ = true;
        return;
    }
    if (!ascii) {
        // No sequence goes on with this: it ends what came after the Esc.
        if (after_esc_.empty()) {
            in_escape_ = false;
            if (alt_prefix_)
                keys.push_back(kc::kEsc);
            alt_prefix_ = false;
            if (u.meta) {
                keys.push_back(kc::kEsc);
                FeedUnit(u, keys);
            } else {
                EmitAlt(u.ch, keys);
            }
            return;
        }
        EndEscape(keys);
        FeedUnit(u, keys);
        return;
    }
    after_esc_.push_back(static_cast<char>(u.ch));
    Resolve(keys);
}

// Decides on what came after the Esc, or waits for more.
void KeyParser::Resolve(std::vector<int>& keys) {
    const std::string_view seen = after_esc_;
    bool prefix = false;
    for (const Entry& e : entries_) {
        if (e.bytes == seen) {
            in_escape_ = false;
            after_esc_.clear();
            EmitSequenceKey(e.key, keys);
            return;
        }
        prefix = prefix || e.bytes.starts_with(seen);
    }
    if (prefix)
        return;
    // No key's sequence: where does the control sequence end?
    std::size_t end = 0; // its length; 0 while it goes on
    bool complete = false;
    if (seen[0] == '[') {
        std::size_t i = 1;
        while (i < seen.size() && IsSequenceMiddle(static_cast<unsigned char>(seen[i])))
            ++i;
        if (i == seen.size())
            return;
        complete = IsSequenceFinal(static_cast<unsigned char>(seen[i]));
        end = complete ? i + 1 : i;
    } else if (seen[0] == 'O') {
        if (seen.size() == 1)
            return;
        complete = IsSequenceFinal(static_cast<unsigned char>(seen[1]));
        end = complete ? 2 : 1;
    } else {
        // Esc and a character that starts no sequence: Alt and it.
        const std::string rest(seen.substr(1));
        const char32_t first = static_cast<unsigned char>(seen[0]);
        in_escape_ = false;
        after_esc_.clear();
        if (alt_prefix_)
            keys.push_back(kc::kEsc);
        alt_prefix_ = false;
        EmitAlt(first, keys);
        Refeed(rest, keys);
        return;
    }
    // A sequence of no key is dropped whole, a broken one up to the byte
    // that broke it, which is read again as the next key.
    const std::string rest(seen.substr(end));
    in_escape_ = false;
    after_esc_.clear();
    if (alt_prefix_)
        keys.push_back(kc::kEsc);
    alt_prefix_ = false;
    Refeed(rest, keys);
}

// Ends an unfinished sequence because something else came.
void KeyParser::EndEscape(std::vector<int>& keys) {
    const bool intro = after_esc_[0] == '[' || after_esc_[0] == 'O';
    const std::string rest = intro ? std::string() : after_esc_.substr(1);
    const char32_t first = static_cast<unsigned char>(after_esc_[0]);
    in_escape_ = false;
    after_esc_.clear();
    if (alt_prefix_)
        keys.push_back(kc::kEsc);
    alt_prefix_ = false;
    if (!intro) {
        EmitAlt(first, keys);
        Refeed(rest, keys);
    }
}

// Alt and ch; Esc and then ch when Alt with ch is no key.
void KeyParser::EmitAlt(char32_t ch, std::vector<int>& keys) {
    const int alt = DecodeCharacter(ch, true);
    if (alt != kNoKey) {
        keys.push_back(alt);
        return;
    }
    keys.push_back(kc::kEsc);
    const int plain = DecodeCharacter(ch, false);
    if (plain != kNoKey)
        keys.push_back(plain);
}

void KeyParser::EmitSequenceKey(int key, std::vector<int>& keys) {
    if (alt_prefix_) {
        alt_prefix_ = false;
        if (const int alt = AltForm(key); alt != kNoKey) {
            keys.push_back(alt);
            return;
        }
        keys.push_back(kc::kEsc);
    }
    keys.push_back(key);
}

void KeyParser::Refeed(std::string_view rest, std::vector<int>& keys) {
    for (const char c : rest)
        FeedUnit({static_cast<unsigned char>(c), false}, keys);
}

} // namespace dos::keys
