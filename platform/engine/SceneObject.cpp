/*
 * Implements the object tree, component attachment and the transforms that follow the tree. An
 * object is owned by its parent's children_ or, as a root, by its scene's roots_, and moving it
 * means passing that ownership from one list to the other. Changes of activity or parent end in
 * Core::Propagate, which is given the state of the ancestors. Transforms store local values only;
 * world values come from walking up the parents, and the world matrix is cached until a transform
 * on that path changes.
 */
#include "platform/engine/SceneObject.h"

#include <algorithm>

#include "platform/engine/Engine.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/MainThread.h"
#include "platform/engine/Scene.h"

namespace platform::engine {

using detail::Core;

SceneObject::SceneObject(Token, std::string name) : name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetActive(bool active) {
    AssertMainThread("SceneObject::SetActive");
    if (destroying_ || activeSelf_ == active) return;
    activeSelf_ = active;
    Core::Propagate(*this, Core::ComputeParentActive(*this));
}

void SceneObject::SetLayer(std::int32_t layer) {
    if (layer < 0 || layer > 31)
        throw ArgumentOutOfRangeException("layer", "A layer is a number from 0 to 31");
    layer_ = layer;
}

// Only the root's scene_ is read, so moving a root to another scene needs no update of its
// descendants.
Scene* SceneObject::GetScene() const {
    if (destroying_) return nullptr;
    const SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o->scene_;
}

SceneObject* SceneObject::Root() {
    SceneObject* o = this;
    while (o->parent_) o = o->parent_;
    return o;
}

bool SceneObject::IsChildOf(const SceneObject& ancestor) const {
    for (const SceneObject* o = this; o; o = o->parent_)
        if (o == &ancestor) return true;
    return false;
}

// Does all its checks before the first change, so a refused move leaves the tree as it was.
void SceneObject::SetParent(SceneObject* parent, bool worldPositionStays) {
    AssertMainThread("SceneObject::SetParent");
    if (destroying_) throw InvalidOperationException("Cannot move a destroyed object");
    // Nothing to do under the same parent. A null parent counts as unchanged only if the object is
    // already a root in a scene; otherwise it goes on and is attached to one.
    if (parent == parent_ && (parent || scene_)) return;
    // IsChildOf counts the object itself, so this also refuses making it its own parent.
    if (parent && parent->IsChildOf(*this))
        throw ArgumentException("An object cannot become a child of itself or its descendants",
                                "parent");
    if (parent && parent->destroying_)
        throw InvalidOperationException("Cannot move an object under a destroyed object");

    // World values and scene are read before Detach, because they depend on the old chain of
    // parents.
    const Vector3 worldPos = transform_.Position();
    const Vector3 worldScale = transform_.LossyScale();
    const Vector3 worldEuler = transform_.EulerAngles();
    Scene* scene = GetScene();

    // Between the two lists this pointer holds the object.
    auto self = Core::Detach(*this);
    // The parent has changed though no local value has, and without worldPositionStays no setter
    // follows, so cached world matrices have to be made stale here.
    transform_.Touch();
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(std::move(self));
    } else {
        Core::AttachRoot(scene ? *scene : Core::TargetScene(), std::move(self));
    }

    if (worldPositionStays) {
        if (parent) {
            const Transform& pt = parent->GetTransform();
            // For an unrotated parent at x 4 with scale 2, a world x of 10 becomes local (10 - 4)
            // / 2 = 3.
            transform_.SetLocalPosition(pt.WorldToLocal().MultiplyPoint(worldPos));
            const Vector3 ps = pt.LossyScale();
            // A parent scale of 0 cannot be divided out, so that axis takes the world scale
            // unchanged.
            auto div = [](float a, float b) { return b == 0 ? a : a / b; };
            transform_.SetLocalScale(
                {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
            // Undoes the per-axis sum that EulerAngles builds: world 90 under a parent at 30 gives
            // local 60.
            transform_.SetLocalEulerAngles(worldEuler - pt.EulerAngles());
        } else {
            transform_.SetLocalPosition(worldPos);
            transform_.SetLocalScale(worldScale);
            transform_.SetLocalEulerAngles(worldEuler);
        }
    }
    // The new ancestors may differ in activity from the old ones, so the subtree is brought in
    // line once it is in place.
    Core::Propagate(*this, Core::ComputeParentActive(*this));
}

SceneObject* SceneObject::Child(std::size_t index) const {
    if (index >= children_.size())
        throw ArgumentOutOfRangeException("index", "Child index out of range");
    return children_[index].get();
}

std::vector<SceneObject*> SceneObject::Children() const {
    std::vector<SceneObject*> out;
    out.reserve(children_.size());
    for (const auto& c : children_) out.push_back(c.get());
    return out;
}

namespace {

// Returns 0 for an object that is not in the list as well, so callers pass the list that holds it.
template <class List>
std::size_t IndexIn(const List& list, const SceneObject* o) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == o) return i;
    return 0;
}

}  // namespace

std::size_t SceneObject::SiblingIndex() const {
    if (parent_) return IndexIn(parent_->children_, this);
    if (scene_) return IndexIn(scene_->roots_, this);
    return 0;
}

