// The byte editor's working copy and its history: bytes overwritten,
// inserted and deleted, each change a step that can be taken back and made
// again. Pure: it knows nothing of the screen or the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class EditHistory {
public:
    // The copy starts as original: the file's bytes from the view's first.
    explicit EditHistory(std::span<const std::uint8_t> original);

    const std::vector<std::uint8_t>& Bytes() const { return copy_; }
    std::size_t Length() const { return copy_.size(); }
    std::uint8_t At(std::size_t i) const { return copy_[i]; }
    // Whether byte i of the copy is the file's byte at the same place.
    bool SameAsFile(std::size_t i) const {
        return i < original_.size() && i < copy_.size() && copy_[i] == original_[i];
    }
    // Whether saving would change the file.
    bool Changed() const { return copy_ != original_; }
    bool LengthChanged() const { return copy_.size() != original_.size(); }
    // The difference from the file as one stretch: original bytes [at, at +
    // removed) become the copy's [at, at + inserted).
    struct Stretch {
        std::size_t at = 0, removed = 0, inserted = 0;
    };
    Stretch Difference() const;

    // Byte at becomes value: one step, or, with joins, the completion of
    // the last step when it was made at the same byte and nothing came
    // between (the second hex digit of a byte). A value the byte already
    // has makes no step.
    void Overwrite(std::size_t at, std::uint8_t value, bool joins = false);
    // value goes in before byte at (at the end when at is the length).
    void Insert(std::size_t at, std::uint8_t value);
    // Byte at goes; the bytes after it move up.
    void Delete(std::size_t at);

    // Takes back the last step, or makes the last step taken back again: the
    // byte it changed, nothing when there is no step.
    std::optional<std::size_t> Undo();
    std::optional<std::size_t> Redo();

private:
    enum class Kind { overwrite, insert, erase };
    struct Step {
        Kind kind;
        std::size_t at;
        std::uint8_t before; // the byte overwritten or deleted
        std::uint8_t after;  // the byte written or inserted
    };
    void Apply(const Step& step);
    void Reverse(const Step& step);
    void Push(const Step& step);

    std::vector<std::uint8_t> original_;
    std::vector<std::uint8_t> copy_;
    std::vector<Step> done_;
    std::vector<Step> undone_;
    bool joinable_ = false;
};
