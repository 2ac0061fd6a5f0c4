#pragma once
// Disposables (platform/base/Disposable.h) and the groups that end many at once.
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/Disposable.h"

namespace platform::rx {

using platform::Disposable;
using platform::EmptyDisposable;
using platform::IDisposable;
using platform::MakeDisposable;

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
