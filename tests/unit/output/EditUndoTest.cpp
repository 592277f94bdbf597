// Undo and redo, insert and delete in the byte editor, saves of a changed
// length and the last save taken back, against plain byte arrays.
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Keys.h"
#include "TestSupport.h"
#include "output/EditHistory.h"
#include "platform/FileSeam.h"

using dos::headless::KeysLeft;
using dos::headless::PushKeys;
using dos::headless::RowTextAtWait;
using dos::headless::WaitCount;
using testsupport::BytesAt;
using testsupport::OpenInSlot;
using testsupport::ProgramTest;
using testsupport::TempDir;

namespace fs = std::filesystem;

namespace {

using namespace testkeys;
// Control with a letter sends that letter's place in the alphabet, and R is the 18th.
constexpr int kCtrlR = 18;
// The 1 is 64 bits wide because shifting an int by 32 would be undefined.
constexpr std::uint64_t k4GiB = 1ull << 32;

// Looks through rows 1 to 25 of the screen kept at each wait for a key, so a text counts even if a
// later screen replaced it. It must stand within one row, and the result does not tell when it was
// shown.
bool Showed(const std::string& text) {
    for (std::size_t w = 0; w < WaitCount(); ++w)
        for (int y = 1; y <= 25; ++y)
            if (RowTextAtWait(w, y).find(text) != std::string::npos)
                return true;
    return false;
}

// A tiny random source, the same on every run.
struct Random {
    std::uint32_t seed;
    std::uint32_t Next(std::uint32_t n) {
        // The product wraps at 32 bits by the rules of unsigned arithmetic, so every platform gets
        // the same numbers. The upper 16 bits give the result, below n, and n must not be 0. Seed
        // 1 becomes 1103527590, whose upper half is 16838, so Next(40) gives 38.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    }
};

// The history against a copy kept whole before every step.
TEST(EditHistoryTest, RandomStepsMatchSnapshots) {
    for (std::uint32_t run = 0; run < 200; ++run) {
        // Each run has its own seed, so the run and step printed on a failure are enough to repeat
        // it.
        Random r{run + 1};
        // One to forty bytes, never none: the offset is drawn below the size, and Next cannot
        // divide by 0.
        std::vector<std::uint8_t> original(1 + r.Next(40));
        for (auto& b : original)
            b = static_cast<std::uint8_t>(r.Next(4));
        // The history and the plain copy start equal and get the same steps. The copy is undone by
        // putting a whole earlier state back, so it shares no logic with the history.
        EditHistory h(original);
        std::vector<std::uint8_t> copy = original;
        // done holds the state before each step that can be undone, undone the states that undo
        // has left. A new change empties undone, as it must end any redo.
        std::vector<std::vector<std::uint8_t>> done, undone;
        for (int step = 0; step < 60; ++step) {
            // The offset is below the size, so an insert goes before an existing byte and never
            // after the last one. Offset and value are drawn before the step is chosen, even where
            // undo or redo ignores them.
            const std::size_t at = r.Next(static_cast<std::uint32_t>(copy.size()));
            const auto value = static_cast<std::uint8_t>(r.Next(4));
            switch (r.Next(5)) {
            case 0:
                // With only four byte values, about one overwrite in four writes what is already
                // there. That must count as no step: it adds nothing to undo and leaves the redo
                // list alone, though the history still gets the call.
                if (copy[at] != value) {
                    done.push_back(copy), undone.clear();
                    copy[at] = value;
                }
                h.Overwrite(at, value);
                break;
            case 1:
                done.push_back(copy), undone.clear();
                copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(at), value);
                h.Insert(at, value);
                break;
            case 2:
                // The last byte left is never deleted, which keeps the copy from becoming empty.
                if (copy.size() > 1) {
                    done.push_back(copy), undone.clear();
                    copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(at));
                    h.Delete(at);
                }
                break;
            case 3:
                // Undo is also called with nothing to undo, where it must return an empty optional
                // and leave the bytes as they are.
                EXPECT_EQ(h.Undo().has_value(), !done.empty());
                if (!done.empty()) {
                    undone.push_back(copy);
                    copy = done.back();
                    done.pop_back();
                }
                break;
            default:
                EXPECT_EQ(h.Redo().has_value(), !undone.empty());
                if (!undone.empty()) {
                    done.push_back(copy);
                    copy = undone.back();
                    undone.pop_back();
                }
                break;
            }
            // Stops at the first mismatch, since after it every later step would fail as well.
            ASSERT_EQ(h.Bytes(), copy) << "run " << run << " step " << step;
            // Changed goes by content and not by the number of steps: a byte taken from 1 to 2 and
            // back to 1 leaves two steps to undo but no change.
            EXPECT_EQ(h.Changed(), copy != original);
            // The one stretch that differs gives the copy from the original.
            const EditHistory::Stretch d = h.Difference();
            // Takes d.removed bytes out of the original at d.at, then puts d.inserted bytes of the
            // copy there. From 1 2 3 to 1 9 9 3, a stretch at 1 with one removed and two inserted
            // fits. With no difference the rebuilt bytes must still equal the copy.
            std::vector<std::uint8_t> rebuilt = original;
            rebuilt.erase(rebuilt.begin() + static_cast<std::ptrdiff_t>(d.at),
                          rebuilt.begin() + static_cast<std::ptrdiff_t>(d.at + d.removed));
            rebuilt.insert(rebuilt.begin() + static_cast<std::ptrdiff_t>(d.at),
                           copy.begin() + static_cast<std::ptrdiff_t>(d.at),
                           copy.begin() + static_cast<std::ptrdiff_t>(d.at + d.inserted));
            EXPECT_EQ(rebuilt, copy);
        }
    }
}

