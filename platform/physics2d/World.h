#pragma once
// Internal: the Box2D world behind the colliders. Not for use outside
// platform/physics2d.
#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Transform.h"
#include "platform/physics2d/Collider2D.h"

namespace platform::physics2d::detail {

struct Body {
    std::weak_ptr<engine::Component> self;
    b2Body* body = nullptr;
    bool moving = false;
    bool shapeDirty = true;
    // The transform stamp when the body last followed its object: a chain
    // whose transforms are all stamped at most this has not moved since, so
    // an unchanged chain costs a compare a level and no matrix.
    std::uint64_t synced = 0;
    float linear[4] = {0, 0, 0, 0};  // world 2x2 linear part of the object
    b2Vec2 position{0, 0};
};

struct Pair {
    std::uint64_t low = 0, high = 0;        // collider ids
    std::weak_ptr<engine::Component> a, b;  // a has the lower id
    bool operator<(const Pair& o) const { return low != o.low ? low < o.low : high < o.high; }
    bool SameAs(const Pair& o) const { return low == o.low && high == o.high; }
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

    b2World& Box() { return world_; }
    const std::vector<Collider2D*>& Colliders() const { return colliders_; }
    std::size_t PairCount() const { return pairs_.size(); }

  private:
    World();
    void Rebuild(Collider2D& c, Body& b);
    static bool ChainChanged(const Collider2D& c, const Body& b);

    b2World world_;
    std::vector<Collider2D*> colliders_;  // by id
    std::vector<Pair> pairs_;             // sorted
    struct Touching {
        std::uint64_t low, high;
        Collider2D *a, *b;
    };
    std::vector<Touching> touching_;  // kept for its capacity
    std::uint64_t nextId_ = 1;
};

// The collider a fixture belongs to.
inline Collider2D* Owner(const b2Fixture* f) {
    // GetUserData is not const in this Box2D version.
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

}  // namespace platform::physics2d::detail
