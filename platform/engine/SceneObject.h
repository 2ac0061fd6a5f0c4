#pragma once
// Scene objects: the nodes of the engine's object tree. Each has a name, its
// own active flag (and the derived active-in-hierarchy), a layer, a tag, a
// transform, an ordered list of children and a list of components. Objects are
// owned by the engine: create them with Engine::CreateObject (or a template),
// remove them with Engine::Destroy / DestroyImmediate. Keep a Ref<SceneObject>
// to hold one across frames; raw pointers stay valid until the end of the frame
// in which the object is destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/engine/Transform.h"
#include "platform/rx/Disposable.h"

namespace platform::engine {

class Scene;

class SceneObject : public std::enable_shared_from_this<SceneObject> {
    struct Token {};

  public:
    // Made only by the engine (the token keeps construction private).
    SceneObject(Token, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_ && !destroying_; }
    void SetActive(bool active);

    std::int32_t Layer() const { return layer_; }
    void SetLayer(std::int32_t layer);
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }

    // True from the moment its destruction starts.
    bool IsDestroyed() const { return destroying_; }
    // The scene it belongs to (that of its root); null once destroyed.
    Scene* GetScene() const;

    SceneObject* Parent() const { return parent_; }
    SceneObject* Root();
    // Moves the object under a new parent (null: to the root of its scene).
    // worldPositionStays keeps the world position, rotation and scale; false
    // keeps the local values. A parent inside the object's own subtree is an
    // ArgumentException.
    void SetParent(SceneObject* parent, bool worldPositionStays = true);
    bool IsChildOf(const SceneObject& ancestor) const;

    std::size_t ChildCount() const { return children_.size(); }
    SceneObject* Child(std::size_t index) const;
    std::vector<SceneObject*> Children() const;
    std::size_t SiblingIndex() const;
    void SetSiblingIndex(std::size_t index);
    void SetAsLastSibling() { SetSiblingIndex(SIZE_MAX); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }

    // Descendant by path "A/B/C" (names, child by child), inactive objects
    // included; null when there is none. An empty path is the object itself.
    SceneObject* Find(std::string_view path) const;

    // Adds a component; its OnCreate (and OnEnable) run inside this call when
    // the object is active in the hierarchy.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "T must be a Component");
        auto c = std::make_shared<T>(std::forward<Args>(args)...);
        detail::UpdateProbe::Mark<T>(*c);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // Adds a component made elsewhere (the component registry uses this).
    Component* AddComponent(std::shared_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        return out;
    }
    // This object and its descendants, depth first; inactive objects only when
    // asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        Visit(includeInactive, [&](const SceneObject& o) {
            found = o.GetComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        Visit(includeInactive, [&](const SceneObject& o) {
            for (T* t : o.GetComponents<T>()) out.push_back(t);
            return true;
        });
        return out;
    }
    // This object and its parents, nearest first.
    template <class T>
    T* GetComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (T* t = o->GetComponent<T>()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInParent() const {
        std::vector<T*> out;
        for (const SceneObject* o = this; o; o = o->parent_)
            for (T* t : o->GetComponents<T>()) out.push_back(t);
        return out;
    }
    std::vector<Component*> Components() const;

    // Runs fn(object) over this object and its descendants, depth first, while
    // it returns true; inactive subtrees are skipped unless asked for.
    template <class Fn>
    bool Visit(bool includeInactive, Fn&& fn) const {
        if (!includeInactive && !ActiveInHierarchy()) return true;
        if (!fn(*this)) return false;
        for (const auto& c : std::vector<std::shared_ptr<SceneObject>>(children_))
            if (!std::as_const(*c).Visit(includeInactive, fn)) return false;
        return true;
    }
    template <class Fn>
    bool Visit(bool includeInactive, Fn&& fn) {
        if (!includeInactive && !ActiveInHierarchy()) return true;
        if (!fn(*this)) return false;
        for (const auto& c : std::vector<std::shared_ptr<SceneObject>>(children_))
            if (!c->Visit(includeInactive, fn)) return false;
        return true;
    }

  private:
    friend struct detail::Core;
    friend class Engine;
    friend class Component;

    void Attach(std::shared_ptr<Component> component);

    std::string name_;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    std::int32_t layer_ = 0;
    std::string tag_ = "Untagged";
    Transform transform_;
    SceneObject* parent_ = nullptr;
    Scene* scene_ = nullptr;  // set on roots
    bool kept_ = false;       // kept across scene loads
    std::vector<std::shared_ptr<SceneObject>> children_;
    std::vector<std::shared_ptr<Component>> components_;
    bool destroying_ = false;
    bool destroyPending_ = false;
    std::vector<rx::Disposable> disposables_;
    std::size_t pruneAt_ = 8;
};

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

}  // namespace platform::engine