// A byte is typed as two hex digits, each shown at once, yet one undo must take back both. The
// third argument of Overwrite joins the write to the step before it, so these four calls make two
// steps, one overwrite and one insert.
TEST(EditHistoryTest, TheSecondDigitCompletesItsStep) {
    EditHistory h(std::vector<std::uint8_t>{0x00, 0x00});
    h.Overwrite(0, 0x40);
    h.Overwrite(0, 0x41, true);
    h.Insert(1, 0x70);
    h.Overwrite(1, 0x7A, true);
    EXPECT_EQ(h.Bytes(), (std::vector<std::uint8_t>{0x41, 0x7A, 0x00}));
    // Undo returns the offset of the step it took back. The joined 0x7A goes together with the
    // insert of 0x70.
    EXPECT_EQ(h.Undo(), 1u);
    EXPECT_EQ(h.Bytes(), (std::vector<std::uint8_t>{0x41, 0x00}));
    // This 0 is an offset held in the optional, unlike the empty optional of the last line, which
    // says that no step is left.
    EXPECT_EQ(h.Undo(), 0u);
    EXPECT_FALSE(h.Changed());
    EXPECT_FALSE(h.Undo());
}

// The file as the tests follow it: the bytes from near_start on, as many
// as near holds, the file's length, and a far piece that moves with it.
struct FileModel {
    std::uint64_t near_start = 0;
    std::string near;
    // Kept apart from near.size(), because in the sparse case near is only a small piece of the
    // file.
    std::uint64_t length = 0;
    std::uint64_t far = 0; // 0: none
    std::string far_bytes;
};

class EditUndoTest : public ProgramTest {
protected:
    // Reads only the two known pieces and the length, so the check costs the same for a file of 4
    // GiB as for a small one.
    void ExpectOnDisk(const std::string& path, const FileModel& m) {
        EXPECT_EQ(fs::file_size(path), m.length);
        EXPECT_EQ(BytesAt(path, m.near_start, m.near.size()), m.near);
        if (m.far != 0) {
            EXPECT_EQ(BytesAt(path, m.far, m.far_bytes.size()), m.far_bytes);
        }
    }
};

