// The program's key reader: a key in the program's codes, and keys typed
// ahead dropped.
#include "shell/Keys.h"

#include <vector>

#include "Keys.h"
#include "TestSupport.h"

using dos::headless::KeysLeft;
using dos::headless::PushKeys;
using dos::headless::PushTypeAhead;

namespace {

using namespace testkeys;
using KeysTest = testsupport::ProgramTest;

TEST_F(KeysTest, AKeyInTheProgramsCodes) {
    const std::vector<int> keys = {'a', kF1, kAltX, kUp, kEsc, 255};
    PushKeys(keys);
    for (const int want : keys)
        EXPECT_EQ(Vora_getch(), want);
    EXPECT_EQ(KeysLeft(), 0u);
}

TEST_F(KeysTest, DiscardDropsOnlyWhatWasTypedAhead) {
    PushTypeAhead({'x', kDown, kEsc});
    PushKeys({'y'});
    DiscardWaitingKeys();
    EXPECT_EQ(KeysLeft(), 1u);
    EXPECT_EQ(Vora_getch(), 'y');
    DiscardWaitingKeys(); // nothing waiting: returns at once
    EXPECT_EQ(KeysLeft(), 0u);
}

} // namespace
