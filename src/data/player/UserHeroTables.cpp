// The affection members of a character met, read from its game tables.
#include <limits>

#include "data/CoreServices.h"
#include "data/records/PlayerState.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"

namespace Data {

namespace {

std::int64_t CheckedSub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (__builtin_sub_overflow(a, b, &r))
        throw platform::OverflowException("Affection outside the 64-bit range");
    return r;
}

// The Exp of the first love story of level lv - 1; 0 when there is none.
std::int64_t PreviousThreshold(const std::vector<::Data::Love>& stories, std::int64_t lv) {
    if (lv == std::numeric_limits<std::int64_t>::min()) return 0;
    for (const auto& row : stories)
        if (row.Lv == lv - 1) return row.Exp;
    return 0;
}

struct Span {
    std::int64_t done = 0;  // points since the previous threshold
    std::int64_t span = 0;  // from the previous to the next threshold
};

// Without any love story the next threshold is the previous one, so the span
// is 0.
Span Progress(const UserHero& hero) {
    const auto stories = hero.Story();
    const std::int64_t previous = PreviousThreshold(stories, hero.Lv);
    const auto next = hero.NextStory();
    const std::int64_t threshold = next ? next->Exp : previous;
    return Span{CheckedSub(hero.Love, previous), CheckedSub(threshold, previous)};
}

}  // namespace

std::vector<::Data::Love> UserHero::Story() const {
    std::vector<::Data::Love> rows;
    const auto table = Tarvel::CoreServices::Get()->LoadLove(Code);
    if (!table) return rows;
    for (const auto& row : *table)
        if (row.Category == ::Data::StoryCategory::LoveStory) rows.push_back(row);
    return rows;
}

std::optional<::Data::Love> UserHero::NextStory() const {
    const auto rows = Story();
    if (rows.empty()) return std::nullopt;
    for (const auto& row : rows)
        if (row.Lv == Lv) return row;
    return rows.back();
}

std::string UserHero::Exp() const {
    const Span p = Progress(*this);
    return platform::Format("{0}/{1}", p.done, p.span);
}

float UserHero::ExpBar() const {
    const Span p = Progress(*this);
    // No span left (past the last love story): the bar is full.
    if (p.span == 0) return 1.0f;
    return static_cast<float>(p.done) / static_cast<float>(p.span);
}

::Data::Hero UserHero::Data() const {
    return Tarvel::CoreServices::Get()->LoadHero(Code);
}

}  // namespace Data
