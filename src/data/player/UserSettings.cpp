// Settings, gates on the tutorial progress and derived views of the record.
#include "data/CoreServices.h"
#include "data/player/User.h"
#include "platform/base/Format.h"

namespace Data {

namespace {

constexpr std::int32_t kComplete = static_cast<std::int32_t>(::Data::TutorialCode::Complete);
constexpr const char* kMailboxPref = "mailbox";

// The first row of the event table with this code; empty when there is none.
std::optional<::Data::Event> EventRow(const Tarvel::Array<::Data::Event>& rows,
                                      const Tarvel::String& code) {
    if (!rows) return std::nullopt;
    for (const auto& row : *rows)
        if (row.Code == code) return row;
    return std::nullopt;
}

}  // namespace

bool User::IsStorySkip() const {
    // Code 3 itself does not count; 4 is the first that does.
    return static_cast<std::int32_t>(tutorialCode_) > 3;
}

bool User::IsMapActive() const {
    const auto c = static_cast<std::int32_t>(tutorialCode_);
    // Both ends are included: 17 gives false, 18 and kComplete give true.
    return c >= 18 && c <= kComplete;
}

std::int64_t User::ManifestId() const {
    const auto c = static_cast<std::int32_t>(tutorialCode_);
    return c == 0 || c == 1 ? 0 : 10001;
}

// Until the tutorial code equals kComplete the answer is false, even when the stored flag is set.
// A missing option table or entry also reads as false.
bool User::optionFlag(const char* code) const {
    if (static_cast<std::int32_t>(tutorialCode_) != kComplete || !option_) return false;
    ::Data::Option entry;
    return option_->TryGetValue(Tarvel::String(code), entry) && entry.Flag;
}

bool User::PayOption() const {
    return optionFlag("Pay");
}
bool User::NotificationField() const {
    return optionFlag("NotificationField");
}
bool User::NotificationTree() const {
    return optionFlag("NotificationTree");
}
bool User::NotificationBarn() const {
    return optionFlag("NotificationBarn");
}
bool User::NotificationIncubator() const {
    return optionFlag("NotificationIncubator");
}
bool User::NotificationBuiller() const {
    return optionFlag("NotificationBuiller");
}
bool User::NotificationMission() const {
    return optionFlag("NotificationMission");
}

// Unlike the options read through optionFlag, this one does not depend on the tutorial progress.
float User::GridOption() const {
    if (!option_) return 0.0f;
    ::Data::Option entry;
    return option_->TryGetValue(Tarvel::String("Grid"), entry) && entry.Flag ? 1.0f : 0.0f;
}

std::string User::UserAgent() const {
    const auto device = Tarvel::CoreServices::Get();
    return platform::Format("Dovo;Tarvel/{0}/{1}/{2}/{3}", device->Version(), device->Platform(),
                            device->SystemLanguage(), id_);
}

// A selected chapter wins whenever one is set, whatever its value; the main chapter is the
// fallback.
std::int64_t User::ReadingChapterId() const {
    return selectedChapterId_ ? *selectedChapterId_ : mainChapterId_;
}

// Empty when no code is chosen, when there are no characters, or when the chosen code is not among
// them.
std::optional<::Data::UserHero> User::TargetHero() const {
    if (targetHeroCode_.IsNullOrEmpty() || !characters_) return std::nullopt;
    ::Data::UserHero hero;
    if (!characters_->TryGetValue(targetHeroCode_, hero)) return std::nullopt;
    return hero;
}

Tarvel::DateTime User::LastLoginAt() const {
    return Tarvel::CoreEx::DateTime(lastLoginTime_);
}

// Measures from the last login, not from now, to the next 18:00 UTC. A login at 17:30 gives 30
// minutes and one at 20:00 gives 22 hours. A login at exactly 18:00 moves on to the next day, so
// the result is 24 hours and not zero.
Tarvel::TimeSpan User::LoginTimer() const {
    const Tarvel::DateTime t = LastLoginAt();
    Tarvel::DateTime boundary(t.Year(), t.Month(), t.Day(), 18, 0, 0, Tarvel::DateTimeKind::Utc);
    if (t.Hour() >= 18) boundary = boundary + Tarvel::TimeSpan::FromDays(1);
    return boundary - t;
}

// Returns the first of the user's events whose table row is a banner. Events without a row are
// passed over, and a std::exception while loading or reading the table gives an empty result.
std::optional<::Data::UserEvent> User::Event() const {
    if (!events_) return std::nullopt;
    try {
        const auto rows = Tarvel::CoreServices::Get()->LoadEvents();
        for (const auto& pair : *events_) {
            const auto row = EventRow(rows, pair.Value.Code);
            if (!row || pair.Value.Code.IsNullOrEmpty()) continue;
            if (row->IsBanner()) return pair.Value;
        }
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Compares the stored day of the month with today's local day. If 14 is stored, the answer is
// false on the 14th and true on the 15th. The default 0 is no day of the month, so it gives true.
bool User::IsMailbox() const {
    if (static_cast<std::int32_t>(tutorialCode_) != kComplete) return false;
    return Tarvel::CoreServices::Get()->SettingInt(kMailboxPref, 0) !=
           Tarvel::DateTime::Now().Day();
}

// True stores today's day, after which IsMailbox answers false for today. False stores 0, which
// matches no day.
void User::SetIsMailbox(bool v) {
    Tarvel::CoreServices::Get()->SetSettingInt(kMailboxPref, v ? Tarvel::DateTime::Now().Day() : 0);
}

}  // namespace Data
