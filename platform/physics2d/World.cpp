#include "platform/physics2d/World.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/physics2d/Physics2D.h"

namespace platform::physics2d::detail {

namespace {

// Points closer than this are one point (Box2D welds them anyway and would
// then find a degenerate polygon).
constexpr float kWeld = b2_linearSlop;
constexpr float kMinArea = 1e-6f;

float Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) {
    return b2Cross(a - o, b - o);
}

float SignedArea(const std::vector<b2Vec2>& p) {
    float a = 0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) a += b2Cross(p[i], p[(i + 1) % n]);
    return a / 2;
}

bool InTriangle(b2Vec2 p, b2Vec2 a, b2Vec2 b, b2Vec2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// A piece Box2D accepts: at least 3 points, none welded together, some area.
bool Acceptable(const std::vector<b2Vec2>& piece) {
    if (piece.size() < 3 || piece.size() > b2_maxPolygonVertices) return false;
    for (std::size_t i = 0; i < piece.size(); ++i)
        for (std::size_t j = i + 1; j < piece.size(); ++j)
            if (b2DistanceSquared(piece[i], piece[j]) < kWeld * kWeld) return false;
    return std::abs(SignedArea(piece)) > kMinArea;
}

// Splits a simple polygon into convex pieces of at most 8 points: convex
// polygons into fans, concave ones by ear clipping into triangles.
std::vector<std::vector<b2Vec2>> ConvexPieces(std::vector<b2Vec2> pts) {
    std::vector<b2Vec2> p;
    for (const b2Vec2& v : pts) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return {};
        if (p.empty() || b2DistanceSquared(p.back(), v) >= kWeld * kWeld) p.push_back(v);
    }
    while (p.size() > 1 && b2DistanceSquared(p.front(), p.back()) < kWeld * kWeld) p.pop_back();
    if (p.size() < 3 || std::abs(SignedArea(p)) <= kMinArea) return {};
    if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
    // Drop points on a straight line between their neighbours.
    for (std::size_t i = 0; p.size() > 3 && i < p.size();) {
        const std::size_t n = p.size();
        const b2Vec2 a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
        if (std::abs(Cross(a, b, c)) <= kMinArea)
            p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    const std::size_t n = p.size();
    bool convex = true;
    for (std::size_t i = 0; i < n && convex; ++i)
        convex = Cross(p[i], p[(i + 1) % n], p[(i + 2) % n]) > 0;

    std::vector<std::vector<b2Vec2>> out;
    if (convex) {
        // Fans from point 0, each sharing its first edge with the previous.
        for (std::size_t start = 1; start + 1 < n; start += b2_maxPolygonVertices - 2) {
            std::vector<b2Vec2> piece{p[0]};
            for (std::size_t k = start; k < n && piece.size() < b2_maxPolygonVertices; ++k)
                piece.push_back(p[k]);
            out.push_back(std::move(piece));
        }
    } else {
        std::vector<std::size_t> idx(n);
        for (std::size_t i = 0; i < n; ++i) idx[i] = i;
        std::size_t at = 0;
        while (idx.size() > 3) {
            bool clipped = false;
            for (std::size_t tries = 0, m = idx.size(); tries < m; ++tries) {
                const std::size_t i = (at + tries) % m;
                const b2Vec2 a = p[idx[(i + m - 1) % m]], b = p[idx[i]], c = p[idx[(i + 1) % m]];
                if (Cross(a, b, c) <= 0) continue;  // reflex
                bool empty = true;
                for (std::size_t k = 0; k < m && empty; ++k) {
                    if (k == i || k == (i + m - 1) % m || k == (i + 1) % m) continue;
                    empty = !InTriangle(p[idx[k]], a, b, c);
                }
                if (!empty) continue;
                out.push_back({a, b, c});
                idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
                at = i % idx.size();
                clipped = true;
                break;
            }
            if (!clipped) break;  // self-intersecting: keep what was cut
        }
        if (idx.size() == 3) out.push_back({p[idx[0]], p[idx[1]], p[idx[2]]});
    }
    std::erase_if(out, [](const std::vector<b2Vec2>& piece) { return !Acceptable(piece); });
    return out;
}

// Turns local shapes into fixtures: local points go through the object's
// world 2x2 and offset, relative to the body origin (the object's world
// position, body angle 0).
class FixtureSink final : public ShapeSink {
  public:
    FixtureSink(Collider2D& c, b2Body& body, const float (&lin)[4])
        : collider_(c), body_(body), lin_(lin) {}

    void AddPolygon(std::span<const Vector2> points) override {
        std::vector<b2Vec2> world;
        world.reserve(points.size());
        for (const Vector2& v : points) world.push_back(Map(v));
        for (const auto& piece : ConvexPieces(std::move(world))) {
            b2PolygonShape shape;
            shape.Set(piece.data(), static_cast<int32>(piece.size()));
            shape.m_radius = 0;  // exact overlaps, no skin
            Attach(shape);
        }
    }

    void AddCircle(Vector2 centre, float radius) override {
        const float sx = std::hypot(lin_[0], lin_[2]), sy = std::hypot(lin_[1], lin_[3]);
        const float r = radius * std::max(sx, sy);
        if (!(r > kWeld) || !std::isfinite(r)) return;
        b2CircleShape shape;
        shape.m_p = Map(centre);
        shape.m_radius = r;
        Attach(shape);
    }

  private:
    b2Vec2 Map(Vector2 local) const {
        const Vector2 o = collider_.Offset();
        const float x = local.x + o.x, y = local.y + o.y;
        return {lin_[0] * x + lin_[1] * y, lin_[2] * x + lin_[3] * y};
    }
    void Attach(const b2Shape& shape) {
        b2FixtureDef def;
        def.shape = &shape;
        def.isSensor = true;
        def.userData.pointer = reinterpret_cast<uintptr_t>(&collider_);
        body_.CreateFixture(&def);
    }

    Collider2D& collider_;
    b2Body& body_;
    const float (&lin_)[4];
};

void Notify(Collider2D& self, Collider2D& other, bool enter) {
    for (engine::Component* comp : self.Object().Components()) {
        if (comp->IsDestroyed() || !comp->Enabled()) continue;
        auto* r = dynamic_cast<TriggerReceiver2D*>(comp);
        if (!r) continue;
        try {
            if (enter)
                r->OnTriggerEnter2D(self, other);
            else
                r->OnTriggerExit2D(self, other);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("A trigger handler on ") + self.Object().Name() +
                               " failed: " + e.what());
        } catch (...) {
            engine::Log::Error("A trigger handler on " + self.Object().Name() + " failed");
        }
    }
}

