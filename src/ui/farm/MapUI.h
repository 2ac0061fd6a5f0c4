#pragma once
// The farm screen: the root screen of the farm scene and the layer of widgets
// drawn over the map (move bar, status and finish-now bar, toast, production
// balloons, wish and mission boards, build menu, friend list, wagon view, event
// banner and panel, visit bar, tutorial hints). It shows the own farm or a
// visited one; the header always shows the own record. Map objects reach it
// through the map's screen seam (map/MapScreen.h), which the screen installs
// while it lives.
//
// The members are grouped by feature; each group's bodies live in their own
// file (MapUI*.cpp) so that the features can grow apart.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/player/User.h"
#include "data/records/Item.h"
#include "data/records/Quest.h"
#include "data/records/UserItem.h"
#include "foundation/Exceptions.h"
#include "map/MapScreen.h"
#include "map/objects/Tuple.h"
#include "platform/base/Math.h"
#include "platform/engine/Ref.h"
#include "platform/rx/Disposable.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Unit.h"
#include "ui/framework/BaseUI.h"

namespace platform::widgets {
class Tween;
}  // namespace platform::widgets
namespace MapObjects {
class MapObject;
}

namespace Tarvel::UI {

class MapUI : public BaseUI {
  public:
    using Vector2 = platform::engine::Vector2;
    using Vector3 = platform::engine::Vector3;
    using SceneObject = platform::engine::SceneObject;
    using ObjRef = platform::engine::Ref<platform::engine::SceneObject>;
    // The item-chosen action of a balloon.
    using ItemAction = std::function<void(const std::optional<::Data::Item>&)>;
    // The delivery action of a board (the delivered slot key; 0 for the
    // mission board).
    using DeliveryAction = std::function<void(std::int32_t)>;

    // The board last opened and the wish-board slot whose countdown is shown.
    struct BoardSelected {
        std::int32_t index = 0;
        std::optional<std::int32_t> key;
        bool operator==(const BoardSelected&) const = default;
    };

    static constexpr const char* kOverlayName = "DialogBackOverlay";

    MapUI();
    ~MapUI() override;

    // The farm screen when it is the current screen.
    static MapUI* Current() { return BaseUI::Current<MapUI>(); }

    // How the screen plays its music (the audio manager by default).
    static std::function<void(const std::string&)>& MusicPlayer();

    // The sparkle that follows the move bar (installed by the effects).
    struct MoveParticleHooks {
        std::function<void(SceneObject* target)> Play;
        std::function<void()> Stop;
    };
    static MoveParticleHooks& MoveParticles();

    // Category handed over by another screen before it changes to the farm
    // scene; the build menu opens on it. Outlives the screen.
    static std::optional<::Data::ItemCategory>& SelectedCategory();

    // ---- controller ---------------------------------------------------------
    // A board, the wagon view or any dialog is shown; false when a view
    // cannot be read.
    bool IsMapAction() const;
    // Closes the status bar, both balloons and the build menu and slides the
    // friend list out.
    void Close();

    // ---- map-object pop-ups (status bar, move bar, toast, level gate) -------
    // Status bar of an own placed object under construction.
    void ShowStatus(Vector3 worldPos, std::int32_t index);
    // Status bar of one production slot (every slot when isAll).
    void ShowStatus(Vector3 worldPos, std::int32_t index, std::int32_t slot, bool isAll);
    void CloseStatus();
    // Move bar over an object being moved; follows it every frame.
    void OpenMoved(MapObjects::MapObject* object, std::int32_t index);
    void CloseMoved();
    // A short message that fades in above the point, rises and fades out.
    void ShowToast(Vector3 worldPos, const std::string& text);
    // The level-gate message of an item.
    void ShowToast(Vector3 worldPos, const ::Data::Item& item);
    // The level gate of a tapped placed object of the displayed farm.
    bool isShopUse(Vector3 worldPos, std::int32_t index);
    // The building dialogs.
    void OpenHome(Vector3 worldPos, std::int32_t index);
    void OpenBell(Vector3 worldPos, std::int32_t index);
    void OpenMailbox(Vector3 worldPos, std::int32_t index);
    void OpenSilo(Vector3 worldPos, std::int32_t index);
    void OpenWarehouse(Vector3 worldPos, std::int32_t index);
    void OpenTuple(const MapObjects::Tuple::SendParam& param, std::function<void()> onSuccess);
    // Hides both production balloons at once.
    void CloseBalloon();

