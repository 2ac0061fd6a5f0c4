// The farm screen's construction, one-time set-up, gate and pop-up closing,
// and the seam through which the map reaches it.
#include "ui/farm/MapUI.h"

#include "core/DataManager.h"
#include "core/MasterData.h"
#include "core/audio/AudioManager.h"
#include "foundation/EngineEx.h"
#include "map/Map.h"
#include "map/objects/MapObject.h"
#include "platform/base/ErrorSink.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Subject.h"
#include "platform/widgets/Tween.h"
#include "ui/farm/FarmSeam.h"
#include "ui/farm/views/ViewParts.h"
#include "ui/framework/MessageDialogs.h"

namespace Tarvel::UI {

using ::Data::ItemCategory;
using platform::engine::Engine;
using platform::engine::Log;
using platform::engine::Prefs;
using platform::widgets::TweenAlpha;
using platform::widgets::TweenPosition;

MapUI::MapUI() = default;

MapUI::~MapUI() = default;

std::optional<ItemCategory>& MapUI::SelectedCategory() {
    static std::optional<ItemCategory> category;
    return category;
}

std::function<void(const std::string&)>& MapUI::MusicPlayer() {
    static std::function<void(const std::string&)> player = [](const std::string& name) {
        AudioManager::Instance().BGM(name);
    };
    return player;
}

std::shared_ptr<::Data::User> MapUI::Owner() {
    return DataManager::Instance().Owner;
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
    if (mover) mover->Dispose();
    mover = nullptr;
    if (seam_ && &Map::Screen() == seam_.get()) Map::SetMapScreen(nullptr);
    seam_.reset();
    BaseUI::OnDestroy();
}

void MapUI::OnInit() {
    platform::RunGuarded("bg_garden", [] {
        if (auto& play = MusicPlayer()) play("bg_garden");
    });
    initNav();
    initBalloon();
    initBoard();
    initFriend();
    initEvent();
    initWagon();
    changeUser();

    movedView = Object().Find("Moved");
    if (SceneObject* moved = movedView.Get()) {
        EngineEx::Hide<TweenAlpha>(moved);
        Farm::OnClick(*moved, "Cancel", [] {
            if (auto* map = Map::Map::Instance()) map->CancelDragging();
        });
        Farm::OnClick(*moved, "OK", [] {
            if (auto* map = Map::Map::Instance()) map->OkDragging();
        });
    }
    toastView = Object().Find("Toast");
    statusView = Object().Find("Status");
    if (SceneObject* t = toastView.Get()) EngineEx::Hide<TweenAlpha>(t);
    if (SceneObject* s = statusView.Get()) EngineEx::Hide<TweenAlpha>(s);

    if (SelectedCategory()) TriggerNav(*SelectedCategory());

    auto owner = Owner();
    if (owner) eventNotice(*owner);

    tapPleaseAnimation = InstantiateLayout("Animation/TapPleaseAnimation", &Object(), true);

    if (owner && owner->TutorialCode() != ::Data::TutorialCode::Complete) {
        showTutorialDialog(1.4);
        if (const auto& topics = owner->ObserveProperty())
            keep(topics->AsObservable().Subscribe([this](::Data::User::Target t) {
                if (t == ::Data::User::Target::TutorialCode)
                    showTutorialDialog(1.4);
                else if (t == ::Data::User::Target::Item)
                    itemWatcher();
                else if (t == ::Data::User::Target::Mapping)
                    mapWatcher();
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
                    d->OnClose = [this] { levelMilestone(); };
                }
            }));
    }
    if (DataManager::IsOwner && Prefs::GetInt("org_home") == 2) orgHomeStage3();
    if (owner)
        if (const auto& heroes = owner->ObserveHero())
            keep(heroes->AsObservable().Subscribe([this](const ::Data::Love& love) {
                if (auto* d = GetDialog("LoveUpDialog")) d->Open(ShowKind::Scale, love);
            }));
    Farm::OnClick(Object(), "Panel/Other/Like/Like", Guard([this] { sendLike(); }));
    Farm::OnClick(Object(), "Panel/Other/Title/Share", Guard([this] { toggleFollow(); }));
    Farm::OnClick(Object(), "Panel/Other/back", Guard([this] { goHome(); }));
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
    d->OnClose = [this] { showEvent(); };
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
            if (SceneObject* w = wagonRef.Get())
                ShowBarnFinger(w->GetComponent<MapObjects::MapObject>());
        };
        page->Open(ShowKind::Scale);
    }
    Prefs::SetInt("org_home", 3);
    Prefs::Save();
}

// ---- gate and closing ----------------------------------------------------------

bool MapUI::IsMapAction() const {
    try {
        auto active = [this](::Data::MissionCategory c) {
            const auto it = boardView.find(c);
            if (it == boardView.end()) throw std::out_of_range("board view");
            SceneObject* v = it->second.Get();
            return v && v->ActiveSelf();
        };
        const bool solo = active(::Data::MissionCategory::Solo);
        const bool multi = active(::Data::MissionCategory::Multi);
        SceneObject* wagon = wagonView.Get();
        return solo || multi || (wagon && wagon->ActiveSelf()) || isDialogActive();
    } catch (...) {
        return false;
    }
}

void MapUI::Close() {
    CloseStatus();
    CloseBalloon();
    CloseNav();
    if (SceneObject* f = friendView.Get()) EngineEx::Hide<TweenPosition>(f);
}

void MapUI::OnUpdate() {
    refreshStatus();
}

}  // namespace Tarvel::UI
