// The farm screen's construction, one-time set-up, gate and pop-up closing,
// the building dialogs, what its panels ask of the world around it, and the
// seam through which the map reaches it.
#include "ui/farm/MapUI.h"

#include "core/DataManager.h"
#include "core/MasterData.h"
#include "core/audio/AudioManager.h"
#include "foundation/EngineEx.h"
#include "map/Map.h"
#include "map/objects/Barn.h"
#include "map/objects/Incubator.h"
#include "map/objects/MapObject.h"
#include "map/objects/MissionBoard.h"
#include "map/objects/Obstacle.h"
#include "map/objects/QuestBoard.h"
#include "map/objects/UniqueIncubator.h"
#include "map/objects/Wagon.h"
#include "platform/base/ErrorSink.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Subject.h"
#include "platform/widgets/Tween.h"
#include "ui/farm/FarmSeam.h"
#include "ui/farm/PopupBar.h"
#include "ui/farm/TutorialPanel.h"
#include "ui/farm/dialogs/FarmDialogs.h"
#include "ui/farm/dialogs/MissionWarningDialog.h"
#include "ui/farm/views/BalloonPanel.h"
#include "ui/farm/views/BoardPanel.h"
#include "ui/farm/views/BuildMenuPanel.h"
#include "ui/farm/views/EventPanel.h"
#include "ui/farm/views/FriendsPanel.h"
#include "ui/farm/views/WagonPanel.h"
#include "ui/framework/Find.h"
#include "ui/framework/MessageDialogs.h"
#include "ui/framework/bars/HeaderNav.h"