void Deliver(const Pair& p, bool enter) {
    const auto a = p.a.lock(), b = p.b.lock();
    const auto live = [&] { return a && b && !a->IsDestroyed() && !b->IsDestroyed(); };
    if (!live()) return;
    auto& ca = static_cast<Collider2D&>(*a);
    auto& cb = static_cast<Collider2D&>(*b);
    Notify(ca, cb, enter);
    if (live()) Notify(cb, ca, enter);
}

}  // namespace

World& World::Instance() {
    // Never destroyed: colliders may outlive static destruction order.
    static World* w = new World();
    return *w;
}

World::World() : world_(b2Vec2(0, 0)) {
    world_.SetAllowSleeping(false);
    world_.SetContinuousPhysics(false);
    // No force is ever applied: clearing them is a walk over every body for
    // nothing.
    world_.SetAutoClearForces(false);
}

void World::Add(Collider2D& c) {
    if (c.body_) return;
    if (c.id_ == 0) c.id_ = nextId_++;
    c.body_ = std::make_unique<Body>();
    c.body_->self = std::weak_ptr<engine::Component>(c.shared_from_this());
    const auto at =
        std::lower_bound(colliders_.begin(), colliders_.end(), &c,
                         [](const Collider2D* x, const Collider2D* y) { return x->id_ < y->id_; });
    colliders_.insert(at, &c);
    static bool installed = false;
    if (!installed) {
        installed = true;
        engine::Engine::SetBeforeUpdateHook([] { World::Instance().Simulate(); });
    }
}

void World::Remove(Collider2D& c) {
    if (!c.body_) return;
    if (c.body_->body) world_.DestroyBody(c.body_->body);
    c.body_.reset();
    std::erase(colliders_, &c);
}

