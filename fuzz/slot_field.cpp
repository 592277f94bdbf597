// The comparison dialog's slot field: whatever is typed, it names a slot
// there is (0 to 9) or none, exactly when the text is a number from 1 to
// 10 between blanks, as a simple reading of its digits gives.
#include <cstdint>
#include <string>

#include "Property.h"
#include "tools/SlotField.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<int> slot = ParseSlotNumber(text);
    if (slot)
        Expect(*slot >= 0 && *slot <= 9, "a slot there is");

    const std::size_t first = text.find_first_not_of(' ');
    const std::size_t last = text.find_last_not_of(' ');
    const std::string digits =
        first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    bool number = !digits.empty();
    unsigned long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            number = false;
            break;
        }
        if (value <= 100)
            value = value * 10 + static_cast<unsigned long>(c - '0');
    }
    const bool names_slot = number && value >= 1 && value <= 10;
    Expect(slot.has_value() == names_slot, "a slot exactly for the numbers 1 to 10");
    if (slot && names_slot)
        Expect(*slot == static_cast<int>(value) - 1, "the slot the number names");
    return 0;
}
