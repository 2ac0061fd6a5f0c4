#pragma once
// Opaque handles: objects of the layers above the player rules (scene objects,
// object templates, the avatar's atlas) carried through the rules unopened.
// The rules only hand them back to the application core's services
// (data/CoreServices.h), which open them as the type they were made from, so
// that the record names no engine type.
#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/base/Errors.h"

namespace Tarvel {

class OpaqueHandle {
  public:
    explicit operator bool() const { return object_ != nullptr; }

    // The object as T, the type it was made from (const T also for one made
    // without const); null for an empty handle. Opening it as any other type is
    // an InvalidOperationException.
    template <class T>
    T* Get() const {
        if (!object_) return nullptr;
        if (*type_ != typeid(T*) && *type_ != typeid(std::remove_const_t<T>*))
            throw platform::InvalidOperationException(std::string("A handle of ") + type_->name() +
                                                      " opened as " + typeid(T*).name());
        return static_cast<T*>(object_.get());
    }
    // The same as Get, sharing the ownership the handle holds (none for a
    // borrowed object).
    template <class T>
    std::shared_ptr<T> Share() const {
        T* object = Get<T>();
        return std::shared_ptr<T>(object_, object);
    }

  protected:
    OpaqueHandle() = default;
    // An object the handle shares the ownership of.
    template <class T>
    explicit OpaqueHandle(std::shared_ptr<T> owned)
        : object_(std::const_pointer_cast<void>(std::static_pointer_cast<const void>(owned))),
          type_(&typeid(T*)) {}
    // An object that lives elsewhere, at least as long as the handle is used.
    template <class T>
    explicit OpaqueHandle(T* borrowed)
        : object_(std::shared_ptr<void>(), const_cast<void*>(static_cast<const void*>(borrowed))),
          type_(&typeid(T*)) {}

  private:
    std::shared_ptr<void> object_;
    const std::type_info* type_ = nullptr;
};

template <class T>
concept NotAHandle = !std::is_base_of_v<OpaqueHandle, std::remove_cvref_t<T>>;

// A scene object, made from a pointer to it or from a component on it (the
// component's Object()).
class SceneHandle : public OpaqueHandle {
  public:
    SceneHandle() = default;
    SceneHandle(std::nullptr_t) {}
    template <NotAHandle T>
    SceneHandle(T* object) : OpaqueHandle(object) {}
    template <NotAHandle C>
    requires requires(C& component) { component.Object(); }
    SceneHandle(C& component) : SceneHandle(&component.Object()) {}
};

// An object template (what a map object is created from), owned by the handle.
class TemplateHandle : public OpaqueHandle {
  public:
    TemplateHandle() = default;
    TemplateHandle(std::nullptr_t) {}
    template <class T>
    explicit TemplateHandle(std::shared_ptr<T> object) : OpaqueHandle(std::move(object)) {}
};

// The atlas asset of the avatar's skeleton, made from a reference to it.
class AtlasHandle : public OpaqueHandle {
  public:
    template <NotAHandle T>
    AtlasHandle(T& atlas) : OpaqueHandle(&atlas) {}
};

}  // namespace Tarvel
