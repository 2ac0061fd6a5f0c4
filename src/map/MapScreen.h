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
#include "platform/engine/Math.h"

namespace MapObjects {
class MapObject;
}

namespace Tarvel::Map {

// The header counters a flying item icon goes to (the same values as the
// screens' own list).
enum class FlyTarget : std::int32_t {
    COIN = 0,
    GEM = 1,
    TICKET = 2,
    EXP = 3,
    LOVE = 4,
    SILO = 5,
    WAREHOUSE = 6
};

// The action a production balloon runs with the chosen item (or none).
using ItemAction = std::function<void(const std::optional<::Data::Item>&)>;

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
    // The error display with an action the player's confirmation runs (the
    // missing-items and last-item dialogs).
    virtual void ShowError(std::exception_ptr error, std::function<void()> retry) {
        (void)retry;
        ShowError(error);
    }

    // ---- Production objects' pop-ups ----
    // Removes the tutorial hints.
    virtual void TutorialHelperDisabled() {}
    // The level gate of a placed entry; false after showing the level toast.
    virtual bool IsShopUse(platform::engine::Vector3 viewport, std::int32_t index) {
        (void)viewport;
        (void)index;
        return true;
    }
    // The production balloon of the entry's item category (seeds, feed,
    // tools, recipes); sets the map's SelectedBalloon to that category.
    virtual void OpenBalloon(platform::engine::Vector3 viewport, std::int32_t index,
                             ItemAction action) {
        (void)viewport;
        (void)index;
        (void)action;
    }
    // The harvest balloon with the basket.
    virtual void OpenHarvest(platform::engine::Vector3 viewport, std::int32_t index,
                             ItemAction action) {
        (void)viewport;
        (void)index;
        (void)action;
    }
    // The status bar of a building under construction.
    virtual void ShowStatus(platform::engine::Vector3 viewport, std::int32_t index) {
        (void)viewport;
        (void)index;
    }
    // The status bar of one production slot, or of all; fails when the slot
    // does not exist.
    virtual void ShowStatus(platform::engine::Vector3 viewport, std::int32_t index,
                            std::int32_t slot, bool all) {
        (void)viewport;
        (void)index;
        (void)slot;
        (void)all;
    }
    // Binds the first free reservation place of the open producer balloon to
    // a production slot; false when none is free.
    virtual bool AddSlot(std::int32_t index, std::int32_t slot) {
        (void)index;
        (void)slot;
        return false;
    }
    // The move bar over a lifted object.
    virtual void OpenMoved(MapObjects::MapObject* object, std::int32_t index) {
        (void)object;
        (void)index;
    }
    // The build menu on the tab of a category.
    virtual void TriggerNav(::Data::ItemCategory category) { (void)category; }
    // Pans to a barn and shows the tap hint.
    virtual void ShowBarnFinger(MapObjects::MapObject* barn) { (void)barn; }
    // Flies an item icon from a viewport point of the map camera to a header
    // counter (an empty code hides the icon).
    virtual void CreateItemParticle(FlyTarget target, const std::string& code,
                                    platform::engine::Vector3 viewport) {
        (void)target;
        (void)code;
        (void)viewport;
    }
    // The falling-item effect at a screen point, when something goes into a
    // map object.
    virtual void PlantAnimation(const std::string& code, platform::engine::Vector3 screen) {
        (void)code;
        (void)screen;
    }
    // The two-button confirmation; the submit action returns true to close it.
    virtual void OpenConfirm(const std::string& title, const std::string& description,
                             std::function<bool()> submit) {
        (void)title;
        (void)description;
        (void)submit;
    }
    // A tutorial page dialog by its number.
    virtual void OpenTutorial(std::int32_t page) { (void)page; }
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
