#pragma once
// Disposables: a handle that ends a subscription or scheduled work.
// Dispose is idempotent and may be called from inside the handler it ends.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::rx {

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

// A group of disposables ended together. Adding to a disposed group disposes the
// item at once. Items are disposed outside the group's lock, so an item may touch
// the group while it is being disposed.
class CompositeDisposable : public IDisposable {
  public:
    CompositeDisposable() = default;
    CompositeDisposable(const CompositeDisposable&) = delete;
    CompositeDisposable& operator=(const CompositeDisposable&) = delete;
    ~CompositeDisposable() override;

    void Add(Disposable item);
    // Removes the item and disposes it; false when the group does not hold it.
    bool Remove(const Disposable& item);
    // Disposes and removes every item; the group stays usable.
    void Clear();
    // Disposes every item and every item added later.
    void Dispose() override;
    bool IsDisposed() const override;
    std::size_t Count() const;

  private:
    mutable std::mutex mu_;
    std::vector<Disposable> items_;
    bool disposed_ = false;
};

// Holds one disposable at a time: setting a new one disposes the previous one.
// Once disposed, every disposable set afterwards is disposed at once.
class SerialDisposable : public IDisposable {
  public:
    SerialDisposable() = default;
    SerialDisposable(const SerialDisposable&) = delete;
    SerialDisposable& operator=(const SerialDisposable&) = delete;

    void Set(Disposable item);
    Disposable Get() const;
    void Dispose() override;
    bool IsDisposed() const override;

  private:
    mutable std::mutex mu_;
    Disposable current_;
    bool disposed_ = false;
};

// Adds the disposable to the group and hands it back (for chaining).
Disposable AddTo(Disposable item, CompositeDisposable& group);

}  // namespace platform::rx
