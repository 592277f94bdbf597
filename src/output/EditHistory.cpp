/*
 * Keeps an edited byte vector beside the untouched original and records each change as a step on
 * one of two stacks. New edits go through Push, while Undo and Redo move steps between the stacks,
 * reversing or applying them on the way. A flag tells whether the next overwrite may merge into
 * the newest step.
 */
#include "output/EditHistory.h"

#include <algorithm>
#include <iterator>

EditHistory::EditHistory(std::span<const std::uint8_t> original)
    : original_(original.begin(), original.end()), copy_(original_) {}

EditHistory::Stretch EditHistory::Difference() const {
    Stretch s;
    const std::size_t shorter = std::min(copy_.size(), original_.size());
    while (s.at < shorter && copy_[s.at] == original_[s.at])
        ++s.at;
    std::size_t tail = 0;
    // The bound keeps the tail from counting bytes already matched at the front. With original AA
    // and copy AAA, at is 2 and tail stays 0, giving removed 0 and inserted 1.
    while (tail < shorter - s.at &&
           copy_[copy_.size() - 1 - tail] == original_[original_.size() - 1 - tail])
        ++tail;
    s.removed = original_.size() - s.at - tail;
    s.inserted = copy_.size() - s.at - tail;
    return s;
}

void EditHistory::Apply(const Step& step) {
    const auto at = static_cast<std::ptrdiff_t>(step.at);
    switch (step.kind) {
    case Kind::overwrite:
        copy_[step.at] = step.after;
        break;
    case Kind::insert:
        copy_.insert(copy_.begin() + at, step.after);
        break;
    case Kind::erase:
        copy_.erase(copy_.begin() + at);
        break;
    }
}

// A step's offset fits only the copy as that step left it, so steps must be reversed newest first.
void EditHistory::Reverse(const Step& step) {
    const auto at = static_cast<std::ptrdiff_t>(step.at);
    switch (step.kind) {
    case Kind::overwrite:
        copy_[step.at] = step.before;
        break;
    case Kind::insert:
        copy_.erase(copy_.begin() + at);
        break;
    case Kind::erase:
        copy_.insert(copy_.begin() + at, step.before);
        break;
    }
}

// A new change drops what could be made again.
void EditHistory::Push(const Step& step) {
    Apply(step);
    done_.push_back(step);
    undone_.clear();
}

void EditHistory::Overwrite(std::size_t at, std::uint8_t value, bool joins) {
    if (at >= copy_.size())
        return;
    // Writing 30 over 00 and then 3F with joins leaves one step, 00 to 3F, because before is kept.
    // The step may also be an insert.
    if (joins && joinable_ && !done_.empty() && done_.back().at == at) {
        done_.back().after = value;
        copy_[at] = value;
        joinable_ = false;
        return;
    }
    joinable_ = true;
    if (copy_[at] == value) {
        // Nothing changes, but the second digit may still change the byte.
        joinable_ = false;
        return;
    }
    Push({Kind::overwrite, at, copy_[at], value});
}

void EditHistory::Insert(std::size_t at, std::uint8_t value) {
    if (at > copy_.size())
        return;
    Push({Kind::insert, at, 0, value});
    joinable_ = true;
}

void EditHistory::Delete(std::size_t at) {
    if (at >= copy_.size())
        return;
    // The byte is read into the step before Push erases it.
    Push({Kind::erase, at, copy_[at], 0});
    joinable_ = false;
}

std::optional<std::size_t> EditHistory::Undo() {
    joinable_ = false;
    if (done_.empty())
        return std::nullopt;
    const Step step = done_.back();
    done_.pop_back();
    Reverse(step);
    undone_.push_back(step);
    return step.at;
}

std::optional<std::size_t> EditHistory::Redo() {
    joinable_ = false;
    if (undone_.empty())
        return std::nullopt;
    const Step step = undone_.back();
    undone_.pop_back();
    // Apply is used instead of Push, which would clear the steps still waiting in undone_.
    Apply(step);
    done_.push_back(step);
    return step.at;
}
