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
#include "ui/farm/BalloonPanel.h"
#include "ui/farm/BoardPanel.h"
#include "ui/farm/BuildMenuPanel.h"
#include "ui/farm/EventPanel.h"
#include "ui/farm/FarmSeam.h"
#include "ui/farm/FriendsPanel.h"
#include "ui/farm/PopupBar.h"
#include "ui/farm/TutorialPanel.h"
#include "ui/farm/WagonPanel.h"
#include "ui/farm/dialogs/FarmDialogs.h"
#include "ui/farm/views/FinishPrice.h"
#include "ui/farm/views/OwnPlayer.h"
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

MapUI::MapUI()
    : popups_(std::make_unique<Farm::PopupBar>(*this)),
      balloon_(std::make_unique<Farm::BalloonPanel>(*this)),
      board_(std::make_unique<Farm::BoardPanel>(*this)),
      buildMenu_(std::make_unique<Farm::BuildMenuPanel>(*this)),
      friends_(std::make_unique<Farm::FriendsPanel>(*this)),
      wagon_(std::make_unique<Farm::WagonPanel>(*this)),
      event_(std::make_unique<Farm::EventPanel>(*this)),
      tutorial_(std::make_unique<Farm::TutorialPanel>(*this)) {}

MapUI::~MapUI() = default;

std::optional<ItemCategory>& MapUI::SelectedCategory() {
    static std::optional<ItemCategory> category;
    return category;
}

std::shared_ptr<::Data::User> MapUI::Owner() {
    return Own();
}

std::shared_ptr<::Data::User> MapUI::Displayed() {
    return DataManager::Instance().User();
}

std::optional<::Data::UserItem> MapUI::EntryOf(const std::shared_ptr<::Data::User>& user,
                                               std::int32_t index) {
    if (!user || !user->Mapping() || index < 0) return std::nullopt;
    const auto& list = *user->Mapping();
    if (index >= list.Count()) return ::Data::UserItem{};
    return list[index];
}

std::optional<::Data::UserItem> MapUI::OwnEntry(std::int32_t index) {
    return EntryOf(Owner(), index);
}

void MapUI::keep(platform::rx::Disposable d) {
    if (d) lifetime_.push_back(std::move(d));
}

void MapUI::guarded(const std::function<void()>& action) {
    try {
        action();
    } catch (...) {
        Log::Error("farm screen action failed");
        ShowError(std::current_exception(), nullptr, nullptr);
    }
}

std::function<void()> MapUI::Guard(std::function<void()> action) {
    platform::engine::Ref<MapUI> self = this;
    return [self, action = std::move(action)] {
        if (MapUI* ui = self.Get()) ui->guarded(action);
    };
}

// ---- life ---------------------------------------------------------------------

void MapUI::OnCreate() {
    BaseUI::OnCreate();
    seam_ = std::make_shared<FarmSeam>(this);
    Map::SetMapScreen(seam_);
}

void MapUI::OnDestroy() {
    for (auto& d : lifetime_)
        if (d) d->Dispose();
    lifetime_.clear();
    for (Farm::FarmPanel* panel : std::initializer_list<Farm::FarmPanel*>{
             popups_.get(), balloon_.get(), board_.get(), buildMenu_.get(), friends_.get(),
             wagon_.get(), event_.get(), tutorial_.get()})
        panel->End();
    if (seam_ && &Map::Screen() == seam_.get()) Map::SetMapScreen(nullptr);
    seam_.reset();
    BaseUI::OnDestroy();
}

