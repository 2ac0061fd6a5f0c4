// Events (joining, story chapters, reward tiers) and after-story purchases.
#include <algorithm>
#include <vector>

#include "data/CoreServices.h"
#include "data/player/Guid.h"
#include "data/player/User.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"

namespace Data {

namespace {

// Chapters are unlocked by adding an entry under the chapter id to the reader list, which is also
// how the code knows what is already unlocked. An event is joined first; its Point then decides
// which stories open and which reward tiers are paid, while KeepPoint remembers the highest tier
// paid so that none is paid twice. After-story purchases use the same list to refuse duplicates
// and to require the love stories first. This constant is the lowest player level for joining.
constexpr std::int64_t kEventLevel = 14;
constexpr const char* kBonusTitle = "イベント報酬獲得";
constexpr const char* kBonusLine = "{0}\n";
constexpr const char* kBonusClosing = "累計{0}個達成報酬を獲得しました！";

::Data::Reader NewReader(::Data::StoryCategory category, const Tarvel::String& code,
                         std::int64_t sectionId, std::int64_t chapterId, Tarvel::String still) {
    ::Data::Reader r;
    r.Id = NewTimeGuid();
    r.Category = category;
    r.Code = code;
    r.SectionId = sectionId;
    r.ChapterId = chapterId;
    r.Still = std::move(still);
    r.Count = 0;
    return r;
}

}  // namespace

// Turns a missing list into an exception instead of a null dereference. Lookups go through it as
// well, so they throw too.
User::ReaderDictionary& User::readers() {
    if (!reader_) throw platform::InvalidOperationException("The record has no reader list");
    return *reader_;
}

// An entry that already exists is kept as it is, with its id and count.
void User::addChapterReader(const ::Data::Chapter& chapter) {
    auto& list = readers();
    if (list.ContainsKey(chapter.Id)) return;
    list.Add(chapter.Id, NewReader(chapter.Category, chapter.ImageActor, chapter.SectionId,
                                   chapter.Id, Tarvel::String("")));
}

// Joins at most one event per call, the first active one in table order that is not yet joined.
// False means nothing was joined; a second active event needs another call.
bool User::ExecuteEvent() {
    if (lv_.Lv < kEventLevel || !events_) return false;
    const auto rows = Tarvel::CoreServices::Get()->LoadEvents();
    if (!rows) return false;
    for (const auto& row : *rows) {
        if (!row.IsActive()) continue;
        // Placed before the joined test, so an event joined earlier still gets its chapter if the
        // reader list lacks it. The chapter is loaded only when needed.
        if (!readers().ContainsKey(row.ChapterId))
            addChapterReader(Tarvel::CoreServices::Get()->LoadChapter(row.ChapterId));
        if (events_->ContainsKey(row.Code)) continue;

        ::Data::UserEvent joined;
        joined.Id = NewTimeGuid();
        joined.Code = row.Code;
        joined.Point = 0;
        joined.KeepPoint = 0;
        events_->Add(row.Code, joined);
        selectedChapterId_ = row.ChapterId;
        return true;
    }
    return false;
}

// Returns only the chapters unlocked by this call; repeating it with the same points gives an
// empty list.
std::vector<std::int64_t> User::ExecuteEventStory() {
    std::vector<std::int64_t> unlocked;
    const auto current = Event();
    if (!current) return unlocked;
    for (const auto& row : current->Story()) {
        // A threshold equal to Point counts as reached. A chapter id occurring in two rows is
        // added once, since the first row has already put it in the list.
        if (row.Exp > current->Point || readers().ContainsKey(row.ChapterId)) continue;
        unlocked.push_back(row.ChapterId);
        readers().Add(row.ChapterId,
                      NewReader(row.Category, row.Code, 0, row.ChapterId, Tarvel::String("")));
    }
    return unlocked;
}

std::optional<Tarvel::UI::EventPresentDialogParameter> User::ExecuteEventBonus() {
    const auto current = Event();
    if (!current) return std::nullopt;

    Tarvel::UI::EventPresentDialogParameter notice{kBonusTitle, ""};
    std::string description;

    const auto row = current->Data();
    std::vector<::Data::EventReward> tiers;
    if (row && row->Reward) tiers = *row->Reward;
    // Ascending order makes the last tier paid the highest one, which reached relies on.
    std::stable_sort(tiers.begin(), tiers.end(),
                     [](const EventReward& a, const EventReward& b) { return a.Point < b.Point; });

    std::int64_t reached = 0;
    for (const auto& tier : tiers) {
        // With KeepPoint 100, Point 350 and tiers at 100, 200, 300 and 400, the 200 and 300 tiers
        // are paid and reached ends at 300.
        if (tier.Point <= current->KeepPoint || tier.Point > current->Point) continue;
        if (tier.Present)
            for (const auto& gift : *tier.Present) {
                userItemUpdate(gift.Code, gift.Count, true);
                // One line per gift, so a tier with two gifts shows its title twice. A tier
                // without gifts adds no line but still counts as reached.
                description += platform::Format(kBonusLine, tier.Title.str());
            }
        reached = tier.Point;
    }
    if (reached <= 0) return std::nullopt;
    description += platform::Format(kBonusClosing, reached);
    notice.Description = description;

    // Only the current event's tiers were granted, so only its entry moves on;
    // other joined events keep their own progress.
    ::Data::UserEvent entry;
    if (events_ && events_->TryGetValue(current->Code, entry)) {
        entry.KeepPoint = reached;
        events_->Set(current->Code, entry);
    }
    return notice;
}

// Sells one after-story chapter for crystals. The refusals publish an error and return false, and
// the chapter is added only after the payment.
bool User::ExecuteAfterStoryBuy(const ::Data::Love& love) {
    if (love.Category != StoryCategory::AfterStory) {
        publishException(platform::ArgumentException("Not an after-story", "love"));
        return false;
    }
    if (readers().ContainsKey(love.ChapterId)) {
        publishException(Tarvel::DuplicateException());
        return false;
    }
    const auto rows = Tarvel::CoreServices::Get()->LoadLove(love.Code);
    if (rows)
        for (const auto& row : *rows) {
            // Each love-story row under the same code must already be in the reader list; other
            // categories set no condition, nor does a missing table.
            if (row.Category != StoryCategory::LoveStory) continue;
            if (!readers().ContainsKey(row.ChapterId)) {
                publishException(Tarvel::NotAfterStoryException());
                return false;
            }
        }

    try {
        // This block makes no balance comparison of its own: any standard exception raised in it,
        // by the subtraction or later, is published as a crystal shortfall.
        const ::Data::Property gem = gem_ - love.Gem;
        SetGem(gem);
        ::Data::Payload payload;
        payload.action = "ExecuteAfterStoryBuy";
        payload.code = "";
        payload.volume = 0;
        payload.gem_purchase = gem.ResultPurchase();
        payload.gem_nonpurchase = gem.ResultNonPurchase();
        publishBehavior(payload);
    } catch (const std::exception&) {
        publishException(Tarvel::NotGemException());
        return false;
    }

    // The duplicate test above has shown that this id is still free in the list.
    readers().Add(love.ChapterId,
                  NewReader(StoryCategory::AfterStory, love.Code, 0, love.ChapterId, love.Still));
    selectedChapterId_ = love.ChapterId;
    return true;
}

}  // namespace Data
