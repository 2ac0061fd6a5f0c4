#pragma once
// Internal: the world behind the colliders. Not for use outside
// platform/physics2d.
//
// Each collider is a body: convex pieces (Box2D shapes, for their exact point,
// ray and overlap tests) around the object's world position. The world finds
// candidates through a uniform grid over the bodies' bounds, built again in
// one counting pass whenever a body moved, so a frame in which everything
// moves costs one pass and the neighbour tests, with no tree to keep.
#include <box2d/box2d.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Transform.h"
#include "platform/physics2d/Collider2D.h"

namespace platform::physics2d::detail {

// One convex piece of a collider, relative to its body's origin.
struct Piece {
    b2PolygonShape polygon;
    b2CircleShape circle;
    bool round = false;
    b2AABB box;  // world bounds where the body stands

    const b2Shape& Shape() const {
        return round ? static_cast<const b2Shape&>(circle) : static_cast<const b2Shape&>(polygon);
    }
};

struct Body {
    std::weak_ptr<engine::Component> self;
    bool placed = false;  // pieces built at least once
    bool moving = false;
    bool shapeDirty = true;
    // The transform stamp when the body last followed its object: a chain
    // whose transforms are all stamped at most this has not moved since, so
    // an unchanged chain costs a compare a level and no matrix.
    std::uint64_t synced = 0;
    float linear[4] = {0, 0, 0, 0};  // world 2x2 linear part of the object
    b2Vec2 position{0, 0};
    std::vector<Piece> pieces;
    b2AABB box{};  // union of the pieces' boxes, when there are pieces

    b2Transform Transform() const {
        b2Transform xf;
        xf.p = position;
        xf.q.SetIdentity();
        return xf;
    }
    // Whether a piece contains the world point (edges count).
    bool Contains(b2Vec2 p) const;
};

struct Pair {
    std::uint64_t low = 0, high = 0;        // collider ids
    std::weak_ptr<engine::Component> a, b;  // a has the lower id
    bool operator<(const Pair& o) const { return low != o.low ? low < o.low : high < o.high; }
    bool SameAs(const Pair& o) const { return low == o.low && high == o.high; }
};

// A uniform grid over some bodies' boxes, built in one counting pass.
class Grid {
  public:
    struct Item {
        Collider2D* collider;
        const Body* body;
        b2AABB box;                   // the body's box, grown by a skin
        std::int32_t x0, y0, x1, y1;  // the cells it covers
    };
    struct Range {
        std::int32_t x0, y0, x1, y1;
    };

    std::vector<Item> items;  // by id; Build fills in their cells

    void Build();
    bool Empty() const { return nx_ == 0; }
    Range Cover(const b2AABB& box) const {
        return {CellX(box.lowerBound.x), CellY(box.lowerBound.y), CellX(box.upperBound.x),
                CellY(box.upperBound.y)};
    }
    // The indices of the items in a cell, ascending.
    std::span<const std::uint32_t> Cell(std::int32_t x, std::int32_t y) const {
        const std::size_t c = static_cast<std::size_t>(y) * static_cast<std::size_t>(nx_) +
                              static_cast<std::size_t>(x);
        return {cellItems_.data() + cellStart_[c], cellItems_.data() + cellStart_[c + 1]};
    }
    std::int32_t CellX(float x) const;
    std::int32_t CellY(float y) const;

  private:
    std::vector<std::uint32_t> cellStart_;  // per cell, into cellItems_; one more at the end
    std::vector<std::uint32_t> cellItems_;
    std::vector<std::uint32_t> fill_;  // kept for its capacity
    double originX_ = 0, originY_ = 0, cellW_ = 1, cellH_ = 1;
    std::int32_t nx_ = 0, ny_ = 0;
};

class World {
  public:
    static World& Instance();

    void Add(Collider2D& c);
    void Remove(Collider2D& c);
    // Brings every body up to date with its object.
    void Sync();
    void Sync(Collider2D& c);
    void Simulate();
    // The collider's shape or kind changed: its body is built again.
    void Reshape(Collider2D& c);

