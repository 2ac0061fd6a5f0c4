/*
 * Keeps the enabled colliders, matches their Box2D shapes to the scene and reports overlaps that
 * begin and end. colliders_ and watch_ are sorted by id and share their indexes. Sync compares
 * transform versions and calls Rebuild where something may have changed; Rebuild turns local
 * shapes into convex pieces and marks the still or moving grid dirty. Update must run before a
 * grid is read, because grid items hold plain pointers to colliders and bodies. Simulate then
 * finds candidate pairs by cell, tests them exactly, merges them with the last pass's pairs and
 * sends the events.
 */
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
// Limits a polygon's area and also the cross product of three neighbouring points, which is twice
// the area of their triangle.
constexpr float kMinArea = 1e-6f;
// Bodies' boxes in the grid grow by this, and by this share of their largest
// coordinate, so that every point and every overlap the exact tests accept
// (shapes closer than Box2D's tolerance touch) lies inside, whatever the
// rounding.
constexpr float kSkin = 1e-4f;
constexpr float kRelativeSkin = 1e-5f;

// The share follows the coordinate because the steps between floats grow with it: a largest
// coordinate of 100 gives 0.0001 + 100 * 0.00001 = 0.0011.
float SkinOf(const b2AABB& box) {
    const float size = std::max({std::abs(box.lowerBound.x), std::abs(box.lowerBound.y),
                                 std::abs(box.upperBound.x), std::abs(box.upperBound.y)});
    return kSkin + size * kRelativeSkin;
}

// Whether two boxes overlap or lie closer than the skin.
bool Near(const b2AABB& a, const b2AABB& b) {
    const float s = std::max(SkinOf(a), SkinOf(b));
    return a.lowerBound.x - s <= b.upperBound.x && b.lowerBound.x - s <= a.upperBound.x &&
           a.lowerBound.y - s <= b.upperBound.y && b.lowerBound.y - s <= a.upperBound.y;
}

// Twice the signed area of the triangle o, a, b: above zero when b lies left of the line from o to
// a, zero when the three are in line.
float Cross(b2Vec2 o, b2Vec2 a, b2Vec2 b) {
    return b2Cross(a - o, b - o);
}

// Shoelace sum, positive for counter-clockwise order: (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 +
// 0, halved to 1.
float SignedArea(const std::vector<b2Vec2>& p) {
    float a = 0;
    for (std::size_t i = 0, n = p.size(); i < n; ++i) a += b2Cross(p[i], p[(i + 1) % n]);
    return a / 2;
}

// Needs a, b, c in counter-clockwise order. Points on an edge count as inside, so a vertex that
// merely touches a candidate ear blocks it.
bool InTriangle(b2Vec2 p, b2Vec2 a, b2Vec2 b, b2Vec2 c) {
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

// A piece Box2D accepts: at least 3 points, none welded together, some area.
bool Acceptable(const std::vector<b2Vec2>& piece) {
    // Compares points that are not neighbours too, which the welding in ConvexPieces does not look
    // at.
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
        // One coordinate that is not finite gives up the whole polygon, so the area and turn tests
        // below start from finite points.
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) return {};
        // Measured from the last point kept, not the last one read, so a run of tiny steps still
        // yields a point once it has gone kWeld away.
        if (p.empty() || b2DistanceSquared(p.back(), v) >= kWeld * kWeld) p.push_back(v);
    }
    while (p.size() > 1 && b2DistanceSquared(p.front(), p.back()) < kWeld * kWeld) p.pop_back();
    if (p.size() < 3 || std::abs(SignedArea(p)) <= kMinArea) return {};
    // From here on a positive cross product is a left turn, which the convexity test and the ear
    // clipping rely on. Mirrored objects need this: an x scale of -1 turns a counter-clockwise
    // square clockwise.
    if (SignedArea(p) < 0) std::reverse(p.begin(), p.end());
    // Drop points on a straight line between their neighbours.
    for (std::size_t i = 0; p.size() > 3 && i < p.size();) {
        const std::size_t n = p.size();
        const b2Vec2 a = p[(i + n - 1) % n], b = p[i], c = p[(i + 1) % n];
        // After an erase i stays, as the next point has moved into its place. The loop stops at
        // three points, so a triangle is left whole.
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
            // With 8 points to a piece, start steps by 6: a convex polygon of 10 points gives 0 1
            // 2 3 4 5 6 7 and then 0 7 8 9, joined along the edge 0-7.
            std::vector<b2Vec2> piece{p[0]};
            for (std::size_t k = start; k < n && piece.size() < b2_maxPolygonVertices; ++k)
                piece.push_back(p[k]);
            out.push_back(std::move(piece));
        }
    } else {
        // idx lists the vertices not yet cut off, as indexes into p. Each ear removes one, so an L
        // of 6 points gives 3 ears in the loop and the remaining triangle after it, 4 pieces in
        // all.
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
                    // Another vertex inside the triangle means that cutting it off could take in
                    // area outside the polygon.
                    empty = !InTriangle(p[idx[k]], a, b, c);
                }
                if (!empty) continue;
                out.push_back({a, b, c});
                idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
                // The search resumes at the vertex that slid into slot i; the modulo wraps to 0
                // when the last slot was cut.
                at = i % idx.size();
                clipped = true;
                break;
            }
            if (!clipped) break;  // self-intersecting: keep what was cut
        }
        if (idx.size() == 3) out.push_back({p[idx[0]], p[idx[1]], p[idx[2]]});
    }
    // Slivers are dropped before they reach the polygon's Set, which expects a proper shape, so
    // the result can be empty.
    std::erase_if(out, [](const std::vector<b2Vec2>& piece) { return !Acceptable(piece); });
    return out;
}

