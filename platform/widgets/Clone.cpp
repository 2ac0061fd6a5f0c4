/*
 * Copies an object tree depth first: layer, tag, transform, components, then children. Components
 * that do not implement Cloneable are left out.
 */
#include "platform/widgets/Clone.h"

#include <vector>

#include "platform/engine/Engine.h"

namespace platform::widgets {

namespace {

void CopyInto(const engine::SceneObject& source, engine::SceneObject& copy, bool isRoot) {
    copy.SetLayer(source.Layer());
    copy.SetTag(source.Tag());
    auto& t = copy.GetTransform();
    const auto& s = source.GetTransform();
    t.SetLocalPosition(s.LocalPosition());
    t.SetLocalEulerAngles(s.LocalEulerAngles());
    t.SetLocalScale(s.LocalScale());
    // The root must stay inactive until its subtree is filled; CloneObject sets its flag last.
    if (!isRoot) copy.SetActive(source.ActiveSelf());
    for (engine::Component* c : source.Components())
        if (auto* cloneable = dynamic_cast<const Cloneable*>(c))
            copy.AddComponent(cloneable->CloneComponent());
    for (std::size_t i = 0; i < source.ChildCount(); ++i) {
        const engine::SceneObject* child = source.Child(i);
        if (child->IsDestroyed()) continue;
        auto* childCopy = engine::Engine::CreateObject(child->Name(), &copy);
        CopyInto(*child, *childCopy, false);
    }
}

}  // namespace

engine::SceneObject* CloneObject(const engine::SceneObject& source, engine::SceneObject* parent) {
    auto* copy = engine::Engine::CreateObject(source.Name(), parent);
    // Switched off before anything is added, so the copy is not active while half built. The
    // source's own flag is applied at the end, so an inactive source gives an inactive copy.
    copy->SetActive(false);
    CopyInto(source, *copy, true);
    copy->SetActive(source.ActiveSelf());
    return copy;
}

}  // namespace platform::widgets
