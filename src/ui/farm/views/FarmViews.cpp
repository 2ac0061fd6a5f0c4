/*
 * Holds the farm host's default behaviour and the plumbing the farm views share: finding map
 * objects, changing scenes, building parts from layouts, listening to the owner's record and
 * moving the map camera. BindFields belongs before Init, because Init stores the parts it makes
 * through the bound pointers. A host must be set before anything calls Host(), which dereferences
 * the stored pointer. Topic subscriptions gather in life_ until OnDestroy disposes them. The tap
 * hint and the finger are alternatives, so showing the first removes the second.
 */
#include "ui/farm/views/FarmViews.h"

#include "core/DataManager.h"
#include "foundation/EngineEx.h"
#include "map/Map.h"
#include "map/objects/Barn.h"
#include "map/objects/Incubator.h"
#include "map/objects/MissionBoard.h"
#include "map/objects/Obstacle.h"
#include "map/objects/QuestBoard.h"
#include "map/objects/Tuple.h"
#include "map/objects/UniqueIncubator.h"
#include "map/objects/Wagon.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Time.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/cells/ItemCell.h"

namespace Tarvel::UI::Farm {

using platform::engine::Ref;

// ---- host defaults ---------------------------------------------------------------------

SceneObject* FarmHost::FindTarget(FarmTarget target) {
    using MapObjects::MapObject;
    // Scans the map objects afresh on each call and caches nothing, so the answer fits the farm as
    // it stands now.
    for (MapObject* m : platform::engine::Engine::FindObjectsOfType<MapObject>()) {
        SceneObject& o = m->Object();
        switch (target) {
            case FarmTarget::Barn:
                if (dynamic_cast<MapObjects::Barn*>(m)) return &o;
                break;
            case FarmTarget::CowHouse:
                // The cow house is a Barn told apart by its object name; the plain Barn target
                // accepts it too if the scan meets it first.
                if (dynamic_cast<MapObjects::Barn*>(m) && o.Name() == "cow_house") return &o;
                break;
            case FarmTarget::Incubator:
                if (dynamic_cast<MapObjects::Incubator*>(m)) return &o;
                break;
            case FarmTarget::Pond:
                // The name alone does not decide: the obstacle must also stand at (-1, -9), so a
                // pond elsewhere is passed over.
                if (dynamic_cast<MapObjects::Obstacle*>(m) && o.Name() == "pond" && m->X == -1 &&
                    m->Y == -9)
                    return &o;
                break;
            case FarmTarget::ShibaPatch:
                if (dynamic_cast<MapObjects::Tuple*>(m) && o.Name() == "shiba_i") return &o;
                break;
            case FarmTarget::QuestBoard:
                if (dynamic_cast<MapObjects::QuestBoard*>(m)) return &o;
                break;
            case FarmTarget::MissionBoard:
                if (dynamic_cast<MapObjects::MissionBoard*>(m)) return &o;
                break;
            case FarmTarget::Wagon:
                if (dynamic_cast<MapObjects::Wagon*>(m)) return &o;
                break;
            case FarmTarget::Beach:
                if (dynamic_cast<MapObjects::Beach*>(m)) return &o;
                break;
            case FarmTarget::Mountain:
                if (dynamic_cast<MapObjects::Mountain*>(m)) return &o;
                break;
            case FarmTarget::Fishing:
                if (dynamic_cast<MapObjects::Fishing*>(m)) return &o;
                break;
        }
    }
    return nullptr;
}

void FarmHost::FillShopCell(SceneObject& cell, const ::Data::Item& item) {
    if (auto* c = cell.GetComponent<Cells::Item>()) c->SetUserItem(item.Code, 0);
    cell.SetName(item.Code.str());
}

void FarmHost::CheckHintTile() {
    if (auto* map = Map::Map::Instance()) map->CheckHintTile();
}

void FarmHost::ReloadMap() {
    if (auto* map = Map::Map::Instance()) map->Load();
}

void FarmHost::ChangeScene(SceneName scene, bool force, std::optional<SceneName> back) {
    auto stream = DataManager::Instance().ChangeScene(scene, true, force,
                                                      platform::engine::LoadMode::Single, back);
    BaseUI* screen = &Screen();
    // Bound to the DataManager, not to the screen, because the change can take the calling screen
    // away while the stream still has to run to its end or report an error.
    platform::engine::AddTo(stream.Subscribe([](auto) {},
                                             [screen](std::exception_ptr e) {
                                                 // The error goes to whichever screen is current when
                                                 // the failure arrives, and is dropped if there is
                                                 // none.
                                                 if (BaseUI* s = BaseUI::Current()) s->ShowError(e);
                                                 (void)screen;
                                             }),
                            DataManager::Instance());
}

void FarmHost::ReturnToTitle() {
    auto stream = DataManager::Instance().ChangeScene(SceneName::Top, true, false,
                                                      platform::engine::LoadMode::Single);
    platform::engine::AddTo(stream.Subscribe([](auto) {}, [](std::exception_ptr) {}),
                            DataManager::Instance());
}

// ---- the component ------------------------------------------------------------------------

FarmViews& FarmViews::Of(BaseUI& screen) {
    SceneObject& o = screen.Object();
    if (auto* v = o.GetComponent<FarmViews>()) return *v;
    return *o.AddComponent<FarmViews>();
}

SceneObject& FarmViews::Root() {
    return Object();
}

// Swaps pointers and copies no values, so whatever a slot already held does not move to the new
// one. The bound fields must outlive their use here. A null member keeps the present binding,
// which after an earlier call may be the screen's field and not own_.
void FarmViews::BindFields(const FarmFields& f) {
    auto pick = [](auto* theirs, auto* mine) { return theirs ? theirs : mine; };
    fields_.tapPleaseAnimation = pick(f.tapPleaseAnimation, fields_.tapPleaseAnimation);
    fields_.fingerGestureAnimation = pick(f.fingerGestureAnimation, fields_.fingerGestureAnimation);
    fields_.navView = pick(f.navView, fields_.navView);
    fields_.friendView = pick(f.friendView, fields_.friendView);
    fields_.wagonView = pick(f.wagonView, fields_.wagonView);
    fields_.eventView = pick(f.eventView, fields_.eventView);
    fields_.currentPage = pick(f.currentPage, fields_.currentPage);
    fields_.selectedCategory = pick(f.selectedCategory, fields_.selectedCategory);
}

std::shared_ptr<::Data::User> FarmViews::Own() const {
    return DataManager::Instance().Owner;
}

SceneObject* FarmViews::Part(const std::string& name, const std::string& layout) {
    if (SceneObject* o = Root().Find(name)) return o;
    SceneObject* made = BaseUI::InstantiateLayout(layout, &Root());
    // Naming the new object lets the lookup above find it next time, so a repeated call does not
    // build a second copy.
    if (made) made->SetName(name);
    return made;
}

// Listens to the record that is the owner at this moment. Without an owner or its property nothing
// is subscribed and nothing tries again later, so the owner has to be loaded before Init.
void FarmViews::OnTopic(::Data::User::Target topic, std::function<void()> action) {
    auto own = Own();
    if (!own || !own->ObserveProperty()) return;
    life_.push_back(
        platform::engine::AddTo(own->ObserveProperty()
                                    ->AsObservable()
                                    .Where([topic](::Data::User::Target t) { return t == topic; })
                                    .Subscribe([action](auto) { action(); }),
                                *this));
}

void FarmViews::OnAnyTopic(std::function<void()> action) {
    auto own = Own();
    if (!own || !own->ObserveProperty()) return;
    life_.push_back(platform::engine::AddTo(
        own->ObserveProperty()->AsObservable().Subscribe([action](auto) { action(); }), *this));
}

void FarmViews::After(double seconds, std::function<void()> action) {
    // Bound to the screen: a timer that fires after the screen is gone does
    // nothing.
    platform::engine::AddTo(platform::rx::Timer(seconds).Subscribe([action](auto) { action(); }),
                            *this);
}

void FarmViews::OpenPage(std::int32_t page, std::function<void()> then) {
    BaseDialog* d = Host().Screen().GetDialog("TutorialDialog" + std::to_string(page));
    // A missing page still runs the follow-up, so the tutorial does not stall on it.
    if (!d) {
        if (then) then();
        return;
    }
    // Added with += so that close actions already on the dialog stay, and before Open so that none
    // is missed.
    if (then) d->OnClose += then;
    d->Open(ShowKind::Scale);
}

void FarmViews::Init() {
    tapPlease() = Part("TapPleaseAnimation", "Animation/TapPleaseAnimation");
    if (auto* t = tapPlease().Get()) t->SetActive(false);
    // Taken before the level topic is watched, so a later jump is measured from the level the
    // player had at set-up.
    if (auto own = Own()) milestoneLevel = own->Lv().Lv;
    initNav();
    initFriend();
    initEvent();
    initWagon();
    OnTopic(::Data::User::Target::Lv, [this] { OnLevelUp(); });
    auto own = Own();
    // The tutorial watchers are registered only if the tutorial is unfinished at set-up; for a
    // player who has completed it, these three topics bring up no tutorial steps from here.
    if (own && own->TutorialCode() != ::Data::TutorialCode::Complete) {
        OnTopic(::Data::User::Target::Mapping, [this] { OnMappingChanged(); });
        OnTopic(::Data::User::Target::Item, [this] { OnItemChanged(); });
        OnTopic(::Data::User::Target::TutorialCode, [this] { showTutorialDialog(1.4); });
    }
}

void FarmViews::OnDestroy() {
    for (auto& d : life_)
        if (d) d->Dispose();
    life_.clear();
    // The timer is not in life_, so it is disposed separately; it is null if no event was running
    // or EventTick already ended it.
    if (eventTimer_) eventTimer_->Dispose();
    if (cameraPan_) cameraPan_->Dispose();
}

// ---- hints and camera pans -----------------------------------------------------------------

void FarmViews::showTapPlease(Vector3 pos, Vector3 labelPos) {
    if (auto* f = finger().Get()) platform::engine::Engine::Destroy(f);
    finger() = nullptr;
    SceneObject* hint = tapPlease().Get();
    if (!hint) return;
    hint->SetActive(true);
    if (SceneObject* label = hint->Find("Label")) label->GetTransform().SetLocalPosition(labelPos);
    hint->GetTransform().SetLocalPosition(pos);
}

void FarmViews::TutorialHelperDisabled() {
    if (auto* f = finger().Get()) platform::engine::Engine::Destroy(f);
    finger() = nullptr;
    // The finger is destroyed, but this hint is made once in Init and is only hidden and recentred
    // for reuse.
    if (SceneObject* hint = tapPlease().Get()) {
        hint->SetActive(false);
        hint->GetTransform().SetLocalPosition({0, 0, 0});
    }
}

void FarmViews::Pan(float x, float y, std::function<void()> then) {
    auto* map = Map::Map::Instance();
    platform::engine::Camera* camera = map ? map->MapCamera() : nullptr;
    // With no map camera there is no move to wait for, so the follow-up runs at once.
    if (!camera) {
        if (then) then();
        return;
    }
    SceneObject& o = camera->Object();
    const float z = o.GetTransform().Position().z;
    auto* tween = platform::widgets::Tween::Begin<platform::widgets::TweenPosition>(
        o, 0.2f, Vector3{x, y, z});
    tween->SetValue(o.GetTransform().LocalPosition());
    // The tween sits on the camera's object and can outlast this component. The Ref is checked
    // when the move ends, so the follow-up does not run on a screen that is gone.
    Ref<SceneObject> self = &Object();
    tween->SetOnFinished([self, then] {
        if (self.Get() && then) then();
    });
}

// Unlike Pan without a camera, a null target drops the follow-up, so callers must not count on it
// running.
void FarmViews::PanTo(SceneObject* target, std::function<void()> then) {
    if (!target) return;  // no target on this farm: no pan and no hint
    const Vector3 p = target->GetTransform().Position();
    Pan(p.x, p.y, std::move(then));
}

// The pan centres the camera on the barn, which is why a hint at the middle of the screen then
// points at it.
void FarmViews::ShowBarnFinger(SceneObject* barn) {
    PanTo(barn, [this] { CentreHint(); });
}

}  // namespace Tarvel::UI::Farm
