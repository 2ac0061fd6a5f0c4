#pragma once
// Queries and the per-frame trigger pass of the 2D physics world.
//
// Every enabled collider on an active object is in the one world. Queries
// first bring the world up to date with the objects' transforms, so they see
// where objects stand now. The trigger pass (Simulate) becomes the engine's
// before-update hook when the first collider is enabled: it runs once per
// frame, after OnStart and before OnUpdate. It reports first every pair that stopped
// overlapping, then every pair that started, each list ordered by the pair's
// collider ids (lower id first); within a pair the lower id's object hears the
// event first. Events go only between live colliders: a collider destroyed
// since the last pass ends its pairs without events.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/physics2d/Collider2D.h"

namespace platform::physics2d {

struct RaycastHit2D {
    Collider2D* collider = nullptr;
    Vector2 point;   // where the ray enters the collider (the origin if it starts inside)
    Vector2 normal;  // surface normal there (against the ray when it starts inside)
    float distance = 0;
};

class Physics2D {
  public:
    static constexpr std::uint32_t kAllLayers = 0xffffffffu;

    // Every collider on the ray from origin along direction up to distance,
    // whose object's layer is in the mask, nearest first (equal distances in
    // collider-id order). Colliders the ray starts in are hit at distance 0.
    // A zero direction or distance tests the origin point only, so a cast
    // straight into the screen finds what lies under the point.
    static std::vector<RaycastHit2D> RaycastAll(
        Vector2 origin, Vector2 direction, float distance = std::numeric_limits<float>::infinity(),
        std::uint32_t layerMask = kAllLayers);

    // The colliders that contain the point, in collider-id order.
    static std::vector<Collider2D*> OverlapPointAll(Vector2 point,
                                                    std::uint32_t layerMask = kAllLayers);

    // The trigger pass: syncs the world to the transforms and delivers the
    // enter and exit events. Runs by itself once per frame; tests may call it
    // between frames.
    static void Simulate();

    // Colliders in the world, and pairs that overlap and report events.
    static std::size_t ColliderCount();
    static std::size_t OverlappingPairCount();

    // Registers "BoxCollider2D", "CircleCollider2D" and "PolygonCollider2D" for
    // templates (again is harmless).
    static void RegisterComponents();
};

}  // namespace platform::physics2d
