/*
 * Checks how typed text becomes a slot index: 1 to 10 give 0 to 9, with outer blanks and leading
 * zeros accepted, while signs, inner blanks, trailing letters and numbers out of range give no
 * value.
 */
#include "tools/SlotField.h"

#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(SlotField, NamesSlotsOneToTenOnly) {
    const struct {
        const char* text;
        std::optional<int> slot;
    } cases[] = {
        {"1", 0},        {"2", 1},          {"10", 9},         {" 3 ", 2},  {"09", 8},
        {"010", 9},      {"", std::nullopt}, {"  ", std::nullopt}, {"0", std::nullopt},
        {"11", std::nullopt}, {"100", std::nullopt}, {"-1", std::nullopt}, {"+2", std::nullopt},
        {"1 0", std::nullopt}, {"2x", std::nullopt}, {"0x1", std::nullopt},
        {"99999999999999999999", std::nullopt}, {"\xB3", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseSlotNumber(c.text), c.slot);
    }
}

} // namespace
