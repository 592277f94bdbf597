// Paths, the environment and the system's numbers in DOS words.
#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "platform/Dos.h"

namespace {

TEST(SystemTest, PathsSplitIntoDirectoryNameAndExtension) {
    const struct {
        const char* path;
        const char *dir, *name, *ext;
    } cases[] = {
        {"/home/user/DATA.BIN", "/home/user/", "DATA", ".BIN"},
        {"data.bin", "", "data", ".bin"},
        {"archive.tar.gz", "", "archive.tar", ".gz"},
        {"/etc/.profile", "/etc/", ".profile", ""}, // a leading dot is no extension
        {"dir.d/README", "dir.d/", "README", ""},
        {"/", "/", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char drive[256] = "x", dir[256], name[256], ext[256];
        dos::fnsplit(c.path, drive, dir, name, ext);
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(ext, c.ext);
    }
}

TEST(SystemTest, TheProgramsOwnEnvironmentAndPath) {
    EXPECT_EQ(dos::putenv("VORA_SYSTEM_TEST=[a=b]$p$g"), 0);
    EXPECT_STREQ(dos::getenv("VORA_SYSTEM_TEST"), "[a=b]$p$g");
    EXPECT_EQ(dos::putenv("VORA_SYSTEM_TEST"), -1) << "no '=': nothing to set";
    EXPECT_STREQ(dos::getenv("VORA_SYSTEM_TEST"), "[a=b]$p$g");
    // The running program, whatever argv[0] says.
    const std::string self = dos::ProgramPath();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self.front(), '/');
    EXPECT_EQ(self.substr(self.rfind('/') + 1), "vora_unit");
}

// DOS's numbers: file not found 2, access denied 5, not enough memory 8,
// not an executable format 21.
TEST(SystemTest, TheSystemsErrorsInDosWords) {
    const struct {
        int system;
        int dos;
    } cases[] = {
        {ENOENT, 2},   {EACCES, 5},  {EPERM, 5}, {ENOMEM, 8},
        {ENOEXEC, 21}, {ENOTDIR, 1}, {ELOOP, 1}, {0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        EXPECT_EQ(dos::DosErrorOf(c.system), c.dos);
    }
}

} // namespace