    // Calls fn(collider) once for each collider with a piece containing the
    // point, in id order. Brings the world up to date first.
    template <class Fn>
    void ForEachContaining(b2Vec2 p, Fn&& fn);
    // Calls fn(collider, point, normal, fraction) for every piece the segment
    // p1-p2 enters, in no set order. Brings the world up to date first.
    template <class Fn>
    void ForEachOnSegment(b2Vec2 p1, b2Vec2 p2, Fn&& fn);

    const std::vector<Collider2D*>& Colliders() const { return colliders_; }
    std::size_t PairCount() const { return pairs_.size(); }

  private:
    World() = default;
    // What a frame's sync reads of each body, side by side in id order, so
    // that a farm of still bodies costs one object's version each: the body
    // (placed and not reshaped), the stamp it followed, and the object's
    // transform and parent then (a new parent stamps the transform).
    struct Watch {
        const engine::Transform* transform = nullptr;
        const engine::SceneObject* parent = nullptr;
        std::uint64_t synced = 0;
        bool clean = false;   // placed, shape unchanged
        bool placed = false;  // Body::placed
        bool moving = false;  // Body::moving
    };
    std::size_t IndexOf(const Collider2D& c) const;
    void Sync(std::size_t index);
    void Rebuild(Collider2D& c, Body& b);
    static bool ChainChanged(const Watch& w);
    // Syncs the bodies and, when one changed, builds the grid again.
    void Update();
    // Fills a grid with the bodies that move, or those that stand still.
    void Collect(Grid& grid, bool moving);
    static bool Touch(const Body& a, const Body& b);

    std::vector<Collider2D*> colliders_;  // by id
    std::vector<Watch> watch_;            // the same order
    std::vector<Pair> pairs_;             // sorted
    struct Touching {
        std::uint64_t low, high;
        Collider2D *a, *b;
    };
    std::vector<Touching> touching_;  // kept for its capacity
    std::uint64_t nextId_ = 1;

    // The bodies that stand still change seldom: they have a grid of their
    // own, built again only when one of them changes.
    Grid still_, moving_;
    bool stillDirty_ = true, movingDirty_ = true;
};

template <class Fn>
void World::ForEachContaining(b2Vec2 p, Fn&& fn) {
    Update();
    std::vector<Collider2D*> found;
    for (const Grid* g : {&still_, &moving_}) {
        if (g->Empty()) continue;
        for (const std::uint32_t k : g->Cell(g->CellX(p.x), g->CellY(p.y))) {
            const Grid::Item& it = g->items[k];
            if (p.x < it.box.lowerBound.x || p.x > it.box.upperBound.x ||
                p.y < it.box.lowerBound.y || p.y > it.box.upperBound.y)
                continue;
            if (it.body->Contains(p)) found.push_back(it.collider);
        }
    }
    std::sort(found.begin(), found.end(),
              [](const Collider2D* a, const Collider2D* b) { return a->Id() < b->Id(); });
    for (Collider2D* c : found) fn(c);
}

template <class Fn>
void World::ForEachOnSegment(b2Vec2 p1, b2Vec2 p2, Fn&& fn) {
    Update();
    const b2Vec2 lo = b2Min(p1, p2), hi = b2Max(p1, p2);
    b2RayCastInput in;
    in.p1 = p1;
    in.p2 = p2;
    in.maxFraction = 1;
    // A touch casts one ray now and then: a walk over the boxes is enough.
    for (const Grid* g : {&still_, &moving_})
        for (const Grid::Item& it : g->items) {
            if (hi.x < it.box.lowerBound.x || lo.x > it.box.upperBound.x ||
                hi.y < it.box.lowerBound.y || lo.y > it.box.upperBound.y)
                continue;
            const b2Transform xf = it.body->Transform();
            for (const Piece& piece : it.body->pieces) {
                b2RayCastOutput out;
                if (!piece.Shape().RayCast(&out, in, xf, 0)) continue;
                const float f = out.fraction;
                fn(it.collider, (1.0f - f) * p1 + f * p2, out.normal, f);
            }
        }
}

}  // namespace platform::physics2d::detail
