/*
 * Moves a reader through the lines of a chapter, some of which belong to one answer of a choice.
 * NextIndex advances one step, Choose records an answer and stands just before its first line, and
 * SkipTarget looks ahead without moving. The three share documentIndex and selectNo; SelectNo 0
 * marks a common line.
 */
#include "ui/story/StoryReading.h"

#include <algorithm>

#include "platform/base/Errors.h"
#include "ui/story/StoryScript.h"

namespace Tarvel::UI {

StoryReading::StoryReading(Array<::Data::Document> documents)
    : documents_(std::move(documents)), count_(static_cast<std::int32_t>(Length(documents_))) {}

const ::Data::Document& StoryReading::At(std::int32_t i) const {
    if (i < 0 || i >= count_) throw platform::ArgumentOutOfRangeException("document index");
    return (*documents_)[static_cast<std::size_t>(i)];
}

const ::Data::Document& StoryReading::Current() const {
    return At(std::min(documentIndex, count_ - 1));
}

const ::Data::Document& StoryReading::Previous() const {
    return At(std::min(std::max(prevIndex, 0), count_ - 1));
}

void StoryReading::NextIndex() {
    prevIndex = documentIndex;
    if (landOnFirst_)
        landOnFirst_ = false;
    else
        ++documentIndex;
    if (documentIndex >= count_ || selectNo <= 0) return;
    if (documentIndex == 0) {
        prevIndex = 0;
    } else if (At(documentIndex - 1).SelectNo == selectNo) {
        prevIndex = documentIndex - 1;
    } else {
        std::int32_t i = documentIndex;
        while (i > 0 && At(i).SelectNo != 0) --i;
        prevIndex = i;
    }
    if (At(documentIndex).SelectNo == selectNo) return;
    std::int32_t i = documentIndex;
    while (i < count_ && At(i).SelectNo != 0) ++i;
    documentIndex = i;
    selectNo = 0;
}

bool StoryReading::Choose(std::int32_t answer) {
    prevIndex = documentIndex;
    std::int32_t j = std::max(documentIndex - 1, 0);
    while (j < count_ && At(j).SelectNo != answer) ++j;
    if (j >= count_) return false;
    selectNo = answer;
    landOnFirst_ = j == 0;
    // Stands one line short because NextIndex steps first: a match at 3 stores 2. A match at 0
    // cannot, hence landOnFirst_.
    documentIndex = std::max(j - 1, 0);
    return true;
}

std::int32_t StoryReading::SkipTarget(const std::function<void(std::int32_t)>& passed) const {
    for (std::int32_t i = documentIndex + 1; i < count_; ++i) {
        const ::Data::Document& d = At(i);
        if (HasChoice(d.Text.view())) return i - 1;
        if (selectNo > 0 && d.SelectNo != selectNo && d.SelectNo != 0) continue;
        if (passed) passed(i);
    }
    return count_ - 1;
}

}  // namespace Tarvel::UI
