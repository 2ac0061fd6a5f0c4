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
#include "data/records/Property.h"
#include "data/records/Quest.h"
#include "platform/engine/Math.h"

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

// The tutorial pages map objects open.
enum class TutorialPage : std::int32_t {
    MissionBoardOpen = 19,  // the mission board's first opening
    WishReward = 29,        // the first wish reward
};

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
                           std::function<void()> close) {
        (void)retry;
        (void)close;
        ShowError(error);
    }

    // The level gate of a placed entry: true when the player's level unlocks
    // its item; otherwise the screen shows the level toast over the point.
    virtual bool IsShopUse(platform::engine::Vector3 viewport, std::int32_t index) {
        (void)viewport;
        (void)index;
        return true;
    }
    // Removes the tutorial hints.
    virtual void TutorialHelperDisabled() {}
    // Shows the tap-please hint at a screen point with its label at an offset.
    virtual void ShowTapPlease(platform::engine::Vector3 screen, platform::engine::Vector3 label) {
        (void)screen;
        (void)label;
    }
    // Opens a tutorial page; onClose runs when it closes.
    virtual void OpenTutorial(TutorialPage page, std::function<void()> onClose) {
        (void)page;
        (void)onClose;
    }
    // The two-button confirmation; the dialog closes when submit returns true.
    virtual void OpenConfirm(const std::string& title, const std::string& description,
                             std::function<bool()> submit) {
        (void)title;
        (void)description;
        (void)submit;
    }

    // The pop-ups of placed objects, anchored at a viewport point.
    virtual void OpenSilo(platform::engine::Vector3 viewport, std::int32_t index) {
        (void)viewport;
        (void)index;
    }
    virtual void OpenWarehouse(platform::engine::Vector3 viewport, std::int32_t index) {
        (void)viewport;
        (void)index;
    }
    virtual void OpenHome(platform::engine::Vector3 viewport, std::int32_t index) {
        (void)viewport;
        (void)index;
    }
    virtual void OpenMailbox(platform::engine::Vector3 viewport, std::int32_t index) {
        (void)viewport;
        (void)index;
    }
    virtual void OpenBell(platform::engine::Vector3 viewport, std::int32_t index) {
        (void)viewport;
        (void)index;
    }
    virtual void OpenWagon(platform::engine::Vector3 viewport, std::int32_t index) {
        (void)viewport;
        (void)index;
    }
    // The move bar over a lifted object.
    virtual void OpenMoved(MapObjects::MapObject& object, std::int32_t index) {
        (void)object;
        (void)index;
    }
    // The production balloon of the entry's item category; success runs with
    // the item chosen in it.
    virtual void OpenBalloon(platform::engine::Vector3 viewport, std::int32_t index,
                             std::function<void(const std::optional<::Data::Item>&)> success) {
        (void)viewport;
        (void)index;
        (void)success;
    }
    // The locked-land dialog: level, placed index, units of each watering tool;
    // success runs once the tools are spent.
    virtual void OpenTuple(std::int32_t level, std::int32_t index, std::int32_t count,
                           std::function<void()> success) {
        (void)level;
        (void)index;
        (void)count;
        (void)success;
    }
    // The status bar of an object under construction.
    virtual void ShowStatus(platform::engine::Vector3 viewport, std::int32_t index) {
        (void)viewport;
        (void)index;
    }
    // The solo or multi board; delivery runs with the handed-in quest's slot.
    virtual void OpenBoard(platform::engine::Vector3 viewport, std::int32_t index,
                           ::Data::MissionCategory category,
                           std::function<void(std::int32_t)> delivery) {
        (void)viewport;
        (void)index;
        (void)category;
        (void)delivery;
    }
    virtual void CloseBoard(::Data::MissionCategory category) { (void)category; }
    // Enables the solo board's hand-in button once the tutorial is complete.
    virtual void OnBoardReward() {}
    // The dialog shown while the mission board's balloon is away.
    virtual void OpenMissionWarning(std::int32_t index) { (void)index; }

    // Flies an icon from a viewport point of the map camera to a header
    // counter; the item code picks the picture (empty for none).
    virtual void CreateItemParticle(IconTarget target, const std::string& code,
                                    platform::engine::Vector3 viewport) {
        (void)target;
        (void)code;
        (void)viewport;
    }
    // The same from a point in the screen's own space.
    virtual void CreateItemParticleLocal(IconTarget target, const std::string& code,
                                         platform::engine::Vector3 local) {
        (void)target;
        (void)code;
        (void)local;
    }
    // Runs the keyframe path animation on an object; end runs when it ends
    // (at once when there is none).
    virtual void PlayPath(platform::engine::SceneObject& object, std::function<void()> end) {
        (void)object;
        if (end) end();
    }
    // Plays the shared grass-removal particle.
    virtual void PlayGrassRemoveParticle() {}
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
