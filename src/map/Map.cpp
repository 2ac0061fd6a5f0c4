/*
 * Runs the farm view: builds the shown farm from the current user's record, passes touches to the
 * objects on it, and keeps the camera, the highlight and the object being placed. OnCreate
 * prepares the camera and calls Load, OnEnable adds a missing camera or area, and OnStart
 * subscribes to the gesture trigger, whose signals lead to Dispatch. Load, Dispatch, the dialog
 * and pause handlers and the marking methods share the selection, the marked objects and the lock
 * field, so a change to one of these states affects them all.
 */
#include "map/Map.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "core/assets/AssetManager.h"
#include "core/audio/AudioManager.h"
#include "data/CoreServices.h"
#include "data/DataExMap.h"
#include "foundation/Exceptions.h"
#include "map/Area.h"
#include "map/Marking.h"
#include "map/ObservableMapTrigger.h"
#include "map/actors/Transport.h"
#include "map/objects/MapObject.h"
#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/physics2d/Physics2D.h"
#include "platform/render/Renderer.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/JsonRead.h"

namespace Tarvel::Map {

using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Vector3;

namespace {

// The map created last. OnDestroy clears it only when it still names the map being destroyed, so
// an old map going away late does not unset its successor.
Map* current = nullptr;

std::shared_ptr<MapScreen> installedScreen;
SoundPlayer soundPlayer;

void SetLayerRecursively(SceneObject* object, std::int32_t layer) {
    object->SetLayer(layer);
    for (auto* child : object->Children()) SetLayerRecursively(child, layer);
}

}  // namespace

// Does nothing for a null object or when no "Map" layer is defined. Objects added after OnCreate
// need this call, because the layer pass there covers just the children present at that time.
void Map::PutOnMapLayer(SceneObject* object) {
    const auto layer = platform::engine::Layers::NameToLayer("Map");
    if (object && layer >= 0) SetLayerRecursively(object, layer);
}

namespace {

std::int32_t MapLayer() {
    return platform::engine::Layers::NameToLayer("Map");
}

bool TutorialComplete() {
    const auto& owner = DataManager::Instance().Owner;
    return owner && owner->TutorialCode() == ::Data::TutorialCode::Complete;
}

// The cell under a screen point of the map camera, carrying index.
MapData CellAt(platform::engine::Camera* camera, Vector3 screen, std::int32_t index) {
    // Without a camera the screen point is taken as the world point unchanged.
    Vector3 world = camera ? camera->ScreenToWorldPoint(screen) : screen;
    return MapData(world.x, world.y, index, platform::engine::Vector2::One());
}

bool HasCategory(const ::Data::Item& item, ::Data::ItemCategory category) {
    return item.Category == category;
}

}  // namespace

// Callers need no null check: until a screen is installed they get one shared neutral instance.
// Fetch it anew for each use, since SetMapScreen may end the life of the screen returned earlier.
MapScreen& Screen() {
    static MapScreen neutral;
    return installedScreen ? *installedScreen : neutral;
}

void SetMapScreen(std::shared_ptr<MapScreen> screen) {
    installedScreen = std::move(screen);
}

void PlaySE(const std::string& name) {
    // An installed player replaces the audio manager completely; the sound is not played twice.
    if (soundPlayer) {
        soundPlayer(name);
        return;
    }
    AudioManager::Instance().SE(name);
}

SoundPlayer SetSoundPlayer(SoundPlayer player) {
    // Handing back the previous player lets the caller put it back later.
    return std::exchange(soundPlayer, std::move(player));
}

Map* Map::Instance() {
    return current;
}

void Map::ReadProperties(const nlohmann::json& properties) {
    backgroundField = ReadCells(properties, "backgroundField");
    // The ground atlas by name ("atlas": an atlas asset such as "Map/Ground").
    if (auto it = properties.find("atlas"); it != properties.end() && it->is_string()) {
        // The asset type has to be known before the load below, and the test keeps it from being
        // registered a second time.
        if (!platform::engine::AssetTypes::IsRegistered<platform::widgets::UIAtlas>())
            platform::widgets::UIAtlas::RegisterAssetType();
        atlas = AssetManager::Load<platform::widgets::UIAtlas>(it->get<std::string>(),
                                                               ::Data::AssetCategory::Atlas);
    }
    namespace json = platform::widgets::json;
    // A missing size keeps its present value. A present one must hold at least two numbers, x then
    // y; at() throws when one is absent.
    if (properties.contains("mapSize")) {
        const auto& v = properties.at("mapSize");
        mapSize = {v.at(0).get<float>(), v.at(1).get<float>()};
    }
    if (properties.contains("sentinelSize")) {
        const auto& v = properties.at("sentinelSize");
        sentinelSize = {v.at(0).get<float>(), v.at(1).get<float>()};
    }
}

platform::engine::Camera* Map::MapCamera() {
    // The cached camera is looked up again once it is destroyed. The result can still be null, so
    // callers test it.
    if (!camera_ || camera_->IsDestroyed())
        camera_ = Object().GetComponentInChildren<platform::engine::Camera>(true);
    return camera_;
}

Area* Map::background() {
    if (!background_ || background_->IsDestroyed()) {
        for (auto* a : Object().GetComponentsInChildren<Area>(true))
            if (a->category == Area::Category::Background) background_ = a;
    }
    return background_;
}

Area* Map::foreground() {
    if (!foreground_ || foreground_->IsDestroyed()) {
        for (auto* a : Object().GetComponentsInChildren<Area>(true))
            if (a->category == Area::Category::Foreground) foreground_ = a;
    }
    return foreground_;
}

MapObjects::MapObject* Map::Player() {
    auto* object = Engine::FindWithTag("Player");
    return object ? object->GetComponent<MapObjects::MapObject>() : nullptr;
}

// Takes the first finger only. With no finger down the result is the zero vector, not the last
// known position.
Vector3 Map::TouchPosition() const {
    const auto& touches = platform::engine::Input::Touches();
    if (touches.empty()) return Vector3::Zero();
    return {touches.front().position.x, touches.front().position.y, 0};
}

void Map::OnCreate() {
    // Set before Load below, so that code run while the farm is built already finds this map
    // through Instance().
    current = this;
    if (auto* camera = MapCamera()) camera->SetOrthographicSize(5);
    // Kept equal to the camera size set above, because a pinch adds to this number and not to the
    // camera's own size.
    scale = 5;
    GetTransform().SetLocalPosition(Vector3::Zero());
    const auto layer = MapLayer();
    if (layer >= 0) {
        if (auto* camera = MapCamera())
            camera->SetCullingMask(platform::engine::Camera::LayerBit(layer));
        // The camera shows this layer alone, and Dispatch casts its ray with the camera's culling
        // mask, so a child left on another layer could be neither seen nor touched.
        SetLayerRecursively(&Object(), layer);
    }
    if (auto* camera = MapCamera()) camera->GetTransform().SetLocalPosition({3, 0, -10});
    // The displayed farm is built as soon as the map wakes.
    Load();
}

void Map::OnEnable() {
    const auto layer = MapLayer();
    if (!MapCamera()) {
        auto* object = Engine::CreateObject("Camera", &Object());
        auto* camera = object->AddComponent<platform::engine::Camera>();
        if (layer >= 0) camera->SetCullingMask(platform::engine::Camera::LayerBit(layer));
        camera->SetBackgroundColor({0, 0, 0, 0});
        camera->SetOrthographicSize(6);
        camera->SetDepth(-1);
        camera_ = camera;
    }
    if (!background()) {
        auto* object = Engine::CreateObject("Background", &Object());
        object->AddComponent<Area>()->category = Area::Category::Background;
        // Clearing the cache makes the next background() search the children and find the area
        // just made.
        background_ = nullptr;
    }
    if (!foreground()) {
        auto* object = Engine::CreateObject("Foreground", &Object());
        object->AddComponent<Area>()->category = Area::Category::Foreground;
        foreground_ = nullptr;
    }
}

void Map::OnStart() {
    if (spotsPending_)
        if (auto* transport = MapObjects::TransportController::Instance()) {
            spotsPending_ = false;
            transport->Load();
        }
    auto* trigger = Object().GetComponent<ObservableMapTrigger>();
    if (!trigger) trigger = Object().AddComponent<ObservableMapTrigger>();
    // The trigger gets its camera before the subscriptions below are made.
    trigger->mapCamera = MapCamera();
    // The handlers capture this map, so each subscription is kept for OnDestroy to dispose; one
    // left alive would call into a destroyed map.
    subscriptions_.push_back(trigger->OnDragAsObservable().Subscribe([this](Vector3 v) {
        // Only the dragging itself is held back during a map action; the end of a drag is passed
        // on regardless.
        if (!Screen().IsMapAction()) Dispatch(EventState::Dragged, v);
    }));
    subscriptions_.push_back(trigger->OnEndDragAsObservable().Subscribe(
        [this](platform::rx::Unit) { Dispatch(EventState::DragEnd); }));
    subscriptions_.push_back(trigger->OnPointerDownAsObservable().Subscribe(
        [this](platform::rx::Unit) { Dispatch(EventState::Clicked); }));
    subscriptions_.push_back(trigger->OnLongPointerDownAsObservable().Subscribe(
        [this](platform::rx::Unit) { Dispatch(EventState::LongTaped); }));
    subscriptions_.push_back(trigger->OnPinchAsObservable().Subscribe([this](float v) {
        // Zooming is locked until the tutorial is complete.
        if (!TutorialComplete()) return;
        // Clamping the stored scale keeps it from running past the limits: from 5, a pinch of -3
        // gives 4, and the next pinch of +1 shows at once as 5.
        scale = std::clamp(scale + v, 4.0f, 10.0f);
        if (auto* camera = MapCamera()) camera->SetOrthographicSize(scale);
        Dispatch(EventState::Pinch);
    }));
}

void Map::OnDestroy() {
    for (auto& s : subscriptions_)
        if (s) s->Dispose();
    subscriptions_.clear();
    if (current == this) current = nullptr;
}

// Replaces the shown farm. The order matters: old objects are switched off first, then the
// selection and lock field are reset, and only then does the record fill the area. Without a user
// or a foreground area the resets still happen but nothing is built.
void Map::Load() {
    auto* area = foreground();
    if (area) {
        // The objects of the farm shown before are switched off at once: they
        // would otherwise run the rest of this frame against the record shown
        // now (a visited barn finishing its building wrote its state into the
        // own record's entry of the same index on the way home).
        const auto children = area->Object().Children();
        for (auto* child : children) {
            child->SetActive(false);
            Engine::Destroy(child);
        }
    }
    ResetMakeObject();
    selectedObject.Reset();
    selectedItem.reset();
    // Starting again from the ground's own cells drops those of the farm shown before, which would
    // otherwise go on blocking places on the new one.
    LockField = backgroundField;
    const auto& user = DataManager::Instance().User();
    // Remembers whose farm was built here. DataManager::IsOwner can change before the next Load,
    // so Dispatch asks for both before it lets objects react.
    shownFarmIsOwn_ = DataManager::IsOwner;
    if (user && area) user->LoadMap(*area, LockField);
    // The old tile hung under the foreground and went with its children. With the tutorial
    // complete no new one is made and the reference stays empty.
    hintTile_.Reset();
    const auto& owner = DataManager::Instance().Owner;
    if (area && owner && owner->TutorialCode() != ::Data::TutorialCode::Complete)
        makeHintTile(*area);
    // The spots' controller of a scene being built wakes after the map: the
    // spots are then refilled before the first frame instead.
    auto* transport = MapObjects::TransportController::Instance();
    spotsPending_ = !transport;
    if (transport) transport->Load();
}

void Map::makeHintTile(Area& area) {
    const auto tmpl = CoreServices::Get()
                          ->LoadTemplate(std::string(DataEx::MapTemplateFolder) + "/blue_tile")
                          .Share<const platform::engine::Template>();
    if (!tmpl) return;
    SceneObject* tile = tmpl->Instantiate(&area.Object());
    if (!tile) return;
    // The tile is created after the layer pass in OnCreate, so it is put on the layer here to be
    // visible to the map camera.
    PutOnMapLayer(tile);
    tile->GetTransform().SetPosition({6.472894f, 3.33108f, 0});
    auto* renderer = tile->GetComponentInChildren<platform::render::MeshRenderer>(true);
    if (!renderer) {
        // The template names the tile only: it gets a one-cell diamond.
        auto* holder = tile->Children().empty() ? tile : tile->Children().front();
        renderer = holder->AddComponent<platform::render::MeshRenderer>();
        auto material = std::make_shared<platform::render::Material>();
        material->SetColor("_Color", {0.25f, 0.55f, 1, 0.6f});
        renderer->SetSharedMaterial(material);
        const auto cell = Define::CellSize();
        auto mesh = std::make_shared<platform::render::Mesh>();
        // The corners run left, bottom, right, top. With a cell size of (1, 0.5) the diamond is 2
        // wide and 1 high; the first triangle is its lower half, the second its upper half.
        mesh->SetVertices({{-cell.x, 0, 0}, {0, -cell.y, 0}, {cell.x, 0, 0}, {0, cell.y, 0}});
        mesh->SetTriangles({0, 1, 2, 0, 2, 3});
        renderer->SetMesh(std::move(mesh));
    }
    // Applies to the template's own renderer as well as to the one built above.
    renderer->SetSortingOrder(-2702);
    hintTile_ = tile;
    // Sets the visibility at once, so a tile made at another tutorial step does not show until its
    // step comes.
    CheckHintTile();
}

void Map::CheckHintTile() {
    auto* tile = hintTile_.Get();
    if (!tile) return;
    const auto& owner = DataManager::Instance().Owner;
    // The tile is kept and merely hidden outside its one step, so it can appear later without a
    // new Load. No owner also hides it.
    tile->SetActive(owner && owner->TutorialCode() == ::Data::TutorialCode::Tutorial15);
}

// Each call makes a new material, so a caller may change its copy without affecting others; the
// texture is shared. Without an atlas texture the result is null.
std::shared_ptr<platform::render::Material> Map::Material() const {
    if (!atlas || !atlas->Texture()) return nullptr;
    auto material = std::make_shared<platform::render::Material>();
    material->SetMainTexture(atlas->Texture());
    return material;
}

platform::render::TextureHandle Map::Texture() const {
    return atlas ? atlas->Texture() : nullptr;
}

const platform::widgets::AtlasSprite* Map::GetSpriteData(const std::string& name) const {
    return atlas ? atlas->Find(name) : nullptr;
}

// Decides who gets a gesture. Pinches end here early, touches over the interface are dropped, and
// a tap during a move confirms it. Otherwise the objects under the finger are asked in ray order
// until one accepts. If none does, the highlight is removed, the player's object hears of touches
// on bare ground, and a drag may move the camera.
void Map::Dispatch(EventState state, Vector3 drag) {
    // Handled before the touch position is looked at, so a pinch ends a drag even when a finger is
    // over the interface.
    if (state == EventState::Pinch) {
        OnDragEnd();
        return;
    }
    const Vector3 touch = TouchPosition();
    if (platform::widgets::InputRouter::IsOverUi({touch.x, touch.y})) return;
    if (state == EventState::Clicked) {
        // Sent before the test for a moved object, so a confirming tap closes open popups too.
        Screen().Request(Ask::ClosePopups{});
        // A tap while an object is lifted or moved confirms the move.
        if (MovedObject()) {
            OkDragging();
            return;
        }
    }
    auto* camera = MapCamera();
    bool accepted = false;
    bool hit = false;
    if (camera) {
        const auto ray = camera->ScreenPointToRay({touch.x, touch.y});
        // The ray is as long as the camera's visible depth: with clip planes at 1 and 101 it
        // reaches 100. The mask limits it to the layers the camera shows.
        const auto hits = platform::physics2d::Physics2D::RaycastAll(
            {ray.origin.x, ray.origin.y}, {ray.direction.x, ray.direction.y},
            camera->FarClipPlane() - camera->NearClipPlane(), camera->CullingMask());
        for (const auto& h : hits) {
            if (!h.collider) continue;
            SceneObject* object = &h.collider->Object();
            platform::engine::Log::Info("hit.collider.gameObject: " + object->Name());
            auto* mapObject = object->GetComponent<MapObjects::MapObject>();
            if (!mapObject) continue;
            if (!accepted) {
                // On a farm that is not the owner's, only wagons may react. Other objects still
                // count as hit, so the touch is not taken for one on bare ground.
                if (!(DataManager::IsOwner && shownFarmIsOwn_) && !mapObject->IsWagon()) {
                    hit = true;
                    continue;
                }
                const MapEvent event{state, CellAt(camera, touch, mapObject->Index)};
                // A refusal passes the gesture to the next object under the finger, but still
                // counts as a hit and so keeps it from the player's object.
                if (!mapObject->OnEvent(event, [] {})) {
                    hit = true;
                    continue;
                }
            }
            // Once one object took the gesture, the later ones under the
            // finger are not offered it but still sound and take the
            // highlight, which ends on the last of them.
            if (state == EventState::Clicked) PlaySE("se_tap");
            MarkTaken(object);
            accepted = true;
            hit = true;
        }
    }
    // Stands before the return for accepted gestures, so an object being dragged follows the
    // finger even when an object under it took the event.
    if (IsStopDraging()) {
        if (state == EventState::DragEnd) OnDragEnd();
        if (state == EventState::Dragged) OnDrag();
    }
    // An accepted gesture keeps its highlight and never moves the camera.
    if (accepted) return;
    MarkingObjectReset();
    if (auto* player = Player(); player && !hit) {
        player->OnEvent(MapEvent{state, CellAt(camera, touch, player->Index)}, [] {});
    }
    if (state == EventState::Dragged && !IsStopDraging()) {
        const auto& owner = DataManager::Instance().Owner;
        if (camera && owner && owner->IsMapActive()) {
            Screen().Request(Ask::ClosePopups{});
            auto& t = camera->GetTransform();
            Vector3 p = t.Position() + drag;
            // The camera stops at fixed borders: at x = 69 a drag of 3 would give 72 and ends at
            // 70. The old z is put back below, so the distance to the map stays the same.
            p.x = std::clamp(p.x, -70.0f, 70.0f);
            p.y = std::clamp(p.y, -40.0f, 40.0f);
            p.z = t.Position().z;
            t.SetPosition(p);
        }
    }
}

// Picks which renderers to tint. A skeleton on the object itself decides first, then a sprite on a
// direct child; with neither, the skeleton kind is used, which finds skeletons that sit on the
// children.
void Map::MarkTaken(SceneObject* object) {
    if (object->GetComponent<platform::skeleton::SkeletonAnimation>()) {
        MarkingSelectObject(object, MarkingType::Removal,
                            MarkingFookComponentType::SkeletonAnimation);
        return;
    }
    for (auto* child : object->Children()) {
        if (child->GetComponent<platform::render::SpriteRenderer>()) {
            MarkingSelectObject(object, MarkingType::Removal, MarkingFookComponentType::None);
            return;
        }
    }
    MarkingSelectObject(object, MarkingType::Removal, MarkingFookComponentType::SkeletonAnimation);
}

namespace {

using platform::render::Material;
namespace Shaders = platform::render::Shaders;

const char* KindName(MarkingFookComponentType kind) {
    return kind == MarkingFookComponentType::SkeletonAnimation ? "SkeletonAnimation" : "None";
}

}  // namespace

void Map::MarkingSelectObject(SceneObject* object, MarkingType type,
                              MarkingFookComponentType kind) {
    // During a selection nothing is marked, and an existing highlight stays, because this test
    // comes before the reset.
    if (selectedItem || selectedObject || !object || object->IsDestroyed()) return;
    // At most one object is marked at a time, so on overlapping objects the highlight moves along
    // with each call.
    MarkingObjectReset();
    markObject.emplace_back(object);
    for (auto* child : object->Children()) {
        if (kind == MarkingFookComponentType::SkeletonAnimation) {
            // A child with this name keeps its normal colours, though only when skeletons are
            // tinted; the sprite branch makes no such exception. Both branches look at direct
            // children and go no deeper.
            if (child->Name() == "animal") continue;
            for (auto* r : child->GetComponents<platform::skeleton::SkeletonAnimation>()) {
                platform::engine::Log::Info("切り替え対象オブジェ " + child->Name() +
                                            " fooktype:" + KindName(kind));
                TintRenderer(*r, type);
            }
        } else {
            for (auto* r : child->GetComponents<platform::render::SpriteRenderer>()) {
                platform::engine::Log::Info("切り替え対象オブジェ " + child->Name() +
                                            " fooktype:" + KindName(kind));
                TintRenderer(*r, type);
            }
        }
    }
}

// Undoes the tint on the marked objects. It recognises a tinted renderer by its shader, so
// renderers with another shader are left alone, and calling it with nothing marked does no harm.
void Map::MarkingObjectReset() {
    for (const auto& ref : markObject) {
        auto* object = ref.Get();
        // An object destroyed since it was marked yields null and is skipped.
        if (!object) continue;
        for (auto* child : object->Children()) {
            for (auto* r : child->GetComponents<platform::skeleton::SkeletonAnimation>()) {
                auto m = r->SharedMaterial();
                if (m && m->Shader() == Shaders::kSkeletonTintBlack) {
                    // A skeleton returns to the plain shader with a new material that takes over
                    // only the main texture.
                    auto plain = std::make_shared<platform::render::Material>(Shaders::kSkeleton);
                    plain->SetMainTexture(m->GetTexture("_MainTex"));
                    r->SetSharedMaterial(plain);
                }
            }
            for (auto* r : child->GetComponents<platform::render::SpriteRenderer>()) {
                auto m = r->SharedMaterial();
                if (m && m->Shader() == Shaders::kSkeletonTintBlack) {
                    // A sprite keeps its shader and gets neutral colours instead. They are set on
                    // a copy, since other renderers may share the material.
                    auto copy = std::make_shared<platform::render::Material>(*m);
                    copy->SetColor("_Color", {1, 1, 1, 1});
                    copy->SetColor("_Black", {0, 0, 0, 1});
                    r->SetSharedMaterial(copy);
                }
            }
        }
    }
    markObject.clear();
}

void Map::putAudio(MapObjects::MapObject* object) {
    if (!object) return;
    const auto shop = object->Shop();
    // The object's own shop entry comes first; the selected item stands in when the object has
    // none. With neither, no sound is played.
    std::optional<::Data::Item> item = shop ? shop->Item() : std::nullopt;
    if (!item && selectedItem) item = selectedItem;
    if (!item) return;
    const auto c = item->Category;
    if (item->IsDeco() || c == ::Data::ItemCategory::Incubator || c == ::Data::ItemCategory::Barn)
        PlaySE("se_build_put");
}

// Ends a placement when a dialog opens. A drop awaiting confirmation is left alone, a moved object
// goes back, and a new preview is destroyed unless the kind of dialog and item keep it.
void Map::OnDialog(DialogKind kind) {
    auto* object = selectedObject.Get();
    if (!object) return;
    auto* mapObject = object->GetComponent<MapObjects::MapObject>();
    // A drop waiting for its own confirmation keeps its preview, so the
    // confirmation never pays for a destroyed object.
    if (isMapPutProcessing) return;
    if (mapObject && mapObject->IsSelected()) {
        // An object being moved goes back where it stood instead of being
        // destroyed with its cells left free.
        CancelDragging();
        isStopDraging_ = false;
        return;
    }
    if (mapObject && (kind == DialogKind::ChallengeUp || kind == DialogKind::Confirm)) {
        // For these two dialogs only an animal or a component loses its preview. A barn item under
        // Confirm keeps it, as does a map object with no selected item, and the drag state then
        // stays unchanged too.
        if (!selectedItem || (!HasCategory(*selectedItem, ::Data::ItemCategory::Animal) &&
                              !HasCategory(*selectedItem, ::Data::ItemCategory::Component)))
            return;
    }
    destroySelected();
    isStopDraging_ = false;
}

void Map::OnPause(bool paused) {
    // Resuming changes nothing; the work is done on the way into the pause.
    if (!paused) return;
    if (!selectedObject || isMapPutProcessing) return;
    // A new object has no earlier place and is destroyed, while a moved one is put back.
    if (!MovedObject()) {
        destroySelected();
    } else {
        CancelDragging();
    }
    isStopDraging_ = false;
    Screen().Request(Ask::ClosePopups{});
}

// The rectangle is centred on the origin and includes the sentinel border. With a map of 10 by 10,
// a sentinel of 2 by 2 and a cell of (1, 0.5), w is 2 * 11 * 1 + 1 = 23 and h is 11.5, which gives
// {-23, -11.5, 46, 23}.
platform::engine::Rect Map::WorldArea() const {
    const auto cell = Define::CellSize();
    const float w = 2 * (mapSize.x + sentinelSize.x - 1) * cell.x + cell.x;
    const float h = 2 * (mapSize.y + sentinelSize.y - 1) * cell.y + cell.y;
    return {-w, -h, 2 * w, 2 * h};
}

void Map::RemoveLockField(SceneObject* object) {
    if (!object) throw platform::ArgumentNullException("object");
    const auto* mapObject = object->GetComponent<MapObjects::MapObject>();
    if (!mapObject) throw platform::ArgumentException("The object has no map object", "object");
    // The position is noted along with freeing the cells, while the object still stands at its old
    // place.
    selectedPosition = object->GetTransform().Position();
    const std::int32_t index = mapObject->Index;
    // Cells are matched by index, not by position, so an object covering four cells frees all four
    // in one call. If none match, the field stays as it is.
    std::erase_if(LockField, [index](const MapData& cell) { return cell.Index == index; });
}

}  // namespace Tarvel::Map
