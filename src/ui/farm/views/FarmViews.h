#pragma once
// The farm screen's second half: the tutorial hints and steps with the level
// milestones, the build menu, the friends list with farm visits, the wagon
// view and the event banner and panel. One FarmViews component sits on the
// farm screen's object; the screen hands it a FarmHost for what the rest of
// the screen owns (pop-ups, balloons, the level gate, header and footer).
// Every subscription and timer here ends with the screen.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/SceneName.h"
#include "data/player/User.h"
#include "data/records/Item.h"
#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/rx/Disposable.h"
#include "ui/framework/BaseUI.h"

namespace Tarvel::UI::Farm {

using platform::engine::SceneObject;
using platform::engine::Vector3;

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

// What the rest of the farm screen gives these views.
class FarmHost {
  public:
    virtual ~FarmHost() = default;
    virtual BaseUI& Screen() = 0;
    // A board, the wagon view or a dialog is shown.
    virtual bool IsMapAction() = 0;
    // Closes the status bar, the balloons, the build menu and the friend view.
    virtual void ClosePopups() = 0;
    virtual void CloseBalloon() = 0;
    // The level gate of a tapped object (may show a toast).
    virtual bool IsShopUse(Vector3 viewport, std::int32_t index) = 0;
    // The large production balloon is shown.
    virtual bool IsBalloonShown() = 0;
    // A map object is lifted for placement or moving.
    virtual bool IsObjectLifted() = 0;
    virtual void ShowFooter(bool shown) = 0;
    virtual void ShowTicketArea(bool shown) = 0;
    // The first map object of a kind the scene search finds, or null when
    // the farm has none.
    virtual SceneObject* FindTarget(FarmTarget target);
    // Fills a build-menu cell with its item (the placement drag source).
    virtual void FillShopCell(SceneObject& cell, const ::Data::Item& item);
    // Shows the map's hint tile exactly while the tutorial asks for it.
    virtual void CheckHintTile();
    // Rebuilds the displayed farm (after a visit or the way home).
    virtual void ReloadMap();
    // Changes the scene (title, story, album, gacha, map reload).
    virtual void ChangeScene(SceneName scene, bool force, std::optional<SceneName> back);
    // Leaves for the title after an event ended; a failure is not shown (the
    // player stays on the farm).
    virtual void ReturnToTitle();
};

// Where the views keep the objects and values the rest of the screen reads
// too (the screen may point them at its own fields).
struct FarmFields {
    platform::engine::Ref<SceneObject>* tapPleaseAnimation = nullptr;
    platform::engine::Ref<SceneObject>* fingerGestureAnimation = nullptr;
    platform::engine::Ref<SceneObject>* navView = nullptr;
    platform::engine::Ref<SceneObject>* friendView = nullptr;
    platform::engine::Ref<SceneObject>* wagonView = nullptr;
    platform::engine::Ref<SceneObject>* eventView = nullptr;
    std::int32_t* currentPage = nullptr;
    std::optional<::Data::ItemCategory>* selectedCategory = nullptr;
};

// One entry of the decoration filter.
struct CategorySearch {
    std::string Name;
    ::Data::ItemCategory Category{};
    bool operator==(const CategorySearch&) const = default;
};

class FarmViews : public platform::engine::Component {
  public:
    // The component on the screen's object, added on first use.
    static FarmViews& Of(BaseUI& screen);
    void SetHost(FarmHost* host) { host_ = host; }
    // Takes the host over for the component's life.
    void AdoptHost(std::unique_ptr<FarmHost> host) {
        ownedHost_ = std::move(host);
        host_ = ownedHost_.get();
    }
    bool HasHost() const { return host_ != nullptr; }
    FarmHost& Host() const { return *host_; }
    // Points the shared objects at the screen's own fields (null members keep
    // the views' own storage).
    void BindFields(const FarmFields& fields);
    platform::engine::Ref<SceneObject>& tapPlease() const { return *fields_.tapPleaseAnimation; }
    platform::engine::Ref<SceneObject>& finger() const { return *fields_.fingerGestureAnimation; }
    platform::engine::Ref<SceneObject>& navRef() const { return *fields_.navView; }
    platform::engine::Ref<SceneObject>& friendList() const { return *fields_.friendView; }
    platform::engine::Ref<SceneObject>& wagon() const { return *fields_.wagonView; }
    platform::engine::Ref<SceneObject>& events() const { return *fields_.eventView; }
    std::int32_t& page() const { return *fields_.currentPage; }
    std::optional<::Data::ItemCategory>& selected() const { return *fields_.selectedCategory; }

    // Builds every part once, in the screen's set-up order.
    void Init();