// One session's keys, worked out on the model: overwrite, insert, delete,
// undo, redo and moves in the first lines shown.
std::vector<int> Session(Random& r, std::string& copy) {
    // copy must hold at least one byte. It is changed in place to what the editor should end with,
    // while the returned keys stop at Esc. The answer to a save question is the caller's to add,
    // as only a copy that differs leads to one.
    std::vector<int> keys;
    std::vector<std::string> done, undone;
    // The cursor as the model follows it, counted from the first byte of copy. It must stay on an
    // existing byte, or the keys and the model part ways.
    std::size_t cur = 0;
    const char* hex = "0123456789ABCDEF";
    for (int op = 0; op < 14; ++op) {
        const int b = static_cast<int>(r.Next(256));
        switch (r.Next(7)) {
        case 0:
        case 1: // a byte typed over the cursor's
            // The high digit is typed first: 0xA7 becomes A and then 7.
            keys.insert(keys.end(), {hex[b >> 4], hex[b & 15]});
            // Typing the byte that is already there makes no undo step but still moves the cursor
            // on.
            if (copy[cur] != static_cast<char>(b)) {
                done.push_back(copy), undone.clear();
                copy[cur] = static_cast<char>(b);
            }
            // On the last byte the cursor stays where it is, so typing over never makes the file
            // longer.
            cur = std::min(cur + 1, copy.size() - 1);
            break;
        case 2: // a byte inserted before it
            // Insert mode is switched on and off again around each byte, so every operation starts
            // with typing over.
            keys.insert(keys.end(), {kIns, hex[b >> 4], hex[b & 15], kIns});
            done.push_back(copy), undone.clear();
            copy.insert(cur, 1, static_cast<char>(b));
            cur = cur + 1;
            break;
        case 3:
            // The key is sent even when one byte is left, where the editor must do nothing.
            keys.push_back(kDel);
            if (copy.size() > 1) {
                done.push_back(copy), undone.clear();
                copy.erase(cur, 1);
                // Deleting the last byte leaves the cursor beyond the end, so it steps back to the
                // new last byte.
                cur = std::min(cur, copy.size() - 1);
            }
            break;
        case 4:
        case 5: {
            // Undo is chosen about twice as often as redo, and either key is sent even when its
            // list is empty.
            const bool undo = r.Next(3) != 0;
            keys.push_back(undo ? kBackspace : kCtrlR);
            auto& from = undo ? done : undone;
            auto& to = undo ? undone : done;
            if (!from.empty()) {
                to.push_back(copy);
                copy = from.back();
                from.pop_back();
            }
            // Where the step was is the editor's to say: back to the first byte.
            keys.insert(keys.end(), 40, kLeft);
            // Fourteen operations move the cursor by fourteen bytes at most, so forty presses
            // surely reach the first byte. The spare ones must do nothing there.
            cur = 0;
            break;
        }
        default:
            if (cur < 20 && cur + 1 < copy.size()) {
                keys.push_back(kRight);
                ++cur;
            }
            break;
        }
    }
    keys.push_back(kEsc);
    return keys;
}

