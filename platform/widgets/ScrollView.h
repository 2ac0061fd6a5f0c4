#pragma once
// A scroll view: its content is the scroll view object's own subtree, seen
// through the clipping panel on the same object. Moving the content moves the
// object's local position and shifts the panel's clip offset the opposite way,
// so the visible window stays in place. A scroll view without a panel gets one
// when it is created.
//
// Dragging: the scroll view takes drags along its movement (a horizontal view
// leaves mostly vertical drags to what lies above it) and moves the content
// with the finger. On release the content keeps its momentum, slowing down,
// unless it lies outside its bounds (the union of the widgets below) or paging
// is on; it then springs back inside, or to the nearest page (one page further
// in the direction of a quick flick). When all motion after a drag has ended
// the stopped-moving handlers run.
#include <nlohmann/json_fwd.hpp>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/widgets/Callbacks.h"
#include "platform/widgets/InputHandler.h"

namespace platform::widgets {

class Panel;
class SpringPosition;

class ScrollView : public engine::Component, public InputHandler {
  public:
    enum class Movement { Horizontal, Vertical, Unrestricted };

    Movement GetMovement() const { return movement_; }
    void SetMovement(Movement movement) { movement_ = movement; }

    // The panel on the same object, or null.
    Panel* GetPanel() const;
    // The panel's view size; a scroll view without a panel is an
    // InvalidOperationException.
    engine::Vector2 ViewSize() const;

    // The content position: the scroll view object's local position.
    engine::Vector3 ContentPosition() const;
    // Moves the content by the offset (see above).
    void MoveRelative(engine::Vector3 offset);

    // Content and view rectangles in the scroll view's local space. The
    // content is what shows when the scroll view does, also while it is
    // hidden.
    engine::Rect ContentBounds() const;
    engine::Rect ViewBounds() const;
    // The move that brings the content inside the view (zero when inside):
    // content smaller than the view lines up with its top-left corner.
    engine::Vector3 ConstrainOffset() const;
    // Brings the content inside at once or through the spring; false when it
    // was inside already.
    bool RestrictWithinBounds(bool instant);
    // Stops all motion and shows the top-left of the content.
    void ResetPosition();

    // Page width (horizontal) or height (vertical); 0: no paging.
    float PageSize() const { return pageSize_; }
    void SetPageSize(float size) { pageSize_ = size > 0 ? size : 0; }

    bool IsDragging() const { return dragging_; }
    // Dragged, drifting or springing.
    bool IsMoving() const;
    bool IsSpringing() const;
    Callbacks& OnStoppedMoving() { return onStopped_; }

    // "movement": "Horizontal", "Vertical" or "Unrestricted"; "pageSize".
    void ReadProperties(const nlohmann::json& properties) override;

    bool WantsDrag(engine::Vector2 travel) const override;
    void HandlePress(bool pressed) override;
    void HandleDrag(engine::Vector2 delta) override;
    void HandleDragEnd() override;
    void HandleDragStart() override { HandlePress(true); }

  protected:
    void OnCreate() override;
    void OnUpdate() override;

  private:
    engine::Vector3 Mask(engine::Vector3 v) const;
    void SpringTo(engine::Vector3 localPosition);
    void Settle();

    Movement movement_ = Movement::Horizontal;
    float pageSize_ = 0;
    bool dragging_ = false;
    bool moved_ = false;  // a drag happened and the stop is still to be told
    Callbacks onStopped_;
    engine::Vector3 velocity_;
    engine::Vector3 dragStart_;
};

}  // namespace platform::widgets
