/*
 * Answers ray casts and point queries from the one collider world, and hands the trigger pass and
 * the counts on to it. A ray cast first collects the colliders around the origin, then those along
 * a finite segment, merges them to one hit per collider and sorts the result. The layer mask is
 * applied to what the world reports, not inside its search.
 */
#include "platform/physics2d/Physics2D.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/physics2d/World.h"

namespace platform::physics2d {

namespace {

// Ray casts stop this far out: the tests need a finite segment.
constexpr float kMaxRayLength = 1e6f;

bool InMask(const Collider2D& c, std::uint32_t mask) {
    return (engine::Camera::LayerBit(c.Object().Layer()) & mask) != 0;
}

}  // namespace

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance,
                                                std::uint32_t layerMask) {
    // An infinite distance is accepted, being the default, and is cut to kMaxRayLength below; NaN
    // is not.
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(direction.x) ||
        !std::isfinite(direction.y) || std::isnan(distance))
        return {};
    auto& w = detail::World::Instance();
    const float len = direction.Magnitude();
    const Vector2 dir = len > 0 ? direction / len : Vector2{};
    std::vector<RaycastHit2D> hits;
    // A collider can be reported more than once, for instance for several pieces of a concave
    // polygon. The nearest hit is kept, and a hit at distance 0 from the origin test cannot be
    // replaced.
    const auto record = [&](Collider2D* c, Vector2 point, Vector2 normal, float d) {
        if (!InMask(*c, layerMask)) return;
        for (RaycastHit2D& h : hits)
            if (h.collider == c) {
                if (d < h.distance) h = {c, point, normal, d};
                return;
            }
        hits.push_back({c, point, normal, d});
    };

    w.ForEachContaining({origin.x, origin.y}, [&](Collider2D* c) { record(c, origin, -dir, 0); });

    const float reach = std::min(distance, kMaxRayLength);
    // With a zero direction or a distance of 0 or less, the origin test above is the whole cast.
    if (len > 0 && reach > 0) {
        const b2Vec2 p1{origin.x, origin.y};
        const b2Vec2 p2{origin.x + dir.x * reach, origin.y + dir.y * reach};
        // Far out, rounding can swallow a short reach: 1000000000 + 1 is the same float, which
        // leaves a segment without length.
        if (b2DistanceSquared(p1, p2) > 0)
            w.ForEachOnSegment(p1, p2, [&](Collider2D* c, b2Vec2 p, b2Vec2 n, float fraction) {
                // The fraction is a share of the cut segment, so 0.25 of a reach of 8 is distance
                // 2.
                record(c, {p.x, p.y}, {n.x, n.y}, fraction * reach);
            });
    }
    std::sort(hits.begin(), hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->Id() < b.collider->Id();
    });
    return hits;
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, std::uint32_t layerMask) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return {};
    std::vector<Collider2D*> out;
    detail::World::Instance().ForEachContaining({point.x, point.y}, [&](Collider2D* c) {
        if (InMask(*c, layerMask)) out.push_back(c);
    });
    return out;
}

void Physics2D::Simulate() {
    detail::World::Instance().Simulate();
}

std::size_t Physics2D::ColliderCount() {
    return detail::World::Instance().Colliders().size();
}

std::size_t Physics2D::OverlappingPairCount() {
    return detail::World::Instance().PairCount();
}

void Physics2D::RegisterComponents() {
    engine::ComponentRegistry::Register<BoxCollider2D>("BoxCollider2D");
    engine::ComponentRegistry::Register<CircleCollider2D>("CircleCollider2D");
    engine::ComponentRegistry::Register<PolygonCollider2D>("PolygonCollider2D");
}

}  // namespace platform::physics2d