// Random scripts of edits, saves and saves undone, on small files, past the
// first read block, past 1 MiB and past 4 GiB (sparse, holes kept).
TEST_F(EditUndoTest, RandomScriptsMatchAPlainByteArray) {
    struct Case {
        const char* name;
        // at is the offset where the editing starts. 31984 is one row of 16 bytes before 32000, so
        // the edits cross that border.
        std::uint64_t size, at;
        bool sparse;
    } cases[] = {
        {"small", 300, 0, false},
        {"past 32000", 40000, 31984, false},
        {"past 1 MiB", (1 << 20) + 5000, (1 << 20) + 16, false},
        {"past 4 GiB", k4GiB + 100000, k4GiB + 32, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.path() + "/f.bin";
        FileModel m;
        m.length = c.size;
        if (c.sparse) {
            // near runs from 992 bytes below 4 GiB to 3104 above it. The edits start 1024 bytes
            // into it, and the 2000 bytes they may touch end well inside.
            m.near_start = c.at - 1024;
            for (int i = 0; i < 4096; ++i)
                m.near += static_cast<char>('a' + i % 26);
            // This piece lies far behind the edits and shows whether the tail of the file moved by
            // exactly the change in length.
            m.far = c.size - 1000;
            m.far_bytes = "FARPIECE";
            ASSERT_TRUE(testsupport::MakeSparse(path, c.size,
                                                {{m.near_start, m.near}, {m.far, m.far_bytes}}));
        } else {
            // i * 13 alone would repeat every 256 bytes. Adding i / 256 makes each block differ
            // from the next, so data shifted by a whole block is noticed too.
            for (std::uint64_t i = 0; i < c.size; ++i)
                m.near += static_cast<char>(i * 13 + i / 256);
            ASSERT_TRUE(testsupport::MakeSparse(path, c.size, {{0, m.near}}));
        }
        // Made once for each case, so its three openings go on along one sequence and get
        // different scripts. The cast keeps the low 32 bits: 4 GiB + 100000 gives the seed 100000.
        Random r{static_cast<std::uint32_t>(c.size)};
        for (int open = 0; open < 3; ++open) {
            SCOPED_TRACE(open);
            testsupport::ResetProgram();
            VoraFile& slot = vorafile[0];
            ASSERT_TRUE(OpenInSlot(slot, path));
            // The saves this slot can take back, each with the file before it.
            std::vector<FileModel> saved;
            for (int round = 0; round < 4; ++round) {
                SCOPED_TRACE(round);
                // Every round starts again at the same offset, because Session counts its cursor
                // from there.
                slot.GotoOffset(c.at);
                const std::size_t in_view = c.at - m.near_start;
                const auto span =
                    static_cast<std::size_t>(std::min<std::uint64_t>(2000, m.length - c.at));
                // Session gets only the stretch it can reach, at most 2000 bytes and fewer near
                // the end of the file. The small file gives all 300.
                std::string copy = m.near.substr(in_view, span);
                const std::string before = copy;
                PushKeys(Session(r, copy));
                // The question depends on the bytes and not on the keys: a session that undid all
                // its changes asks nothing, and a y pushed for it would be left over.
                if (copy != before)
                    PushKeys({'y'});
                slot.Edit();
                ASSERT_EQ(KeysLeft(), 0u);
                if (copy != before) {
                    // The model is kept before it changes, so taking a save back is just a return
                    // to the last one kept.
                    saved.push_back(m);
                    m.near.replace(in_view, span, copy);
                    // span is taken off before the new size is added, so the unsigned value never
                    // drops below 0: 300 - 300 + 303 gives 303. The far piece moves by the same
                    // sum.
                    m.length = m.length - span + copy.size();
                    if (m.far != 0) {
                        m.far = m.far - span + copy.size();
                    }
                }
                // Checked even after a session without a change, which must leave the file alone.
                ExpectOnDisk(path, m);
                // Now and then saves are taken back, newest first.
                for (int undo = static_cast<int>(r.Next(3)); undo > 0 && !saved.empty(); --undo) {
                    PushKeys({'y'});
                    slot.UndoSave();
                    ASSERT_EQ(KeysLeft(), 0u);
                    m = saved.back();
                    saved.pop_back();
                    ExpectOnDisk(path, m);
                }
            }
            // Reopened, the file shows the same bytes.
            ASSERT_TRUE(OpenInSlot(vorafile[1], path));
            vorafile[1].GotoOffset(c.at);
            EXPECT_EQ(vorafile[1].GetFileSize(), m.length);
            const std::size_t in_view = c.at - m.near_start;
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(vorafile[1].WindowBytes()), 64),
                      m.near.substr(in_view, 64));
        }
        if (c.sparse) {
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            // st_blocks counts units of 512 bytes. The file is over 4 GiB long but holds little
            // data, so 64 MiB on disk would mean that a rewrite wrote the holes out as zeros.
            EXPECT_LT(static_cast<std::uint64_t>(st.st_blocks) * 512, 64u << 20) << "holes filled";
        }
        EXPECT_EQ(std::vector<std::string>{"f.bin"},
                  std::vector<std::string>{fs::directory_iterator(dir.path())->path().filename()});
    }
}