    // ---- production balloons --------------------------------------------------
    void OpenBalloon(Vector3 pos, std::int32_t index, ItemAction success);
    void OpenHarvest(Vector3 pos, std::int32_t index, ItemAction action);
    // Binds the first free slot cell of the large balloon to a production.
    bool AddSlot(std::int32_t index, std::int32_t craftKey);
    void showFingerGesture(const std::string& objName, Vector3 pos);
    void createCraftingGrid(const ::Data::Item& item);
    void createIncubatorGrid(std::int32_t index);
    void createBalloonAnimal(const ::Data::Item& item);
    void createBalloonObstacle(const ::Data::Item& item);
    void createHarvest();
    void createSlot(SceneObject* slotGrid, std::int32_t index, std::int32_t craftKey);
    // The large balloon's page and last page index (-1 without pages).
    std::int32_t PagerPage() const;
    std::int32_t PagerMaxPage() const;

    // ---- wish and mission boards ------------------------------------------------
    void OpenBoard(Vector3 pos, std::int32_t index, ::Data::MissionCategory category,
                   DeliveryAction callback);
    void CloseBoard(::Data::MissionCategory category);
    void BoardOverlayOpen(::Data::MissionCategory category);
    void BoardOverlayDelete(::Data::MissionCategory category);
    // Enables the wish board's hand-in once the tutorial is complete.
    void OnBoardReward();
    void createQuest(std::int32_t index);
    void createMission(std::int32_t index);
    // Binds the quest-detail tap of a wish-board cell and returns it.
    std::function<void()> showDetail(SceneObject* cell, const ::Data::Quest& quest,
                                     std::int32_t key);
    // Binds the countdown tap of a waiting wish-board cell.
    void showTimer(SceneObject* cell, std::int32_t key);

    // ---- build menu ------------------------------------------------------------
    void TriggerNav(::Data::ItemCategory category);
    void openNav(std::optional<::Data::ItemCategory> category = std::nullopt);
    void CloseNav();
    void createShopGrid(bool fadeIn);

    // ---- tutorial ----------------------------------------------------------------
    void showTutorialDialog(double delay);
    void showTapPlease(Vector3 position, Vector3 labelOffset);
    void TutorialHelperDisabled();
    void ShowBarnFinger(MapObjects::MapObject* barn);

    // ---- friends and visits --------------------------------------------------------
    // Adapts the screen to the displayed farm.
    void changeUser();
    // Visits a player, then runs the action.
    void changeUser(std::int64_t userId, std::function<void()> afterVisit);
    void createFriendGrid(const std::vector<std::shared_ptr<::Data::User>>& players);

    // ---- wagon view ----------------------------------------------------------------
    void OpenWagon(Vector3 worldPos, std::int32_t index);
    void createWagonGrid();

    // ---- event banner and panel -------------------------------------------------------
    void showEvent();
    // Emits on the next frame as the panel's scale-out starts, then completes.
    platform::rx::Observable<platform::rx::Unit> hideEvent();

