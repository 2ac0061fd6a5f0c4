#pragma once
// The game-state manager: the own player record (Owner), the record of a
// visited player (Other), which of the two is displayed, the item table, and the
// taking over of a server copy of the own player.
//
// The process-wide flags and the item table live in GameState (data/GameState.h),
// so the player record (a lower layer) reads them without linking this file;
// the members here name the same variables.
#include <memory>
#include <optional>

#include "core/SceneName.h"
#include "data/GameState.h"
#include "data/player/User.h"
#include "data/records/Item.h"
#include "foundation/Selectable.h"
#include "foundation/Singleton.h"
#include "foundation/Types.h"
#include "platform/codec/MsgPack.h"

namespace Tarvel {

// The one manager of the run: a process-wide component made by the first read
// of Instance(). When it is made it loads the own record; it saves the record
// when the application pauses and when the manager ends.
class DataManager : public Singleton<DataManager> {
  public:
    using ItemTable = GameState::ItemTable;
    static constexpr const char* TypeName = "Tarvel.DataManager";
    using SceneName = ::Tarvel::SceneName;

    // Made by Instance() only (public for the engine's component factory).
    DataManager() = default;

    // Does nothing: reading Instance makes the manager.
    void Ping() {}

    // The own player record.
    std::shared_ptr<::Data::User> Owner;
    // The record of the visited player, or null.
    std::shared_ptr<::Data::User> Other;

    // True while the own record is displayed.
    static inline bool& IsOwner = GameState::IsOwner;
    // True while a server copy is taken over; the player record publishes no
    // change topic meanwhile.
    static inline bool& isLoad = GameState::isLoad;

    // The displayed record: Owner while IsOwner, else Other.
    const std::shared_ptr<::Data::User>& User() const { return IsOwner ? Owner : Other; }

    // Marks the own record as displayed, rebuilds the item table, ends the
    // subjects of the record in the slot and stores User::Load() there.
    static void MyDataLoad(std::shared_ptr<::Data::User>& slot);
    // Displays a visited player's record.
    void OtherDataLoad(std::shared_ptr<::Data::User> user);
    // Displays the own record again.
    void ChangeOwner();

    // The item table: item code -> row, first row of a code wins, in file order.
    static const ItemTable& Items() { return items; }
    // Rebuilds the item table from the shop table; a missing or unreadable table
    // leaves it empty.
    static void ReLoadShop();
    // Replaces the item table with these rows (first row of a code wins).
    static void SetItems(const std::vector<::Data::Item>& rows);
    // The row of an item code; empty for an absent code, an unknown code or any
    // fault of the lookup.
    static std::optional<::Data::Item> GetItem(const String& code) {
        return GameState::GetItem(code);
    }

    // Takes a server copy (plain MessagePack of a player record) over into the
    // record in the slot: decodes it (a failure changes nothing), sets isLoad,
    // copies it field by field, and clears isLoad again, also on a failure.
    static void Load(platform::codec::ByteView bytes, std::shared_ptr<::Data::User>& slot);
    // After a take-over: a mission board waiting for its mission delivers an
    // overdue mission (its remaining time plus the waiting time) or, without a
    // slot, opens a new one. Failures are logged.
    static void FixUpMissionBoards(::Data::User& user);

    // Saves the own record (pause and end of life). A failed save is logged.
    void SaveOwner();

    // End of life: saves the own record, then the base hook.
    void Teardown() override;

  protected:
    // Wake-up: loads the own record.
    void OnCreate() override;
    // A pause saves the own record; a resume does nothing.
    void OnPause(bool paused) override;

  private:
    static inline ItemTable& items = GameState::items;
};

}  // namespace Tarvel
