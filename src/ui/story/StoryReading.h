#pragma once
// Where the reader stands in a chapter: the current and previous line and the
// answer in force, with the rules that move between lines.
#include <cstdint>
#include <functional>

#include "data/records/Story.h"

namespace Tarvel::UI {

class StoryReading {
  public:
    explicit StoryReading(Array<::Data::Document> documents);

    std::int32_t Count() const { return count_; }
    // Past the last line: the chapter is over. A chapter without lines is over
    // from the start.
    bool IsOver() const { return documentIndex >= count_; }
    // The line at min(index, count - 1); the previous one at max(prev, 0).
    // Both need at least one line.
    const ::Data::Document& Current() const;
    const ::Data::Document& Previous() const;
    const ::Data::Document& At(std::int32_t i) const;

    // One line on: past the lines of the answer not taken, back to the common
    // lines after the chosen one.
    void NextIndex();
    // Takes an answer: true when a later line carries it (the next NextIndex
    // lands on it), false when none does and the choice stays pending.
    bool Choose(std::int32_t answer);
    // The line before the next choice, or the last line; every line passed that
    // the answer in force shows goes to `passed`.
    std::int32_t SkipTarget(const std::function<void(std::int32_t)>& passed) const;

    std::int32_t documentIndex = 0;
    std::int32_t prevIndex = 0;
    std::int32_t selectNo = 0;

  private:
    Array<::Data::Document> documents_;
    std::int32_t count_ = 0;
    // The taken answer starts at the first line: the next NextIndex lands on
    // line 0 itself (there is no line before it to stand on).
    bool landOnFirst_ = false;
};

}  // namespace Tarvel::UI