    // ---- fields ------------------------------------------------------------------------
    ObjRef toastView;
    ObjRef statusView;
    ObjRef movedView;
    ObjRef tapPleaseAnimation;
    ObjRef fingerGestureAnimation;
    platform::rx::Disposable mover;
    std::optional<::Data::UserItem> checkItem;
    std::optional<::Data::UserCrafting> checkCrafting;
    ObjRef balloonView;
    ObjRef balloonSView;
    ItemAction OnSuccess;
    std::map<::Data::MissionCategory, ObjRef> boardView;
    BoardSelected boardSelected;
    DeliveryAction OnMissionSuccess;
    ObjRef eventView;
    ObjRef friendView;
    ObjRef navView;
    ObjRef wagonView;
    std::int32_t currentPage = 0;

  protected:
    void OnCreate() override;
    void OnInit() override;
    void OnUpdate() override;
    void OnDestroy() override;

    // Feature set-up, run once by OnInit in this order.
    void initNav();
    void initBalloon();
    void initBoard();
    void initFriend();
    void initEvent();
    void initWagon();

    // Tutorial watchers (run on the own record's Item and Mapping topics) and
    // the level milestone run when the level-up notice closes.
    void itemWatcher();
    void mapWatcher();
    void levelMilestone();

    // Visit bar buttons.
    void sendLike();
    void toggleFollow();
    void goHome();

    // Ends a subscription with the screen.
    void keep(platform::rx::Disposable d);
    // Runs an action at the screen's error boundary: a failure goes to the
    // error display instead of ending the handler.
    void guarded(const std::function<void()>& action);
    // The action run through guarded, while the screen lives.
    std::function<void()> Guard(std::function<void()> action);
    // The own and the displayed record.
    static std::shared_ptr<::Data::User> Owner();
    static std::shared_ptr<::Data::User> Displayed();
    // The placed entry at an index: empty without a record or for a negative
    // index, an entry of empty fields past the end of the list.
    static std::optional<::Data::UserItem> EntryOf(const std::shared_ptr<::Data::User>& user,
                                                   std::int32_t index);
    static std::optional<::Data::UserItem> OwnEntry(std::int32_t index);

  private:
    void eventNotice(const ::Data::User& owner);
    void orgHomeStage3();

    // Status bar state: what the finish-now button acts on.
    struct StatusTarget {
        std::int32_t index = -1;
        std::int32_t slot = -1;
        bool isAll = false;
        Vector3 worldPos{};
    };
    // Pager of the large balloon, made anew by each build.
    struct Pager;

    void refreshStatus();
    void finishBuilding(std::int32_t index);
    void finishSlot(const StatusTarget& target);
    void showPopup(SceneObject* view, Vector3 worldPos, Vector3 offset);
    void buildPager(SceneObject* balloon, std::size_t count, bool withSlots,
                    const std::function<void(SceneObject* page, std::size_t i)>& fill);
    void clearSmall();
    void refreshQuestBoard();
    void refreshMissionBoard();
    void questDetail(SceneObject* cell, const ::Data::Quest& quest, std::int32_t key);
    void handIn(SceneObject* cell, const ::Data::Quest& quest, std::int32_t key,
                const std::shared_ptr<std::vector<NotItem>>& ngItem);
    void cancelQuest(SceneObject* cell, std::int32_t key);
    void renewQuest(std::int32_t key);
    void offerDetail(SceneObject* cell, std::int32_t line, const ::Data::Gift& gift);
    void deliverOffer(SceneObject* cell, std::int32_t line, const ::Data::Gift& gift,
                      bool lastItemException);
    std::function<void()> retryOffer(SceneObject* cell, std::int32_t line,
                                     const ::Data::Gift& gift);
    void askDeparture();

    StatusTarget status_;
    std::shared_ptr<Pager> pager_;
    std::int32_t deliveryCount_ = 0;
    std::int32_t complateCount_ = 0;
    std::vector<platform::rx::Disposable> lifetime_;
    std::shared_ptr<Tarvel::Map::MapScreen> seam_;
};

// Registers the farm screen, its cells and its dialogs with the engine and the
// dialog registry.
void RegisterFarmScreen();

}  // namespace Tarvel::UI
