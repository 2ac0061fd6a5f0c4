/*
 * Connects collider components with the physics world: enabling adds a collider to it, disabling
 * or destroying removes it. Setters store the new value and mark the shape as changed, so the
 * Box2D geometry is worked out later, at the next sync. OverlapPoint and Bounds sync their own
 * collider first and then read its body, which exists only while the collider is in the world.
 */
#include "platform/physics2d/Collider2D.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"
#include "platform/engine/SceneObject.h"
#include "platform/physics2d/World.h"

namespace platform::physics2d {

namespace {

// The key serves the error message only; for "points" it names the whole list, not the entry at
// fault.
Vector2 ReadVector(const nlohmann::json& j, const char* key) {
    if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
        throw FormatException(std::string("\"") + key + "\" must be [x, y]");
    return {j[0].get<float>(), j[1].get<float>()};
}

}  // namespace

Collider2D::Collider2D() = default;

// The world keeps plain pointers to its colliders, so one that still has a body must leave before
// its memory goes.
Collider2D::~Collider2D() {
    if (body_) detail::World::Instance().Remove(*this);
}

// Reshape makes the next sync look at this collider again, which is when it changes over between
// the still and the moving grid.
void Collider2D::SetMoving(bool moving) {
    moving_ = moving;
    detail::World::Instance().Reshape(*this);
}

void Collider2D::SetOffset(Vector2 offset) {
    offset_ = offset;
    ShapeChanged();
}

void Collider2D::ShapeChanged() {
    detail::World::Instance().Reshape(*this);
}

bool Collider2D::OverlapPoint(Vector2 world) {
    if (!body_) return false;
    detail::World::Instance().Sync(*this);
    return body_->Contains({world.x, world.y});
}

engine::Rect Collider2D::Bounds() {
    const engine::Vector3 p = GetTransform().Position();
    engine::Rect none{p.x, p.y, 0, 0};
    if (!body_) return none;
    detail::World::Instance().Sync(*this);
    // Without pieces the stored box may be left from an earlier shape, so it must not be read.
    if (body_->pieces.empty()) return none;
    const b2AABB& box = body_->box;
    return {box.lowerBound.x, box.lowerBound.y, box.upperBound.x - box.lowerBound.x,
            box.upperBound.y - box.lowerBound.y};
}

// Keys that are absent leave the current values. The subclasses call this first and then read
// their own shape key.
void Collider2D::ReadProperties(const nlohmann::json& p) {
    if (auto it = p.find("isTrigger"); it != p.end()) trigger_ = it->get<bool>();
    if (auto it = p.find("moving"); it != p.end()) SetMoving(it->get<bool>());
    if (auto it = p.find("offset"); it != p.end()) SetOffset(ReadVector(*it, "offset"));
}

void Collider2D::OnEnable() {
    detail::World::Instance().Add(*this);
}

void Collider2D::OnDisable() {
    detail::World::Instance().Remove(*this);
}

// After OnDisable this finds no body and does nothing.
void Collider2D::OnDestroy() {
    detail::World::Instance().Remove(*this);
}

// ---- shapes ------------------------------------------------------------------

void BoxCollider2D::SetSize(Vector2 size) {
    size_ = {std::abs(size.x), std::abs(size.y)};
    ShapeChanged();
}

void BoxCollider2D::ReadProperties(const nlohmann::json& p) {
    Collider2D::ReadProperties(p);
    if (auto it = p.find("size"); it != p.end()) SetSize(ReadVector(*it, "size"));
}

void BoxCollider2D::DescribeShapes(ShapeSink& sink) const {
    const float hx = size_.x / 2, hy = size_.y / 2;
    const Vector2 pts[] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
    sink.AddPolygon(pts);
}

void CircleCollider2D::SetRadius(float radius) {
    // A radius that is not finite becomes 0, which yields no piece and so a circle without area.
    radius_ = std::isfinite(radius) ? std::abs(radius) : 0.0f;
    ShapeChanged();
}

void CircleCollider2D::ReadProperties(const nlohmann::json& p) {
    Collider2D::ReadProperties(p);
    if (auto it = p.find("radius"); it != p.end()) SetRadius(it->get<float>());
}

void CircleCollider2D::DescribeShapes(ShapeSink& sink) const {
    sink.AddCircle({0, 0}, radius_);
}

void PolygonCollider2D::SetPoints(std::vector<Vector2> points) {
    points_ = std::move(points);
    ShapeChanged();
}

void PolygonCollider2D::ReadProperties(const nlohmann::json& p) {
    Collider2D::ReadProperties(p);
    if (auto it = p.find("points"); it != p.end()) {
        if (!it->is_array()) throw FormatException("\"points\" must be a list of [x, y]");
        std::vector<Vector2> pts;
        for (const auto& v : *it) pts.push_back(ReadVector(v, "points"));
        SetPoints(std::move(pts));
    }
}

void PolygonCollider2D::DescribeShapes(ShapeSink& sink) const {
    sink.AddPolygon(points_);
}

}  // namespace platform::physics2d
