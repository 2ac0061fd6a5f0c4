#pragma once
// Copying live objects: a copy of an object's subtree (names, active flags,
// layers, tags, local transforms and every component that can be copied) under
// a parent. Components take part by implementing Cloneable; others are left
// out of the copy. Handler lists (click, change, finish) are never copied: they
// belong to whoever wired the original.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/SceneObject.h"

namespace platform::widgets {

class Cloneable {
  public:
    virtual ~Cloneable() = default;
    // A new component of the same type holding the same settings, not yet on
    // any object.
    virtual std::shared_ptr<engine::Component> CloneComponent() const = 0;
};

// The copy is built inactive, its components added, and then takes the
// source's own active flag, so that the copies' creation steps run with the
// whole tree in place. Null parent: a root of the active scene.
engine::SceneObject* CloneObject(const engine::SceneObject& source, engine::SceneObject* parent);

// For component types that copy themselves with a CopyFrom(const T&) member.
template <class T>
std::shared_ptr<engine::Component> CloneWith(const T& source) {
    auto copy = std::make_shared<T>();
    copy->CopyFrom(source);
    copy->SetEnabled(source.Enabled());
    return copy;
}

}  // namespace platform::widgets