// Turns local shapes into pieces: local points go through the object's
// world 2x2 and offset, relative to the body origin (the object's world
// position).
class PieceSink final : public ShapeSink {
  public:
    PieceSink(const Collider2D& c, std::vector<Piece>& out, const float (&lin)[4])
        : collider_(c), out_(out), lin_(lin) {}

    void AddPolygon(std::span<const Vector2> points) override {
        std::vector<b2Vec2> world;
        world.reserve(points.size());
        for (const Vector2& v : points) world.push_back(Map(v));
        for (const auto& piece : ConvexPieces(std::move(world))) {
            Piece& p = out_.emplace_back();
            p.polygon.Set(piece.data(), static_cast<int32>(piece.size()));
            p.polygon.m_radius = 0;  // exact overlaps, no skin
        }
    }

    void AddCircle(Vector2 centre, float radius) override {
        // The columns of lin_ are the images of the local x and y axes, and their lengths are the
        // scales: 2 by 3 makes a radius of 0.5 into 1.5.
        const float sx = std::hypot(lin_[0], lin_[2]), sy = std::hypot(lin_[1], lin_[3]);
        const float r = radius * std::max(sx, sy);
        // Written as a negation so that NaN is turned away as well.
        if (!(r > kWeld) || !std::isfinite(r)) return;
        Piece& p = out_.emplace_back();
        p.round = true;
        p.circle.m_p = Map(centre);
        p.circle.m_radius = r;
    }

  private:
    // The offset is added in local space, so it turns and scales with the object. The world
    // position is left out, which lets a body move without its pieces being mapped again.
    b2Vec2 Map(Vector2 local) const {
        const Vector2 o = collider_.Offset();
        const float x = local.x + o.x, y = local.y + o.y;
        return {lin_[0] * x + lin_[1] * y, lin_[2] * x + lin_[3] * y};
    }

    const Collider2D& collider_;
    std::vector<Piece>& out_;
    const float (&lin_)[4];
};

// TriggerReceiver2D is not derived from Component, hence the dynamic_cast. Exceptions are caught
// around each handler, so one that throws does not keep other components or later pairs from their
// events.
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

// The locks keep both components in memory while handlers run. Destruction is checked again before
// the second call, as the first handler may have destroyed either one. A collider that was merely
// disabled still passes and gets its exit.
void Deliver(const Pair& p, bool enter) {
    const auto a = p.a.lock(), b = p.b.lock();
    const auto live = [&] { return a && b && !a->IsDestroyed() && !b->IsDestroyed(); };
    if (!live()) return;
    auto& ca = static_cast<Collider2D&>(*a);
    auto& cb = static_cast<Collider2D&>(*b);
    Notify(ca, cb, enter);
    if (live()) Notify(cb, ca, enter);
}

// Box2D's overlap test for two circles without its general distance search:
// the centres' distance less both radii, under the same tolerance.
bool CirclesTouch(const b2CircleShape& a, b2Vec2 at, const b2CircleShape& b, b2Vec2 bt) {
    // Circles that just touch count: radii 1 and 2 with centres 3 apart leave a gap of 0, which is
    // below the tolerance.
    const float d = b2Distance(a.m_p + at, b.m_p + bt);
    if (d < b2_epsilon) return true;
    return std::max(0.0f, d - a.m_radius - b.m_radius) < 10.0f * b2_epsilon;
}

}  // namespace

