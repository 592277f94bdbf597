/*
 * Puts the program's global state back to a start, draws its screens, and gives tests files to
 * work on and ways to read results back. ResetProgram has to run before the drawing functions,
 * because they draw through the MainWindow it creates. Temporary files and directories each get a
 * fresh directory from MakeTempDir, which the owning object's destructor removes. SparseFile
 * builds on TempFile: the base makes an empty file and MakeSparse then gives it its length and
 * pieces.
 */
#include "TestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "KVWINDOW/KVWINDOW.h"
#include "Keys.h"
#include "MainLoop.h"
#include "fileview/OpenReport.h"
#include "shell/Keys.h"
#include "shell/Screen.h"

namespace testsupport {

void ResetProgram(int rows) {
    dos::headless::Reset(rows);
    DisplayWindow = nullptr;
    MainWindow = InitKVWindows();
    for (auto& slot : vorafile) {
        // The slot is destroyed and constructed again in place, so it starts from its
        // constructor's state while its address in the array stays the same.
        slot.~VoraFile();
        new (&slot) VoraFile();
    }
    current_file = 0;
    total_files_open = 0;
    newfile = 0;
    displaying_main_screen = 0;
    ShowFileMenu = 0;
    WINDOWSIZE = WindowSizeFor(rows);
}

void ShowDesktop() {
    MainWindow->DrawDesktop(3, 0, static_cast<char>(177));
    MainWindow->Show(1, 1);
}

void ShowMainScreen() {
    ShowDesktop();
    CreateTitles();
}

// Root passes file permission checks, so body runs in a forked child that has given up root; the
// parent keeps its rights. Without root there is nothing to drop and body runs directly.
void AsUnprivilegedUser(std::initializer_list<std::string> dirs, const std::function<void()>& body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    constexpr uid_t kNobody = 65534;
    for (const std::string& dir : dirs) {
        ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0) << dir;
        // lchown changes a symbolic link itself, so a link's target outside dir keeps its owner.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
            ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    }
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The user id goes last: after setuid the process may no longer change its groups.
        const bool dropped =
            ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
        if (dropped)
            body();
        else
            ADD_FAILURE() << "could not become the user nobody";
        // _exit runs no destructors, so the child's copies of the temporary directory objects
        // can't delete what the parent still uses. It doesn't flush stdio either, hence the flush
        // here.
        std::fflush(stdout);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Failures recorded in the child stay in its memory; only the exit status carries them to the
    // parent.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the checks failed as the user nobody (see above)";
}

namespace {

std::string MakeTempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "vora-test-XXXXXX").string();
    if (!::mkdtemp(templ.data()))
        throw std::runtime_error("mkdtemp failed");
    return templ;
}

void WriteBytes(const std::string& path, const char* data, size_t n) {
    std::ofstream out(path, std::ios::binary);
    out.write(data, static_cast<std::streamsize>(n));
}

} // namespace

TempFile::TempFile(const std::vector<std::uint8_t>& bytes, const std::string& name)
    : dir_(MakeTempDir()), path_(dir_ + "/" + name) {
    WriteBytes(path_, reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TempFile::TempFile(const std::string& text, const std::string& name)
    : dir_(MakeTempDir()), path_(dir_ + "/" + name) {
    WriteBytes(path_, text.data(), text.size());
}

TempFile::~TempFile() {
    // With an error_code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::vector<std::uint8_t> TempFile::Contents() const {
    std::ifstream in(path_, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// ftruncate sets the length without writing data, so the gaps between pieces read as zeros. A
// short write counts as failure.
bool MakeSparse(const std::string& path, std::uint64_t size, const std::vector<Piece>& pieces) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    for (const Piece& piece : pieces)
        ok = ok && ::pwrite(fd, piece.bytes.data(), piece.bytes.size(),
                            static_cast<off_t>(piece.offset)) ==
                       static_cast<ssize_t>(piece.bytes.size());
    // close comes first in the test so that it runs even when ok is already false.
    return ::close(fd) == 0 && ok;
}

std::string BytesAt(const std::string& path, std::uint64_t offset, std::size_t n) {
    std::string bytes(n, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const ssize_t got = ::pread(fd, bytes.data(), n, static_cast<off_t>(offset));
    ::close(fd);
    // Near the end of the file fewer bytes come back: 10 asked for at offset 4995 of 5000 give 5.
    // A read error gives none.
    bytes.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

SparseFile::SparseFile(std::uint64_t size, const std::vector<Piece>& pieces, const std::string& name)
    : TempFile(std::vector<std::uint8_t>{}, name) {
    if (!MakeSparse(path(), size, pieces))
        ADD_FAILURE() << "could not make a sparse file of " << size << " bytes";
}

TempDir::TempDir() : path_(MakeTempDir()) {}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
    const std::string p = path_ + "/" + name;
    WriteBytes(p, text.data(), text.size());
    return p;
}

bool MoveByKey(VoraFile& slot, int key) {
    switch (key) {
    case testkeys::kHome:
        slot.Home();
        return true;
    case testkeys::kUp:
        slot.MoveCursorUp();
        return true;
    case testkeys::kPgUp:
        slot.PageUp();
        return true;
    case testkeys::kLeft:
        slot.MoveCursorLeft();
        return true;
    case testkeys::kRight:
        slot.MoveCursorRight();
        return true;
    case testkeys::kEnd:
        slot.End();
        return true;
    case testkeys::kDown:
        slot.MoveCursorDown();
        return true;
    case testkeys::kPgDn:
        slot.PageDown();
        return true;
    default:
        return false;
    }
}

bool OpenInSlot(VoraFile& slot, const std::string& path) {
    return slot.SetFileName(path.c_str()) == 1 && OpenAndReport(slot) == 1;
}

std::string BoxTextAtWait(std::size_t wait) {
    const auto trim = [](std::string t) {
        while (!t.empty() && t.back() == ' ')
            t.pop_back();
        return t;
    };
    for (int y = 1; y + 2 <= 25; ++y) {
        const std::string top = dos::headless::RowTextAtWait(wait, y);
        if (top.find("MESSAGE") == std::string::npos && top.find("ERROR") == std::string::npos)
            continue;
        const std::string row = dos::headless::RowTextAtWait(wait, y + 2);
        const std::size_t a = row.find('\xBA');
        // If no left frame was found, a + 1 wraps to 0 and this search fails too.
        const std::size_t b = row.find('\xBA', a + 1);
        if (a == std::string::npos || b == std::string::npos)
            continue;
        // Skips the frame and the column after it: frames at 10 and 30 give columns 12 to 29.
        return trim(row.substr(a + 2, b - a - 2));
    }
    return "";
}

} // namespace testsupport