bool World::ChainChanged(const Collider2D& c, const Body& b) {
    for (const engine::SceneObject* o = &c.Object(); o; o = o->Parent())
        if (o->GetTransform().Version() > b.synced) return true;
    return false;
}

void World::Rebuild(Collider2D& c, Body& b) {
    const engine::Transform& tr = c.GetTransform();
    b.synced = engine::Transform::Stamp();
    const engine::Matrix4x4 m = tr.LocalToWorld();
    const float lin[4] = {m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1]};
    const b2Vec2 pos{m.m[0][3], m.m[1][3]};
    const bool linearChanged = !std::equal(std::begin(lin), std::end(lin), std::begin(b.linear));
    const b2BodyType type = c.moving_ ? b2_dynamicBody : b2_staticBody;

    if (!b.body) {
        b2BodyDef def;
        def.type = type;
        def.position = pos;
        def.gravityScale = 0;
        b.body = world_.CreateBody(&def);
        b.shapeDirty = true;
    } else {
        if (b.body->GetType() != type) b.body->SetType(type);
        if (pos.x != b.position.x || pos.y != b.position.y) b.body->SetTransform(pos, 0);
    }
    b.moving = c.moving_;
    b.position = pos;
    if (b.shapeDirty || linearChanged) {
        std::copy(std::begin(lin), std::end(lin), std::begin(b.linear));
        while (b2Fixture* f = b.body->GetFixtureList()) b.body->DestroyFixture(f);
        FixtureSink sink(c, *b.body, b.linear);
        c.DescribeShapes(sink);
        b.shapeDirty = false;
    }
}

void World::Sync(Collider2D& c) {
    Body* b = c.body_.get();
    if (!b) return;
    if (!b->body || b->shapeDirty || ChainChanged(c, *b)) Rebuild(c, *b);
}

void World::Sync() {
    for (Collider2D* c : colliders_) Sync(*c);
}

void World::Simulate() {
    Sync();
    // A zero time step finds new pairs and updates overlaps but solves no
    // motion: bodies only go where their objects are.
    world_.Step(0, 1, 1);

    // This step's touching pairs by id, without owning references: only the
    // pairs that begin get those.
    touching_.clear();
    for (b2Contact* ct = world_.GetContactList(); ct; ct = ct->GetNext()) {
        if (!ct->IsTouching()) continue;
        Collider2D* ca = Owner(ct->GetFixtureA());
        Collider2D* cb = Owner(ct->GetFixtureB());
        if (ca == cb || !(ca->trigger_ || cb->trigger_)) continue;
        if (ca->id_ > cb->id_) std::swap(ca, cb);
        touching_.push_back({ca->id_, cb->id_, ca, cb});
    }
    const auto byIds = [](const Touching& x, const Touching& y) {
        return x.low != y.low ? x.low < y.low : x.high < y.high;
    };
    std::sort(touching_.begin(), touching_.end(), byIds);
    touching_.erase(std::unique(touching_.begin(), touching_.end(),
                                [](const Touching& x, const Touching& y) {
                                    return x.low == y.low && x.high == y.high;
                                }),
                    touching_.end());

    // One merge of the sorted lists: the pairs that ended, that began and
    // that go on (which keep their references).
    std::vector<Pair> exits, enters, now;
    now.reserve(touching_.size());
    std::size_t i = 0, j = 0;
    while (i < pairs_.size() || j < touching_.size()) {
        const bool takeOld = j == touching_.size() ||
                             (i < pairs_.size() && (pairs_[i].low != touching_[j].low
                                                        ? pairs_[i].low < touching_[j].low
                                                        : pairs_[i].high < touching_[j].high));
        if (takeOld) {
            exits.push_back(std::move(pairs_[i++]));
        } else if (i < pairs_.size() && pairs_[i].low == touching_[j].low &&
                   pairs_[i].high == touching_[j].high) {
            now.push_back(std::move(pairs_[i++]));
            ++j;
        } else {
            const Touching& t = touching_[j++];
            Pair p{t.low, t.high, t.a->body_->self, t.b->body_->self};
            now.push_back(p);
            enters.push_back(std::move(p));
        }
    }
    pairs_ = std::move(now);
    for (const Pair& p : exits) Deliver(p, false);
    for (const Pair& p : enters) Deliver(p, true);
}

}  // namespace platform::physics2d::detail