// p is in world coordinates. The pieces make up the collider together, so one that contains the
// point is enough.
bool Body::Contains(b2Vec2 p) const {
    const b2Transform xf = Transform();
    for (const Piece& piece : pieces)
        if (piece.Shape().TestPoint(xf, p)) return true;
    return false;
}

World& World::Instance() {
    // Never destroyed: colliders may outlive static destruction order.
    static World* w = new World();
    return *w;
}

void World::Add(Collider2D& c) {
    if (c.body_) return;
    // Id 0 marks a collider enabled for the first time. The id outlives disabling, so the collider
    // later returns to its old place: id 2 goes between 1 and 3, at index 1.
    if (c.id_ == 0) c.id_ = nextId_++;
    c.body_ = std::make_unique<Body>();
    // Weak, so that a remembered pair does not prolong a collider's life. shared_from_this needs
    // the component to be owned by a shared_ptr already.
    c.body_->self = std::weak_ptr<engine::Component>(c.shared_from_this());
    const auto at =
        std::lower_bound(colliders_.begin(), colliders_.end(), &c,
                         [](const Collider2D* x, const Collider2D* y) { return x->id_ < y->id_; });
    // Done before colliders_ grows, since that insert can invalidate the iterator the index comes
    // from.
    watch_.insert(watch_.begin() + (at - colliders_.begin()), Watch{&c.GetTransform()});
    colliders_.insert(at, &c);
    stillDirty_ = movingDirty_ = true;
    static bool installed = false;
    if (!installed) {
        installed = true;
        engine::Engine::SetBeforeUpdateHook([] { World::Instance().Simulate(); });
    }
}

