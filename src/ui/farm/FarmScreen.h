#pragma once
// The farm screen as its panels see it: the screen base and the intents the
// panels ask of the screen. The screen owns the state the panels share (which
// side view shows, the tutorial's hints) and forwards each intent to the one
// panel that holds it, so no panel reaches another.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/SceneName.h"
#include "data/player/User.h"
#include "data/records/Item.h"
#include "data/records/UserItem.h"
#include "platform/base/Math.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Disposable.h"
#include "ui/framework/BaseUI.h"

namespace Tarvel::UI {

namespace Farm {

// Map objects the tutorial and the milestones point the camera at.
enum class FarmTarget {
    Barn,
    CowHouse,
    Incubator,
    QuestBoard,
    MissionBoard,
    Wagon,
    Pond,
    ShibaPatch,
    Beach,
    Mountain,
    Fishing
};

}  // namespace Farm

class FarmScreen : public BaseUI {
  public:
    using Vector3 = platform::engine::Vector3;
    using SceneObject = platform::engine::SceneObject;

    static constexpr const char* kOverlayName = "DialogBackOverlay";

    // The sparkle that follows the move bar (installed by the effects).
    struct MoveParticleHooks {
        std::function<void(SceneObject* target)> Play;
        std::function<void()> Stop;
    };
    static MoveParticleHooks& MoveParticles();

    // Category handed over by another screen before it changes to the farm
    // scene; the build menu opens on it. Outlives the screen.
    static std::optional<::Data::ItemCategory>& SelectedCategory();

    // ---- the screen as a whole ----------------------------------------------
    // A board, the wagon view or any dialog is shown; false when a view
    // cannot be read.
    virtual bool IsMapAction() const = 0;
    // Closes the status bar, both balloons and the build menu and slides the
    // friend list out.
    virtual void Close() = 0;
    // The level gate of a tapped placed object of the displayed farm (a toast
    // tells the level when it is shut).
    virtual bool isShopUse(Vector3 worldPos, std::int32_t index) = 0;

    // ---- the side menu ("Nav": the build menu's craft page and the friend list)
    // The menu's object; null before the build menu has made it.
    virtual SceneObject* Nav() = 0;
    // Shows or hides the menu at once (another view takes the side).
    virtual void ShowNav(bool shown) = 0;
    // Slides the menu closed (the hints go with it).
    virtual void CloseNav() = 0;

    // ---- the other views ----------------------------------------------------
    virtual void CloseBalloon() = 0;
    virtual bool IsBalloonShown() const = 0;
    virtual void ShowEvent() = 0;
    // Visits the player of that id; `then` runs once the farm is shown.
    virtual void Visit(std::int64_t id, std::function<void()> then) = 0;

    // ---- the tutorial's hints ---------------------------------------------------
    // Removes the finger and hides the tap-please hint (back in the middle).
    virtual void HideHints() = 0;
    // Removes the finger and shows the tap-please hint at a screen point, its
    // label at an offset from it.
    virtual void ShowTapHint(Vector3 pos, Vector3 labelPos) = 0;
    // The tap-please hint shown at a point, its label left where it is.
    virtual void MoveTapHint(Vector3 pos) = 0;
    virtual void HideTapHint() = 0;
    // The tap-please hint in the middle of the screen.
    virtual void CentreHint() = 0;
    // The finger (or put-animation) hint is now this object, made by the
    // caller; null forgets the one held.
    virtual void ShowFinger(SceneObject* finger) = 0;
    // Removes the finger hint held.
    virtual void DropFinger() = 0;

    // ---- what the panels ask of the world around the screen -------------------
    // A map object is lifted for placement or moving.
    virtual bool IsObjectLifted() const = 0;
    virtual void ShowFooter(bool shown) = 0;
    virtual void ShowTicketArea(bool shown) = 0;
    // The first map object of a kind the scene search finds, or null when
    // the farm has none.
    virtual SceneObject* FindTarget(Farm::FarmTarget target) = 0;
    // Rebuilds the displayed farm (after a visit or the way home).
    virtual void ReloadMap() = 0;
    // Changes the scene (title, story, map reload).
    virtual void ChangeScene(SceneName scene, bool force, std::optional<SceneName> back) = 0;
    // Leaves for the title after an event ended; a failure is not shown (the
    // player stays on the farm).
    virtual void ReturnToTitle() = 0;
    // Shows the map's hint tile exactly while the tutorial asks for it.
    static void CheckHintTile();

    // ---- helpers the panels share ---------------------------------------------
    // Ends a subscription with the screen.
    virtual void keep(platform::rx::Disposable d) = 0;
    // Runs an action at the screen's error boundary: a failure goes to the
    // error display instead of ending the handler.
    void guarded(const std::function<void()>& action);
    // The action run through guarded, while the screen lives.
    std::function<void()> Guard(std::function<void()> action);
    // The displayed record (the own one is BaseUI::Own).
    static std::shared_ptr<::Data::User> Displayed();
    // The placed entry at an index: empty without a record or for a negative
    // index, an entry of empty fields past the end of the list.
    static std::optional<::Data::UserItem> EntryOf(const std::shared_ptr<::Data::User>& user,
                                                   std::int32_t index);
    static std::optional<::Data::UserItem> OwnEntry(std::int32_t index);
};

}  // namespace Tarvel::UI
