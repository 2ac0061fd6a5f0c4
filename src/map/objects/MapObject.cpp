/*
 * Ties a scene object to its placed entry and derives cell, drawing order, mask and tint from it.
 * Shop is the one way to the entry, dimension reads the footprint from it, and checkOrderLayerBase
 * turns the world position into a cell and an order. The mask and the tint are feedback on top:
 * CreateMask builds the mask, checkMapBase recolours both during a drag, and destroyMask removes
 * the mask. Because the order depends on both isSelected_ and the mask, it has to be worked out
 * again after either of them changes.
 */
#include "map/objects/MapObject.h"

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "data/DataExMap.h"
#include "foundation/Define.h"
#include "foundation/Exceptions.h"
#include "map/Map.h"
#include "map/MapScreen.h"
#include "map/Marking.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/render/Renderer.h"
#include "platform/rx/Time.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/widgets/Curve.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/Tween.h"

namespace MapObjects {

using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Vector2;
using platform::engine::Vector3;
using platform::skeleton::SkeletonAnimation;

// A skeleton without data is skipped like a null one. The loop flag goes in before the name, so
// the animation is set with the flag already in place.
void SkeletonEx::SetAnimation(SkeletonAnimation* skeleton, std::string_view name, bool loop) {
    if (!skeleton || !skeleton->GetSkeletonData()) return;
    skeleton->SetLoop(loop);
    skeleton->SetAnimationName(name);
}

std::optional<::Data::UserItem> MapObject::Shop() const {
    if (Index < 0) return std::nullopt;
    const auto& user = Tarvel::DataManager::Instance().User();
    if (!user || !user->Mapping()) return std::nullopt;
    const auto& mapping = *user->Mapping();
    // With 5 entries, Index 5 gives a blank entry while Index -1 gives none, so a caller that has
    // an entry must still test the fields it reads.
    if (Index >= mapping.Count()) return ::Data::UserItem{};
    return mapping.Get(Index);
}

std::vector<::Data::UserCrafting> MapObject::Craftings() const {
    const auto shop = Shop();
    if (!shop || !shop->Craftings) return {};
    return *shop->Craftings;
}

Vector2 MapObject::dimension() const {
    if (const auto shop = Shop()) {
        if (const auto item = shop->Item()) {
            if (const auto size = item->Size())
                return {static_cast<float>(size->x), static_cast<float>(size->y)};
        }
    }
    return Vector2::One();
}

std::vector<SkeletonAnimation*> MapObject::skeletonAnimations() const {
    return Object().GetComponentsInChildren<SkeletonAnimation>(true);
}

platform::render::TextureHandle MapObject::Thumbnail() const {
    const auto skeletons = skeletonAnimations();
    if (skeletons.empty()) return nullptr;
    const auto& data = skeletons.front()->GetSkeletonData();
    if (!data || data->Atlases().empty() || !data->Atlases().front()) return nullptr;
    const auto& materials = data->Atlases().front()->Materials();
    if (materials.empty()) return nullptr;
    return materials.front().mainTexture;
}

void MapObject::OnStart() {
    OnEnter();
}

void MapObject::OnEnter() {
    // The skeleton is its own renderer, so a disabled one would never be seen
    // again: an unseen skeleton pauses by a zero time scale instead.
    for (auto* skeleton : skeletonAnimations()) {
        platform::engine::Ref<SkeletonAnimation> ref(skeleton);
        platform::engine::AddTo(skeleton->OnBecameInvisible().Subscribe([this, ref](auto) {
            auto* s = ref.Get();
            // A skeleton already at zero is not recorded. Otherwise a second unseen notice would
            // save 0 over the real scale, and a skeleton stopped elsewhere would be taken for one
            // paused here. A scale of 1.5 is saved, set to 0, and comes back as 1.5.
            if (!s || s->TimeScale() == 0) return;
            paused_.emplace_back(ref, s->TimeScale());
            s->SetTimeScale(0);
        }),
                                *this);
        platform::engine::AddTo(skeleton->OnBecameVisible().Subscribe([this, ref](auto) {
            auto* s = ref.Get();
            // Only skeletons paused by the handler above have an entry, so others keep their
            // scale. The return must follow the erase at once, because the iterator is no longer
            // valid.
            for (auto it = paused_.begin(); it != paused_.end(); ++it) {
                if (it->first.Get() != s) continue;
                if (s) s->SetTimeScale(it->second);
                paused_.erase(it);
                return;
            }
        }),
                                *this);
    }
}

// The first shared cell decides the result. Cost is the number of blocked cells times the
// footprint's cells, at each drag step.
void MapObject::checkMapBase(const std::vector<Tarvel::Map::MapData>* lockField,
                             const std::optional<::Data::Item>& item) {
    if (lockField && item) {
        const auto footprint = Tarvel::DataEx::GetLockField(*item, this);
        for (const auto& blocked : *lockField) {
            for (const auto& cell : footprint) {
                if (cell.X != blocked.X || cell.Y != blocked.Y) continue;
                // The mask and tint change before the throw, since nothing after it runs. The
                // caller learns of the overlap only through the exception.
                setMaskColor(ngMaskColor);
                MarkingSelectObject(MarkingType::CantPut,
                                    MarkingFookComponentType::SkeletonAnimation);
                throw Tarvel::PutAreaException();
            }
        }
    }
    setMaskColor(okMaskColor);
    MarkingSelectObject(MarkingType::Lift, MarkingFookComponentType::SkeletonAnimation);
}

void MapObject::checkOrderLayerBase() {
    std::int32_t order = 10000;
    // While lifted or unplaced, the object keeps its last data_, X and Y; only the order changes.
    // The high order lifts it above placed objects with lower orders.
    if (Index != -1 && !isSelected_) {
        const Vector3 p = GetTransform().Position();
        data_ = Tarvel::Map::MapData(p.x, p.y, Index, dimension());
        X = data_.X;
        Y = data_.Y;
        order = data_.SortingOrder();
    }
    // Stored before the increments below, so it stays the base order. A lifted object with a mask
    // and two skeletons stores 10000 and draws the mask at 10000 and the skeletons at 10001 and
    // 10002.
    sortingOrder_ = order;
    if (auto* m = mask()) {
        if (auto* r = m->GetComponent<platform::render::MeshRenderer>()) r->SetSortingOrder(order);
        ++order;
    }
    for (auto* skeleton : skeletonAnimations()) skeleton->SetSortingOrder(order++);
}

void MapObject::setMapStateBase(MapState state, const ::Data::Item& item) {
    (void)item;
    if (state == MapState::Map2Put) destroyMask();
}

// Clearing the reference makes mask() null at once, so an order worked out right afterwards leaves
// no gap for the mask, and a later CreateMask builds a new one.
void MapObject::destroyMask() {
    if (auto* m = mask()) Engine::Destroy(m);
    mask_.Reset();
}

// Does nothing without a mask, so the placement test also works for objects that never got one.
void MapObject::setMaskColor(platform::engine::Color color) {
    auto* m = mask();
    auto* r = m ? m->GetComponent<platform::render::MeshRenderer>() : nullptr;
    if (!r || !r->SharedMaterial()) return;
    r->SharedMaterial()->SetColor("_Color", color);
}

// An existing mask is kept as it is, even if the item passed now has another size; only the order
// is refreshed.
void MapObject::CreateMask(const ::Data::Item& item) {
    if (!mask()) {
        const auto size = item.Size();
        if (!size) {
            platform::engine::Log::Warning("size check: " + std::string(item.Code) +
                                           " has no size; no mask");
            CheckOrderLayer();
            return;
        }
        const float w = static_cast<float>(size->x);
        const float h = static_cast<float>(size->y);
        platform::engine::Log::Info("size check:" + std::string(item.Code) + " " +
                                    std::to_string(size->x) + "x" + std::to_string(size->y));
        auto* object = Engine::CreateObject("mask", &Object());
        object->SetLayer(Object().Layer());
        auto* renderer = object->AddComponent<platform::render::MeshRenderer>();
        renderer->SetSharedMaterial(FindDefaultSpriteMaterial());
        auto mesh = std::make_shared<platform::render::Mesh>();
        const Vector3 cell = Tarvel::Define::CellSize();
        const float cx = cell.x, cy = cell.y;
        // The corners are centred on the object. From the first corner, one edge runs w steps of
        // (cx, -cy) and the next h steps of (cx, cy), the same tile axes as in SetXYPosition. For
        // w = 2 and h = 1 the corners are (-1.5cx, 0.5cy), (0.5cx, -1.5cy), (1.5cx, -0.5cy) and
        // (-0.5cx, 1.5cy).
        mesh->SetVertices({{-(w + h) * cx / 2, (w - h) * cy / 2, 0},
                           {(w - h) * cx / 2, -(w + h) * cy / 2, 0},
                           {(w + h) * cx / 2, (h - w) * cy / 2, 0},
                           {(h - w) * cx / 2, (w + h) * cy / 2, 0}});
        // Two triangles that share the diagonal from corner 0 to corner 2.
        mesh->SetTriangles({0, 1, 2, 0, 2, 3});
        renderer->SetMesh(std::move(mesh));
        renderer->SharedMaterial()->SetColor("_Color", okMaskColor);
        mask_ = object;
    }
    // With the mask in place the skeletons move up by one order, so they draw over it.
    CheckOrderLayer();
}

void MapObject::SetSelected(bool selected) {
    // Set before anything else, because the order steps below read it to choose between the lifted
    // order and the cell's own.
    isSelected_ = selected;
    isSelectedStatic = selected;
    const float rise = selected ? 0.1f : -0.1f;
    if (selected) {
        Tarvel::Map::Screen().Request(Ask::CloseBuildMenu{});
        const auto shop = Shop();
        if (const auto item = shop ? shop->Item() : std::nullopt) {
            CreateMask(*item);
        } else {
            // CreateMask ends by working out the order, so only the branch without an item has to
            // ask for it.
            CheckOrderLayer();
        }
        MarkingSelectObject(MarkingType::Lift, MarkingFookComponentType::SkeletonAnimation);
    } else {
        destroyMask();
        MarkingSelectObject(MarkingType::Default, MarkingFookComponentType::SkeletonAnimation);
    }
    for (auto* skeleton : skeletonAnimations()) {
        auto& t = skeleton->GetTransform();
        Vector3 p = t.LocalPosition();
        p.y += rise;
        t.SetLocalPosition(p);
    }
    // Runs after the mask is gone, so the skeletons start at the base order itself, and the cell
    // is taken from where the object now stands. Lifting has already done this step above.
    if (!selected) CheckOrderLayer();
}

void MapObject::MarkingSelectObject(MarkingType type, MarkingFookComponentType kind) {
    for (auto* skeleton : skeletonAnimations()) {
        if (!skeleton || skeleton->IsDestroyed()) continue;
        MarkingObjScan(&skeleton->Object(), type, kind);
    }
}

void MapObject::MarkingObjScan(SceneObject* object, MarkingType type,
                               MarkingFookComponentType kind) {
    if (!object) return;
    for (auto* child : object->Children()) {
        if (kind == MarkingFookComponentType::SkeletonAnimation) {
            if (child->Name() == "init") continue;
        } else if (!child->GetComponent<platform::render::SpriteRenderer>()) {
            continue;
        }
        ChangeMarkingObject(child, type, MarkingFookComponentType::SkeletonAnimation);
    }
}

// The casts go by number, so the enums here and in Tarvel::Map must keep equal values; a member
// added or moved on one side alone would give the wrong tint. An object without a renderer is left
// as it is.
void MapObject::ChangeMarkingObject(SceneObject* object, MarkingType type,
                                    MarkingFookComponentType kind) {
    if (!object) return;
    platform::engine::Log::Info("ChangeMarkingObject " + object->Name());
    // The object's renderer: its first one.
    if (auto* r = object->GetComponent<platform::render::Renderer>())
        Tarvel::Map::TintRenderer(*r, static_cast<Tarvel::Map::MarkingType>(type),
                                  static_cast<Tarvel::Map::MarkingFookComponentType>(kind));
}

// The order matters: putting down removes the mask and tint, the record and the map then still
// need Index and the scene object, and destruction comes last.
void MapObject::MovedCraft() {
    SetSelected(false);
    if (auto& owner = Tarvel::DataManager::Instance().Owner) owner->MovedCraft(Index);
    if (auto* map = Tarvel::Map::Map::Instance()) map->RemoveLockField(&Object());
    Engine::Destroy(&Object());
}

void MapObject::mapCameraCenter(std::function<void()> finish) {
    auto* map = Tarvel::Map::Map::Instance();
    auto* camera = map ? map->MapCamera() : nullptr;
    // Without a camera the action runs at once, so a caller waiting for the glide still goes on.
    if (!camera) {
        if (finish) finish();
        return;
    }
    auto& cameraObject = camera->Object();
    const Vector3 p = GetTransform().Position();
    // Only x and y come from the object; keeping the camera's own z leaves its depth unchanged.
    const Vector3 target{p.x, p.y, camera->GetTransform().LocalPosition().z};
    auto* tween = platform::widgets::Tween::Begin<platform::widgets::TweenPosition>(cameraObject,
                                                                                    0.2f, target);
    // Cleared even when no new action is given, so an interrupted glide cannot run its old one at
    // the end of this glide.
    tween->ClearOnFinished();
    if (finish) tween->AddOnFinished(std::move(finish), true);
}

// The tween is made on the first pulse and reused afterwards. Its starting scale is therefore read
// only once, and a tap during a pulse cannot take a half-swollen scale as the resting one.
void MapObject::ScaleAnimation() {
    auto* tween = Object().GetComponent<platform::widgets::TweenScale>();
    if (!tween) {
        tween = Object().AddComponent<platform::widgets::TweenScale>();
        tween->SetFrom(GetTransform().LocalScale());
        tween->SetTo({1, 1.1f, 1});
        tween->SetDuration(0.2f);
        tween->SetCurve(platform::widgets::Curve{{0, 0, 0, 0}, {1, 1, 0, 0}});
        platform::engine::Ref<platform::widgets::TweenScale> ref(tween);
        // This runs at the end of both directions. The Forward test lets only the swell start the
        // way back; without it the end of the way back would start another backward run.
        tween->AddOnFinished([ref] {
            if (auto* t = ref.Get(); t && t->Forward()) t->Play(false);
        });
    }
    tween->ResetToBeginning();
    tween->Play(true);
}

void MapObject::delayTimer(std::function<void()> action) {
    platform::engine::AddTo(platform::rx::Timer(0.4).Subscribe([action](std::int64_t) {
        if (action) action();
    }),
                            *this);
}

void MapObject::InitPrefab(Vector2 size) {
    auto* collider = Object().GetComponent<platform::physics2d::PolygonCollider2D>();
    if (!collider) return;
    collider->SetTrigger(true);
    // A size that is not positive leaves the collider's points alone. Size (2, 2) puts the corners
    // at 2cx and 2cy from the centre, which for a square item is the same diamond as the mask.
    if (size.x > 0 && size.y > 0) {
        const Vector3 cell = Tarvel::Define::CellSize();
        collider->SetPoints({{-size.x * cell.x, 0},
                             {0, -size.y * cell.y},
                             {size.x * cell.x, 0},
                             {0, size.y * cell.y}});
    }
}

// One tile along x moves by (cx, -cy) and one along y by (cx, cy), so tile (3, 1) lies at (4cx,
// -2cy). Only the transform changes here; a placed object's data_, X and Y follow at the next
// CheckOrderLayer.
void MapObject::SetXYPosition(std::int32_t x, std::int32_t y,
                              const std::optional<::Data::Item>& item) {
    const Vector3 cell = Tarvel::Define::CellSize();
    Vector3 p{cell.x * static_cast<float>(x + y), cell.y * static_cast<float>(y - x), 0};
    if (const auto size = item ? item->Size() : std::nullopt) {
        if (size->x % 2 == 0 && size->y % 2 == 0) {
            // Half a tile along both axes: x gains 0.5 + 0.5 = 1 cell width, and the two halves
            // cancel in y. Tile (3, 1) becomes (5cx, -2cy).
            p.x += cell.x;
        } else if (size->x == 3 && size->y == 2) {
            // One tile along x and half a tile along y: 1 + 0.5 = 1.5 in x and 0.5 - 1 = -0.5 in
            // y.
            p.x += 1.5f * cell.x;
            p.y -= 0.5f * cell.y;
        }
    }
    GetTransform().SetLocalPosition(p);
}

// Each call makes its own material, so colouring one mask does not recolour another.
std::shared_ptr<platform::render::Material> MapObject::FindDefaultSpriteMaterial() {
    return std::make_shared<platform::render::Material>(platform::render::Shaders::kSprite);
}

Vector3 MapObject::WorldPoint() const {
    auto* map = Tarvel::Map::Map::Instance();
    auto* camera = map ? map->MapCamera() : nullptr;
    const auto p = GetTransform().Position();
    return camera ? camera->WorldToViewportPoint(p) : p;
}

Vector3 MapObject::UIPoint() const {
    const Vector3 viewport = WorldPoint();
    if (const auto local = Tarvel::Map::Screen().WorldToLocalPoint(viewport)) return *local;
    auto* map = Tarvel::Map::Map::Instance();
    // The fallback starts from the viewport point already worked out, so it only has to scale it
    // to pixels.
    auto* camera = map ? map->MapCamera() : nullptr;
    return camera ? camera->ViewportToScreenPoint(viewport) : GetTransform().Position();
}

// X and Y from the template last until CheckOrderLayer replaces them for a placed object; data_ is
// not filled here.
void MapObject::readMapObjectProperties(const nlohmann::json& properties) {
    platform::widgets::json::Read(properties, "Index", Index);
    platform::widgets::json::Read(properties, "X", X);
    platform::widgets::json::Read(properties, "Y", Y);
}

}  // namespace MapObjects