// Each byte holds the low 8 bits of its own offset, so in a short file a moved byte tells where it
// came from.
std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<std::uint8_t>(i);
    return v;
}

// The new keys, the question they lead to and the bytes on disk after Y.
TEST_F(EditUndoTest, KeysQuestionsAndBytesOnDisk) {
    using Bytes = std::vector<std::uint8_t>;
    // Builds the expected bytes from pairs of offset and value: below 0 deletes, 0 to 255
    // overwrites, 256 and more inserts the value less 256. The pairs apply in order, so later
    // offsets count the earlier changes. Inserting 0x41, 0x42 and 0x43 at 1, 2 and 3 gives 00 41
    // 42 43 01.
    auto edited = [](std::initializer_list<std::pair<std::size_t, int>> changes) {
        Bytes b = Pattern(64);
        for (const auto& [at, v] : changes)
            if (v < 0)
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at));
            else if (v >= 256)
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at),
                         static_cast<std::uint8_t>(v - 256));
            else
                b[at] = static_cast<std::uint8_t>(v);
        return b;
    };
    struct Case {
        const char* name;
        // Without the closing Esc and the answer, which the loop adds.
        std::vector<int> keys;
        const char* question; // nullptr: none asked
        Bytes after;
    } cases[] = {
        {"every change undone asks nothing",
         {'4', '1', '4', '2', kBackspace, kBackspace},
         nullptr,
         Pattern(64)},
        {"redo",
         {'4', '1', '4', '2', kBackspace, kBackspace, kCtrlR},
         "64 Byte Buffer has been modified. SAVE (Y/N)?",
         edited({{0, 0x41}})},
        {"a new change drops the redo",
         {'4', '1', kBackspace, '7', '7', kCtrlR},
         "64 Byte Buffer has been modified. SAVE (Y/N)?",
         edited({{0, 0x77}})},
        {"three inserted",
         {kRight, kIns, '4', '1', '4', '2', '4', '3'},
         "File grows by 3 bytes. SAVE (Y/N)?",
         edited({{1, 256 + 0x41}, {2, 256 + 0x42}, {3, 256 + 0x43}})},
        {"one deleted",
         {kRight, kRight, kDel},
         "File shrinks by 1 byte. SAVE (Y/N)?",
         edited({{2, -1}})},
        {"a character inserted, a byte typed over",
         {kTab, kIns, 'x', kIns, 'y'},
         "File grows by 1 byte. SAVE (Y/N)?",
         edited({{0, 256 + 'x'}, {1, 'y'}})},
        {"insert undone, delete redone",
         {kIns, '4', '1', kBackspace, kDel, kBackspace, kCtrlR},
         "File shrinks by 1 byte. SAVE (Y/N)?",
         edited({{0, -1}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        testsupport::TempFile file(Pattern(64));
        VoraFile& slot = vorafile[0];
        ASSERT_TRUE(OpenInSlot(slot, file.path()));
        PushKeys(c.keys);
        PushKeys({kEsc});
        if (c.question)
            PushKeys({'y'});
        slot.Edit();
        EXPECT_EQ(KeysLeft(), 0u);
        if (c.question) {
            EXPECT_TRUE(Showed(c.question));
        }
        // Where no question is expected, no screen may have shown one in any wording.
        EXPECT_FALSE(!c.question && Showed("SAVE"));
        EXPECT_EQ(file.Contents(), c.after);
        EXPECT_EQ(slot.GetFileSize(), c.after.size());
        // The slot's own bytes must follow the save as well, not only the file.
        EXPECT_EQ(Bytes(slot.buffer.get(), slot.buffer.get() + c.after.size()), c.after);
    }
}

TEST_F(EditUndoTest, InsertingIsShownAndTheBytesAfterMoveAtOnce) {
    testsupport::ShowMainScreen();
    testsupport::TempFile file(Pattern(64));
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file.path()));
    slot.Display();
    PushKeys({kIns, 'A', 'B', kIns, kDel, kDel, kBackspace, kEsc, 'n', ' '});
    slot.Edit();
    EXPECT_EQ(KeysLeft(), 0u);
    // The screens the keys went through, each state once: the first bytes
    // of row 2 and whether the separator row says INS.
    std::vector<std::string> states;
    for (std::size_t w = 0; w < WaitCount(); ++w) {
        // Column 73 of row 23 holds the INS mark, and the eight characters from column 12 of row 2
        // are the first three bytes in hex.
        const bool ins = RowTextAtWait(w, 23).substr(73, 5) == " INS ";
        const std::string state = RowTextAtWait(w, 2).substr(12, 8) + (ins ? " INS" : "");
        if (states.empty() || states.back() != state)
            states.push_back(state);
    }
    // The first digit already inserts a byte, A0, and the second completes it to AB. With insert
    // mode off, two deletes take out 00 and 01, and the undo brings 01 back.
    const std::vector<std::string> want = {
        "00 01 02", "00 01 02 INS", "A0 00 01 INS", "AB 00 01 INS",
        "AB 00 01", "AB 01 02",     "AB 02 03",     "AB 01 02",
    };
    // Leaving the editor can add further states, so only the first eight are compared.
    ASSERT_GE(states.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(states.begin(), states.begin() + 8), want);
    // The last byte moved up with the deletes: the row's end shows blanks.
    bool moved = false;
    // Row 5 shows offsets 48 to 63. One insert and two deletes move the last byte, 3F, from offset
    // 63 to 62, which is cell 14 of that row, and the cell after it must be blank.
    for (std::size_t w = 0; w < WaitCount(); ++w)
        moved = moved || RowTextAtWait(w, 5).substr(12 + 3 * 14, 6) == "3F    ";
    EXPECT_TRUE(moved);
    // The undo left the length as it was: the Parts' question.
    EXPECT_TRUE(Showed("64 Byte Buffer has been modified. SAVE (Y/N)?"));
    // The question was answered with n, so the file keeps its old bytes.
    EXPECT_EQ(file.Contents(), Pattern(64));
}

