// Level and experience: the experience rule, the level-up steps and the level bar.
#include <algorithm>
#include <limits>
#include <mutex>

#include "data/CoreServices.h"
#include "data/GameState.h"
#include "data/player/Guid.h"
#include "data/player/User.h"
#include "platform/base/Log.h"

namespace Data {

namespace {

std::int64_t SaturatingSub(std::int64_t a, std::int64_t b) {
    std::int64_t r = 0;
    if (!__builtin_sub_overflow(a, b, &r)) return r;
    // A difference overflows upwards only when b is negative, so the sign of b alone picks the
    // limit.
    return b < 0 ? std::numeric_limits<std::int64_t>::max()
                 : std::numeric_limits<std::int64_t>::min();
}

// The rows of a table; none for an absent one.
template <class T>
std::vector<T> Rows(const Tarvel::Array<T>& rows) {
    return rows ? *rows : std::vector<T>{};
}

}  // namespace

// Points gained since the current level began: with 130 points and a level starting at 100 it is
// 30. Without a next level it is the fixed kTopLevelExp.
std::int64_t User::NowExp() const {
    if (!nextLv_) return kTopLevelExp;
    return SaturatingSub(exp_, lv_.Exp);
}

// The width of the current level: from 100 to a next threshold of 180 it is 80. At the top level
// it equals NowExp, so ExpBar divides a value by itself.
std::int64_t User::NextExp() const {
    if (!nextLv_) return NowExp();
    return SaturatingSub(nextLv_->Exp, lv_.Exp);
}

float User::ExpBar() const {
    const std::int64_t next = NextExp();
    // Two levels with the same or falling thresholds leave no width to divide by; the bar then
    // stays empty.
    if (next <= 0) return 0.0f;
    return static_cast<float>(NowExp()) / static_cast<float>(next);
}

// v is the new total. The lock is held through levelUp, so the rewards of a level are granted
// under it as well.
void User::SetExp(std::int64_t v) {
    if (!nextLv_) return;  // the top level: nothing changes
    std::lock_guard lock(thisLock);
    setProperty(exp_, v, Target::Exp);
    // Both sides count from the start of the current level. In a level from 100 to 180, a total of
    // 179 stops here and 180 goes on to levelUp.
    if (NowExp() < NextExp()) return;
    levelUp();
}

// One gain may pass several levels. The level and the experience are copied first, so the list of
// reached levels is settled before any reward changes the record.
void User::levelUp() {
    const ::Data::Level nowLv = lv_;
    const std::int64_t exp = exp_;
    const std::vector<::Data::Level> table = Rows(Tarvel::CoreServices::Get()->LoadLevel());

    // At level 3 with 250 points and thresholds of 180, 240 and 320 for levels 4, 5 and 6, this
    // collects 4 and 5.
    std::vector<::Data::Level> reached;
    for (const auto& row : table)
        if (row.Lv > nowLv.Lv && row.Exp <= exp) reached.push_back(row);
    // Ascending order, whatever the table's order, so rewards come level by level and lv_ ends at
    // the highest one reached.
    std::stable_sort(reached.begin(), reached.end(),
                     [](const ::Data::Level& a, const ::Data::Level& b) { return a.Lv < b.Lv; });

    for (const auto& lv : reached) {
        // Must come first: the unlocks, badge, chapter and challenge steps below all read lv_.
        SetLv(lv);

        // The comparison with the maximum keeps lv.Lv + 1 from overflowing.
        const auto next = std::find_if(table.begin(), table.end(), [&](const ::Data::Level& r) {
            return lv.Lv < std::numeric_limits<std::int64_t>::max() && r.Lv == lv.Lv + 1;
        });
        if (next != table.end()) {
            SetNextLv(*next);
        } else {
            platform::engine::Log::Info("next lv 限界突破!!");
            // With no next level, SetExp returns at once from now on and experience no longer
            // changes.
            SetNextLv(std::nullopt);
        }

        ::Data::Payload levelUpRecord;
        levelUpRecord.action = "LevelUp";
        levelUpRecord.volume = static_cast<std::int32_t>(lv.Lv);
        publishBehavior(levelUpRecord);

        // Items unlocked at this level.
        for (const auto& pair : Tarvel::GameState::items) {
            const ::Data::Item& item = pair.Value;
            if (item.Category == ::Data::ItemCategory::Obstacle ||
                item.Category == ::Data::ItemCategory::Unique || !item.Levels)
                continue;
            // Forced, so full storage cannot withhold an unlock. There is no break: several unlock
            // rows for the same level are all granted.
            for (const auto& unlock : *item.Levels)
                if (unlock.Lv == lv_.Lv) userItemUpdate(item.Code, unlock.Grant, true);
        }

        badgeUpdate("lv", lv_.Lv);
        SetMainChapterId(lv_.ChapterId);
        selectedChapterId_ = lv_.ChapterId;

        // Adds a reader entry only for a chapter not yet there, so an existing entry keeps its
        // Count. A chapter id of 0 or less adds none.
        if (lv_.ChapterId > 0 && reader_ && !reader_->ContainsKey(lv_.ChapterId)) {
            const ::Data::Chapter chapter = Tarvel::CoreServices::Get()->LoadChapter(lv_.ChapterId);
            ::Data::Reader entry;
            entry.Id = NewTimeGuid();
            entry.Category = chapter.Category;
            entry.Code = chapter.ImageActor;
            entry.SectionId = chapter.SectionId;
            entry.ChapterId = chapter.Id;
            entry.Still = "";
            entry.Count = 0;
            reader_->Add(chapter.Id, entry);
        }

        // Challenges of this level; weekly ones only while the player holds none.
        std::int32_t weekly = 0;
        // Counted once, before any challenge is added. If the player holds no weekly one, all
        // weekly rows of this level are added, not just the first.
        if (badges_)
            for (const auto& b : *badges_)
                if (!b.Week.IsNullOrEmpty()) ++weekly;
        const std::vector<::Data::Badge> challenges =
            Rows(Tarvel::CoreServices::Get()->LoadChallenge());
        if (badges_)
            for (const auto& row : challenges)
                if (row.Lv == lv_.Lv && (weekly == 0 || row.Week.IsNullOrEmpty()))
                    badges_->Add(row);

        // Fill the wish board; any failure here is dropped.
        if (lv.MissionCount > 0) {
            try {
                if (!mapping_) throw platform::InvalidOperationException("no placed objects");
                // Stays -1 until a board is found; the first one in the mapping is used.
                std::int32_t board = -1;
                for (std::int32_t i = 0; i < mapping_->Count(); ++i)
                    if (mapping_->Get(i).Code == std::string_view("wish_board")) {
                        board = i;
                        break;
                    }
                if (board < 0) throw platform::InvalidOperationException("no wish board placed");
                ::Data::UserItem placed = mapping_->Get(board);
                // Only the missing slots are drawn: a MissionCount of 5 with 3 slots present gives
                // 2. A board that is already full gives 0 or less and is left alone.
                const auto n = static_cast<std::int64_t>(lv.MissionCount) -
                               static_cast<std::int64_t>(Tarvel::Length(placed.Craftings));
                if (n > 0) {
                    auto drawn = NewQuest(placed.Craftings, static_cast<std::int32_t>(n));
                    // placed is a copy, so a newly made list reaches the stored board only through
                    // Set. An existing list is shared with that board, and appending to it is
                    // enough.
                    if (!placed.Craftings) {
                        placed.Craftings = Tarvel::MakeArray(std::move(drawn));
                        mapping_->Set(board, placed);
                    } else {
                        for (auto& slot : drawn) placed.Craftings->push_back(std::move(slot));
                    }
                }
            } catch (const std::exception& e) {
                platform::engine::Log::Warning(std::string("wish board not filled: ") + e.what());
            }
        }
    }
}

}  // namespace Data
