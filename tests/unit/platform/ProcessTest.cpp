/*
 * Starts small scripts and unstartable files with dos::RunProgram and checks its two outcomes: 0
 * once a program has run, or -1 with an error number when it could not start. Script writes each
 * program into the test's own temporary directory.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Dos.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::string Script(const TempDir& dir, const std::string& name, const std::string& text,
                   bool executable) {
    const std::string path = dir.Write(name, text);
    // Without this step the file must lack execute permission, which the "not executable" case
    // relies on.
    if (executable)
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
    return path;
}

TEST(ProcessTest, RunsTheProgramAndWaitsForIt) {
    TempDir dir;
    const std::string out = dir.path() + "/ran.txt";
    // No arguments reach it: $# is 0.
    const std::string script =
        Script(dir, "run.sh", "#!/bin/sh\necho \"args=$#\" > '" + out + "'\n", true);
    int error = -1;
    ASSERT_EQ(dos::RunProgram(script.c_str(), &error), 0);
    // The script's output can be read at once only because RunProgram waits for it to end.
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "args=0");
}

TEST(ProcessTest, AFailedStartGivesItsError) {
    TempDir dir;
    struct Case {
        const char* what;
        std::string program;
        int expected;
    };
    const Case cases[] = {
        {"missing", dir.path() + "/no-such-shell", 2},
        {"empty name", "", 2},
        {"not executable", Script(dir, "plain.sh", "#!/bin/sh\nexit 0\n", false), 5},
        {"no executable format", Script(dir, "junk.bin", std::string(64, 'x'), true), 21},
        {"a directory", dir.path(), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset for each case, so a number left by the one before cannot pass.
        int error = 0;
        EXPECT_EQ(dos::RunProgram(c.program.c_str(), &error), -1);
        EXPECT_EQ(error, c.expected);
    }
}

TEST(ProcessTest, AProgramThatFailsStillRan) {
    TempDir dir;
    const std::string script = Script(dir, "fail.sh", "#!/bin/sh\nexit 3\n", true);
    int error = 0;
    // The script's exit status of 3 is not passed on; 0 says only that it ran.
    EXPECT_EQ(dos::RunProgram(script.c_str(), &error), 0);
}

} // namespace
