#pragma once
// What the map needs of the farm screen. The map layer sits below the screens,
// so the farm screen installs an implementation while it lives (SetMapScreen).
// The map tells the screen what to show through one stream of requests
// (Request with a MapRequest: open a balloon, a board, a dialog, fly an icon,
// ...), which the screen routes to its panels; only the few questions that
// need an answer are calls of their own. Without a screen every request is
// logged as unanswered and does the neutral thing (nothing opens, a path
// animation ends at once), and the questions get their neutral answers
// (nothing is open, the level gate passes, a confirmation confirms at once).
#include <any>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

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

// The map's requests to the farm screen; pos is a viewport point of the map
// camera (MapObject::WorldPoint), index the object's placed index.
namespace Ask {
using V3 = platform::engine::Vector3;
using ItemAction = std::function<void(const std::optional<::Data::Item>&)>;

// Closes the screen's pop-ups (status bar, balloons, build menu, friend list).
struct ClosePopups {};
struct CloseBuildMenu {};
// Hides both production balloons.
struct CloseBalloon {};
struct CloseMoveBar {};
// A short message at a viewport point.
struct Toast {
    std::string text{};
    V3 viewport{};
};
// What was paid, at a screen point.
struct ShowCost {
    ::Data::CostResult cost{};
    V3 screen{};
};
// The current screen's error display; retry (or submit) and close may be empty.
struct ShowError {
    std::exception_ptr error{};
    std::function<void()> retry{};
    std::function<void()> close{};
};
// The production balloon of the object's category, and the harvest balloon.
struct OpenBalloon {
    V3 pos{};
    std::int32_t index = 0;
    ItemAction action{};
};
struct OpenHarvest {
    V3 pos{};
    std::int32_t index = 0;
    ItemAction action{};
};
// Binds a free reservation place of the open producer balloon to a slot.
struct AddSlot {
    std::int32_t index = 0;
    std::int32_t slot = 0;
};
// The solo (wish) or multi (mission) board; delivery runs with the slot key.
struct OpenBoard {
    V3 pos{};
    std::int32_t index = 0;
    ::Data::MissionCategory category{};
    std::function<void(std::int32_t)> delivery{};
};
struct CloseBoard {
    ::Data::MissionCategory category{};
};
// Enables the wish board's hand-in once the tutorial is complete.
struct BoardReward {};
// The mission board's away notice.
struct MissionWarning {
    std::int32_t index = 0;
};
// The favourite-character dialog of a tapped story character.
struct TargetHero {
    ::Data::UserHero hero{};
};
// The one-per-farm buildings' dialogs and views.
enum class Building { Home, Mailbox, Bell, Silo, Warehouse, Wagon };
struct OpenBuilding {
    Building building{};
    V3 pos{};
    std::int32_t index = 0;
};
// The locked-land dialog; success runs after the unlock was paid.
struct OpenTuple {
    std::int32_t level = 0;
    std::int32_t index = 0;
    std::int32_t itemCount = 0;
    std::function<void()> success{};
};
// The move bar over a lifted object.
struct OpenMoveBar {
    MapObjects::MapObject* object = nullptr;
    std::int32_t index = 0;
};
// The status bar of a building under construction, or of production slots
// (every slot when allSlots).
struct ShowStatus {
    V3 pos{};
    std::int32_t index = 0;
};
struct ShowSlotStatus {
    V3 pos{};
    std::int32_t index = 0;
    std::int32_t slot = 0;
    bool allSlots = false;
};
// The build menu on the tab of a category.
struct OpenBuildMenu {
    ::Data::ItemCategory category{};
};
// Tutorial hints: the tap-please hint at a screen point, the barn finger,
// removing them.
struct TapPlease {
    V3 screen{};
    V3 labelOffset{};
};
struct BarnFinger {
    MapObjects::MapObject* barn = nullptr;
};
struct HintsOff {};
// A dialog by its name (for example "MissionWarningDialog", "TutorialDialog41")
// with its parameter; onClose runs when it closes.
struct OpenDialog {
    std::string name{};
    std::any parameter{};
    std::function<void()> onClose{};
};
// The two-button confirmation; its submit returns true to close it.
struct OpenConfirm {
    std::string title{};
    std::string description{};
    std::function<bool()> submit{};
};
// Flies an icon to a header counter from a viewport point of the map camera
// (or, fromScreen, a point in the screen's own space); the item code picks
// the picture (empty for none).
struct FlyIcon {
    IconTarget target{};
    std::string code{};
    V3 pos{};
    bool fromScreen = false;
};
// Runs the keyframe path animation on an object; end runs when it ends (at
// once when the object has none).
struct PlayPath {
    platform::engine::SceneObject* object = nullptr;
    std::function<void()> end{};
};
// The shared grass-removal particle.
struct GrassRemoved {};
// The falling-item effect at a screen point when a seed, feed or material
// goes into a map object.
struct PlantAnimation {
    std::string code{};
    V3 screen{};
};
}  // namespace Ask

using MapRequest =
    std::variant<Ask::ClosePopups, Ask::CloseBuildMenu, Ask::CloseBalloon, Ask::CloseMoveBar,
                 Ask::Toast, Ask::ShowCost, Ask::ShowError, Ask::OpenBalloon, Ask::OpenHarvest,
                 Ask::AddSlot, Ask::OpenBoard, Ask::CloseBoard, Ask::BoardReward,
                 Ask::MissionWarning, Ask::TargetHero, Ask::OpenBuilding, Ask::OpenTuple,
                 Ask::OpenMoveBar, Ask::ShowStatus, Ask::ShowSlotStatus, Ask::OpenBuildMenu,
                 Ask::TapPlease, Ask::BarnFinger, Ask::HintsOff, Ask::OpenDialog, Ask::OpenConfirm,
                 Ask::FlyIcon, Ask::PlayPath, Ask::GrassRemoved, Ask::PlantAnimation>;

// The request's kind as written in the log ("OpenBalloon", ...).
std::string_view KindOf(const MapRequest& request);

class MapScreen {
  public:
    virtual ~MapScreen() = default;

    // Shows what the request asks for. The neutral screen answers none: it
    // logs the request as unanswered and does the neutral thing.
    virtual void Request(MapRequest request);

    // ---- questions ---------------------------------------------------------
    // A board, the wagon view or a dialog is open.
    virtual bool IsMapAction() { return false; }
    // True when the player's level unlocks the placed entry's item; otherwise
    // the screen shows the level toast over pos.
    virtual bool IsShopUse(platform::engine::Vector3 pos, std::int32_t index) {
        (void)pos, (void)index;
        return true;
    }
    // Asks for the crystal confirmation of a price; runs one of the actions.
    virtual void GemUseCall(std::int64_t gem, std::function<void()> ok,
                            std::function<void()> cancel) {
        (void)gem, (void)cancel;
        ok();
    }
    // A screen point of the current screen (its local units) for a viewport
    // point of the map camera; empty without a screen, and the map object
    // then uses the map camera's screen pixels.
    virtual std::optional<platform::engine::Vector3> WorldToLocalPoint(
        platform::engine::Vector3 viewport) {
        (void)viewport;
        return std::nullopt;
    }
};

// Logs a request nothing answers.
void LogUnanswered(const MapRequest& request);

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

// The map objects name the requests briefly.
namespace MapObjects {
namespace Ask = Tarvel::Map::Ask;
}  // namespace MapObjects
