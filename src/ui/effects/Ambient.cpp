/*
 * Moves, turns and scales decorative objects by rewriting their transforms on update. The two
 * interval movers record their world position at start and place the object relative to it, so
 * while they move, a position set from elsewhere is overwritten and z becomes 0. The other
 * components work from the transform as they find it.
 */
#include "ui/effects/Ambient.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/JsonRead.h"
#include "ui/effects/SingleMoveStaticInterval.h"

using platform::engine::Engine;
using platform::engine::Vector3;
namespace json = platform::widgets::json;

namespace {
// Factor from degrees to radians, which std::sin expects.
constexpr double kDegree = 3.14159265358979323846 / 180.0;
}

void SingleMoveIntervalObj::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "rotateSpeed", rotateSpeed);
    json::Read(p, "rotateFlg", rotateFlg);
    json::Read(p, "moveSpeed", moveSpeed);
    json::Read(p, "moveFlg", moveFlg);
    json::Read(p, "scaleSpeed", scaleSpeed);
    json::Read(p, "scaleFlg", scaleFlg);
    json::Read(p, "vertically", vertically);
    json::Read(p, "intervalTime", intervalTime);
    json::Read(p, "switchType", switchType);
}

// Negating keeps the size of each speed, so a second call restores the first motion. OnUpdate gets
// here only through its travel branch; without moveFlg, turning and growing carry on in one
// direction.
void SingleMoveIntervalObj::Return() {
    rotateSpeed = -rotateSpeed;
    moveSpeed = -moveSpeed;
    scaleSpeed = -scaleSpeed;
}

// Fixes the travel range on the chosen axis. Starting at y 3 with moveSpeed 1 and intervalTime 2,
// the far end is y 5.
void SingleMoveIntervalObj::OnStart() {
    const Vector3 w = GetTransform().Position();
    initPos = {w.x, w.y};
    if (moveFlg) {
        if (vertically)
            maxPos.y = initPos.y + moveSpeed * intervalTime;
        else
            maxPos.x = initPos.x + moveSpeed * intervalTime;
    }
}

void SingleMoveIntervalObj::OnUpdate() {
    // Motion runs only for switchType 0; any other value leaves the object where it is.
    if (switchType != 0) return;
    const float dt = Engine::DeltaTime();
    auto& t = GetTransform();
    if (rotateFlg) {
        Vector3 e = t.LocalEulerAngles();
        (vertically ? e.z : e.x) += rotateSpeed * dt;
        t.SetLocalEulerAngles(e);
    }
    if (moveFlg) {
        if (vertically) {
            // The offset is summed separately and added to the start, which pins the other axis to
            // its starting value.
            movePos.y += moveSpeed * dt;
            t.SetPosition({initPos.x, initPos.y + movePos.y, 0});
        } else {
            movePos.x += moveSpeed * dt;
            t.SetPosition({initPos.x + movePos.x, initPos.y, 0});
        }
        const Vector3 w = t.Position();
        const float c = vertically ? w.y : w.x;
        const float start = vertically ? initPos.y : initPos.x;
        const float end = vertically ? maxPos.y : maxPos.x;
        // Only a position past an end reverses the motion: in a range of 0 to 2, reaching 2 goes
        // on and 2.1 turns back.
        if (c > end || c < start) Return();
    }
    if (scaleFlg) {
        // Growth is added, not multiplied: a speed of 0.1 adds 0.05 to each axis in half a second.
        const float d = scaleSpeed * dt;
        const Vector3 s = t.LocalScale();
        t.SetLocalScale({s.x + d, s.y + d, s.z + d});
    }
}

void rotateZ::OnUpdate() {
    auto& t = GetTransform();
    Vector3 e = t.LocalEulerAngles();
    // The step ignores the frame time, so the spin follows the frame rate: at 60 frames a second a
    // full turn takes 6 seconds.
    e.z += 1;
    t.SetLocalEulerAngles(e);
}

void ScaleSet::OnStart() {
    defaultScale = GetTransform().LossyScale();
}

void ScaleSet::OnUpdate() {
    auto& t = GetTransform();
    const Vector3 local = t.LocalScale(), world = t.LossyScale();
    // Dividing local by world scale cancels what the parents contribute. With local 1, world 2 and
    // a wanted 1, the new local scale is 0.5. A world scale of 0 keeps the local value, since the
    // division would have no result.
    auto axis = [](float l, float w, float d) { return w == 0 ? l : l / w * d; };
    t.SetLocalScale({axis(local.x, world.x, defaultScale.x), axis(local.y, world.y, defaultScale.y),
                     axis(local.z, world.z, defaultScale.z)});
}

void CharacterSizeSetting::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "size", size);
    json::Read(p, "height", height);
}

// setValue only stores its numbers; they reach the transform here. The x and z positions are kept.
void CharacterSizeSetting::transfomeUpdate() {
    auto& t = GetTransform();
    t.SetLocalScale({size, size, 1});
    Vector3 pos = t.LocalPosition();
    pos.y = height;
    t.SetLocalPosition(pos);
}

void CharacterSizeSetting::OnUpdate() {
    transfomeUpdate();
    Object().SetActive(false);
}

void SingleMoveStaticInterval::ReadProperties(const nlohmann::json& p) {
    // The enumeration is read as its number, starting from the current value. A number without a
    // case in OnUpdate leaves the object still.
    std::int32_t type = static_cast<std::int32_t>(moveType);
    json::Read(p, "moveType", type);
    moveType = static_cast<MoveType>(type);
}

void SingleMoveStaticInterval::OnStart() {
    const Vector3 w = GetTransform().Position();
    initPos = {w.x, w.y};
}

void SingleMoveStaticInterval::OnUpdate() {
    const float dt = Engine::DeltaTime();
    switch (moveType) {
        case MoveType::CloudUpDown:
            // Own running time starts the wave at phase 0, so there is no jump at start. At 18
            // degrees a second a cycle takes 20 seconds, and after 5 seconds the object is 1 unit
            // above its start.
            sumTime += dt;
            GetTransform().SetPosition(
                {initPos.x, initPos.y + static_cast<float>(std::sin(sumTime * 18.0 * kDegree)), 0});
            break;
        case MoveType::SeaSandLeftRight:
            sumTime += dt;
            // Same 20-second wave along x, at half the reach: 0.5 units to either side.
            GetTransform().SetPosition(
                {initPos.x + 0.5f * static_cast<float>(std::sin(sumTime * 18.0 * kDegree)),
                 initPos.y, 0});
            break;
        default:
            break;
    }
}

void RegisterAmbientMotion() {
    using platform::engine::ComponentRegistry;
    ComponentRegistry::Register<SingleMoveIntervalObj>("SingleMoveIntervalObj");
    ComponentRegistry::Register<SingleMoveStaticInterval>("SingleMoveStaticInterval");
    ComponentRegistry::Register<rotateZ>("rotateZ");
    ComponentRegistry::Register<ScaleSet>("ScaleSet");
    ComponentRegistry::Register<CharacterSizeSetting>("CharacterSizeSetting");
}
