#pragma once
// What the map needs of the farm screen: its pop-ups and bars, the crystal
// confirmation, the payment display, the error display and the toast. The map
// layer sits below the screens, so the farm screen installs an implementation
// at start-up (SetMapScreen); until then every call does the neutral thing
// (nothing is open, nothing is shown, a confirmation confirms at once).
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "data/records/Item.h"
#include "data/records/PlayerState.h"
#include "data/records/Property.h"
#include "data/records/Quest.h"
#include "platform/engine/Math.h"

namespace MapObjects {
class MapObject;
}

namespace Tarvel::Map {

// The kinds of dialog the map treats apart when one opens.
enum class DialogKind { Other, ChallengeUp, Confirm };

class MapScreen {
  public:
    virtual ~MapScreen() = default;
    // A board, the wagon view or a dialog is open.
    virtual bool IsMapAction() { return false; }
    // Closes the farm screen's pop-ups.
    virtual void Close() {}
    // Closes the build menu, the production balloons, the move bar.
    virtual void CloseNav() {}
    virtual void CloseBalloon() {}
    virtual void CloseMoved() {}
    // Shows a short message at a viewport point.
    virtual void ShowToast(const std::string& text, platform::engine::Vector3 viewport) {
        (void)text;
        (void)viewport;
    }
    // Asks for the crystal confirmation of a price; runs one of the actions.
    virtual void GemUseCall(std::int64_t gem, std::function<void()> ok,
                            std::function<void()> cancel) {
        (void)gem;
        (void)cancel;
        ok();
    }
    // Shows what was paid at a screen point.
    virtual void CreateCostUI(const ::Data::CostResult& cost, platform::engine::Vector3 screen) {
        (void)cost;
        (void)screen;
    }
    // The current screen's error display.
    virtual void ShowError(std::exception_ptr error) { (void)error; }

    // ---- the farm screen's openers (viewport points of the map camera) ----
    using ItemAction = std::function<void(const std::optional<::Data::Item>&)>;
    using V3 = platform::engine::Vector3;
    // The level gate of a tapped placed object (passes on the neutral screen).
    virtual bool isShopUse(V3 worldPos, std::int32_t index) {
        (void)worldPos;
        (void)index;
        return true;
    }
    // Production balloons; AddSlot binds a started production to a free slot
    // cell of the open producer balloon.
    virtual void OpenBalloon(V3 pos, std::int32_t index, ItemAction success) {
        (void)pos;
        (void)index;
        (void)success;
    }
    virtual void OpenHarvest(V3 pos, std::int32_t index, ItemAction action) {
        (void)pos;
        (void)index;
        (void)action;
    }
    virtual bool AddSlot(std::int32_t index, std::int32_t craftKey) {
        (void)index;
        (void)craftKey;
        return false;
    }
    // Wish and mission boards.
    virtual void OpenBoard(V3 pos, std::int32_t index, ::Data::MissionCategory category,
                           std::function<void(std::int32_t)> delivery) {
        (void)pos;
        (void)index;
        (void)category;
        (void)delivery;
    }
    virtual void CloseBoard(::Data::MissionCategory category) { (void)category; }
    virtual void OnBoardReward() {}
    // The mission board's away notice.
    virtual void OpenMissionWarning(std::int32_t index) { (void)index; }
    // Status bar of a building under construction, or of a production slot.
    virtual void ShowStatus(V3 worldPos, std::int32_t index) {
        (void)worldPos;
        (void)index;
    }
    virtual void ShowStatus(V3 worldPos, std::int32_t index, std::int32_t slot, bool isAll) {
        (void)worldPos;
        (void)index;
        (void)slot;
        (void)isAll;
    }
    // Move bar over an object being moved.
    virtual void OpenMoved(MapObjects::MapObject* object, std::int32_t index) {
        (void)object;
        (void)index;
    }
    // The building dialogs.
    virtual void OpenHome(V3 worldPos, std::int32_t index) {
        (void)worldPos;
        (void)index;
    }
    virtual void OpenBell(V3 worldPos, std::int32_t index) {
        (void)worldPos;
        (void)index;
    }
    virtual void OpenMailbox(V3 worldPos, std::int32_t index) {
        (void)worldPos;
        (void)index;
    }
    virtual void OpenSilo(V3 worldPos, std::int32_t index) {
        (void)worldPos;
        (void)index;
    }
    virtual void OpenWarehouse(V3 worldPos, std::int32_t index) {
        (void)worldPos;
        (void)index;
    }
    virtual void OpenWagon(V3 worldPos, std::int32_t index) {
        (void)worldPos;
        (void)index;
    }
    // The locked-land dialog (unlock level, placed index, tools needed).
    virtual void OpenTuple(std::int32_t lv, std::int32_t index, std::int32_t count,
                           std::function<void()> onSuccess) {
        (void)lv;
        (void)index;
        (void)count;
        (void)onSuccess;
    }
    // The favourite-character dialog of a tapped story character.
    virtual void OpenTargetHero(const ::Data::UserHero& hero) { (void)hero; }
    // Tutorial hints.
    virtual void showTapPlease(V3 position, V3 labelOffset) {
        (void)position;
        (void)labelOffset;
    }
    virtual void TutorialHelperDisabled() {}
    virtual void ShowBarnFinger(MapObjects::MapObject* barn) { (void)barn; }
};

// The installed screen; a neutral one until the farm screen installs its own.
MapScreen& Screen();
// Installs the farm screen's implementation; null puts the neutral one back.
void SetMapScreen(std::shared_ptr<MapScreen> screen);

// How the map plays a sound effect (the audio manager by default; tests
// record).
using SoundPlayer = std::function<void(const std::string& name)>;
void PlaySE(const std::string& name);
SoundPlayer SetSoundPlayer(SoundPlayer player);

}  // namespace Tarvel::Map