void MapUI::OnInit() {
    platform::RunGuarded("bg_garden", [] { PlayBgm("bg_garden"); });
    if (auto own = Owner()) tutorial_->milestoneLevel = own->Lv().Lv;
    buildMenu_->Init();
    balloon_->Init();
    board_->Init();
    friends_->Init();
    event_->Init();
    wagon_->Init();
    friends_->changeUser();
    popups_->Init();

    if (SelectedCategory()) buildMenu_->TriggerNav(*SelectedCategory());

    auto owner = Owner();
    if (owner) eventNotice(*owner);

    tutorial_->tapPlease = InstantiateLayout("Animation/TapPleaseAnimation", &Object(), true);

    if (owner && owner->TutorialCode() != ::Data::TutorialCode::Complete) {
        tutorial_->showTutorialDialog(1.4);
        if (const auto& topics = owner->ObserveProperty())
            keep(topics->AsObservable().Subscribe([this](::Data::User::Target t) {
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
        if (const auto& topics = owner->ObserveProperty())
            keep(topics->AsObservable().Subscribe([this](::Data::User::Target t) {
                if (t != ::Data::User::Target::Lv) return;
                if (auto* d = GetDialog("LevelUpDialog")) {
                    d->Open(ShowKind::Scale);
                    d->OnClose = [this] { tutorial_->LevelMilestones(); };
                }
            }));
    }
    if (DataManager::IsOwner && Prefs::GetInt("org_home") == 2) orgHomeStage3();
    if (owner)
        if (const auto& heroes = owner->ObserveHero())
            keep(heroes->AsObservable().Subscribe([this](const ::Data::Love& love) {
                if (auto* d = GetDialog("LoveUpDialog")) d->Open(ShowKind::Scale, love);
            }));
    OnClick(Object(), "Panel/Other/Like/Like", Guard([this] { friends_->LikeVisited(); }));
    OnClick(Object(), "Panel/Other/Title/Share", Guard([this] { friends_->FollowVisited(); }));
    OnClick(Object(), "Panel/Other/back", Guard([this] { friends_->GoHome(); }));
}

void MapUI::eventNotice(const ::Data::User& owner) {
    if (owner.Lv().Lv < 14 || owner.Event()) return;
    bool active = false;
    try {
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
    d->OnClose = [this] { event_->showEvent(); };
}

void MapUI::orgHomeStage3() {
    // The first wagon on the map; without one the page still opens, with no
    // pan and no hint.
    MapObjects::MapObject* wagon = nullptr;
    if (auto* map = Map::Map::Instance())
        for (auto* o : map->Object().GetComponentsInChildren<MapObjects::MapObject>(true))
            if (!wagon && o->IsWagon()) wagon = o;
    platform::engine::Ref<SceneObject> wagonRef = wagon ? &wagon->Object() : nullptr;
    if (auto* page = GetDialog("TutorialDialog32")) {
        page->OnClose += [this, wagonRef] {
            if (SceneObject* w = wagonRef.Get()) tutorial_->ShowBarnFinger(w);
        };
        page->Open(ShowKind::Scale);
    }
    Prefs::SetInt("org_home", 3);
    Prefs::Save();
}

// ---- gate and closing ----------------------------------------------------------

bool MapUI::IsMapAction() const {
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
    if (SceneObject* f = friends_->friendView.Get()) EngineEx::Hide<TweenPosition>(f);
}

void MapUI::OnUpdate() {
    popups_->refreshStatus();
}

// ---- level gate and building dialogs ----------------------------------------------

bool MapUI::isShopUse(Vector3 worldPos, std::int32_t index) {
    auto entry = EntryOf(Displayed(), index);
    const auto item = entry ? entry->Item() : std::nullopt;
    if (!item) {
        Log::Error(std::string("shop itemがない状態おかしい！！:") +
                   (entry ? std::string(entry->Code) : std::string()));
        return false;
    }
    if (item->IsShowLv(Farm::OwnLevel())) return true;
    Popups().ShowToast(worldPos, *item);
    return false;
}

namespace {
// Opens the dialog with no parameter, or its first-time tutorial page.
void OpenOnce(MapUI& ui, const std::string& pref, const std::string& page,
              const std::string& dialog, bool replace) {
    if (Prefs::GetInt(pref) != 0) {
        if (auto* d = ui.GetDialog(dialog)) d->Open(ShowKind::Scale);
        return;
    }
    if (auto* p = ui.GetDialog(page)) {
        platform::engine::Ref<MapUI> self = &ui;
        auto open = [self, dialog] {
            if (MapUI* u = self.Get())
                if (auto* d = u->GetDialog(dialog)) d->Open(ShowKind::Scale);
        };
        if (replace)
            p->OnClose = open;
        else
            p->OnClose += open;
        p->Open(ShowKind::Scale);
    }
    Prefs::SetInt(pref, 1);
    Prefs::Save();
}
}  // namespace

void MapUI::OpenHome(Vector3 worldPos, std::int32_t index) {
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
    OpenOnce(*this, "homedialog", "TutorialDialog49", "HomeDialog", true);
}

void MapUI::OpenBell(Vector3 worldPos, std::int32_t index) {
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
    OpenOnce(*this, "DecoBoostDialog", "TutorialDialog40", "DecoBoostDialog", false);
}

void MapUI::OpenMailbox(Vector3 worldPos, std::int32_t index) {
    if (IsMapAction() || !isShopUse(worldPos, index)) return;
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
    if (IsMapAction()) return;
    auto* d = GetDialog<TupleDialog>();
    if (!d) return;
    d->OnSuccess = std::move(onSuccess);
    d->Open(ShowKind::Scale, param);
}

MapUI::MoveParticleHooks& MapUI::MoveParticles() {
    static MoveParticleHooks hooks;
    return hooks;
}

// ---- what the panels ask of the world around the screen --------------------------

bool MapUI::IsObjectLifted() const {
    return MapObjects::MapObject::isSelectedStatic;
}

void MapUI::ShowFooter(bool shown) {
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
    for (MapObject* m : platform::engine::Engine::FindObjectsOfType<MapObject>()) {
        SceneObject& o = m->Object();
        switch (target) {
            case Farm::FarmTarget::Barn:
                if (dynamic_cast<MapObjects::Barn*>(m)) return &o;
                break;
            case Farm::FarmTarget::CowHouse:
                if (dynamic_cast<MapObjects::Barn*>(m) && o.Name() == "cow_house") return &o;
                break;
            case Farm::FarmTarget::Incubator:
                if (dynamic_cast<MapObjects::Incubator*>(m)) return &o;
                break;
            case Farm::FarmTarget::Pond:
                if (dynamic_cast<MapObjects::Obstacle*>(m) && o.Name() == "pond" && m->X == -1 &&
                    m->Y == -9)
                    return &o;
                break;
            case Farm::FarmTarget::ShibaPatch:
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

void MapUI::CheckHintTile() {
    if (auto* map = Map::Map::Instance()) map->CheckHintTile();
}

void MapUI::ReloadMap() {
    if (auto* map = Map::Map::Instance()) map->Load();
}

void MapUI::ChangeScene(SceneName scene, bool force, std::optional<SceneName> back) {
    auto stream = BaseUI::ChangeScene(scene, true, force, platform::engine::LoadMode::Single, back);
    platform::engine::AddTo(stream.Subscribe([](auto) {},
                                             [](std::exception_ptr e) {
                                                 if (BaseUI* s = BaseUI::Current()) s->ShowError(e);
                                             }),
                            DataManager::Instance());
}

void MapUI::ReturnToTitle() {
    auto stream = BaseUI::ChangeScene(SceneName::Top);
    platform::engine::AddTo(stream.Subscribe([](auto) {}, [](std::exception_ptr) {}),
                            DataManager::Instance());
}

}  // namespace Tarvel::UI
