#pragma once
// Process-wide components. A subclass names itself as T
// (class DataManager : public Singleton<DataManager>) and the first read of
// Instance() makes it: a new empty object at the root of the object tree, the
// component added to it (its creation hook runs inside that call), the object
// named after the full type name ("Tarvel.DataManager"), and, while the
// application is playing, kept across scene loads.
//
// Run-once rule: a stored component is returned without locking; otherwise the
// lock of this T is taken, and a caller that waited finds the component made
// before it. A failed creation is remembered: that read and every later one
// rethrow the same error, and creation is never tried again. A read of the same
// Instance() from inside its own creation (on the creating thread) is an
// InvalidOperationException; reading another singleton from there is allowed.
// Nothing resets the value: after the component is destroyed, Instance() keeps
// returning it (its memory is kept, so the reference stays valid).
//
// The first read must come from the main thread; later reads may come from
// any thread.
//
// The object's name is T::TypeName when T declares
//     static constexpr const char* TypeName = "Tarvel.DataManager";
// and otherwise T's C++ name with "::" written as ".".
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <typeinfo>

#include "foundation/LazyThreadSafetyMode.h"
#include "platform/base/Errors.h"
#include "platform/engine/Application.h"
#include "platform/engine/Component.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"

namespace Tarvel {

namespace detail {
// T's C++ name with "::" as ".".
std::string DottedTypeName(const std::type_info& type);

template <class T, class = void>
struct HasTypeName : std::false_type {};
template <class T>
struct HasTypeName<T, std::void_t<decltype(T::TypeName)>> : std::true_type {};
}  // namespace detail

// What every process-wide component shares, whatever its T.
class SingletonBase : public platform::engine::Component {
  public:
    // End of life: writes "Singloton OnDestroy" to the engine log and asks the
    // engine to destroy the component (it is already being destroyed, so
    // nothing further happens). Subclasses that override it call it last.
    virtual void Teardown();

  protected:
    SingletonBase() = default;
    // The engine's destroy step runs Teardown.
    void OnDestroy() final { Teardown(); }
};

template <class T>
class Singleton : public SingletonBase {
  public:
    static constexpr LazyThreadSafetyMode Mode = LazyThreadSafetyMode::ExecutionAndPublication;

    static T& Instance();

    // The object name Instance() gives the component's object.
    static std::string ObjectName() {
        if constexpr (detail::HasTypeName<T>::value)
            return std::string(T::TypeName);
        else
            return detail::DottedTypeName(typeid(T));
    }

  protected:
    Singleton() = default;

  private:
    struct State {
        std::mutex lock;
        std::atomic<T*> value{nullptr};
        std::shared_ptr<T> keep;  // keeps the component's memory for later reads
        std::exception_ptr failure;
        std::atomic<std::thread::id> creator{};
    };
    static State& GetState() {
        static State state;
        return state;
    }
    static T* Create();
};

template <class T>
T& Singleton<T>::Instance() {
    static_assert(std::is_base_of_v<Singleton<T>, T>, "T must derive from Singleton<T>");
    State& s = GetState();
    if (T* v = s.value.load(std::memory_order_acquire)) return *v;
    if (s.creator.load() == std::this_thread::get_id())
        throw platform::InvalidOperationException("The instance of " + ObjectName() +
                                                  " was read while it is being created");
    std::lock_guard guard(s.lock);
    if (T* v = s.value.load(std::memory_order_acquire)) return *v;
    if (s.failure) std::rethrow_exception(s.failure);
    s.creator.store(std::this_thread::get_id());
    try {
        T* made = Create();
        s.keep = std::static_pointer_cast<T>(made->shared_from_this());
        s.creator.store(std::thread::id{});
        s.value.store(made, std::memory_order_release);
        return *made;
    } catch (...) {
        s.failure = std::current_exception();
        s.creator.store(std::thread::id{});
        throw;
    }
}

template <class T>
T* Singleton<T>::Create() {
    using platform::engine::Engine;
    platform::engine::SceneObject* object = Engine::CreateObject();
    T* component = object->AddComponent<T>();
    object->SetName(ObjectName());
    if (platform::engine::Application::IsPlaying()) Engine::KeepAcrossSceneLoads(component);
    return component;
}

}  // namespace Tarvel
