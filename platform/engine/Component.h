#pragma once
// The component base. Components live on scene objects; the engine calls their
// lifecycle steps:
//   OnCreate   once, inside AddComponent (or at the first activation when the
//              object was inactive, or after a template's whole tree is built);
//   OnEnable / OnDisable  when the component starts or stops being enabled on
//              an object active in the hierarchy;
//   OnStart    once, in the next frame before its first OnUpdate;
//   OnUpdate   every frame while enabled and active;
//   OnPause    when the engine pauses or resumes;
//   OnDestroy  when the component or its object is destroyed (if it was created).
// Every call is wrapped: what escapes is written to the engine log and the
// frame goes on.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/engine/Routine.h"
#include "platform/rx/Disposable.h"

namespace platform::engine {

class SceneObject;
class Transform;

namespace detail {
struct Core;
struct UpdateProbe;
}  // namespace detail

class Component : public std::enable_shared_from_this<Component> {
  public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // The object this component is on. Valid as long as the component is.
    SceneObject& Object() const { return *object_; }
    Transform& GetTransform() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an object that is active in the hierarchy.
    bool IsActiveAndEnabled() const;
    // True from the moment its destruction starts.
    bool IsDestroyed() const { return destroying_; }

    // Starts a routine hosted by this component; its first step runs at once.
    // Refused (logged, empty handle) when the object is inactive or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(const RoutineHandle& handle) { handle.Stop(); }
    void StopAllRoutines();

    // Reads the component's properties from a template (the component's JSON
    // object, "type" and "enabled" included). Runs before OnCreate.
    virtual void ReadProperties(const nlohmann::json& properties);

    // Shortcuts to the object's lookups.
    template <class T>
    T* GetComponent() const;

  protected:
    virtual void OnCreate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    virtual void OnStart() {}
    virtual void OnUpdate() {}
    virtual void OnPause(bool /*paused*/) {}
    virtual void OnDestroy() {}

  private:
    friend struct detail::Core;
    friend struct detail::UpdateProbe;
    friend class Engine;
    friend class SceneObject;

    SceneObject* object_ = nullptr;
    bool enabled_ = true;
    bool created_ = false;
    bool enableCalled_ = false;
    bool started_ = false;
    bool destroying_ = false;
    bool destroyed_ = false;
    bool destroyPending_ = false;
    // False for a type known to keep the empty OnUpdate: the update phase
    // passes it by.
    bool updates_ = true;
    std::uint64_t updateOrder_ = 0;  // its place among the updaters
    std::vector<rx::Disposable> disposables_;
    std::size_t pruneAt_ = 8;
    std::vector<std::weak_ptr<detail::RoutineState>> routines_;
};

namespace detail {

// Whether a component type keeps the base's empty OnUpdate, worked out from
// the type: an override anywhere below Component (or one that cannot be seen
// from here) counts as an update.
struct UpdateProbe {
    template <class T>
    static constexpr bool KeepsEmptyUpdate() {
        if constexpr (requires { &T::OnUpdate; })
            return std::is_same_v<decltype(&T::OnUpdate), void (Component::*)()>;
        else
            return false;
    }
    template <class T>
    static void Mark(Component& c) {
        c.updates_ = !KeepsEmptyUpdate<T>();
    }
};

}  // namespace detail

}  // namespace platform::engine