// Where a new file under the name would lose something, the length stays:
// the message says why, and nothing is asked or written.
TEST_F(EditUndoTest, ALengthChangeIsRefusedWhereARewriteWouldLoseSomething) {
    struct Case {
        const char* name;
        const char* message;
        // 1ull << 43 is 8 TiB, nearly all of it a hole. The free space case counts on the disk
        // having less than that to spare.
        std::uint64_t size;
        void (*prepare)(const std::string& path);
        // Root may write to a directory whatever its mode says, so the directory case means
        // something only for an ordinary user.
        bool unprivileged;
    } cases[] = {
        {"hard links", "The file has other hard links: its length cannot change.", 64,
         [](const std::string& p) { ASSERT_EQ(::link(p.c_str(), (p + ".twin").c_str()), 0); },
         false},
        {"free space", "Less free space than the file's length: it cannot change.", 1ull << 43,
         [](const std::string&) {}, false},
        {"directory", "Its directory cannot be written: its length cannot change.", 64,
         [](const std::string& p) { ::chmod(fs::path(p).parent_path().c_str(), 0555); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetProgram();
        TempDir dir;
        const std::string path = dir.path() + "/f.bin";
        ASSERT_TRUE(testsupport::MakeSparse(path, c.size, {{0, "0123456789"}}));
        auto body = [&] {
            // The directory's mode is put back at the end of this body, because nothing can be
            // removed from a directory at 0555 by an ordinary user.
            c.prepare(path);
            VoraFile& slot = vorafile[0];
            ASSERT_TRUE(OpenInSlot(slot, path));
            // Delete and insert are each tried and refused, with a blank after each for its
            // message. Esc then ends without a question, as nothing changed.
            PushKeys({kDel, ' ', kIns, ' ', kEsc});
            slot.Edit();
            EXPECT_EQ(KeysLeft(), 0u);
            EXPECT_TRUE(Showed(c.message));
            EXPECT_FALSE(Showed("SAVE"));
            EXPECT_EQ(fs::file_size(path), c.size);
            EXPECT_EQ(BytesAt(path, 0, 10), "0123456789");
            ::chmod(dir.path().c_str(), 0755);
        };
        if (c.unprivileged)
            testsupport::AsUnprivilegedUser({dir.path()}, body);
        else
            body();
    }
}

TEST_F(EditUndoTest, AltUTakesBackSavesNewestFirst) {
    testsupport::TempFile file(Pattern(40000));
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file.path()));
    PushKeys({' '});
    slot.UndoSave();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("No save to undo."));
    // An offset beyond 32000, so the undo also has to work away from the start of the file.
    slot.GotoOffset(32016);
    // A save in place, then one that grows the file.
    PushKeys({'4', '1', '4', '2', kEsc, 'y'});
    slot.Edit();
    PushKeys({kIns, 'F', 'F', kEsc, 'y'});
    slot.Edit();
    std::vector<std::uint8_t> want = Pattern(40000);
    // The second edit starts at the same offset, so FF goes in before the 0x41 of the first save
    // and moves 41 42 up to 32017 and 32018.
    want[32016] = 0x41, want[32017] = 0x42;
    want.insert(want.begin() + 32016, 0xFF);
    EXPECT_EQ(file.Contents(), want);
    // A second slot of the same file follows the rewrite.
    EXPECT_EQ(vorafile[0].GetFileSize(), 40001u);

    PushKeys({'y'});
    slot.UndoSave();
    EXPECT_TRUE(Showed("Undo the last save of 1 bytes at 32016 (Y/N)?"));
    // Only the newest save is taken back: the insert is gone, while 41 42 of the first save stay
    // at 32016.
    want.erase(want.begin() + 32016);
    EXPECT_EQ(file.Contents(), want);
    EXPECT_EQ(slot.GetFileSize(), 40000u);

    // Bytes written over the save's since: nothing undone.
    {
        const int fd = ::open(file.path().c_str(), O_WRONLY);
        // 32017 holds the 0x42 of the first save, the one next in line to be undone.
        ASSERT_EQ(::pwrite(fd, "z", 1, 32017), 1);
        ::close(fd);
    }
    PushKeys({'y', kEsc});
    slot.UndoSave();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("The file changed on disk since that save: nothing undone."));
    // The 0x41 at 32016 stays too: one foreign byte stops the whole undo, not just its own part.
    want[32017] = 'z';
    EXPECT_EQ(file.Contents(), want);
}