void SceneObject::SetSiblingIndex(std::size_t index) {
    AssertMainThread("SceneObject::SetSiblingIndex");
    auto* list = parent_ ? &parent_->children_ : scene_ ? &scene_->roots_ : nullptr;
    if (!list) return;
    const std::size_t from = IndexIn(*list, this);
    auto self = (*list)[from];
    list->erase(list->begin() + static_cast<std::ptrdiff_t>(from));
    // Clamped after the removal, so the index means the final position. In A B C D, moving A to 2
    // gives B C A D, and moving it to 9 puts it last at 3.
    index = std::min(index, list->size());
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

namespace {

// Searches depth first and backtracks: for "a/b" with two children named "a", the second is tried
// when the first has no "b". An empty path gives the start object itself.
SceneObject* FindPath(const SceneObject& from, std::string_view path) {
    if (path.empty()) return const_cast<SceneObject*>(&from);
    const auto slash = path.find('/');
    const std::string_view head = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // A trailing slash finds nothing; without this test "a/" would recurse with an empty path and
    // return "a".
    if (slash != std::string_view::npos && rest.empty()) return nullptr;
    for (std::size_t i = 0; i < from.ChildCount(); ++i) {
        SceneObject* c = from.Child(i);
        if (c->Name() != head) continue;
        if (slash == std::string_view::npos) return c;
        if (SceneObject* found = FindPath(*c, rest)) return found;
    }
    return nullptr;
}

}  // namespace

SceneObject* SceneObject::Find(std::string_view path) const {
    return FindPath(*this, path);
}

Component* SceneObject::AddComponent(std::shared_ptr<Component> component) {
    if (!component) throw ArgumentNullException("component");
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

// Links the component to its object and enters it in the engine's lists before Core::Activate, so
// it is fully registered by the time it is activated.
void SceneObject::Attach(std::shared_ptr<Component> component) {
    AssertMainThread("SceneObject::AddComponent");
    if (destroying_)
        throw InvalidOperationException("Cannot add a component to a destroyed object");
    if (component->object_)
        throw InvalidOperationException("The component is already on an object");
    component->object_ = this;
    components_.push_back(component);
    auto& state = detail::State();
    state.components.push_back(component);
    state.starting.push_back(component);
    Core::MayStart();
    if (component->updates_) {
        // The number grows with each attachment, so updaters added later carry a higher order.
        component->updateOrder_ = ++state.nextUpdateOrder;
        state.updaters.push_back({component, component->updateOrder_});
    }
    Core::Activate(*component);
}

std::vector<Component*> SceneObject::Components() const {
    std::vector<Component*> out;
    // Destroyed components can still be in the list and are left out.
    for (const auto& c : components_)
        if (!c->destroyed_) out.push_back(c.get());
    return out;
}

// Transform

Transform* Transform::Parent() const {
    SceneObject* p = owner_->Parent();
    return p ? &p->GetTransform() : nullptr;
}

std::size_t Transform::ChildCount() const {
    return owner_->ChildCount();
}

// Child throws when the index is out of range, so there is no null to check for.
Transform* Transform::GetChild(std::size_t index) const {
    return &owner_->Child(index)->GetTransform();
}

Transform* Transform::Find(std::string_view path) const {
    SceneObject* o = owner_->Find(path);
    return o ? &o->GetTransform() : nullptr;
}

// The cached matrix holds while neither this transform nor any ancestor has a bits_ above
// worldAt_. With worldAt_ at 7, an ancestor at 5 keeps it and one at 9 forces a rebuild. A
// worldAt_ of 0 means nothing is cached yet.
Matrix4x4 Transform::LocalToWorld() const {
    if (worldAt_ != 0) {
        bool still = bits_ <= worldAt_;
        for (const Transform* p = Parent(); p && still; p = p->Parent())
            still = p->bits_ <= worldAt_;
        if (still) return world_;
    }
    Matrix4x4 m = LocalMatrix();
    // Each parent goes on the left, so a point passes through the local matrix first and the
    // root's last.
    for (const Transform* p = Parent(); p; p = p->Parent()) m = p->LocalMatrix() * m;
    world_ = m;
    worldAt_ = counter_;
    return m;
}

Vector3 Transform::Position() const {
    if (!Parent()) return localPosition_;
    return LocalToWorld().MultiplyPoint(Vector3::Zero());
}

void Transform::SetPosition(Vector3 world) {
    const Transform* p = Parent();
    // A local position is expressed in the parent's space, so the parent's inverse is used and
    // this transform's own scale and rotation play no part.
    Assign(localPosition_, p ? p->WorldToLocal().MultiplyPoint(world) : world);
}

// Multiplies scales axis by axis up to the root: 2 under a parent of 3 gives 6. Rotation is not
// considered.
Vector3 Transform::LossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* p = Parent(); p; p = p->Parent()) s = Vector3::Scale(s, p->localScale_);
    return s;
}

// Sums the angles per axis without wrapping, so 270 under 180 reads 450. SetParent relies on this
// sum when it subtracts the parent's angles.
Vector3 Transform::EulerAngles() const {
    Vector3 e = localEuler_;
    for (const Transform* p = Parent(); p; p = p->Parent()) e += p->localEuler_;
    return e;
}

}  // namespace platform::engine
