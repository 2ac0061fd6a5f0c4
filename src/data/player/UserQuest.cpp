// Wish-board quests: drawing, handing in, cancelling and renewing.
#include <limits>
#include <map>

#include "data/CoreServices.h"
#include "data/player/Guid.h"
#include "data/player/User.h"
#include "data/player/UserTables.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"

namespace Data {

namespace {

// CancelQuest adds this to the current time to get the slot's FixTime; ExecuteRenewQuest ends the
// wait early by setting FixTime to 0.
constexpr std::int64_t kCancelWaitMinutes = 30;
constexpr std::int64_t kRenewPrice = 1;

// The reference points into the slot list, so it holds only while that list is unchanged. Callers
// that go on to edit the slot take a copy and store it with writeSlot.
const ::Data::UserCrafting& SlotOf(const ::Data::UserItem& placed, std::int32_t key) {
    if (key < 0 || static_cast<std::size_t>(key) >= Tarvel::Length(placed.Craftings))
        throw platform::ArgumentOutOfRangeException("key");
    return (*placed.Craftings)[static_cast<std::size_t>(key)];
}

}  // namespace

std::string UserTables::SoloQuestKey() {
    return platform::Format("Mission/{0}.bytes",
                            Tarvel::CoreServices::Get()->Name(::Data::MissionCategory::Solo));
}

::Data::UserItem User::placedObject(std::int32_t index) const {
    // Without a mapping no index can be valid, so the index is reported as out of range. The entry
    // comes back by value: changes to its plain fields need mapping_->Set, whereas its slot list
    // is shared.
    if (!mapping_) throw platform::ArgumentOutOfRangeException("index");
    return mapping_->Get(index);
}

void User::writeSlot(std::int32_t index, std::int32_t key, const ::Data::UserCrafting& slot) {
    // The slot list is shared with the stored placed object: the slot changes in
    // place and no topic is published.
    const ::Data::UserItem placed = placedObject(index);
    // Called only for its range check, which throws before the write below.
    SlotOf(placed, key);
    (*placed.Craftings)[static_cast<std::size_t>(key)] = slot;
}

// Collects the quests of the player's level that are not on the board yet and returns them
// shuffled. The slot at key is left out of the comparison, so a quest being replaced may be drawn
// again; -1 compares against every slot.
std::vector<::Data::Quest> User::questDistinct(const Tarvel::Array<::Data::UserCrafting>& craftings,
                                               std::int32_t key) {
    const auto table = Tarvel::CoreServices::Get()->LoadMission(::Data::MissionCategory::Solo);
    std::vector<::Data::Quest> kept;
    if (!table) return kept;
    for (const auto& row : *table) {
        if (row.Lv != lv_.Lv) continue;
        std::int32_t same = 0;
        for (std::size_t i = 0; i < Tarvel::Length(craftings); ++i) {
            // Both sides are compared as signed 64-bit values, so a key of -1 matches no position.
            if (static_cast<std::int64_t>(i) == key) continue;
            if ((*craftings)[i].Quest().Equal(row)) ++same;
        }
        if (same == 0) kept.push_back(row);
    }
    return Tarvel::CoreEx::Shuffle(kept);
}

// Builds up to cnt slots from the shuffled candidates and returns them without storing them. With
// cnt 3 and two candidates the result has two slots.
std::vector<::Data::UserCrafting> User::NewQuest(
    const Tarvel::Array<::Data::UserCrafting>& craftings, std::int32_t cnt) {
    std::vector<::Data::UserCrafting> slots;
    if (cnt <= 0) return slots;
    const auto candidates = questDistinct(craftings, -1);
    for (const auto& quest : candidates) {
        if (static_cast<std::int32_t>(slots.size()) >= cnt) break;
        ::Data::UserCrafting slot;
        slot.Id = NewTimeGuid();
        slot.Serialize = quest.Serialize();
        slot.FixTime = 0;
        slot.State = 0;
        slot.IsBooking = false;
        slots.push_back(std::move(slot));
    }
    return slots;
}

// With isDo false this is only a check that the offer can be met. With isDo true the items are
// consumed and the slot's State becomes 1.
void User::DeliveryQuest(std::int32_t index, std::int32_t key, bool isDo) {
    if (index == -1) return;
    const ::Data::UserCrafting slot = SlotOf(placedObject(index), key);
    const ::Data::Quest quest = slot.Quest();

    // The pointers refer to lines of quest.Offer, so quest has to outlive them.
    std::vector<const ::Data::Gift*> lines;
    if (quest.Offer)
        for (const auto& line : *quest.Offer)
            if (!line.Code.IsNullOrEmpty()) lines.push_back(&line);

    if (!isDo) {
        for (const auto* line : lines) CheckItemUse(line->Code, line->Count, true);
        return;
    }

    // Every line is checked before any is consumed (lines of the same item
    // together), so a shortfall leaves the inventory as it was.
    std::map<std::string, std::int64_t> needed;
    // Adding up by code matters when an item appears twice: with 4 in stock, lines of 3 and 4
    // would each pass alone, but the check for 7 fails.
    for (const auto* line : lines) needed[line->Code.str()] += line->Count;
    for (const auto& [code, count] : needed) {
        if (count > std::numeric_limits<std::int32_t>::max())
            throw platform::OverflowException("Offer count outside the 32-bit range");
        CheckItemUse(Tarvel::String(code), static_cast<std::int32_t>(count), false);
    }
    for (const auto* line : lines) ExecuteItemUse(line->Code, line->Count, false);

    ::Data::UserCrafting done = SlotOf(placedObject(index), key);
    done.State = 1;
    writeSlot(index, key, done);
}

// Draws a replacement quest for the slot and starts its waiting time. A std::exception on the way
// is published as bad data instead of reaching the caller.
void User::CancelQuest(std::int32_t index, std::int32_t key) {
    try {
        const ::Data::UserItem placed = placedObject(index);
        const auto candidates = questDistinct(placed.Craftings, key);
        // With no candidate left, the slot gets a default-constructed quest and still waits.
        const ::Data::Quest replacement = candidates.empty() ? ::Data::Quest{} : candidates.front();

        ::Data::UserCrafting slot = SlotOf(placedObject(index), key);
        slot.Serialize = replacement.Serialize();
        // A quest cancelled at 10:00 UTC gets a FixTime of 10:30 UTC.
        slot.FixTime = Tarvel::CoreEx::UnixTime(Tarvel::DateTime::UtcNow() +
                                                Tarvel::TimeSpan::FromMinutes(kCancelWaitMinutes));
        writeSlot(index, key, slot);
    } catch (const std::exception&) {
        publishException(Tarvel::BadDataException(
            Tarvel::CoreServices::Get()->Sign(UserTables::SoloQuestKey())));
    }
}

// Pays one unit of gem_ to end a slot's wait. Too small a balance is published and gives false,
// while a wrong index or key throws; in both cases nothing has been charged.
bool User::ExecuteRenewQuest(std::int32_t index, std::int32_t key) {
    if (gem_ < kRenewPrice) {
        publishException(Tarvel::NotGemException());
        return false;
    }
    // The slot must exist before anything is charged.
    ::Data::UserCrafting slot = SlotOf(placedObject(index), key);
    // The difference is kept in a local because the payload below reads its purchased and
    // non-purchased parts from it.
    const ::Data::Property gem = gem_ - kRenewPrice;
    SetGem(gem);

    ::Data::Payload payload;
    payload.action = "ExecuteRenewQuest";
    payload.code = "";
    payload.gem_purchase = gem.ResultPurchase();
    payload.gem_nonpurchase = gem.ResultNonPurchase();
    publishBehavior(payload);

    slot.FixTime = 0;
    writeSlot(index, key, slot);
    return true;
}

}  // namespace Data
