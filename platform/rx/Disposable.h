#pragma once
// Disposables: a handle that ends a subscription or a scheduled piece of work.
// Dispose is idempotent and may be called from inside the handler it ends.
#include <functional>
#include <memory>

namespace platform::rx {

class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
    virtual bool IsDisposed() const = 0;
};

using Disposable = std::shared_ptr<IDisposable>;

// A disposable that runs an action once, on the first Dispose.
Disposable MakeDisposable(std::function<void()> onDispose);
// A disposable that does nothing.
Disposable EmptyDisposable();

}  // namespace platform::rx