TEST_F(EditUndoTest, AnUndoneSaveInPlacePutsTheOldBytesBack) {
    testsupport::TempFile file(Pattern(64));
    VoraFile& slot = vorafile[0];
    ASSERT_TRUE(OpenInSlot(slot, file.path()));
    ASSERT_TRUE(OpenInSlot(vorafile[1], file.path()));
    slot.column = 3;
    // 41 goes to offset 3 and moves the cursor to 4, and two steps right lead to 6 for 42. The
    // save runs from 3 to 6, which is why the question speaks of 4 bytes though two changed.
    PushKeys({'4', '1', kRight, kRight, '4', '2', kEsc, 'y'});
    slot.Edit();
    PushKeys({'y'});
    slot.UndoSave();
    EXPECT_TRUE(Showed("Undo the last save of 4 bytes at 3 (Y/N)?"));
    EXPECT_EQ(file.Contents(), Pattern(64));
    EXPECT_EQ(slot.buffer[3], 3);
    // The second slot was opened before the save and must show the old byte again without being
    // reopened.
    EXPECT_EQ(vorafile[1].buffer[3], 3);
    // A save can be taken back once: with the only one gone, the next try finds none.
    PushKeys({' '});
    slot.UndoSave();
    EXPECT_EQ(KeysLeft(), 0u);
    EXPECT_TRUE(Showed("No save to undo."));
}

