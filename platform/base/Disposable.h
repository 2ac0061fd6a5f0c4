#pragma once
// Disposables: a handle that ends a subscription, a handler registration or
// scheduled work. Dispose is idempotent and may be called from inside the
// handler it ends. The reactive layer adds groups of them (rx/Disposable.h).
#include <functional>
#include <memory>

namespace platform {

class IDisposable {
  public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
    virtual bool IsDisposed() const = 0;
};

using Disposable = std::shared_ptr<IDisposable>;

// A disposable that runs an action once, on the first Dispose (from any thread).
// The action is released after it ran; an exception it throws goes to the error sink.
Disposable MakeDisposable(std::function<void()> onDispose);
// A disposable that does nothing.
Disposable EmptyDisposable();

}  // namespace platform
