// The derived members of a joined event: its row, its story rows and the next
// thresholds, read from the game tables at every access.
#include <algorithm>
#include <vector>

#include "data/CoreServices.h"
#include "data/records/PlayerState.h"

namespace Data {

namespace {

// Stable: equal values keep table order.
template <class T, class Key>
std::vector<T> SortedBy(const Tarvel::Array<T>& rows, Key key) {
    // Sorting a copy leaves the loaded table in its own order; a null table gives an empty list.
    std::vector<T> out = rows ? *rows : std::vector<T>{};
    std::stable_sort(out.begin(), out.end(),
                     [&](const T& a, const T& b) { return key(a) < key(b); });
    return out;
}

}  // namespace

// No matching row, no table and a failed load all give nullopt, so callers handle one case.
std::optional<::Data::Event> UserEvent::Data() const {
    try {
        const auto rows = Tarvel::CoreServices::Get()->LoadEvents();
        if (!rows) return std::nullopt;
        for (const auto& row : *rows)
            if (row.Code == Code) return row;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Unlike Data, this lets an exception from loading through. NextStory catches it, NextPoint does
// not.
std::vector<::Data::Love> UserEvent::Story() const {
    const auto rows = Tarvel::CoreServices::Get()->LoadLove(Code);
    std::vector<::Data::Love> out;
    if (!rows) return out;
    for (const auto& row : *rows)
        if (row.Category == StoryCategory::EventStory) out.push_back(row);
    return out;
}

// The comparison is strict, so a threshold met exactly counts as passed: with rows at 100, 200 and
// 300 and 200 points, the 300 row is next.
std::optional<::Data::Love> UserEvent::NextStory() const {
    try {
        const auto rows = Story();
        std::vector<::Data::Love> sorted(rows.begin(), rows.end());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Love& a, const Love& b) { return a.Exp < b.Exp; });
        for (const auto& row : sorted)
            if (row.Exp > Point) return row;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Applies the same strict rule to the reward tiers, giving nullopt once the highest is reached.
std::optional<::Data::EventReward> UserEvent::NextReward() const {
    try {
        const auto row = Data();
        if (!row) return std::nullopt;
        for (const auto& tier : SortedBy(row->Reward, [](const EventReward& r) { return r.Point; }))
            if (tier.Point > Point) return tier;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Nearest threshold above Point among reward tiers and story rows together. At 120 points, tiers
// at 100 and 500 and a story at 300 give 300. Nothing is sorted, since consider keeps the smallest
// candidate.
std::optional<std::int64_t> UserEvent::NextPoint() const {
    const auto row = Data();
    if (!row) return std::nullopt;
    std::optional<std::int64_t> next;
    auto consider = [&](std::int64_t v) {
        if (v > Point && (!next || v < *next)) next = v;
    };
    if (row->Reward)
        for (const auto& tier : *row->Reward) consider(tier.Point);
    for (const auto& story : Story()) consider(story.Exp);
    return next;
}

}  // namespace Data
