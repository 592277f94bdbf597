// Turns the bytes a terminal sends into the console's key events: 1-255
// for a character, 0x100 | scan code for an extended key.
//
// One table of {sequence, key} decodes every control sequence, whether it
// arrives whole or split by a slow line: the terminal's own key strings
// from terminfo first, then the sequences terminals commonly send whatever
// their entry says. Esc followed by a key within the escape delay is Alt
// and that key; a byte that is no character of the locale's encoding is
// the meta form of Alt.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "KeyCodes.h"

namespace dos::keys {

constexpr int kNoKey = -1;
constexpr int kExtended = keycode::kExtendedEvent;

// A control sequence (Esc and the rest) and the key event it stands for.
struct Sequence {
    std::string_view bytes;
    int key;
};

// The sequences of the cursor, editing, function and keypad keys that
// terminals send, named or not by their terminfo entry.
std::span<const Sequence> StandardSequences();

// The terminfo key capabilities the console knows and the key of each.
struct NamedKey {
    const char* capability;
    int key;
};
std::span<const NamedKey> TerminfoKeys();

// The key event of a character ch (a Unicode code point), or with alt set
// of Alt and ch; kNoKey when the console has none (a character code page
// 437 lacks, Alt with a key that has no scan code).
int DecodeCharacter(char32_t ch, bool alt);

// How long a lone Esc waits for the key it may prefix, in milliseconds, as
// the ESCDELAY text gives it: a plain number, at most a minute; 25 when it
// is not set or not a number.
int EscapeDelayMs(const char* text);

// How the bytes 128-255 are characters.
struct Encoding {
    bool utf8 = true;
    // For a locale of one byte a character: the character of each byte
    // 128-255, 0 where the locale has none. With none at all (the C locale)
    // they are read as UTF-8.
    std::array<char32_t, 128> upper{};
};

class KeyParser {
public:
    // terminal: the terminal's own sequences, which win over the standard
    // ones; escape_delay_ms: how long a lone Esc waits for a key after it.
    KeyParser(const std::vector<Sequence>& terminal, const Encoding& encoding, int escape_delay_ms);

    // Takes bytes as read from the terminal; appends the keys they complete.
    void Feed(std::string_view bytes, std::vector<int>& keys);
    // How long to wait for more input before Expire(), in milliseconds;
    // -1 when nothing is pending.
    int PendingWaitMs() const;
    // Nothing more came in time: a lone Esc is Esc, a lone Esc and
    // introducer are Alt and the introducer, a sequence cut short is
    // dropped, a character cut short is the meta form of its bytes.
    void Expire(std::vector<int>& keys);

private:
    struct Unit {
        char32_t ch;
        bool meta; // ch is the seven bits of a meta byte
    };
    struct Entry {
        std::string bytes; // after the Esc
        int key;
    };

    void FeedByte(std::uint8_t b, std::vector<int>& keys);
    void FlushCharacter(std::vector<int>& keys);
    void FeedUnit(Unit u, std::vector<int>& keys);
    void FeedAfterEsc(Unit u, std::vector<int>& keys);
    void Resolve(std::vector<int>& keys);
    void EndEscape(std::vector<int>& keys);
    void EmitAlt(char32_t ch, std::vector<int>& keys);
    void EmitSequenceKey(int key, std::vector<int>& keys);
    void Refeed(std::string_view rest, std::vector<int>& keys);

    std::vector<Entry> entries_;
    Encoding encoding_;
    int escape_delay_ms_;

    // A UTF-8 character in the making.
    std::uint8_t pending_[4] = {};
    int pending_length_ = 0;
    int pending_needed_ = 0;

    // After an Esc: the bytes since, and whether an Esc came before it.
    bool in_escape_ = false;
    bool alt_prefix_ = false;
    std::string after_esc_;
};

} // namespace dos::keys