// A second call ends at once because body_ is null. The grids may still point to the freed body,
// so both are marked to be collected again. pairs_ is left alone: the next Simulate no longer
// finds the collider touching and ends its pairs.
void World::Remove(Collider2D& c) {
    if (!c.body_) return;
    const std::size_t i = IndexOf(c);
    c.body_.reset();
    if (i < colliders_.size()) {
        colliders_.erase(colliders_.begin() + static_cast<std::ptrdiff_t>(i));
        watch_.erase(watch_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    stillDirty_ = movingDirty_ = true;
}

// Relies on the id order that Add keeps. The size of colliders_ stands for "not found", which
// callers test before they index.
std::size_t World::IndexOf(const Collider2D& c) const {
    const auto at =
        std::lower_bound(colliders_.begin(), colliders_.end(), &c,
                         [](const Collider2D* x, const Collider2D* y) { return x->id_ < y->id_; });
    return at != colliders_.end() && *at == &c ? static_cast<std::size_t>(at - colliders_.begin())
                                               : colliders_.size();
}

// A change in an ancestor moves the collider too: synced at 40, with a grandparent stamped 41,
// gives true.
bool World::ChainChanged(const Watch& w) {
    // Its own stamp first: unchanged, the parent it had then is its parent.
    if (w.transform->Version() > w.synced) return true;
    for (const engine::SceneObject* o = w.parent; o; o = o->Parent())
        if (o->GetTransform().Version() > w.synced) return true;
    return false;
}

// Clearing clean makes the next Sync skip the version check, as a new size, offset or moving flag
// does not show in the transform's version. Without a body there is nothing to mark: Add makes a
// new one, which is built from scratch.
void World::Reshape(Collider2D& c) {
    if (!c.body_) return;
    c.body_->shapeDirty = true;
    if (const std::size_t i = IndexOf(c); i < watch_.size()) watch_[i].clean = false;
}

void World::Rebuild(Collider2D& c, Body& b) {
    const engine::Transform& tr = c.GetTransform();
    // Taken before the matrix is read; ChainChanged later compares transform versions with it.
    b.synced = engine::Transform::Stamp();
    const engine::Matrix4x4 m = tr.LocalToWorld();
    const float lin[4] = {m.m[0][0], m.m[0][1], m.m[1][0], m.m[1][1]};
    // Column 3 holds the translation. Depth is ignored, so the colliders of all objects meet in
    // one plane.
    const b2Vec2 pos{m.m[0][3], m.m[1][3]};
    const bool linearChanged = !std::equal(std::begin(lin), std::end(lin), std::begin(b.linear));
    const bool moved = !b.placed || pos.x != b.position.x || pos.y != b.position.y;
    const bool reshaped = b.shapeDirty || linearChanged || !b.placed;
    // A step along z alone ends here and leaves the grids as they are. Otherwise the grid the body
    // was in and the one it belongs to now are marked, which are both grids when the moving flag
    // has changed.
    if (!moved && !reshaped && b.moving == c.moving_) return;
    (b.moving ? movingDirty_ : stillDirty_) = true;
    (c.moving_ ? movingDirty_ : stillDirty_) = true;
    b.placed = true;
    b.moving = c.moving_;
    b.position = pos;
    if (reshaped) {
        std::copy(std::begin(lin), std::end(lin), std::begin(b.linear));
        b.pieces.clear();
        // The sink maps points through a reference to b.linear, so the new matrix must be stored
        // before the shapes are described.
        PieceSink sink(c, b.pieces, b.linear);
        c.DescribeShapes(sink);
        b.shapeDirty = false;
    }
    const b2Transform xf = b.Transform();
    // Runs after a mere move too, as the boxes are in world coordinates. Without pieces b.box
    // keeps its old value, so readers check pieces first.
    for (std::size_t i = 0; i < b.pieces.size(); ++i) {
        Piece& p = b.pieces[i];
        p.Shape().ComputeAABB(&p.box, xf, 0);
        if (i == 0)
            b.box = p.box;
        else
            b.box.Combine(p.box);
    }
}

void World::Sync(Collider2D& c) {
    if (const std::size_t i = IndexOf(c); i < colliders_.size()) Sync(i);
}

void World::Sync(std::size_t index) {
    Watch& w = watch_[index];
    // The quick way out for a collider that stood still: it reads the watch entry and the
    // transforms without touching the body.
    if (w.clean && !ChainChanged(w)) return;
    Collider2D& c = *colliders_[index];
    Body& b = *c.body_;
    Rebuild(c, b);
    w.parent = c.Object().Parent();
    w.synced = b.synced;
    // The watch entry copies what Collect needs to sort out colliders by grid, so those of the
    // other grid are passed over without reading their bodies.
    w.clean = b.placed && !b.shapeDirty;
    w.placed = b.placed;
    w.moving = b.moving;
}

void World::Sync() {
    for (std::size_t i = 0; i < colliders_.size(); ++i) Sync(i);
}

void World::Update() {
    // Must come first, because Sync is what finds moved bodies and sets the dirty flags read
    // below.
    Sync();
    if (stillDirty_) Collect(still_, false);
    if (movingDirty_) Collect(moving_, true);
    stillDirty_ = movingDirty_ = false;
}

namespace {

// The cell of a coordinate, clamped to the grid; the edge cells take all
// beyond (and what is not a number). Truncation is the floor once clamped
// above zero, and needs no call into the maths library.
std::int32_t CellOf(float v, double origin, double size, std::int32_t count) {
    // The clamping has to precede the cast, since converting a double beyond the integer's range
    // is undefined. With origin 0, size 1 and 3 cells, 2.5 and 99 both land in cell 2.
    const double at = (static_cast<double>(v) - origin) / size;
    if (!(at > 0)) return 0;
    if (at >= static_cast<double>(count - 1)) return count - 1;
    return static_cast<std::int32_t>(at);
}

}  // namespace

std::int32_t Grid::CellX(float x) const {
    return CellOf(x, originX_, cellW_, nx_);
}

std::int32_t Grid::CellY(float y) const {
    return CellOf(y, originY_, cellH_, ny_);
}

// Items come out in id order because colliders_ is sorted. Their cell ranges start as zeros and
// are filled in by Build.
void World::Collect(Grid& grid, bool moving) {
    grid.items.clear();
    for (std::size_t i = 0; i < colliders_.size(); ++i) {
        if (!watch_[i].placed || watch_[i].moving != moving) continue;
        Collider2D* c = colliders_[i];
        const Body& b = *c->body_;
        if (b.pieces.empty()) continue;
        b2AABB box = b.box;
        if (!box.IsValid()) continue;  // not finite: meets nothing
        // The skin keeps every point and overlap the exact tests accept
        // inside the box, whatever the rounding.
        const float skin = SkinOf(box);
        box.lowerBound -= b2Vec2(skin, skin);
        box.upperBound += b2Vec2(skin, skin);
        grid.items.push_back({c, &b, box, 0, 0, 0, 0});
    }
    grid.Build();
}

void Grid::Build() {
    double minX = 0, minY = 0, maxX = 0, maxY = 0, sumW = 0, sumH = 0;
    for (const Item& it : items) {
        const b2AABB& box = it.box;
        if (&it == &items.front()) {
            minX = box.lowerBound.x, minY = box.lowerBound.y;
            maxX = box.upperBound.x, maxY = box.upperBound.y;
        } else {
            minX = std::min<double>(minX, box.lowerBound.x);
            minY = std::min<double>(minY, box.lowerBound.y);
            maxX = std::max<double>(maxX, box.upperBound.x);
            maxY = std::max<double>(maxY, box.upperBound.y);
        }
        sumW += box.upperBound.x - box.lowerBound.x;
        sumH += box.upperBound.y - box.lowerBound.y;
    }
    const std::size_t n = items.size();
    // Returns before the averages below divide by n.
    if (n == 0) {
        nx_ = ny_ = 0;
        return;
    }
    // Cells the size of an average body; far fewer when the bodies are spread
    // thin, so the grid stays linear in their number.
    const double cap = 4.0 * static_cast<double>(n) + 64;
    const double w = maxX - minX, h = maxY - minY;
    // The tiny term keeps the cell size above zero even for an extent of zero.
    double cw = std::max(sumW / static_cast<double>(n), w / cap + 1e-30);
    double ch = std::max(sumH / static_cast<double>(n), h / cap + 1e-30);
    double cols = std::floor(w / cw) + 1, rows = std::floor(h / ch) + 1;
    // Both sides grow by the same factor to bring the count near the cap. For 100 boxes of 1 x 1
    // spread over 1000 x 1000 the cap is 464: cells of about 2.2 become about 46.5, and the clamps
    // below settle on 22 columns and 21 rows, 462 cells.
    if (cols * rows > cap) {
        const double s = std::sqrt(cols * rows / cap);
        cw *= s, ch *= s;
        cols = std::floor(w / cw) + 1, rows = std::floor(h / ch) + 1;
    }
    originX_ = minX, originY_ = minY, cellW_ = cw, cellH_ = ch;
    nx_ = static_cast<std::int32_t>(std::clamp(cols, 1.0, cap));
    ny_ = static_cast<std::int32_t>(std::clamp(rows, 1.0, std::max(1.0, cap / nx_)));

    // Counting sort of the items into their cells, each cell in item order.
    cellStart_.assign(static_cast<std::size_t>(nx_) * static_cast<std::size_t>(ny_) + 1, 0);
    // The ranges include both ends, and an item is counted in every cell it covers. Counts go one
    // slot late so that the running sum turns them into start positions.
    for (Item& it : items) {
        it.x0 = CellX(it.box.lowerBound.x), it.x1 = CellX(it.box.upperBound.x);
        it.y0 = CellY(it.box.lowerBound.y), it.y1 = CellY(it.box.upperBound.y);
        for (std::int32_t y = it.y0; y <= it.y1; ++y)
            for (std::int32_t x = it.x0; x <= it.x1; ++x)
                ++cellStart_[static_cast<std::size_t>(y) * static_cast<std::size_t>(nx_) +
                             static_cast<std::size_t>(x) + 1];
    }
    // Cell k then spans cellStart_[k] up to cellStart_[k + 1]. If item 0 covers cells 0 and 1 and
    // item 1 covers cell 1, the counts 0, 1, 2 become 0, 1, 3 and cellItems_ becomes 0, 0, 1.
    for (std::size_t k = 1; k < cellStart_.size(); ++k) cellStart_[k] += cellStart_[k - 1];
    cellItems_.resize(cellStart_.back());
    std::vector<std::uint32_t>& fill = fill_;
    // A copy of the starts that moves on as cells fill up, leaving cellStart_ intact for lookups.
    fill.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t i = 0; i < n; ++i) {
        const Item& it = items[i];
        for (std::int32_t y = it.y0; y <= it.y1; ++y)
            for (std::int32_t x = it.x0; x <= it.x1; ++x)
                cellItems_[fill[static_cast<std::size_t>(y) * static_cast<std::size_t>(nx_) +
                                static_cast<std::size_t>(x)]++] = static_cast<std::uint32_t>(i);
    }
}

// Uses the piece boxes from the last Rebuild, so both bodies must be synced. The cheap box check
// spares most distant pieces of a large shape the exact test.
bool World::Touch(const Body& a, const Body& b) {
    const b2Transform xa = a.Transform(), xb = b.Transform();
    for (const Piece& pa : a.pieces)
        for (const Piece& pb : b.pieces) {
            if (!Near(pa.box, pb.box)) continue;
            if (pa.round && pb.round ? CirclesTouch(pa.circle, a.position, pb.circle, b.position)
                                     : b2TestOverlap(&pa.Shape(), 0, &pb.Shape(), 0, xa, xb))
                return true;
        }
    return false;
}

void World::Simulate() {
    Update();

    // This step's touching pairs by id, without owning references: only the
    // pairs that begin get those. Each pair where one side moves and one is a
    // trigger is tested once, in the first cell both cover: a moving body
    // against the still grid, and against the moving ones after it.
    touching_.clear();
    // Sharing a cell does not mean overlapping, so the boxes are compared before the pieces. The
    // trigger flags are read afresh in each pass, so a pair that has lost its trigger side counts
    // as ended. The lower id goes first, which gives a pair the same key whichever side was met
    // first.
    const auto test = [this](const Grid::Item& a, const Grid::Item& b) {
        if (!(a.collider->trigger_ || b.collider->trigger_) || !b2TestOverlap(a.box, b.box) ||
            !Touch(*a.body, *b.body))
            return;
        if (a.collider->id_ < b.collider->id_)
            touching_.push_back({a.collider->id_, b.collider->id_, a.collider, b.collider});
        else
            touching_.push_back({b.collider->id_, a.collider->id_, b.collider, a.collider});
    };
    for (std::size_t i = 0; i < moving_.items.size(); ++i) {
        const Grid::Item& a = moving_.items[i];
        if (!still_.Empty()) {
            // The two grids differ in origin and cell size, so the moving item's own cell range
            // cannot be used here.
            const Grid::Range r = still_.Cover(a.box);
            for (std::int32_t y = r.y0; y <= r.y1; ++y)
                for (std::int32_t x = r.x0; x <= r.x1; ++x)
                    for (const std::uint32_t j : still_.Cell(x, y)) {
                        const Grid::Item& b = still_.items[j];
                        // If a covers columns 2 to 5 and b columns 4 to 7, they meet in 4 and 5,
                        // but max(2, 4) = 4 lets only the first through. Rows work alike.
                        if (x == std::max(r.x0, b.x0) && y == std::max(r.y0, b.y0)) test(a, b);
                    }
        }
        for (std::int32_t y = a.y0; y <= a.y1; ++y)
            for (std::int32_t x = a.x0; x <= a.x1; ++x)
                for (const std::uint32_t j : moving_.Cell(x, y)) {
                    const Grid::Item& b = moving_.items[j];
                    // j > i leaves out the item itself and the same pair seen from the other side.
                    if (j > i && x == std::max(a.x0, b.x0) && y == std::max(a.y0, b.y0)) test(a, b);
                }
    }
    const auto byIds = [](const Touching& x, const Touching& y) {
        return x.low != y.low ? x.low < y.low : x.high < y.high;
    };
    std::sort(touching_.begin(), touching_.end(), byIds);
    // One merge of the sorted lists: the pairs that ended, that began and
    // that go on (which keep their references).
    std::vector<Pair> exits, enters, now;
    now.reserve(touching_.size());
    std::size_t i = 0, j = 0;
    while (i < pairs_.size() || j < touching_.size()) {
        // Old pairs (1,2), (1,5) against touching (1,5), (3,4): (1,2) ends, (1,5) goes on and
        // (3,4) begins. Taking the smaller key first also leaves now sorted, as the next pass's
        // merge requires.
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
            // The plain pointers in touching_ are still good here, because no handler has run
            // since they were collected.
            Pair p{t.low, t.high, t.a->body_->self, t.b->body_->self};
            now.push_back(p);
            enters.push_back(std::move(p));
        }
    }
    // Stored before the first handler runs, so a handler that calls Simulate itself starts from
    // the finished list. The events are sent from the local lists, which such a call does not
    // touch.
    pairs_ = std::move(now);
    for (const Pair& p : exits) Deliver(p, false);
    for (const Pair& p : enters) Deliver(p, true);
}

}  // namespace platform::physics2d::detail
