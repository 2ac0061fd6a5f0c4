#pragma once
// A safe stored reference to an engine object or component. It reads as null
// once the target is destroyed (at once, not only when its memory is freed), so
// code that keeps a reference across frames checks it instead of dangling:
//
//     Ref<Label> title = obj->GetComponent<Label>();
//     ...
//     if (auto* t = title.Get()) t->SetText("...");
#include <memory>
#include <type_traits>

#include "platform/base/Errors.h"

namespace platform::engine {

template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // From a live object or component (null gives an empty reference).
    Ref(T* p) {
        if (p) ptr_ = std::weak_ptr<T>(std::static_pointer_cast<T>(p->shared_from_this()));
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : ptr_(o.Weak()) {}

    // The target, or null when it is destroyed or the reference is empty.
    T* Get() const {
        auto p = ptr_.lock();
        if (!p || p->IsDestroyed()) return nullptr;
        return p.get();
    }
    bool IsDestroyed() const { return Get() == nullptr; }
    explicit operator bool() const { return Get() != nullptr; }
    // The target; a destroyed target or an empty reference is an
    // InvalidOperationException ("missing reference"), which the callback
    // boundaries log, instead of a null dereference.
    T* operator->() const {
        T* p = Get();
        if (!p) throw InvalidOperationException("missing reference");
        return p;
    }
    T& operator*() const { return *operator->(); }
    void Reset() { ptr_.reset(); }

    // Same target (both may be destroyed meanwhile).
    template <class U>
    bool operator==(const Ref<U>& o) const {
        return !ptr_.owner_before(o.Weak()) && !o.Weak().owner_before(ptr_);
    }
    bool operator==(const T* p) const { return Get() == p; }

    std::weak_ptr<T> Weak() const { return ptr_; }

  private:
    std::weak_ptr<T> ptr_;
};

}  // namespace platform::engine
