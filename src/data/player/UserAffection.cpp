// Completing wish-board quests: rewards, event points, affection and its
// level-ups, and the decoration boosts they use.
#include <algorithm>
#include <vector>

#include "data/CoreServices.h"
#include "data/player/Guid.h"
#include "data/player/User.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"
#include "platform/base/Numeric.h"

namespace Data {

using platform::CheckedAdd;

namespace {

// amount x bonus in single precision, truncated toward zero.
std::int64_t Boosted(std::int64_t amount, float bonus) {
    const float product = static_cast<float>(amount) * bonus;
    return platform::CheckedTruncate<std::int64_t>(product);
}

// The boosts of the distinct item codes among the placed objects whose row has
// a positive boost and passes `counts`, in the order first placed. Deleted
// objects count too.
template <class Pred>
std::vector<float> DecorationBoosts(const User::MappingList* mapping, Pred counts) {
    std::vector<float> boosts;
    if (!mapping) return boosts;
    std::vector<std::string> seen;
    for (const auto& placed : *mapping) {
        const auto row = placed.Item();
        if (!row || !row->LoveBonus || !(row->LoveBonus->Boost > 0.0f)) continue;
        if (!counts(*row)) continue;
        const std::string& code = row->Code.str();
        if (std::find(seen.begin(), seen.end(), code) != seen.end()) continue;
        seen.push_back(code);
        boosts.push_back(row->LoveBonus->Boost);
    }
    return boosts;
}

// The cache key of the solo quest table.
std::string SoloTableSign() {
    return Tarvel::CoreServices::Get()->Sign(platform::Format(
        "Mission/{0}.bytes", Tarvel::CoreServices::Get()->Name(::Data::MissionCategory::Solo)));
}

}  // namespace

float User::LoveBonus(const Tarvel::String& code) const {
    float bonus = !targetHeroCode_.IsNullOrEmpty() && targetHeroCode_ == code ? 1.5f : 1.0f;
    for (const float b : DecorationBoosts(
             mapping_.get(), [&](const ::Data::Item& row) { return row.LoveBonus->Code == code; }))
        bonus += b;
    return bonus;
}

std::int32_t User::LoveDecoCount(const Tarvel::String& code) const {
    const auto boosts = DecorationBoosts(
        mapping_.get(), [&](const ::Data::Item& row) { return row.LoveBonus->Code == code; });
    return static_cast<std::int32_t>(boosts.size());
}

float User::EventBonus(const Tarvel::String& code) const {
    float bonus = 1.0f;
    for (const float b : DecorationBoosts(mapping_.get(), [&](const ::Data::Item& row) {
             return row.Code.str().find(code.str()) != std::string::npos;
         }))
        bonus += b;
    return bonus;
}

std::vector<::Data::Quest> User::CompleteQuest(std::int32_t index) {
    std::vector<::Data::Quest> paid;
    for (std::int32_t i = 0;; ++i) {
        const ::Data::UserItem board = placedObject(index);
        if (static_cast<std::size_t>(i) >= Tarvel::Length(board.Craftings)) break;
        const ::Data::UserCrafting slot = (*board.Craftings)[static_cast<std::size_t>(i)];
        if (slot.State != 1) continue;

        const ::Data::Quest quest = slot.Quest();
        paid.push_back(quest);

        // The slot is taken out of the handed-in state before anything is paid,
        // so a reward step that fails (a level-up among them) can never pay
        // this quest a second time; its replacement is drawn after the
        // rewards, at the level they reach.
        ::Data::UserCrafting reopened = slot;
        reopened.State = 0;
        writeSlot(index, i, reopened);

        // Experience, then the coin balance as it stands after any level-up.
        SetExp(CheckedAdd(exp_, quest.Exp));
        ::Data::Property coin = coin_;
        coin.SetNonPurchase(CheckedAdd(coin.NonPurchase(), quest.Coin));
        SetCoin(coin);

        // Event points for every active event.
        if (events_) {
            const auto codes = events_->Keys().ToList();
            for (const auto& code : codes) {
                ::Data::UserEvent entry;
                if (!events_->TryGetValue(code, entry)) continue;
                const auto row = entry.Data();
                if (!row || !row->IsActive()) continue;
                entry.Point = CheckedAdd(entry.Point, Boosted(quest.Point, EventBonus(code)));
                events_->Set(code, entry);
            }
        }

        // Affection for the client character.
        if (quest.Love > 0 && characters_ && characters_->ContainsKey(quest.Client)) {
            ::Data::UserHero hero = characters_->Get(quest.Client);
            hero.Love = CheckedAdd(hero.Love, Boosted(quest.Love, LoveBonus(quest.Client)));
            const auto stories = hero.Story();
            const auto next = hero.NextStory();
            std::int64_t lastLv = 0;
            for (const auto& row : stories) lastLv = std::max(lastLv, row.Lv);
            if (next && hero.Love >= next->Exp && hero.Lv <= lastLv) {
                if (reader_ && !reader_->ContainsKey(next->ChapterId)) {
                    ::Data::Reader r;
                    r.Id = NewTimeGuid();
                    r.Category = next->Category;
                    r.Code = next->Code;
                    r.SectionId = 0;
                    r.ChapterId = next->ChapterId;
                    r.Still = next->Still;
                    r.Count = 0;
                    reader_->Add(next->ChapterId, r);
                }
                hero.Lv = CheckedAdd(hero.Lv, 1);
                selectedChapterId_ = next->ChapterId;
                BadgeUpdate(platform::Format("read_{0}_story", next->Code.str()), 1);
                if (observeHero_) observeHero_->OnNext(*next);
            }
            characters_->Set(quest.Client, hero);
        }

        // The extra reward item; a full storage refuses it and publishes why.
        if (!quest.Present.Code.IsNullOrEmpty())
            userItemUpdate(quest.Present.Code, quest.Present.Count, false);

        // The replacement quest into the free slot; a failed draw keeps the
        // paid quest's copy.
        try {
            const auto candidates = questDistinct(placedObject(index).Craftings, i);
            if (candidates.empty())
                throw platform::InvalidOperationException("no quest left to draw");
            reopened.Serialize = candidates.front().Serialize();
            writeSlot(index, i, reopened);
        } catch (const std::exception&) {
            publishException(Tarvel::BadDataException(SoloTableSign()));
        }

        BadgeUpdate("clear_wishboard", 1);
        BadgeUpdate(platform::Format("clear_wishboard_{0}", quest.Client.str()), 1);
    }
    return paid;
}

}  // namespace Data
