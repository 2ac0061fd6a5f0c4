/*
 * Walks the avatar to tapped cells and dresses it from the owner's record. OnEnter finds the map
 * camera, the starting cell and the look; OnEvent sets a goal; OnUpdate then walks, first bringing
 * the avatar back to the screen's edge if it has strayed out of view. Off the farm it only stands,
 * with a fixed drawing order.
 */
#include "map/actors/Player.h"

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "data/DataExAvatar.h"
#include "map/Map.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/widgets/JsonRead.h"

namespace MapObjects {

using platform::engine::Vector3;

namespace {

// The pointer is borrowed from the first skeleton's data. Null when there is no skeleton, data or
// atlas, in which case Load and ChangeParts do nothing.
platform::skeleton::AtlasAsset* FirstAtlas(
    const std::vector<platform::skeleton::SkeletonAnimation*>& skeletons) {
    if (skeletons.empty()) return nullptr;
    const auto& data = skeletons.front()->GetSkeletonData();
    if (!data || data->Atlases().empty()) return nullptr;
    return data->Atlases().front().get();
}

bool OnFarm() {
    return Tarvel::DataManager::IsActiveScene(Tarvel::SceneName::Map) ||
           Tarvel::Map::Map::Instance() != nullptr;
}

}  // namespace

void Player::Load(const ::Data::Avatar& avatar) {
    if (auto* atlas = FirstAtlas(skeletonAnimations())) avatar.Load(*atlas);
}

void Player::ChangeParts(const Tarvel::String& code, ::Data::ItemCategory category) {
    if (auto* atlas = FirstAtlas(skeletonAnimations()))
        Tarvel::DataEx::ChangeParts(category, code, *atlas);
}

void Player::OnEnter() {
    BaseActor::OnEnter();
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    if (OnFarm()) {
        mapCamera = nullptr;
        // The tagged camera takes precedence; the map's own is the fallback. With neither, the
        // off-screen check reports false and no warp takes place.
        if (auto* tagged = platform::engine::Engine::FindWithTag("MapCamera"))
            mapCamera = tagged->GetComponent<platform::engine::Camera>();
        if (!mapCamera)
            if (auto* map = Tarvel::Map::Map::Instance()) mapCamera = map->MapCamera();
        // The cell is set first because CheckOrderLayer starts from data().
        set_data(CellHere());
        CheckOrderLayer();
    } else {
        for (auto* s : skeletonAnimations()) s->SetSortingOrder(1);
    }
    if (owner) Load(owner->Avatar());
    set_state(State::wait);
}

void Player::CheckOrderLayer() {
    // Saved before the base call so that the walk's cell can be put back, in data() as well as in
    // X and Y.
    const auto cell = data();
    MapObject::CheckOrderLayer();
    // The walk works from the cell last arrived at, not the nearest one.
    set_data(cell);
    X = cell.X;
    Y = cell.Y;
    // On an object that can be walked over the avatar keeps the base order; elsewhere it drops by
    // one.
    if (MapGridPassCheck(cell.X, cell.Y)) return;
    for (auto* s : skeletonAnimations()) s->SetSortingOrder(s->SortingOrder() - 1);
}

bool Player::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    // A refused tap leaves a walk under way untouched, and the action still runs.
    if (event.state != Tarvel::Map::EventState::Clicked ||
        !CanMoveCheck(event.data.X, event.data.Y)) {
        if (action) action();
        return false;
    }
    platform::engine::Log::Info("移動するよ");
    goalData = event.data;
    // The first step is chosen here, from the cell in data(), so OnUpdate can walk from its next
    // call on.
    checkTarget(false, true);
    set_state(State::dash);
    if (action) action();
    return true;
}

void Player::OnUpdate() {
    if (!goalData || !targetData) return;
    if (PlayerScreenOutCheck(mapCamera)) {
        WarpMapGridFourCorners(mapCamera);
        // The warp asks for a new step, which may find the goal reached and clear the target.
        if (!targetData) return;
    }
    // False keeps the existing route: working out the corner at each arrival would overwrite the
    // route being followed. Once a detour cell is reached the avatar heads straight for the goal.
    walkStep(speed, false);
    CheckOrderLayer();
}

Vector3 Player::getScreenTopLeft() const {
    if (!mapCamera) return Vector3::Zero();
    const Vector3 w = mapCamera->ScreenToWorldPoint({0, 0, 0});
    // The sign of y is turned: a world point (-3, -2) is returned as (-3, 2). The method for the
    // other corner does the same.
    return {w.x, -w.y, w.z};
}

Vector3 Player::getScreenBottomRight() const {
    if (!mapCamera) return Vector3::Zero();
    const Vector3 w = mapCamera->ScreenToWorldPoint(
        {static_cast<float>(platform::engine::Application::ScreenWidth()),
         static_cast<float>(platform::engine::Application::ScreenHeight()), 0});
    return {w.x, -w.y, w.z};
}

void Player::ReadProperties(const nlohmann::json& properties) {
    MapObject::ReadProperties(properties);
    platform::widgets::json::Read(properties, "speed", speed);
}

}  // namespace MapObjects
