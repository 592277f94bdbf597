// Shared set-up of the unit tests: a fresh headless screen, the toolkit up,
// the ten slots empty, and temporary files that remove themselves.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fileview/VoraFile.h"
#include "platform/HeadlessConsole.h"

namespace testsupport {

// A blank 80 x rows screen, an empty key script, the toolkit initialised
// once, every slot empty and current_file 0.
void ResetProgram(int rows = 25);

// The desktop as the start-up draws it, and with it the fixed lines and the
// display window.
void ShowDesktop();
void ShowMainScreen();

// The program's own text of a screen row, cells as bytes.
inline std::string Row(int y) {
    return dos::headless::RowText(y);
}

// The text of the message or error box the program waited on at `wait`,
// trailing blanks cut; "" when no box was up.
std::string BoxTextAtWait(std::size_t wait);

// A file in a fresh temporary directory, removed with the object.
class TempFile {
public:
    explicit TempFile(const std::vector<std::uint8_t>& bytes, const std::string& name = "data.bin");
    explicit TempFile(const std::string& text, const std::string& name = "data.txt");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }
    const std::string& dir() const { return dir_; }
    std::vector<std::uint8_t> Contents() const;

private:
    std::string dir_;
    std::string path_;
};

// A byte string written at an offset of a sparse file.
struct Piece {
    std::uint64_t offset;
    std::string bytes;
};

// Gives the file at path the length size as a hole (nothing big on disk),
// then writes the pieces at their offsets; false when the system refused.
bool MakeSparse(const std::string& path, std::uint64_t size, const std::vector<Piece>& pieces = {});

// The file's bytes at offset, as many as there are up to n: reads far into
// a large file without reading what lies before.
std::string BytesAt(const std::string& path, std::uint64_t offset, std::size_t n);

// The whole file at path; empty when there is none.
std::string ReadFile(const std::string& path);

// A sparse file of size bytes, zero but for the pieces, in a fresh
// temporary directory, removed with the object. The one helper for files
// too large to write out (past 1 MiB, past 4 GiB).
class SparseFile : public TempFile {
public:
    explicit SparseFile(std::uint64_t size, const std::vector<Piece>& pieces = {},
                        const std::string& name = "sparse.bin");
};

// A directory of its own for a test, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

// The movement of a key code (Home, Up, PgUp, Left, Right, End, Down, PgDn)
// on slot; false for any other code.
bool MoveByKey(VoraFile& slot, int key);

// Opens path into slot, as the start-up does; true when the slot holds it.
bool OpenInSlot(VoraFile& slot, const std::string& path);

// Runs body as an ordinary user, so that file modes bind it: as it is for a
// normal user; under root, in a child process as the user nobody, after
// giving it the directories (and all in them) that the body works in.
void AsUnprivilegedUser(std::initializer_list<std::string> dirs, const std::function<void()>& body);

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgram(); }
};

// The main screen as the program sets it up on 25 rows, a file in slot 0
// and the slot's redraw: the views' and the status line's tests.
class MainScreenTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        ShowMainScreen();
    }

    VoraFile& Slot() { return vorafile[0]; }

    void Open(const TempFile& file) { ASSERT_TRUE(OpenInSlot(Slot(), file.path())); }

    void Redraw() { Slot().Display(); }
};

// count cells of row y from column from (1-based), as bytes.
inline std::string Cols(int y, int from, int count) {
    return Row(y).substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(count));
}

} // namespace testsupport
