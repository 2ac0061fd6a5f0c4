#pragma once
// Drag and drop of widgets.
//
// A DragDropItem starts dragging when the router gives it a drag (see
// InputHandler): with a restriction it takes only drags that went at least as
// far along its axis as across it, and leaves other drags to what lies above
// it (the scroll view of its list). The toolkit's own drag start lifts the
// item, or, with clone-on-drag, a copy of it made in its current state (the
// copy's OnClone runs with the source): the moving item is put under the
// current drag root (when there is one), its box colliders are switched off so
// that hit tests see what lies under it, and it follows the finger. At the
// end, the moving item's OnDragDropEnd and then OnDragDropRelease run, the
// latter with the object under the finger (or null). The toolkit's release
// destroys a copy; an item dropped on a DragDropSurface moves under it, any
// other goes back where it came from. Each step is a virtual hook that a
// subclass may replace (a replaced drag start lifts nothing, and drags and
// the drag end then go to the item itself).
//
// DragDropRoot marks a drop target (release hooks look for it) and is where
// moving items live while they are dragged: the last root enabled.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/widgets/Clone.h"
#include "platform/widgets/InputHandler.h"

namespace platform::widgets {

class BoxCollider;

class DragDropItem : public engine::Component, public InputHandler, public Cloneable {
  public:
    enum class Restriction { None, Horizontal, Vertical };

    bool CloneOnDrag() const { return cloneOnDrag_; }
    void SetCloneOnDrag(bool on) { cloneOnDrag_ = on; }
    Restriction GetRestriction() const { return restriction_; }
    void SetRestriction(Restriction r) { restriction_ = r; }

    // The item that moves during the current drag (this one or its copy), or
    // null.
    DragDropItem* Moving() const { return moving_.Get(); }
    // True on the moving item between its lift and its release.
    bool IsLifted() const { return lifted_; }
    // True on a copy made by clone-on-drag.
    bool IsCopy() const { return isCopy_; }

    // Hooks, in the order they run during one drag.
    virtual void OnDragDropStart();
    virtual void OnClone(DragDropItem& /*source*/) {}
    // delta in screen pixels.
    virtual void OnDragDropMove(engine::Vector2 delta);
    virtual void OnDragDropEnd() {}
    virtual void OnDragDropRelease(engine::SceneObject* surface);

    // "cloneOnDrag", "restriction" ("None", "Horizontal", "Vertical").
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const DragDropItem& other);

    bool WantsDrag(engine::Vector2 travel) const override;
    void HandleDragStart() override;
    void HandleDrag(engine::Vector2 delta) override;
    void HandleDragEnd() override;

  protected:
    // Makes this the moving item: under the drag root, colliders off.
    void Lift();
    // Undoes Lift's collider and parent changes (returning home unless the
    // item is to stay where it is).
    void Land(engine::SceneObject* newParent);

  private:
    bool cloneOnDrag_ = false;
    Restriction restriction_ = Restriction::None;
    bool lifted_ = false;
    bool isCopy_ = false;
    engine::Ref<DragDropItem> moving_;
    engine::Ref<engine::SceneObject> homeParent_;
    engine::Vector3 homePosition_;
    std::size_t homeIndex_ = 0;
    std::vector<engine::Ref<BoxCollider>> switchedOff_;
};

// A DragDropItem subclass that copies as its own type: class Cell : public
// DragDropItemOf<Cell> {...}. Only the item's settings are copied; OnClone
// copies the rest.
template <class Self>
class DragDropItemOf : public DragDropItem {
  public:
    std::shared_ptr<engine::Component> CloneComponent() const override {
        auto copy = std::make_shared<Self>();
        copy->DragDropItem::CopyFrom(*this);
        copy->SetEnabled(Enabled());
        return copy;
    }
};

class DragDropRoot : public engine::Component, public Cloneable {
  public:
    // The last root enabled that is still enabled, or null.
    static DragDropRoot* Current();

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const DragDropRoot&) {}

  protected:
    void OnEnable() override;
    void OnDisable() override;
};

class DragDropSurface : public engine::Component, public Cloneable {
  public:
    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const DragDropSurface&) {}
};

}  // namespace platform::widgets
