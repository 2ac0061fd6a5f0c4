#pragma once
// A hot multicast publisher. Values go synchronously to the observers subscribed
// at the moment of publishing, in subscription order, on the publishing thread; a
// value published while nobody observes is lost. After OnCompleted or OnError
// nothing more is delivered, and a later subscriber gets that completion or error
// at once.
//
// Handlers may publish, subscribe and dispose from inside a delivery: each
// delivery walks the observer list as it was when it started, skips observers
// disposed meanwhile, and an observer added meanwhile gets only later values.
//
// Subject is a handle: copies publish to and subscribe on the same subject.
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/rx/Observable.h"

namespace platform::rx {

template <class T>
class Subject {
  public:
    Subject() : state_(std::make_shared<State>()) {}

    void OnNext(const T& value) const {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard lock(state_->mu);
            if (state_->status != Status::Active) return;
            snapshot = state_->observers;
        }
        for (const auto& e : *snapshot) e.observer.OnNext(value);
    }
    void OnNext() const requires std::is_same_v<T, Unit> { OnNext(Unit{}); }
    void OnError(std::exception_ptr error) const {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard lock(state_->mu);
            if (state_->status != Status::Active) return;
            state_->status = Status::Failed;
            state_->error = error;
            snapshot = std::exchange(state_->observers, std::make_shared<const List>());
        }
        for (const auto& e : *snapshot) e.observer.OnError(error);
    }
    template <class E>
    requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>) void OnError(E&& error) const {
        OnError(std::make_exception_ptr(std::forward<E>(error)));
    }
    void OnCompleted() const {
        std::shared_ptr<const List> snapshot;
        {
            std::lock_guard lock(state_->mu);
            if (state_->status != Status::Active) return;
            state_->status = Status::Completed;
            snapshot = std::exchange(state_->observers, std::make_shared<const List>());
        }
        for (const auto& e : *snapshot) e.observer.OnCompleted();
    }

    // Drops every observer without notifying them; afterwards publishing does
    // nothing and subscribers get no notification at all.
    void Dispose() const {
        std::shared_ptr<const List> dropped;
        std::lock_guard lock(state_->mu);
        state_->status = Status::Disposed;
        dropped = std::exchange(state_->observers, std::make_shared<const List>());
    }

    bool HasObservers() const {
        std::lock_guard lock(state_->mu);
        return !state_->observers->empty();
    }
    // True after OnCompleted or OnError.
    bool IsStopped() const {
        std::lock_guard lock(state_->mu);
        return state_->status == Status::Completed || state_->status == Status::Failed;
    }
    bool IsDisposed() const {
        std::lock_guard lock(state_->mu);
        return state_->status == Status::Disposed;
    }

    // The subscribing side only. It does not keep the subject alive: once every
    // handle of the subject is gone, nothing can publish and subscribers simply
    // never hear anything.
    Observable<T> AsObservable() const {
        std::weak_ptr<State> weak = state_;
        return Observable<T>([weak](const Observer<T>& o) -> Disposable {
            auto s = weak.lock();
            if (!s) return nullptr;
            return Add(s, o);
        });
    }
    operator Observable<T>() const { return AsObservable(); }

    // A fresh observer that publishes into this subject (to pipe an observable in).
    Observer<T> AsObserver() const {
        auto s = *this;
        return Observer<T>([s](const T& v) { s.OnNext(v); },
                           [s](std::exception_ptr e) { s.OnError(std::move(e)); },
                           [s] { s.OnCompleted(); });
    }

    // Same overloads as Observable<T>::Subscribe.
    template <class... Args>
    Disposable Subscribe(Args&&... args) const {
        return AsObservable().Subscribe(std::forward<Args>(args)...);
    }

    bool operator==(const Subject& other) const { return state_ == other.state_; }

  private:
    enum class Status { Active, Completed, Failed, Disposed };
    struct Entry {
        std::uint64_t id;
        Observer<T> observer;
    };
    using List = std::vector<Entry>;
    struct State {
        std::mutex mu;
        // Replaced, never changed in place, so a delivery can walk its snapshot.
        std::shared_ptr<const List> observers = std::make_shared<const List>();
        std::uint64_t nextId = 0;
        Status status = Status::Active;
        std::exception_ptr error;
    };

    static Disposable Add(const std::shared_ptr<State>& s, const Observer<T>& o) {
        std::uint64_t id;
        std::shared_ptr<const List> previous;
        {
            std::unique_lock lock(s->mu);
            switch (s->status) {
                case Status::Completed:
                    lock.unlock();
                    o.OnCompleted();
                    return nullptr;
                case Status::Failed: {
                    auto e = s->error;
                    lock.unlock();
                    o.OnError(e);
                    return nullptr;
                }
                case Status::Disposed:
                    return nullptr;
                case Status::Active:
                    break;
            }
            id = ++s->nextId;
            auto next = std::make_shared<List>(*s->observers);
            next->push_back({id, o});
            previous = std::exchange(s->observers, std::move(next));
        }
        std::weak_ptr<State> weak = s;
        return MakeDisposable([weak, id] {
            if (auto st = weak.lock()) Remove(*st, id);
        });
    }

    static void Remove(State& s, std::uint64_t id) {
        std::shared_ptr<const List> previous;  // released outside the lock
        std::lock_guard lock(s.mu);
        const auto& cur = *s.observers;
        for (std::size_t i = 0; i < cur.size(); ++i) {
            if (cur[i].id != id) continue;
            auto next = std::make_shared<List>();
            next->reserve(cur.size() - 1);
            for (std::size_t j = 0; j < cur.size(); ++j)
                if (j != i) next->push_back(cur[j]);
            previous = std::exchange(s.observers, std::move(next));
            return;
        }
    }

    std::shared_ptr<State> state_;
};

}  // namespace platform::rx
