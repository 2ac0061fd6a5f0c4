#pragma once
// Event periods with their reward tiers, and challenges with their goal steps.
#include <cstdint>

#include "data/records/Quest.h"
#include "foundation/Types.h"

namespace Data {

enum class EventCategory : std::int32_t {
    Point = 1,
    Story = 2,
};

// One reward tier of an event.
struct EventReward {
    std::int64_t Point = 0;
    Tarvel::String Title;
    Tarvel::Array<Gift> Present;

    bool operator==(const EventReward&) const = default;
};

struct Event {
    Tarvel::String Code;
    EventCategory Category{};
    Tarvel::String Title;
    Tarvel::String Description;
    // Unix seconds (UTC).
    std::int64_t StartTime = 0;
    std::int64_t EndTime = 0;
    Tarvel::Array<EventReward> Reward;
    Tarvel::Array<EventReward> BonusReward;
    std::int64_t ChapterId = 0;
    // Unix seconds (UTC) until which the banner is shown.
    std::int64_t BannerTime = 0;

    bool operator==(const Event&) const = default;

    // The device clock lies within [StartTime, EndTime].
    bool IsActive() const;
    // The device clock lies within [StartTime, BannerTime].
    bool IsBanner() const;
};

// One goal step of a challenge.
struct Goal {
    Tarvel::String Id;
    Tarvel::String Description;
    // Progress threshold of the step.
    std::int64_t Value = 0;
    bool IsReceived = false;
    Tarvel::Array<Gift> Present;
    Tarvel::String Name;

    bool operator==(const Goal&) const = default;
};

// One challenge: a counter of a player action with stepped goals.
struct Badge {
    Tarvel::String Id;
    std::int64_t Lv = 0;
    // Action code that advances the challenge.
    Tarvel::String Code;
    Tarvel::String Name;
    std::int64_t Progress = 0;
    // English day name on which the challenge is active; empty: every day.
    Tarvel::String Week;
    std::int32_t Limit = 0;
    Tarvel::Array<::Data::Goal> Goal;
    // Goal steps already passed; selects Latest.
    std::int32_t Index = 0;

    // Two challenges are the same challenge when their Code and Week agree;
    // nothing else is compared.
    // Member-wise, as the observable collections compare their elements (a
    // changed Progress must be reported).
    bool operator==(const Badge&) const = default;
    // The challenge's own notion of equality: the same action code on the same
    // week day, whatever the progress.
    bool SameChallenge(const Badge& o) const { return Code == o.Code && Week == o.Week; }

    // Progress ratio towards the current goal (not capped at 1).
    float Value() const;
    // The current goal is reached.
    bool IsAchievement() const;
    // Every goal collected (also for no goals).
    bool IsClear() const;
    // Week is empty or names today's day on the local clock.
    bool IsActive() const;
    Tarvel::String Timer() const { return Tarvel::String(""); }
    // The goal at position Index in ascending Value order.
    ::Data::Goal Latest() const;
    // The smallest unreceived goal, or the largest when every goal is received.
    ::Data::Goal Challenge() const;
};

}  // namespace Data
