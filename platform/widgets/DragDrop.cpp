/*
 * Moves a widget with the finger, then puts it back, hands it to a new parent or destroys it. The
 * router calls the item it picked as the drag target, and moving_ redirects the later calls to a
 * copy when one was made. Lift records the home parent, position, sibling index and switched-off
 * colliders, and Land uses that record, so a landing needs a lift before it. The roots share one
 * static list whose last entry is the current root.
 */
#include "platform/widgets/DragDrop.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/JsonRead.h"

namespace platform::widgets {

namespace {
std::vector<DragDropRoot*>& Roots() {
    static std::vector<DragDropRoot*> roots;
    return roots;
}

void RepositionGridOn(engine::SceneObject* o) {
    if (!o) return;
    if (Grid* g = o->GetComponent<Grid>()) g->Reposition();
}
}  // namespace

// A tie counts as along the axis: travel (8, 8) passes under either restriction, while (8, 9)
// passes under Vertical and not under Horizontal.
bool DragDropItem::WantsDrag(engine::Vector2 travel) const {
    switch (restriction_) {
        case Restriction::Horizontal:
            return std::abs(travel.x) >= std::abs(travel.y);
        case Restriction::Vertical:
            return std::abs(travel.y) >= std::abs(travel.x);
        case Restriction::None:
            break;
    }
    return true;
}

void DragDropItem::HandleDragStart() {
    OnDragDropStart();
}

void DragDropItem::HandleDrag(engine::Vector2 delta) {
    DragDropItem* target = moving_.Get();
    (target ? target : this)->OnDragDropMove(delta);
}

void DragDropItem::HandleDragEnd() {
    DragDropItem* target = moving_.Get();
    if (!target) target = this;
    // Cleared before the hooks run, so Moving() is already null inside OnDragDropEnd. The surface
    // and the target are held as references because that hook may destroy either of them.
    moving_.Reset();
    const TouchInfo* touch = InputRouter::CurrentTouch();
    engine::Ref<engine::SceneObject> surface = touch ? touch->over : nullptr;
    engine::Ref<DragDropItem> keep(target);
    target->OnDragDropEnd();
    if (DragDropItem* t = keep.Get()) t->OnDragDropRelease(surface.Get());
}

void DragDropItem::OnDragDropStart() {
    DragDropItem* item = this;
    if (cloneOnDrag_) {
        engine::SceneObject* copy = CloneObject(Object(), Object().Parent());
        item = copy->GetComponent<DragDropItem>();
        if (!item) {
            engine::Engine::Destroy(copy);
            throw InvalidOperationException("the copy of a drag item has no drag item");
        }
        item->isCopy_ = true;
        // OnClone is a subclass hook and may destroy the copy, in which case nothing is lifted.
        engine::Ref<DragDropItem> keep(item);
        item->OnClone(*this);
        item = keep.Get();
        if (!item) return;
    }
    moving_ = item;
    item->Lift();
}

void DragDropItem::Lift() {
    auto& o = Object();
    // The home record has to be taken before SetParent below changes the parent and the sibling
    // index.
    homeParent_ = o.Parent();
    homePosition_ = GetTransform().LocalPosition();
    homeIndex_ = o.SiblingIndex();
    switchedOff_.clear();
    for (BoxCollider* c : o.GetComponentsInChildren<BoxCollider>(true))
        if (c->Enabled()) {
            // Only colliders that were on are remembered, so Land does not switch on one that was
            // already off before the drag.
            c->SetEnabled(false);
            switchedOff_.emplace_back(c);
        }
    // The root is passed over when it is the item itself or lies inside it, since an object cannot
    // become a child of its own subtree.
    if (DragDropRoot* root = DragDropRoot::Current())
        if (&root->Object() != &o && !root->Object().IsChildOf(o))
            o.SetParent(&root->Object(), true);
    lifted_ = true;
}

void DragDropItem::OnDragDropMove(engine::Vector2 delta) {
    if (!lifted_) return;
    const TouchInfo* touch = InputRouter::CurrentTouch();
    // Both ends of the step are mapped to the UI world and their difference is added, so the item
    // keeps the offset at which it was grabbed. With no current touch the step is measured from
    // the screen origin.
    const engine::Vector2 to = touch ? touch->position : delta;
    engine::Vector3 a, b;
    if (!InputRouter::ScreenToUiWorld(to - delta, a) || !InputRouter::ScreenToUiWorld(to, b))
        return;
    auto& t = GetTransform();
    t.SetPosition(t.Position() + engine::Vector3{b.x - a.x, b.y - a.y, 0});
}

void DragDropItem::Land(engine::SceneObject* newParent) {
    for (const auto& ref : switchedOff_)
        if (BoxCollider* c = ref.Get()) c->SetEnabled(true);
    switchedOff_.clear();
    lifted_ = false;
    auto& o = Object();
    engine::SceneObject* home = homeParent_.Get();
    // Dropping on the home parent itself counts as going home: the old position and index come
    // back instead of a new place under it.
    if (newParent && newParent != home) {
        o.SetParent(newParent, true);
        RepositionGridOn(newParent);
        RepositionGridOn(home);
        return;
    }
    if (o.Parent() != home) o.SetParent(home, false);
    GetTransform().SetLocalPosition(homePosition_);
    // The index counts among the home parent's children, so it can be set only after the item is
    // back under that parent.
    if (home) o.SetSiblingIndex(homeIndex_);
    RepositionGridOn(home);
}

void DragDropItem::OnDragDropRelease(engine::SceneObject* surface) {
    if (!lifted_) return;
    // A copy is destroyed without landing, so its colliders stay off until it is gone.
    if (isCopy_) {
        lifted_ = false;
        engine::Engine::Destroy(&Object());
        return;
    }
    Land(surface && surface->GetComponent<DragDropSurface>() ? surface : nullptr);
}

// The drag state is left out, so a copy starts unlifted with no home record of its own.
void DragDropItem::CopyFrom(const DragDropItem& o) {
    cloneOnDrag_ = o.cloneOnDrag_;
    restriction_ = o.restriction_;
}

void DragDropItem::ReadProperties(const nlohmann::json& p) {
    json::Read(p, "cloneOnDrag", cloneOnDrag_);
    std::string r;
    json::Read(p, "restriction", r);
    if (r == "None")
        restriction_ = Restriction::None;
    else if (r == "Horizontal")
        restriction_ = Restriction::Horizontal;
    else if (r == "Vertical")
        restriction_ = Restriction::Vertical;
    else if (!r.empty())
        throw FormatException(
            "property 'restriction' must be \"None\", \"Horizontal\" or \"Vertical\"");
}

DragDropRoot* DragDropRoot::Current() {
    auto& r = Roots();
    return r.empty() ? nullptr : r.back();
}

void DragDropRoot::OnEnable() {
    // Erasing first keeps each root in the list once and moves one that is enabled again to the
    // end.
    std::erase(Roots(), this);
    Roots().push_back(this);
}

void DragDropRoot::OnDisable() {
    std::erase(Roots(), this);
}

}  // namespace platform::widgets
