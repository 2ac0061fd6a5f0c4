#pragma once
// What the map needs of the farm screen: its pop-ups and bars, the crystal
// confirmation, the payment display, the error display and the toast. The map
// layer sits below the screens, so the farm screen installs an implementation
// at start-up (SetMapScreen); until then every call does the neutral thing
// (nothing is open, nothing is shown, a confirmation confirms at once).
#include <any>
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
#include "platform/base/Math.h"

namespace platform::engine {
class SceneObject;
}
namespace MapObjects {
class MapObject;
}

namespace Tarvel::Map {

// The kinds of dialog the map treats apart when one opens.
enum class DialogKind { Other, ChallengeUp, Confirm };

// Header counters a flying icon goes to (the values of the header's targets).
enum class IconTarget : std::int32_t {
    COIN = 0,
    GEM = 1,
    TICKET = 2,
    EXP = 3,
    LOVE = 4,
    SILO = 5,
    WAREHOUSE = 6,
};
using FlyTarget = IconTarget;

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
    // The error display with the action its retry (or submit) runs and the
    // action run on close; either may be empty.
    virtual void ShowError(std::exception_ptr error, std::function<void()> retry,
                           std::function<void()> close = {}) {
        (void)retry, (void)close;
        ShowError(error);
    }

    // A screen point of the current screen (its local units) for a viewport
    // point of the map camera; empty without a screen, and the map object
    // then uses the map camera's screen pixels.
    virtual std::optional<platform::engine::Vector3> WorldToLocalPoint(
        platform::engine::Vector3 viewport) {
        (void)viewport;
        return std::nullopt;
    }

    // Pop-ups the map objects open; pos is a viewport point of the map camera
    // (MapObject::WorldPoint), index the object's placed index.
    using ItemAction = std::function<void(const std::optional<::Data::Item>&)>;
    using V3 = platform::engine::Vector3;
    // True when the player's level unlocks the placed entry's item; otherwise
    // the screen shows the level toast over pos.
    virtual bool isShopUse(platform::engine::Vector3 pos, std::int32_t index) {
        (void)pos;
        (void)index;
        return true;
    }
    // The production balloon of the object's category, and the harvest balloon.
    virtual void OpenBalloon(platform::engine::Vector3 pos, std::int32_t index, ItemAction action) {
        (void)pos, (void)index, (void)action;
    }
    virtual void OpenHarvest(platform::engine::Vector3 pos, std::int32_t index, ItemAction action) {
        (void)pos, (void)index, (void)action;
    }
    // Binds a free reservation place of the open producer balloon to a slot.
    virtual bool AddSlot(std::int32_t index, std::int32_t slot) {
        (void)index, (void)slot;
        return false;
    }
    // The solo (wish) or multi (mission) board; delivery runs with the slot key.
    virtual void OpenBoard(platform::engine::Vector3 pos, std::int32_t index,
                           ::Data::MissionCategory category,
                           std::function<void(std::int32_t)> delivery) {
        (void)pos, (void)index, (void)category, (void)delivery;
    }
    virtual void CloseBoard(::Data::MissionCategory category) { (void)category; }
    virtual void OnBoardReward() {}
    // The mission board's away notice.
    virtual void OpenMissionWarning(std::int32_t index) { (void)index; }
    // The favourite-character dialog of a tapped story character.
    virtual void OpenTargetHero(const ::Data::UserHero& hero) { (void)hero; }
    // The one-per-farm buildings' dialogs and views.
    virtual void OpenHome(platform::engine::Vector3 pos, std::int32_t index) {
        (void)pos, (void)index;
    }
    virtual void OpenMailbox(platform::engine::Vector3 pos, std::int32_t index) {
        (void)pos, (void)index;
    }
    virtual void OpenBell(platform::engine::Vector3 pos, std::int32_t index) {
        (void)pos, (void)index;
    }
    virtual void OpenSilo(platform::engine::Vector3 pos, std::int32_t index) {
        (void)pos, (void)index;
    }
    virtual void OpenWarehouse(platform::engine::Vector3 pos, std::int32_t index) {
        (void)pos, (void)index;
    }
    virtual void OpenWagon(platform::engine::Vector3 pos, std::int32_t index) {
        (void)pos, (void)index;
    }
    // The locked-land dialog; success runs after the unlock was paid.
    virtual void OpenTuple(std::int32_t level, std::int32_t index, std::int32_t itemCount,
                           std::function<void()> success) {
        (void)level, (void)index, (void)itemCount, (void)success;
    }
    // The move bar over a lifted object.
    virtual void OpenMoved(MapObjects::MapObject& object, std::int32_t index) {
        (void)object, (void)index;
    }
    // The status bar of a building under construction, or of production slots.
    virtual void ShowStatus(platform::engine::Vector3 pos, std::int32_t index) {
        (void)pos, (void)index;
    }
    virtual void ShowStatus(platform::engine::Vector3 pos, std::int32_t index, std::int32_t slot,
                            bool allSlots) {
        (void)pos, (void)index, (void)slot, (void)allSlots;
    }
    // The build menu on the tab of a category.
    virtual void TriggerNav(::Data::ItemCategory category) { (void)category; }
    // Tutorial hints: the tap-please hint, the barn finger, removing them.
    virtual void showTapPlease(platform::engine::Vector3 screen,
                               platform::engine::Vector3 labelOffset) {
        (void)screen, (void)labelOffset;
    }
    virtual void ShowBarnFinger(MapObjects::MapObject& barn) { (void)barn; }
    virtual void TutorialHelperDisabled() {}
    // Opens a dialog by its name (for example "MissionWarningDialog",
    // "TargetHeroDialog", "TutorialDialog41") with its parameter; onClose runs
    // when it closes. Neutral: nothing opens and onClose does not run.
    virtual void OpenDialog(const std::string& name, std::any parameter,
                            std::function<void()> onClose = {}) {
        (void)name, (void)parameter, (void)onClose;
    }
    // The two-button confirmation; its submit runs the action, which returns
    // true to close it (false keeps it open).
    virtual void OpenConfirm(const std::string& title, const std::string& description,
                             std::function<bool()> submit) {
        (void)title, (void)description, (void)submit;
    }

    // Flies an icon from a viewport point of the map camera to a header
    // counter; the item code picks the picture (empty for none).
    virtual void CreateItemParticle(IconTarget target, const std::string& code,
                                    platform::engine::Vector3 pos) {
        (void)target, (void)code, (void)pos;
    }
    // The same from a point in the screen's own space.
    virtual void CreateItemParticleLocal(IconTarget target, const std::string& code,
                                         platform::engine::Vector3 local) {
        (void)target, (void)code, (void)local;
    }
    // Runs the keyframe path animation on an object; end runs when it ends
    // (at once when the object has none).
    virtual void PlayPath(platform::engine::SceneObject& object, std::function<void()> end) {
        (void)object;
        if (end) end();
    }
    // Plays the shared grass-removal particle.
    virtual void PlayGrassRemoveParticle() {}
    // The falling-item effect at a screen point when a seed, feed or material
    // goes into a map object.
    virtual void PlantAnimation(const std::string& code, platform::engine::Vector3 screen) {
        (void)code, (void)screen;
    }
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