namespace Tarvel::UI {

using ::Data::ItemCategory;
using platform::engine::Engine;
using platform::engine::Log;
using platform::engine::Prefs;
using platform::widgets::TweenAlpha;
using platform::widgets::TweenPosition;

// The panels receive *this before the screen has finished its construction. FarmPanel's
// constructor just binds the reference; the set-up that needs the screen's objects is started from
// OnInit.
MapUI::MapUI()
    : popups_(std::make_unique<Farm::PopupBar>(*this)),
      balloon_(std::make_unique<Farm::BalloonPanel>(*this)),
      board_(std::make_unique<Farm::BoardPanel>(*this)),
      buildMenu_(std::make_unique<Farm::BuildMenuPanel>(*this)),
      friends_(std::make_unique<Farm::FriendsPanel>(*this)),
      wagon_(std::make_unique<Farm::WagonPanel>(*this)),
      event_(std::make_unique<Farm::EventPanel>(*this)),
      tutorial_(std::make_unique<Farm::TutorialPanel>(*this)) {}

// Defined here, where the panel types are complete, since a unique_ptr can delete its object only
// with the full type known.
MapUI::~MapUI() = default;

void MapUI::keep(platform::rx::Disposable d) {
    // Empty disposables are dropped; the others are held until OnDestroy disposes them.
    if (d) lifetime_.push_back(std::move(d));
}

// ---- life ---------------------------------------------------------------------

void MapUI::OnCreate() {
    BaseUI::OnCreate();
    // From here on the map's requests come to this screen. The seam is also kept as a member so
    // that OnDestroy can tell whether the installed one is still its own.
    seam_ = std::make_shared<FarmSeam>(this);
    Map::SetMapScreen(seam_);
}

void MapUI::OnDestroy() {
    // The screen's subscriptions go first, because their handlers call into the panels; with the
    // order turned round, a topic could still reach a panel that has already ended.
    for (auto& d : lifetime_)
        if (d) d->Dispose();
    lifetime_.clear();
    for (Farm::FarmPanel* panel : std::initializer_list<Farm::FarmPanel*>{
             popups_.get(), balloon_.get(), board_.get(), buildMenu_.get(), friends_.get(),
             wagon_.get(), event_.get(), tutorial_.get()})
        panel->End();
    // Another screen may have installed its own seam before this one is destroyed. Clearing
    // without the comparison would cut the map off from that newer screen.
    if (seam_ && &Map::Screen() == seam_.get()) Map::SetMapScreen(nullptr);
    seam_.reset();
    BaseUI::OnDestroy();
}

void MapUI::OnInit() {
    platform::RunGuarded("bg_garden", [] { PlayBgm("bg_garden"); });
    // The starting level is recorded before the level subscription below is made, so it is in
    // place when the first level-up leads to LevelMilestones.
    if (auto own = Own()) tutorial_->milestoneLevel = own->Lv().Lv;
    buildMenu_->Init();
    balloon_->Init();
    board_->Init();
    friends_->Init();
    event_->Init();
    wagon_->Init();
    friends_->changeUser();
    popups_->Init();

    // Comes after buildMenu_->Init, and does nothing when no category was handed over.
    if (SelectedCategory()) buildMenu_->TriggerNav(*SelectedCategory());

    auto owner = Own();
    if (owner) eventNotice(*owner);

    // The tutorial panel gets its hint object before the first showTutorialDialog call and before
    // any topic can reach it.
    tutorial_->SetTapPleaseHint(InstantiateLayout("Animation/TapPleaseAnimation", &Object(), true));

    // Decided once at set-up: a player who has finished the tutorial gets none of these handlers,
    // while one who finishes it during this stay keeps them until OnDestroy.
    if (owner && owner->TutorialCode() != ::Data::TutorialCode::Complete) {
        tutorial_->showTutorialDialog(1.4);
        if (const auto& topics = owner->ObserveProperty())
            keep(topics->AsObservable().Subscribe([this](::Data::User::Target t) {
                // Three topics each have their own reaction; a change of any other topic is
                // ignored here.
                if (t == ::Data::User::Target::TutorialCode)
                    tutorial_->showTutorialDialog(1.4);
                else if (t == ::Data::User::Target::Item)
                    tutorial_->OnItemChanged();
                else if (t == ::Data::User::Target::Mapping)
                    tutorial_->OnMappingChanged();
            }));
    }
    if (owner) {
        if (const auto& goals = owner->ObserveChallenge())
            keep(goals->AsObservable().Subscribe([this](const ::Data::Goal& goal) {
                if (auto* d = GetDialog("ChallengeUpDialog")) d->Open(ShowKind::Scale, goal);
            }));
        // Kept apart from the tutorial's subscription above, because level-ups are shown to
        // players who have finished the tutorial too.
        if (const auto& topics = owner->ObserveProperty())
            keep(topics->AsObservable().Subscribe([this](::Data::User::Target t) {
                if (t != ::Data::User::Target::Lv) return;
                if (auto* d = GetDialog("LevelUpDialog")) {
                    d->Open(ShowKind::Scale);
                    // The milestones wait until the dialog closes, so their steps do not run
                    // beneath it. Assigning rather than adding keeps repeated level-ups from
                    // piling up close actions.
                    d->OnClose = [this] { tutorial_->LevelMilestones(); };
                }
            }));
    }
    // Only the stored value 2 starts this stage; orgHomeStage3 stores 3, so the next set-up passes
    // it by.
    if (DataManager::IsOwner && Prefs::GetInt("org_home") == 2) orgHomeStage3();
    if (owner)
        if (const auto& heroes = owner->ObserveHero())
            keep(heroes->AsObservable().Subscribe([this](const ::Data::Love& love) {
                if (auto* d = GetDialog("LoveUpDialog")) d->Open(ShowKind::Scale, love);
            }));
    // Guard wraps these three handlers: a press after the screen has gone does nothing, and what a
    // handler throws goes to the error display.
    OnClick(Object(), "Panel/Other/Like/Like", Guard([this] { friends_->LikeVisited(); }));
    OnClick(Object(), "Panel/Other/Title/Share", Guard([this] { friends_->FollowVisited(); }));
    OnClick(Object(), "Panel/Other/back", Guard([this] { friends_->GoHome(); }));
}

void MapUI::eventNotice(const ::Data::User& owner) {
    // Level 13 returns here and level 14 goes on; a record whose Event is already set gets no
    // notice either.
    if (owner.Lv().Lv < 14 || owner.Event()) return;
    bool active = false;
    try {
        // A table that loads as null leaves active false, just like one without an active event. A
        // throw is caught below so that the rest of OnInit still runs.
        if (const auto events = MasterData::LoadEvents())
            for (const auto& e : *events)
                if (e.IsActive()) active = true;
    } catch (...) {
        Log::Warning("event table unreadable");
        return;
    }
    if (!active) return;
    auto* d = GetDialog("ErrorDialog");
    if (!d) return;
    d->Open(ShowKind::Scale, ErrorDialog::Parameter{"お知らせ", "イベントに参加してみよう。"});
    // The event view opens when the notice closes, so the two do not overlap. The assignment
    // replaces any close action the dialog still had.
    d->OnClose = [this] { event_->showEvent(); };
}

void MapUI::orgHomeStage3() {
    // The first wagon on the map; without one the page still opens, with no
    // pan and no hint.
    MapObjects::MapObject* wagon = nullptr;
    // The !wagon test keeps the first match; the loop runs on but no longer changes it.
    if (auto* map = Map::Map::Instance())
        for (auto* o : map->Object().GetComponentsInChildren<MapObjects::MapObject>(true))
            if (!wagon && o->IsWagon()) wagon = o;
    // The page closes at a time the player chooses, so the wagon is held through a Ref and checked
    // again at that moment.
    platform::engine::Ref<SceneObject> wagonRef = wagon ? &wagon->Object() : nullptr;
    if (auto* page = GetDialog("TutorialDialog32")) {
        // Added with +=, so close actions already on the page still run.
        page->OnClose += [this, wagonRef] {
            if (SceneObject* w = wagonRef.Get()) tutorial_->ShowBarnFinger(w);
        };
        page->Open(ShowKind::Scale);
    }
    // Stored when the page is opened, not when it closes, so leaving the farm in between does not
    // bring the page back.
    Prefs::SetInt("org_home", 3);
    Prefs::Save();
}

// ---- gate and closing ----------------------------------------------------------

bool MapUI::IsMapAction() const {
    // A throw from any of the three checks counts as no open view, so a tap is let through rather
    // than blocked.
    try {
        return board_->IsOpen() || wagon_->IsOpen() || isDialogActive();
    } catch (...) {
        return false;
    }
}

void MapUI::Close() {
    popups_->CloseStatus();
    balloon_->CloseBalloon();
    buildMenu_->CloseNav();
    // The friend list is hidden through its position tween, and skipped when friendView holds no
    // object.
    if (SceneObject* f = friends_->friendView.Get()) EngineEx::Hide<TweenPosition>(f);
}

void MapUI::OnUpdate() {
    popups_->refreshStatus();
}

// ---- level gate and building dialogs ----------------------------------------------

bool MapUI::isShopUse(Vector3 worldPos, std::int32_t index) {
    // The entry comes from the displayed farm, which may be a visited one, while the level tested
    // below is the player's own.
    auto entry = EntryOf(Displayed(), index);
    const auto item = entry ? entry->Item() : std::nullopt;
    // A missing record, a negative index and an entry without an item all end here. The gate stays
    // shut without a toast, since there is no item whose level could be told.
    if (!item) {
        Log::Error(std::string("shop itemがない状態おかしい！！:") +
                   (entry ? std::string(entry->Code) : std::string()));
        return false;
    }
    const auto own = Own();
    // Without an own record the item is tested against level 0.
    if (item->IsShowLv(own ? own->Lv().Lv : 0)) return true;
    Popups().ShowToast(worldPos, *item);
    return false;
}

namespace {
// Opens the dialog with no parameter, or its first-time tutorial page.
void OpenOnce(MapUI& ui, const std::string& pref, const std::string& page,
              const std::string& dialog, bool replace) {
    // Any value but 0 means the tutorial page has had its turn, so the dialog opens directly.
    if (Prefs::GetInt(pref) != 0) {
        if (auto* d = ui.GetDialog(dialog)) d->Open(ShowKind::Scale);
        return;
    }
    if (auto* p = ui.GetDialog(page)) {
        // The action stays on the page and may run after the screen has gone, so it goes through a
        // Ref and looks the dialog up only when the page closes.
        platform::engine::Ref<MapUI> self = &ui;
        auto open = [self, dialog] {
            if (MapUI* u = self.Get())
                if (auto* d = u->GetDialog(dialog)) d->Open(ShowKind::Scale);
        };
        // Assigning drops the page's earlier close actions, adding keeps them. OpenHome asks for
        // the first, OpenBell for the second.
        if (replace)
            p->OnClose = open;
        else
            p->OnClose += open;
        p->Open(ShowKind::Scale);
    }
    // Marked while the page is still open: the first tap leads through the page to the dialog, the
    // second to the dialog alone.
    Prefs::SetInt(pref, 1);
    Prefs::Save();
}
}  // namespace

void MapUI::OpenHome(Vector3 worldPos, std::int32_t index) {
    // The order matters here and in the openers below: isShopUse can show a toast, so it is asked
    // only when no board, wagon view or dialog is open.
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
    OpenOnce(*this, "homedialog", "TutorialDialog49", "HomeDialog", true);
}

void MapUI::OpenBell(Vector3 worldPos, std::int32_t index) {
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
    // One name serves as both the pref key and the dialog. If the dialog is ever renamed, the key
    // must stay, or players who have seen the page get it again.
    OpenOnce(*this, "DecoBoostDialog", "TutorialDialog40", "DecoBoostDialog", false);
}

void MapUI::OpenMailbox(Vector3 worldPos, std::int32_t index) {
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
    // There is no first-time page for this building; the dialog opens as soon as both checks pass.
    if (auto* d = GetDialog("MailboxDialog")) d->Open(ShowKind::Scale);
}

void MapUI::OpenSilo(Vector3 worldPos, std::int32_t index) {
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
    if (auto* d = GetDialog("SiloDialog")) d->Open(ShowKind::Scale);
}

void MapUI::OpenWarehouse(Vector3 worldPos, std::int32_t index) {
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
    if (auto* d = GetDialog("WarehouseDialog")) d->Open(ShowKind::Scale);
}

void MapUI::OpenTuple(const MapObjects::Tuple::SendParam& param, std::function<void()> onSuccess) {
    // Only an open view stops this one; unlike the building openers it makes no level check.
    if (IsMapAction()) return;
    auto* d = GetDialog<TupleDialog>();
    if (!d) return;
    // Set before Open and replaced at each opening, so a success action left from an earlier
    // opening cannot run for this one.
    d->OnSuccess = std::move(onSuccess);
    d->Open(ShowKind::Scale, param);
}

// ---- what the panels ask of the world around the screen --------------------------

bool MapUI::IsObjectLifted() const {
    // One static flag serves all map objects, so it tells that something is lifted but not what.
    return MapObjects::MapObject::isSelectedStatic;
}

void MapUI::ShowFooter(bool shown) {
    // The cast reaches the object behind the footer; without a footer, or when the cast fails,
    // nothing changes.
    if (auto* footer = dynamic_cast<platform::engine::Component*>(footerNav()))
        footer->Object().SetActive(shown);
}

void MapUI::ShowTicketArea(bool shown) {
    if (HeaderNav* header = headerNav()) {
        if (shown)
            header->ShowTicketArea();
        else
            header->HideTicketArea();
    }
}

SceneObject* MapUI::FindTarget(Farm::FarmTarget target) {
    using MapObjects::MapObject;
    // The first match in the engine's order wins, so with several objects of a kind the result
    // depends on that order.
    for (MapObject* m : platform::engine::Engine::FindObjectsOfType<MapObject>()) {
        SceneObject& o = m->Object();
        switch (target) {
            case Farm::FarmTarget::Barn:
                // Accepts any Barn, one named cow_house included; CowHouse below narrows the same
                // type by name.
                if (dynamic_cast<MapObjects::Barn*>(m)) return &o;
                break;
            case Farm::FarmTarget::CowHouse:
                if (dynamic_cast<MapObjects::Barn*>(m) && o.Name() == "cow_house") return &o;
                break;
            case Farm::FarmTarget::Incubator:
                if (dynamic_cast<MapObjects::Incubator*>(m)) return &o;
                break;
            case Farm::FarmTarget::Pond:
                // Type and name may fit several ponds, so X and Y pick out a single spot; a pond
                // with X 0 and Y -9 is passed over.
                if (dynamic_cast<MapObjects::Obstacle*>(m) && o.Name() == "pond" && m->X == -1 &&
                    m->Y == -9)
                    return &o;
                break;
            case Farm::FarmTarget::ShibaPatch:
                // Other objects can be a Tuple too, so the name has to match as well.
                if (dynamic_cast<MapObjects::Tuple*>(m) && o.Name() == "shiba_i") return &o;
                break;
            case Farm::FarmTarget::QuestBoard:
                if (dynamic_cast<MapObjects::QuestBoard*>(m)) return &o;
                break;
            case Farm::FarmTarget::MissionBoard:
                if (dynamic_cast<MapObjects::MissionBoard*>(m)) return &o;
                break;
            case Farm::FarmTarget::Wagon:
                if (dynamic_cast<MapObjects::Wagon*>(m)) return &o;
                break;
            case Farm::FarmTarget::Beach:
                if (dynamic_cast<MapObjects::Beach*>(m)) return &o;
                break;
            case Farm::FarmTarget::Mountain:
                if (dynamic_cast<MapObjects::Mountain*>(m)) return &o;
                break;
            case Farm::FarmTarget::Fishing:
                if (dynamic_cast<MapObjects::Fishing*>(m)) return &o;
                break;
        }
    }
    return nullptr;
}

void MapUI::ReloadMap() {
    if (auto* map = Map::Map::Instance()) map->Load();
}

void MapUI::ChangeScene(SceneName scene, bool force, std::optional<SceneName> back) {
    // The scene change can outlast this screen, so its subscription is tied to DataManager; held
    // in lifetime_, it would be disposed by OnDestroy in the middle of the change.
    auto stream = BaseUI::ChangeScene(scene, true, force, platform::engine::LoadMode::Single, back);
    platform::engine::AddTo(stream.Subscribe([](auto) {},
                                             [](std::exception_ptr e) {
                                                 // The current screen is looked up when the failure
                                                 // arrives, since this one may be gone by then.
                                                 if (BaseUI* s = BaseUI::Current()) s->ShowError(e);
                                             }),
                            DataManager::Instance());
}

void MapUI::ReturnToTitle() {
    auto stream = BaseUI::ChangeScene(SceneName::Top);
    // Tied to DataManager for the same reason as in ChangeScene. The empty error handler is
    // deliberate: it receives the failure and shows nothing.
    platform::engine::AddTo(stream.Subscribe([](auto) {}, [](std::exception_ptr) {}),
                            DataManager::Instance());
}

// ---- the intents of the panels -----------------------------------------------------

SceneObject* MapUI::Nav() {
    return buildMenu_->NavView();
}

void MapUI::ShowNav(bool shown) {
    // Before the build menu has made its object there is nothing to switch, and the call has no
    // effect.
    if (SceneObject* nav = Nav()) nav->SetActive(shown);
}

void MapUI::CloseNav() {
    buildMenu_->CloseNav();
}

void MapUI::CloseBalloon() {
    balloon_->CloseBalloon();
}

bool MapUI::IsBalloonShown() const {
    return balloon_->IsShown();
}

void MapUI::ShowEvent() {
    event_->showEvent();
}

void MapUI::Visit(std::int64_t id, std::function<void()> then) {
    friends_->changeUser(id, std::move(then));
}

void MapUI::HideHints() {
    tutorial_->TutorialHelperDisabled();
}

void MapUI::ShowTapHint(Vector3 pos, Vector3 labelPos) {
    tutorial_->showTapPlease(pos, labelPos);
}

void MapUI::MoveTapHint(Vector3 pos) {
    tutorial_->MoveTapHint(pos);
}

void MapUI::HideTapHint() {
    tutorial_->HideTapHint();
}

void MapUI::CentreHint() {
    tutorial_->CentreHint();
}

void MapUI::ShowFinger(SceneObject* finger) {
    tutorial_->ShowFinger(finger);
}

void MapUI::DropFinger() {
    tutorial_->DropFinger();
}

// ---- the map's requests --------------------------------------------------------------

bool MapUI::Answer(Map::MapRequest& request) {
    namespace Ask = Map::Ask;
    auto& u = *this;
    // The comma form calls an opener and then answers true, whatever the opener did. Requests
    // arrive by non-const reference so that callbacks can be moved out of them, which means a
    // request answered true must not be used again.
    return std::visit(
        Routes{
            [&u](Ask::ClosePopups&) { return u.Close(), true; },
            [&u](Ask::CloseBuildMenu&) { return u.BuildMenu().CloseNav(), true; },
            [&u](Ask::CloseBalloon&) { return u.Balloon().CloseBalloon(), true; },
            [&u](Ask::CloseMoveBar&) { return u.Popups().CloseMoved(), true; },
            [&u](Ask::Toast& r) { return u.Popups().ShowToast(r.viewport, r.text), true; },
            [&u](Ask::OpenBalloon& r) {
                return u.Balloon().OpenBalloon(r.pos, r.index, std::move(r.action)), true;
            },
            [&u](Ask::OpenHarvest& r) {
                return u.Balloon().OpenHarvest(r.pos, r.index, std::move(r.action)), true;
            },
            [&u](Ask::AddSlot& r) { return u.Balloon().AddSlot(r.index, r.slot), true; },
            [&u](Ask::OpenBoard& r) {
                return u.Board().OpenBoard(r.pos, r.index, r.category, std::move(r.delivery)), true;
            },
            [&u](Ask::CloseBoard& r) { return u.Board().CloseBoard(r.category), true; },
            [&u](Ask::BoardReward&) { return u.Board().OnBoardReward(), true; },
            [&u](Ask::MissionWarning& r) {
                // Without the dialog the answer is false and FarmSeam hands the request to the
                // base class; nothing has been moved out of it by then.
                auto* d = u.GetDialog<MissionWarningDialog>();
                if (d) d->Open(ShowKind::Scale, r.index);
                return d != nullptr;
            },
            [&u](Ask::TargetHero& r) {
                auto* d = u.GetDialog("TargetHeroDialog");
                if (d) d->Open(ShowKind::Scale, r.hero);
                return d != nullptr;
            },
            [&u](Ask::OpenBuilding& r) {
                // The openers return nothing, so a tap refused by an open view or by the level
                // gate still counts as answered and does not go on to the base class.
                switch (r.building) {
                    case Ask::Building::Home:
                        u.OpenHome(r.pos, r.index);
                        break;
                    case Ask::Building::Mailbox:
                        u.OpenMailbox(r.pos, r.index);
                        break;
                    case Ask::Building::Bell:
                        u.OpenBell(r.pos, r.index);
                        break;
                    case Ask::Building::Silo:
                        u.OpenSilo(r.pos, r.index);
                        break;
                    case Ask::Building::Warehouse:
                        u.OpenWarehouse(r.pos, r.index);
                        break;
                    case Ask::Building::Wagon:
                        // The wagon view belongs to a panel, so this case goes there instead of to
                        // one of the screen's own dialog openers.
                        u.Wagon().OpenWagon(r.pos, r.index);
                        break;
                }
                return true;
            },
            [&u](Ask::OpenTuple& r) {
                // The dialog's parameter is filled by position: level, index, item count. A change
                // to the order of SendParam's fields has to be followed here.
                u.OpenTuple(MapObjects::Tuple::SendParam{r.level, r.index, r.itemCount},
                            std::move(r.success));
                return true;
            },
            [&u](Ask::OpenMoveBar& r) { return u.Popups().OpenMoved(r.object, r.index), true; },
            [&u](Ask::ShowStatus& r) { return u.Popups().ShowStatus(r.pos, r.index), true; },
            [&u](Ask::ShowSlotStatus& r) {
                return u.Popups().ShowStatus(r.pos, r.index, r.slot, r.allSlots), true;
            },
            [&u](Ask::OpenBuildMenu& r) { return u.BuildMenu().TriggerNav(r.category), true; },
            [&u](Ask::TapPlease& r) {
                return u.Tutorial().showTapPlease(r.screen, r.labelOffset), true;
            },
            [&u](Ask::BarnFinger& r) {
                // A request may come without a barn; the test avoids reading Object through null
                // and passes null on instead.
                return u.Tutorial().ShowBarnFinger(r.barn ? &r.barn->Object() : nullptr), true;
            },
            [&u](Ask::HintsOff&) { return u.Tutorial().TutorialHelperDisabled(), true; },
            // Answered by the current screen, whichever it is.
            [](Ask::ShowCost&) { return false; },
            [](Ask::ShowError&) { return false; },
            [](Ask::OpenDialog&) { return false; },
            [](Ask::OpenConfirm&) { return false; },
            [](Ask::FlyIcon&) { return false; },
            [](Ask::PlayPath&) { return false; },
            [](Ask::GrassRemoved&) { return false; },
            [](Ask::PlantAnimation&) { return false; },
        },
        request);
}

}  // namespace Tarvel::UI
