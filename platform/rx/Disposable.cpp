/*
 * Implements a group and a single-item slot of disposables, each guarded by its own mutex. Changes
 * are decided under the lock, and the affected items are disposed after it is released, because
 * the mutex is not recursive and an item calling back into its owner would deadlock. Once set, the
 * disposed flag is never cleared.
 */
#include "platform/rx/Disposable.h"

#include "platform/rx/ErrorSink.h"

namespace platform::rx {

namespace {

void DisposeAll(std::vector<Disposable>& items) {
    for (auto& d : items)
        if (d) d->Dispose();
}

}  // namespace

CompositeDisposable::~CompositeDisposable() = default;

void CompositeDisposable::Add(Disposable item) {
    if (!item) return;
    {
        std::lock_guard lock(mu_);
        if (!disposed_) {
            items_.push_back(std::move(item));
            return;
        }
    }
    // Reached only when the group was already disposed, so the item has not been moved from.
    item->Dispose();
}

bool CompositeDisposable::Remove(const Disposable& item) {
    if (!item) return false;
    {
        std::lock_guard lock(mu_);
        bool found = false;
        for (auto it = items_.begin(); it != items_.end(); ++it) {
            // Compares pointers: an item added twice loses one entry per call.
            if (*it == item) {
                items_.erase(it);
                found = true;
                break;
            }
        }
        if (!found) return false;
    }
    item->Dispose();
    return true;
}

void CompositeDisposable::Clear() {
    std::vector<Disposable> items;
    {
        std::lock_guard lock(mu_);
        // Items added while the old ones are being disposed land in the emptied list and survive
        // this call.
        items.swap(items_);
    }
    DisposeAll(items);
}

void CompositeDisposable::Dispose() {
    std::vector<Disposable> items;
    {
        std::lock_guard lock(mu_);
        if (disposed_) return;
        disposed_ = true;
        items.swap(items_);
    }
    DisposeAll(items);
}

bool CompositeDisposable::IsDisposed() const {
    std::lock_guard lock(mu_);
    return disposed_;
}

std::size_t CompositeDisposable::Count() const {
    std::lock_guard lock(mu_);
    return items_.size();
}

void SerialDisposable::Set(Disposable item) {
    Disposable previous;
    {
        std::lock_guard lock(mu_);
        if (!disposed_) {
            // Setting null empties the slot and still ends the old item.
            previous = std::move(current_);
            current_ = std::move(item);
        } else {
            previous = std::move(item);
        }
    }
    if (previous) previous->Dispose();
}

Disposable SerialDisposable::Get() const {
    std::lock_guard lock(mu_);
    return current_;
}

void SerialDisposable::Dispose() {
    Disposable current;
    {
        std::lock_guard lock(mu_);
        if (disposed_) return;
        disposed_ = true;
        current = std::move(current_);
    }
    if (current) current->Dispose();
}

bool SerialDisposable::IsDisposed() const {
    std::lock_guard lock(mu_);
    return disposed_;
}

Disposable AddTo(Disposable item, CompositeDisposable& group) {
    // Passes a copy, so the handle can still be returned.
    group.Add(item);
    return item;
}

}  // namespace platform::rx