    // ---- tutorial hints --------------------------------------------------------
    void showTapPlease(Vector3 pos, Vector3 labelPos);
    void TutorialHelperDisabled();
    void CentreHint() { showTapPlease({0, 0, 0}, {0, -140, 0}); }
    // A 0.2-s move of the map camera to the x and y (its z kept); `then` runs
    // when it ends and replaces any pending end action.
    void Pan(float x, float y, std::function<void()> then);
    void PanTo(SceneObject* target, std::function<void()> then);
    void ShowBarnFinger(SceneObject* barn);

    // ---- tutorial steps and milestones -------------------------------------------
    // Closes the pop-ups and hints, then after `delay` seconds of game time runs
    // the step of the tutorial code current then (dropped with the screen).
    void showTutorialDialog(double delay);
    void RunTutorialStep(::Data::TutorialCode code);
    // The new code the placed-object watcher sets, if any (the hint of step 20
    // is shown by the caller).
    static std::optional<::Data::TutorialCode> MapProgress(const ::Data::User& own);
    static std::optional<::Data::TutorialCode> ItemProgress(const ::Data::User& own);
    void OnMappingChanged();
    void OnItemChanged();
    // Runs the milestone of the own level now (and level 7's code change when
    // a jump crossed it since the last level handled).
    void LevelMilestones();
    std::int64_t milestoneLevel = 0;
    // Counts the tutorial page requests: of several code changes within the
    // page delay only the last one opens a page.
    std::uint64_t tutorialRequest_ = 0;
    // Opens the level-up dialog with the milestones as its close action.
    void OnLevelUp();

    // ---- build menu ----------------------------------------------------------------
    static const std::vector<CategorySearch>& categoryList();
    std::int32_t selectedCategoryIndex = 0;
    static std::optional<::Data::ItemCategory> SelectedCategory;
    ::Data::ItemCategory category() const;
    const CategorySearch& selectedCategorySearch() const;
    void initNav();
    void TriggerNav(::Data::ItemCategory c);
    void openNav(std::optional<::Data::ItemCategory> opCategory);
    void CloseNav();
    bool IsNavOpen() const;
    void createShopGrid(bool fadeInAnimFlg);
    // The items the shop grid lists for a mask, in table order.
    static std::vector<::Data::Item> ShopItems(::Data::ItemCategory mask, const ::Data::User& own);
    static bool BadgeRule(const ::Data::User& own);
    void RefreshBadge();

    // ---- friends and visits ----------------------------------------------------------
    std::vector<std::shared_ptr<::Data::User>> friends;
    void initFriend();
    void createFriendGrid(const std::vector<std::shared_ptr<::Data::User>>& list);
    void changeUser();
    void changeUser(std::int64_t userId, std::function<void()> callback);
    void GoHome();
    void LikeVisited();
    void FollowVisited();
    void Search();
    void Invite(bool line);
    void TintInviteMarks();
    static std::string ShareText();

    // ---- wagon view ------------------------------------------------------------------
    void initWagon();
    void OpenWagon(Vector3 worldPos, std::int32_t index);
    void createWagonGrid();
    void WagonBack();
    void VisitShortcut(bool right);

    // ---- event banner and panel ------------------------------------------------------------
    bool eventTimerRunning() const { return static_cast<bool>(eventTimer_); }
    void initEvent();
    void showEvent();
    platform::rx::Observable<platform::widgets::Tween*> hideEvent();
    void EventTick();
    // "あと{0}": the time left, at most two units, never below zero.
    static std::string CountdownText(std::int64_t endUnixTime);

  protected:
    void OnDestroy() override;

  private:
    SceneObject& Root();
    SceneObject* Part(const std::string& name, const std::string& layout);
    std::shared_ptr<::Data::User> Own() const;
    // Binds a subscription to the own record's topics for the screen's life.
    void OnTopic(::Data::User::Target topic, std::function<void()> action);
    void OnAnyTopic(std::function<void()> action);
    void After(double seconds, std::function<void()> action);
    void OpenPage(std::int32_t page, std::function<void()> then);
    void StepHintsAfterSlide();
    void Milestone(std::int64_t level, std::function<void()> next);
    void TabOpened(std::int32_t tab);
    void WagonSlotTap(std::int32_t n, const ::Data::Wagon& slot, SceneObject* cell);
    void FillEventPanel();
    void WagonStage1();
    // The overlay's progress notifier.
    Progress ShowLoading(std::function<void()>& destroy);

    FarmHost* host_ = nullptr;
    std::unique_ptr<FarmHost> ownedHost_;
    struct Storage {
        platform::engine::Ref<SceneObject> tapPlease, finger, nav, friends, wagon, events;
        std::int32_t page = 0;
    } own_;
    FarmFields fields_{&own_.tapPlease, &own_.finger, &own_.nav,  &own_.friends,
                       &own_.wagon,     &own_.events, &own_.page, &SelectedCategory};
    std::vector<platform::rx::Disposable> life_;
    platform::rx::Disposable eventTimer_;
    platform::rx::Disposable cameraPan_;
};

}  // namespace Tarvel::UI::Farm
