// Tests run in a fresh temporary directory made the current one, with
// helpers to fill it and to read the names the directory scan listed.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DirectoryScan.h"
#include "TestSupport.h"
#include "platform/Dos.h"

namespace testsupport {

class ScratchDirectoryTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        here = std::filesystem::canonical(dir.path()).string();
        ASSERT_EQ(dos::chdir(here.c_str()), 0);
    }
    void TearDown() override {
        files.clear();
        std::filesystem::current_path(keep);
    }

    void MakeDir(const std::string& name) const {
        std::filesystem::create_directories(here + "/" + name);
    }
    void MakeFile(const std::string& name, std::size_t size = 1) const {
        std::ofstream(here + "/" + name, std::ios::binary) << std::string(size, 'x');
    }
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const auto& rec : files)
            names.push_back(rec->name);
        return names;
    }

    std::filesystem::path keep = std::filesystem::current_path();
    TempDir dir;
    std::string here;
};

} // namespace testsupport
