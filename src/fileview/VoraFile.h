// The file object: one open file with its read buffer, positions, view and
// settings; its constants and the ten slots. It draws nothing, asks nothing
// and reads no key: the views and the commands that are handed it do.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fileview/FileBytes.h"
#include "platform/DosFile.h"

inline constexpr std::uint32_t BUFFERSIZE = 32000;
inline constexpr std::uint32_t LINESIZE = 16;
// Bytes past the block that a refill also reads.
inline constexpr std::uint32_t BUFFERSLACK = 2000;
// The read buffer: one block and the slack after it.
inline constexpr std::uint32_t BUFFERBYTES = BUFFERSIZE + BUFFERSLACK;
inline constexpr std::uint16_t SEARCHBUFFSIZE = 30000;
// The longest full file name: the longest path Linux takes, less its NUL.
// (DOS's 255 would refuse a long name in a deep directory.)
inline constexpr std::size_t MAXFILENAME = 4095;
// The pages of the programmer's code box.
inline constexpr int kProgrammersBoxPages = 3;

enum viewmode { HEXVIEW = 0, LISTVIEW = 1 };

struct RecordLayout;
// The record fields a copybook gave a slot, and how its field box stands.
struct SlotLayout {
    std::shared_ptr<const RecordLayout> fields; // null while none is loaded
    bool shown = false;
    std::size_t current = 0; // the field the box's search reads
};
// How opening a slot's file went; the caller says it in its own medium.
// A save of the byte editor that the slot can take back, newest last.
struct SaveRecord {
    // A save in place: each run of bytes it wrote, and what they were.
    struct Run {
        std::uint64_t offset = 0;
        std::vector<std::uint8_t> before, after;
    };
    std::vector<Run> runs;
    // A save that wrote the file anew: the old file, kept open.
    FileBytes before;
    // The bytes the save wrote, for the question.
    std::uint64_t offset = 0, length = 0;
    // The file just before the save, and as the save left it.
    dos::FileStamp prior, after;
};

enum class OpenOutcome {
    opened,    // for reading and writing
    read_only, // opened, for reading only
    failed,    // not opened: no such file, not a file, no right to read it
    no_memory  // opened but no room for the read buffer: the slot holds no file
};
// The display switches' truth values: TRUE_ is 0, as the program has it.
enum BOOL { TRUE_ = 0, FALSE_ = 1 };

class VoraFile {
public:
    VoraFile();
    ~VoraFile();
    VoraFile(const VoraFile&) = delete;
    VoraFile& operator=(const VoraFile&) = delete;

    viewmode ViewingHex() const { return mode; }
    // Opens the named file into the slot, reading it from offset 0; after a
    // failure the slot holds no file.
    OpenOutcome Open();
    void AquireFileName();
    int FileOk() const { return filename.empty() ? 0 : 1; }
    void GotoOffset(std::uint64_t offs);
    void Cut();
    void SetRecordLength();
    void PrintHex();
    void PrintList();
    void Edit();
    // Takes back the slot's last save of the byte editor, if the user agrees.
    void UndoSave();
    void DisplayHex();
    void DisplayList();
    // Draws this slot: see DrawSlot.
    void Display();
    void MoveCursorDown();
    void MoveCursorUp();
    void MoveCursorLeft();
    void MoveCursorRight();
    void Home();
    void End();
    void PageUp();
    void PageDown();
    void LoadTable();
    void TableConvert(std::uint8_t* ptr, unsigned int len) const;
    // The list view's line steps; false when Esc stopped a long one.
    bool readonelineforward();
    bool readonelinebackward();
    // Takes up the file's length anew when another program changed it:
    // the block in the buffer is read again and the cursor kept inside the
    // file. The movements call it first.
    void FollowFileLength();
    // Takes up the file as it is on disk now, its length changed or not:
    // the length and the block in the buffer read anew, the window and
    // cursor kept where they are, inside the file.
    void TakeUpFile();
    // The read buffer from the window's first byte on: the bytes the view
    // shows (null before a file was opened).
    std::uint8_t* WindowBytes() { return buffer ? buffer.get() + windowoffset : nullptr; }
    const std::uint8_t* WindowBytes() const {
        return buffer ? buffer.get() + windowoffset : nullptr;
    }
    // The cursor's byte: counted in the read buffer, and in the file.
    std::uint64_t CursorInBuffer() const { return windowoffset + LINESIZE * row + column; }
    std::uint64_t GetCurrentOffset() const { return bufferreadoffset + CursorInBuffer(); }
    const char* GetFileName() const { return filename.c_str(); }
    // The name as the screens show it: upper case. The file system always
    // gets the name as it was given.
    std::string GetDisplayName() const;
    // Stores name, joined to the current directory when it has no "/".
    // Returns 0 (and leaves the slot without a file) when the full name would
    // not fit in MAXFILENAME characters.
    int SetFileName(const char* name);
    std::uint64_t GetFileSize() const { return filesize; }
    std::uint64_t GetMarkedOffset() const { return markedoffset; }
    std::uint32_t GetHexOffsetStatus() const { return static_cast<std::uint32_t>(hexoffsets); }
    void SetListView() { mode = LISTVIEW; }
    void ToggleView();
    void ToggleHexOffsets() { hexoffsets = hexoffsets == 1 ? 0 : 1; }
    void ToggleLengthBox() { display_length_box = display_length_box == TRUE_ ? FALSE_ : TRUE_; }
    void ToggleProgrammersCodeBox() {
        display_programmers_box = display_programmers_box == TRUE_ ? FALSE_ : TRUE_;
    }
    // False, and nothing changed, while the EBCDIC table is applied.
    bool ToggleUsingTable();
    void ToggleUsingEBCDIC() { using_EBCDIC = using_EBCDIC ? 0 : 1; }
    void ToggleSearchDirection() { search_direction = search_direction == 0 ? 1 : 0; }
    void SetMarkedOffset(std::uint64_t offs) { markedoffset = offs; }
    void SetStopAtValue(std::uint64_t v) { stop_at_value = v; }
    void Search(const char* ptr, const char* hexstr, const char* dirstr, const char* countstr,
                const char* scase);
    void SearchAgain();
    void ActualSearch();
    void SetProgrammersBoxCpu() { programmers_box_cpu = programmers_box_cpu ? 0 : 1; }
    // Shows the code box, turned to its next page (after the last, the first).
    void NextProgrammersBoxPage() {
        display_programmers_box = TRUE_;
        programmers_box_page = (programmers_box_page + 1) % kProgrammersBoxPages;
    }

