// Challenges: progress, announced goal steps and collected rewards.
#include <limits>

#include "data/player/User.h"

namespace Data {

namespace {

// Challenges are found in badges_ by code, their progress is changed, and reached goals are
// announced at once but paid only on request. Both update paths edit a copy, let announceGoal move
// its Index, and store it through replaceBadge. Collecting rewards instead marks goals in the
// shared list and publishes the badges itself. Counting stops at the 64-bit limits rather than
// wrapping.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

}  // namespace

void User::replaceBadge(std::int32_t i, const ::Data::Badge& b) {
    // The list compares member-wise, so only a real change is stored and reported.
    badges_->Set(i, b);
}

// Moves on by at most one goal per call, even when progress has passed several. It changes only
// the caller's copy, which the caller must store.
void User::announceGoal(::Data::Badge& b, const Tarvel::String& key) {
    const auto goals = Tarvel::Length(b.Goal);
    if (b.Index < 0 || static_cast<std::size_t>(b.Index) >= goals || b.IsClear()) return;
    const ::Data::Goal latest = b.Latest();
    if (b.Progress < latest.Value) return;
    // The key test ends the recursion: the daily challenge would otherwise trigger itself. The
    // nested call changes entries with another code, so the caller's copy stays current.
    if (key != "clear_dailychallenge" && !b.Week.IsNullOrEmpty())
        BadgeUpdate("clear_dailychallenge", 1);
    publishChallenge(latest);
    b.Index += 1;
}

void User::BadgeUpdate(const Tarvel::String& key, std::int32_t c) {
    if (!badges_) return;
    for (std::int32_t i = 0; i < badges_->Count(); ++i) {
        ::Data::Badge b = badges_->Get(i);
        if (b.Code != key || !b.IsActive()) continue;
        b.Progress = SaturatingAdd(b.Progress, c);
        announceGoal(b, key);
        replaceBadge(i, b);
    }
}

void User::badgeUpdate(const Tarvel::String& key) {
    BadgeUpdate(key, 1);
}

// Takes an absolute progress and never lowers it: reporting 7 against a stored 10 changes nothing.
// BadgeUpdate adds to the progress instead.
void User::badgeUpdate(const Tarvel::String& key, std::int64_t progress) {
    if (!badges_) return;
    for (std::int32_t i = 0; i < badges_->Count(); ++i) {
        ::Data::Badge b = badges_->Get(i);
        if (b.Code != key || !b.IsActive()) continue;
        if (b.Progress >= progress) continue;
        b.Progress = progress;
        announceGoal(b, key);
        replaceBadge(i, b);
    }
}

void User::ExecuteBadgeReward(const ::Data::Badge& b) {
    if (!badges_) return;
    for (std::int32_t i = 0; i < badges_->Count(); ++i) {
        const ::Data::Badge badge = badges_->Get(i);
        if (!badge.SameChallenge(b) || !badge.Goal) continue;
        // The goal list is shared with the stored challenge: steps change in place.
        const auto goals = badge.Goal;
        for (std::size_t g = 0; g < goals->size(); ++g) {
            ::Data::Goal goal = (*goals)[g];
            // Goals already received are skipped, so a repeated call pays only those reached
            // since.
            if (goal.IsReceived || badge.Progress < goal.Value) continue;
            if (goal.Present)
                for (const auto& gift : *goal.Present) userItemUpdate(gift.Code, gift.Count, true);
            goal.IsReceived = true;
            (*goals)[g] = goal;
        }
    }
    publish(Target::Badges);
}

}  // namespace Data
