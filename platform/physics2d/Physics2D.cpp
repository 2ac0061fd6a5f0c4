#include "platform/physics2d/Physics2D.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Camera.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/physics2d/World.h"

namespace platform::physics2d {

namespace {

// Ray casts stop this far out: Box2D needs a finite segment.
constexpr float kMaxRayLength = 1e6f;

bool InMask(const Collider2D& c, std::uint32_t mask) {
    return (engine::Camera::LayerBit(c.Object().Layer()) & mask) != 0;
}

// The fixtures whose shapes contain the point.
template <class Fn>
void ForEachContaining(b2World& world, b2Vec2 p, Fn&& fn) {
    struct Query final : b2QueryCallback {
        b2Vec2 p;
        Fn* fn;
        bool ReportFixture(b2Fixture* f) override {
            if (f->TestPoint(p)) (*fn)(f);
            return true;
        }
    } q;
    q.p = p;
    q.fn = &fn;
    b2AABB box;
    box.lowerBound = p - b2Vec2(b2_epsilon, b2_epsilon);
    box.upperBound = p + b2Vec2(b2_epsilon, b2_epsilon);
    world.QueryAABB(&q, box);
}

}  // namespace

std::vector<RaycastHit2D> Physics2D::RaycastAll(Vector2 origin, Vector2 direction, float distance,
                                                std::uint32_t layerMask) {
    if (!std::isfinite(origin.x) || !std::isfinite(origin.y) || !std::isfinite(direction.x) ||
        !std::isfinite(direction.y) || std::isnan(distance))
        return {};
    auto& w = detail::World::Instance();
    w.Sync();

    const float len = direction.Magnitude();
    const Vector2 dir = len > 0 ? direction / len : Vector2{};
    std::vector<RaycastHit2D> hits;
    const auto record = [&](const b2Fixture* f, Vector2 point, Vector2 normal, float d) {
        Collider2D* c = detail::Owner(f);
        if (!InMask(*c, layerMask)) return;
        for (RaycastHit2D& h : hits)
            if (h.collider == c) {
                if (d < h.distance) h = {c, point, normal, d};
                return;
            }
        hits.push_back({c, point, normal, d});
    };

    ForEachContaining(w.Box(), {origin.x, origin.y},
                      [&](const b2Fixture* f) { record(f, origin, -dir, 0); });

    const float reach = std::min(distance, kMaxRayLength);
    if (len > 0 && reach > 0) {
        struct Cast final : b2RayCastCallback {
            float reach;
            const decltype(record)* rec;
            float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n,
                                float fraction) override {
                (*rec)(f, {p.x, p.y}, {n.x, n.y}, fraction * reach);
                return 1;  // all hits
            }
        } cast;
        cast.reach = reach;
        cast.rec = &record;
        const b2Vec2 p1{origin.x, origin.y};
        const b2Vec2 p2{origin.x + dir.x * reach, origin.y + dir.y * reach};
        if (b2DistanceSquared(p1, p2) > 0) w.Box().RayCast(&cast, p1, p2);
    }
    std::sort(hits.begin(), hits.end(), [](const RaycastHit2D& a, const RaycastHit2D& b) {
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.collider->Id() < b.collider->Id();
    });
    return hits;
}

std::vector<Collider2D*> Physics2D::OverlapPointAll(Vector2 point, std::uint32_t layerMask) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y)) return {};
    auto& w = detail::World::Instance();
    w.Sync();
    std::vector<Collider2D*> out;
    ForEachContaining(w.Box(), {point.x, point.y}, [&](const b2Fixture* f) {
        Collider2D* c = detail::Owner(f);
        if (InMask(*c, layerMask) && std::find(out.begin(), out.end(), c) == out.end())
            out.push_back(c);
    });
    std::sort(out.begin(), out.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->Id() < b->Id(); });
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