TEST_F(EditUndoTest, OtherSlotsOfTheFileShowTheNewLength) {
    testsupport::TempFile file(Pattern(64));
    ASSERT_TRUE(OpenInSlot(vorafile[0], file.path()));
    ASSERT_TRUE(OpenInSlot(vorafile[2], file.path()));
    PushKeys({kDel, kDel, kEsc, 'y'});
    vorafile[0].Edit();
    EXPECT_EQ(vorafile[2].GetFileSize(), 62u);
    // Two deletes at the start leave the byte from offset 2 in front.
    EXPECT_EQ(vorafile[2].buffer[0], 2);
    EXPECT_TRUE(vorafile[2].bytes.IsStill(file.path().c_str()));
}

// A save in place of two runs of changes, killed at any write or its
// flush: the old bytes or the new ones, never one run alone, with the mode
// and the one link.
TEST_F(EditUndoTest, ASaveInPlaceKilledAtAnyCallLeavesOldOrNew) {
    using dos::seam::Call;
    const std::pair<Call, int> kills[] = {{Call::Write, 1}, {Call::Write, 2}, {Call::Sync, 1}};
    for (const auto& [call, nth] : kills) {
        SCOPED_TRACE(nth);
        testsupport::ResetProgram();
        testsupport::TempFile file(Pattern(64));
        ::chmod(file.path().c_str(), 0640);
        // The planned fault ends the whole process, so the edit runs in a child and the parent
        // looks at what is left on disk.
        const pid_t pid = ::fork();
        if (pid == 0) {
            VoraFile& slot = vorafile[0];
            if (!OpenInSlot(slot, file.path()))
                ::_exit(1);
            // The fault is planned only after the file is open, so that it is meant for the calls
            // of the edit and its save.
            dos::seam::Clear();
            dos::seam::Fault f{call, nth, 0, -1};
            f.end_process = true;
            dos::seam::Plan(f);
            // 41 42 go to offsets 0 and 1, six steps right lead from 2 to 8, and 43 goes there.
            // Six unchanged bytes lie between the two runs.
            PushKeys({'4', '1', '4', '2', kRight, kRight, kRight, kRight, kRight, kRight, '4',
                      '3', kEsc, 'y'});
            slot.Edit();
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // One write in all: no second write to be killed at.
        const bool killed = !(call == Call::Write && nth == 2);
        // The child must have ended by the planned fault, or with 0 where the fault never came.
        // The 1 of a failed open matches neither kind of normal end.
        EXPECT_TRUE(WIFEXITED(status) &&
                    WEXITSTATUS(status) == (killed ? dos::seam::kEndedStatus : 0));
        std::vector<std::uint8_t> now = Pattern(64);
        now[0] = 0x41, now[1] = 0x42, now[8] = 0x43;
        const auto after = file.Contents();
        EXPECT_TRUE(after == Pattern(64) || after == now);
        struct stat st {};
        ASSERT_EQ(::stat(file.path().c_str(), &st), 0);
        // The mask drops the file type, which st_mode also holds, and keeps the permission bits.
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_nlink, 1u);
        // Only the file itself may be in the directory: a killed save leaves no helper file
        // behind.
        EXPECT_EQ(std::distance(fs::directory_iterator(file.dir()), fs::directory_iterator{}), 1);
    }
}

} // namespace
