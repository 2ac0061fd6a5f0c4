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
#include "ui/farm/FarmScreen.h"

namespace MapObjects {
class MapObject;
}

namespace Tarvel::UI {

namespace Farm {
class FarmPanel;
class PopupBar;
class BalloonPanel;
class BoardPanel;
class BuildMenuPanel;
class FriendsPanel;
class WagonPanel;
class EventPanel;
class TutorialPanel;
}  // namespace Farm

class MapUI : public FarmScreen {
  public:
    MapUI();
    ~MapUI() override;

    // The farm screen when it is the current screen.
    static MapUI* Current() { return BaseUI::Current<MapUI>(); }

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
    bool IsMapAction() const override;
    void Close() override;
    bool isShopUse(Vector3 worldPos, std::int32_t index) override;
    // The building dialogs.
    void OpenHome(Vector3 worldPos, std::int32_t index);
    void OpenBell(Vector3 worldPos, std::int32_t index);
    void OpenMailbox(Vector3 worldPos, std::int32_t index);
    void OpenSilo(Vector3 worldPos, std::int32_t index);
    void OpenWarehouse(Vector3 worldPos, std::int32_t index);
    void OpenTuple(const MapObjects::Tuple::SendParam& param, std::function<void()> onSuccess);
    // Hands a map request to the panel that answers it; false for the
    // requests the current screen answers, whichever screen it is.
    bool Answer(Map::MapRequest& request);

    // ---- the intents of the panels, each forwarded to the panel holding it --
    SceneObject* Nav() override;
    void ShowNav(bool shown) override;
    void CloseNav() override;
    void CloseBalloon() override;
    bool IsBalloonShown() const override;
    void ShowEvent() override;
    void Visit(std::int64_t id, std::function<void()> then) override;
    void HideHints() override;
    void ShowTapHint(Vector3 pos, Vector3 labelPos) override;
    void MoveTapHint(Vector3 pos) override;
    void HideTapHint() override;
    void CentreHint() override;
    void ShowFinger(SceneObject* finger) override;
    void DropFinger() override;

    // ---- what the panels ask of the world around the screen -------------------
    bool IsObjectLifted() const override;
    void ShowFooter(bool shown) override;
    void ShowTicketArea(bool shown) override;
    SceneObject* FindTarget(Farm::FarmTarget target) override;
    void ReloadMap() override;
    void ChangeScene(SceneName scene, bool force, std::optional<SceneName> back) override;
    void ReturnToTitle() override;
    void keep(platform::rx::Disposable d) override;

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