    // The scans of one search block; see the search primitives.
    std::uint32_t Fsearch_case_sensitive(int& found, const std::uint8_t* searchstr,
                                         const std::uint8_t* searchbuffer, unsigned int bytesread);
    std::uint32_t Fsearch_ignore_case(int& found, const std::uint8_t* searchstr,
                                      const std::uint8_t* searchbuffer, unsigned int bytesread);
    std::uint32_t BKsearch_case_sensitive(int& found, const std::uint8_t* searchstr,
                                          const std::uint8_t* searchbuffer, unsigned int bytesread);
    std::uint32_t BKsearch_ignore_case(int& found, const std::uint8_t* searchstr,
                                       const std::uint8_t* searchbuffer, unsigned int bytesread);
    void Fsearch_count(std::uint64_t* stopflag, std::uint64_t* times_hit,
                       const std::uint8_t* searchstr, const std::uint8_t* searchbuffer,
                       unsigned int bytesread);
    void BKsearch_count(std::uint64_t* stopflag, std::uint64_t* times_hit,
                        const std::uint8_t* searchstr, const std::uint8_t* searchbuffer,
                        unsigned int bytesread);

    // The file's bytes, and the buffer they fill.
    FileBytes bytes;
    std::unique_ptr<std::uint8_t[]> buffer; // BUFFERSIZE + BUFFERSLACK bytes once allocated
    std::uint32_t bufferreadsize = 0;
    // Offsets and lengths are 64-bit: a file of any size opens.
    std::uint64_t filesize = 0;
    std::uint64_t bufferreadoffset = 0;
    std::uint64_t windowoffset = 0;
    std::uint16_t column = 0;
    std::uint16_t row = 0;
    // The file as it stood when the buffer was last read: the byte editor
    // saves only into the file whose bytes it shows.
    dos::FileStamp readstamp;
    // The byte editor's saves of this file, newest last, while the slot
    // holds it.
    std::vector<SaveRecord> saves;
    // Full name as given to the file system; empty when the slot holds no file.
    std::string filename;
    viewmode mode = HEXVIEW;
    int writemode = 1;
    std::array<std::uint8_t, 256> table{};
    int using_table = 0;
    int using_EBCDIC = 0;
    BOOL display_programmers_box = FALSE_;
    int programmers_box_cpu = 0;
    int programmers_box_page = 0; // 0 for the first
    BOOL display_length_box = FALSE_;
    int hexoffsets = 0;
    std::uint64_t markedoffset = 0;
    std::uint32_t listrecordlength = 80;
    std::uint64_t listviewoffset = 0;
    std::uint64_t listview_secondline_offset = 0;
    std::uint16_t linestartpos = 0;
    std::uint64_t search_offset = 0;
    std::array<std::uint8_t, 256> searchstr{};
    std::array<char, 256> hexsearchstr{};
    std::uint16_t searchstr_length = 0;
    std::uint16_t search_direction = 0;
    std::uint16_t search_countflag = 0;
    std::uint16_t ignore_case = 1;
    std::uint64_t stop_at_value = 0;
    SlotLayout record_fields;
    // The starts [lo, hi) at which the last searches of this file found no
    // hit of what key names, kept for the next search of the same while
    // the file stands as it did then.
    struct KnownMisses {
        std::vector<std::uint8_t> key; // empty: nothing known
        dos::FileState file;
        std::uint64_t lo = 0, hi = 0;
    };
    KnownMisses known_misses;
    // How a search on one thread reads this file, once its trial chose:
    // -1 until then.
    int search_way = -1;

private:
    // Loads block b into the buffer: its 32000 bytes and 2000 of the next.
    void Refill(std::uint64_t block);
};

inline constexpr int NUMSLOTS = 10;
extern VoraFile vorafile[NUMSLOTS];
extern std::uint16_t current_file;
extern std::uint16_t total_files_open;
extern int newfile;
