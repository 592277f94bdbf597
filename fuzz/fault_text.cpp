// The file seam's fault text: a text built of valid entries plans exactly
// those faults, in order; the same text with any one entry broken is
// refused whole and plans nothing. Any other text either plans one fault an
// entry, which written out again plans the same, or plans nothing.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Property.h"
#include "platform/FileSeam.h"

namespace {

using dos::seam::Call;
using dos::seam::Fault;

constexpr const char* kCalls[] = {"read", "write", "sync", "rename", "truncate", "close"};

bool Same(const std::vector<Fault>& a, const std::vector<Fault>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].call != b[i].call || a[i].nth != b[i].nth || a[i].error != b[i].error ||
            a[i].partial != b[i].partial)
            return false;
    return true;
}

std::string TextOf(const Fault& f) {
    std::string text = std::string(kCalls[static_cast<int>(f.call)]) + " " + std::to_string(f.nth) +
                       " " + std::to_string(f.error);
    if (f.partial >= 0)
        text += " " + std::to_string(f.partial);
    return text;
}

// Reads the input a byte at a time, 0 once it is used up.
struct Bytes {
    const std::uint8_t* data;
    std::size_t size;
    unsigned Next() {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    std::uint32_t Number() {
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= std::uint32_t{Next()} << (8 * i);
        return n;
    }
};

// The ways to break one entry.
std::string Broken(const Fault& f, unsigned how) {
    const std::string call = kCalls[static_cast<int>(f.call)];
    const std::string nth = std::to_string(f.nth), error = std::to_string(f.error);
    switch (how % 12) {
    case 0:
        return call.substr(0, call.size() - 1) + " " + nth + " " + error; // no such call
    case 1:
        return "W" + call.substr(1) + " " + nth + " " + error; // the name's case
    case 2:
        return call + " 0 " + error; // the first call is 1
    case 3:
        return call + " 1234567890 " + error; // ten digits
    case 4:
        return call + " " + nth + "x " + error;
    case 5:
        return call + " " + nth + " -" + error + "1"; // a negative errno
    case 6:
        return call + " " + nth + " " + error + " -1"; // a negative part
    case 7:
        return call + " " + nth + " " + error + " 1 2"; // five words
    case 8:
        return call + " " + nth; // two words
    case 9:
        return ""; // an empty entry
    case 10:
        return call + "\t" + nth + " " + error; // only blanks part the words
    default:
        return call + " +" + nth + " " + error; // no plus sign
    }
}

void CheckBuilt(Bytes in) {
    const unsigned entries = 1 + in.Next() % 8;
    const unsigned broken_at = in.Next() % 16; // at or past entries: none
    const unsigned how = in.Next();
    std::vector<Fault> faults;
    std::string text;
    for (unsigned i = 0; i < entries; ++i) {
        Fault f;
        f.call = static_cast<Call>(in.Next() % 6);
        f.nth = 1 + static_cast<int>(in.Number() % 999999999);
        f.error = static_cast<int>(in.Number() % 1000000000);
        const unsigned p = in.Next();
        f.partial = p % 2 ? static_cast<long>(in.Number() % 1000000000) : -1;
        faults.push_back(f);
        const std::string blanks(in.Next() % 3, ' ');
        if (i > 0)
            text += ";";
        text += blanks + (i == broken_at ? Broken(f, how) : TextOf(f)) + blanks;
    }
    dos::seam::Clear();
    const bool planned = dos::seam::PlanText(text.c_str());
    if (broken_at < entries) {
        Expect(!planned, "a text with a broken entry is refused");
        Expect(dos::seam::PlannedFaults().empty(), "a refused text plans nothing");
    } else {
        Expect(planned, "a text of valid entries is taken");
        Expect(Same(dos::seam::PlannedFaults(), faults), "it plans its entries, in order");
    }
    dos::seam::Clear();
}

void CheckAny(const std::string& text) {
    dos::seam::Clear();
    const bool planned = dos::seam::PlanText(text.c_str());
    const std::vector<Fault> faults = dos::seam::PlannedFaults();
    dos::seam::Clear();
    if (!planned) {
        Expect(faults.empty(), "a refused text plans nothing");
        return;
    }
    std::size_t entries = 1;
    for (const char c : text)
        entries += c == ';' ? 1 : 0;
    Expect(faults.size() == entries, "one fault an entry");
    std::string again;
    for (const Fault& f : faults)
        again += (again.empty() ? "" : ";") + TextOf(f);
    Expect(dos::seam::PlanText(again.c_str()), "the faults written out are taken again");
    Expect(Same(dos::seam::PlannedFaults(), faults), "and plan the same");
    dos::seam::Clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    if (data[0] & 1)
        CheckBuilt({data + 1, size - 1});
    else
        CheckAny(std::string(reinterpret_cast<const char*>(data + 1),
                             strnlen(reinterpret_cast<const char*>(data + 1), size - 1)));
    return 0;
}
