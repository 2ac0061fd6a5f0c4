#pragma once
// The farm screen: the root screen of the farm scene and the layer of widgets
// drawn over the map. It shows the own farm or a visited one (the header
// always shows the own record) and owns one object per panel: the pop-up bar
// (status, move bar, toast), the production balloons, the wish and mission
// boards, the build menu, the friend list with visits, the wagon view, the
// event banner and panel, and the tutorial hints and steps. Map objects reach
// it through the map's request stream (map/MapScreen.h), which the screen
// installs while it lives and routes to its panels.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SceneName.h"
#include "data/player/User.h"
#include "data/records/Item.h"
#include "data/records/UserItem.h"
#include "map/MapScreen.h"
#include "map/objects/Tuple.h"
#include "platform/base/Math.h"
#include "platform/engine/Ref.h"
#include "platform/rx/Disposable.h"
#include "ui/farm/FarmPanel.h"
#include "ui/framework/BaseUI.h"

namespace MapObjects {
class MapObject;
}

namespace Tarvel::UI {

namespace Farm {
class PopupBar;
class BalloonPanel;
class BoardPanel;
class BuildMenuPanel;
class FriendsPanel;
class WagonPanel;
class EventPanel;
class TutorialPanel;
}  // namespace Farm

class MapUI : public BaseUI {
  public:
    using Vector3 = platform::engine::Vector3;
    using SceneObject = platform::engine::SceneObject;

    static constexpr const char* kOverlayName = "DialogBackOverlay";

    MapUI();
    ~MapUI() override;

    // The farm screen when it is the current screen.
    static MapUI* Current() { return BaseUI::Current<MapUI>(); }

    // The sparkle that follows the move bar (installed by the effects).
    struct MoveParticleHooks {
        std::function<void(SceneObject* target)> Play;
        std::function<void()> Stop;
    };
    static MoveParticleHooks& MoveParticles();

    // Category handed over by another screen before it changes to the farm
    // scene; the build menu opens on it. Outlives the screen.
    static std::optional<::Data::ItemCategory>& SelectedCategory();

    // ---- panels -------------------------------------------------------------
    Farm::PopupBar& Popups() { return *popups_; }
    Farm::BalloonPanel& Balloon() { return *balloon_; }
    Farm::BoardPanel& Board() { return *board_; }
    Farm::BuildMenuPanel& BuildMenu() { return *buildMenu_; }
    Farm::FriendsPanel& Friends() { return *friends_; }
    Farm::WagonPanel& Wagon() { return *wagon_; }
    Farm::EventPanel& Event() { return *event_; }
    Farm::TutorialPanel& Tutorial() { return *tutorial_; }

    // ---- the screen as a whole ----------------------------------------------
    // A board, the wagon view or any dialog is shown; false when a view
    // cannot be read.
    virtual bool IsMapAction() const;
    // Closes the status bar, both balloons and the build menu and slides the
    // friend list out.
    void Close();
    // The level gate of a tapped placed object of the displayed farm (a toast
    // tells the level when it is shut).
    virtual bool isShopUse(Vector3 worldPos, std::int32_t index);
    // The building dialogs.
    void OpenHome(Vector3 worldPos, std::int32_t index);
    void OpenBell(Vector3 worldPos, std::int32_t index);
    void OpenMailbox(Vector3 worldPos, std::int32_t index);
    void OpenSilo(Vector3 worldPos, std::int32_t index);
    void OpenWarehouse(Vector3 worldPos, std::int32_t index);
    void OpenTuple(const MapObjects::Tuple::SendParam& param, std::function<void()> onSuccess);

    // ---- what the panels ask of the world around the screen -------------------
    // A map object is lifted for placement or moving.
    virtual bool IsObjectLifted() const;
    virtual void ShowFooter(bool shown);
    virtual void ShowTicketArea(bool shown);
    // The first map object of a kind the scene search finds, or null when
    // the farm has none.
    virtual SceneObject* FindTarget(Farm::FarmTarget target);
    // Rebuilds the displayed farm (after a visit or the way home).
    virtual void ReloadMap();
    // Changes the scene (title, story, map reload).
    virtual void ChangeScene(SceneName scene, bool force, std::optional<SceneName> back);
    // Leaves for the title after an event ended; a failure is not shown (the
    // player stays on the farm).
    virtual void ReturnToTitle();
    // Shows the map's hint tile exactly while the tutorial asks for it.
    static void CheckHintTile();

    // ---- helpers the panels share ---------------------------------------------
    // Ends a subscription with the screen.
    void keep(platform::rx::Disposable d);
    // Runs an action at the screen's error boundary: a failure goes to the
    // error display instead of ending the handler.
    void guarded(const std::function<void()>& action);
    // The action run through guarded, while the screen lives.
    std::function<void()> Guard(std::function<void()> action);
    // The own record (BaseUI::Own; kept for the panels that still ask the
    // screen for it) and the displayed record.
    static std::shared_ptr<::Data::User> Owner();
    static std::shared_ptr<::Data::User> Displayed();
    // The placed entry at an index: empty without a record or for a negative
    // index, an entry of empty fields past the end of the list.
    static std::optional<::Data::UserItem> EntryOf(const std::shared_ptr<::Data::User>& user,
                                                   std::int32_t index);
    static std::optional<::Data::UserItem> OwnEntry(std::int32_t index);

  protected:
    void OnCreate() override;
    void OnInit() override;
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    void eventNotice(const ::Data::User& owner);
    void orgHomeStage3();

    std::unique_ptr<Farm::PopupBar> popups_;
    std::unique_ptr<Farm::BalloonPanel> balloon_;
    std::unique_ptr<Farm::BoardPanel> board_;
    std::unique_ptr<Farm::BuildMenuPanel> buildMenu_;
    std::unique_ptr<Farm::FriendsPanel> friends_;
    std::unique_ptr<Farm::WagonPanel> wagon_;
    std::unique_ptr<Farm::EventPanel> event_;
    std::unique_ptr<Farm::TutorialPanel> tutorial_;
    std::vector<platform::rx::Disposable> lifetime_;
    std::shared_ptr<Tarvel::Map::MapScreen> seam_;
};

// Registers the farm screen, its panels' cells and its dialogs with the engine
// and the dialog registry.
void RegisterFarmScreen();

}  // namespace Tarvel::UI
