#pragma once
// 2D colliders on scene objects, their shapes tested with Box2D's geometry.
//
// A collider is an area in its object's local x-y plane (box, circle or
// polygon, moved by an offset) that follows the object's world transform,
// scale and rotation included. Colliders are found by ray casts and point
// queries (Physics2D.h) and report trigger events: once per frame, before
// OnUpdate, the trigger pass works out which pairs of colliders overlap and
// tells the components on both objects that implement TriggerReceiver2D when
// a pair starts or stops overlapping.
//
// A pair reports events when at least one of its colliders is a trigger and at
// least one is moving (SetMoving: the drag picture, walkers); colliders that
// stand still never test each other, which keeps a farm of hundreds of placed
// objects cheap. Any collider may still be moved; a standing one just costs a
// little more when it does.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"

namespace platform::physics2d {

using engine::Vector2;

class Collider2D;

namespace detail {
struct Body;
class World;
}  // namespace detail

// Mixed into components that want the trigger events of their object's
// colliders. Only enabled components hear them.
class TriggerReceiver2D {
  public:
    virtual ~TriggerReceiver2D() = default;
    // `self` is the collider of this object, `other` the one it met.
    virtual void OnTriggerEnter2D(Collider2D& /*self*/, Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*self*/, Collider2D& /*other*/) {}
};

// Collects the local-space shapes of a collider.
class ShapeSink {
  public:
    virtual ~ShapeSink() = default;
    // A simple polygon (either winding; concave ones are split).
    virtual void AddPolygon(std::span<const Vector2> points) = 0;
    virtual void AddCircle(Vector2 centre, float radius) = 0;
};

class Collider2D : public engine::Component {
  public:
    Collider2D();
    ~Collider2D() override;

    bool IsTrigger() const { return trigger_; }
    void SetTrigger(bool trigger) { trigger_ = trigger; }
    bool IsMoving() const { return moving_; }
    void SetMoving(bool moving);

    Vector2 Offset() const { return offset_; }
    void SetOffset(Vector2 offset);

    // Whether the world point lies inside (edges count as inside). False
    // while the collider is disabled or its object inactive.
    bool OverlapPoint(Vector2 world);
    // World-space bounding box; an empty rect at the object's position when
    // the collider has no area or is not active.
    engine::Rect Bounds();

    // Order of first enabling; it fixes the order of events and of equal hits.
    std::uint64_t Id() const { return id_; }

    // "isTrigger", "moving", "offset" ([x, y]); subclasses add their shape.
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    // The shapes in local coordinates, before the offset.
    virtual void DescribeShapes(ShapeSink& sink) const = 0;
    // Subclasses call it when their shape changes.
    void ShapeChanged();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    friend class detail::World;
    friend struct detail::Body;

    bool trigger_ = false;
    bool moving_ = false;
    Vector2 offset_;
    std::uint64_t id_ = 0;
    std::unique_ptr<detail::Body> body_;
};

// A rectangle centred on the offset; default 1 x 1.
class BoxCollider2D : public Collider2D {
  public:
    Vector2 Size() const { return size_; }
    // Negative sizes count as their absolute value.
    void SetSize(Vector2 size);
    // Adds "size" ([w, h]).
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void DescribeShapes(ShapeSink& sink) const override;

  private:
    Vector2 size_{1, 1};
};

// A circle around the offset; default radius 0.5. A non-uniform scale takes
// the larger of the x and y scales.
class CircleCollider2D : public Collider2D {
  public:
    float Radius() const { return radius_; }
    void SetRadius(float radius);
    // Adds "radius".
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void DescribeShapes(ShapeSink& sink) const override;

  private:
    float radius_ = 0.5f;
};

// One closed path of points; default the unit square around the origin. A
// path of fewer than 3 distinct points, or with no area, has no area at all.
class PolygonCollider2D : public Collider2D {
  public:
    const std::vector<Vector2>& Points() const { return points_; }
    void SetPoints(std::vector<Vector2> points);
    // Adds "points" ([[x, y], ...]).
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void DescribeShapes(ShapeSink& sink) const override;

  private:
    std::vector<Vector2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

}  // namespace platform::physics2d
