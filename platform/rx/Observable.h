#pragma once
// Cold, composable observables. An observable is a subscribe function: each
// Subscribe runs it anew with a fresh observer and gets back a Disposable that
// ends that one subscription.
//
// Ownership: a source keeps the observers it may still deliver to (a subject's
// list, a pending timer, a queued request); the Disposable that Subscribe returns
// only refers to the subscription. Dropping that Disposable therefore leaves the
// subscription running until it completes, fails or is disposed.
//
// Handlers passed to Subscribe run inside a guard: what they throw is written to
// the error sink (SetErrorSink) and the subscription goes on. An error that
// reaches a subscription without an error handler is written there too. Errors
// thrown by operator functions (a Where predicate, a Select projection) end the
// sequence with that error.
#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/rx/Dispatcher.h"
#include "platform/rx/Disposable.h"
#include "platform/rx/ErrorSink.h"
#include "platform/rx/Observer.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Unit.h"

namespace platform::rx {

template <class T>
class Observable;

namespace detail {

template <class R>
struct ObservableValue {};
template <class U>
struct ObservableValue<Observable<U>> {
    using type = U;
};

// The handle Subscribe returns. It reads as disposed once the subscription has
// ended in any way (disposed, completed, failed, or its source is gone), so that
// holders of many handles can drop the finished ones.
template <class T>
class SinkSubscription final : public IDisposable {
  public:
    explicit SinkSubscription(const std::shared_ptr<Sink<T>>& sink) : sink_(sink) {}
    void Dispose() override {
        disposed_.store(true);
        if (auto s = sink_.lock()) s->Stop();
    }
    bool IsDisposed() const override {
        if (disposed_.load()) return true;
        auto s = sink_.lock();
        return !s || s->IsStopped();
    }

  private:
    std::atomic<bool> disposed_{false};
    std::weak_ptr<Sink<T>> sink_;
};

// An observer that passes errors and completion straight on to `down`.
template <class In, class Out, class F>
Observer<In> Relay(const Observer<Out>& down, F onNext) {
    return Observer<In>(
        std::move(onNext), [down](std::exception_ptr e) { down.OnError(std::move(e)); },
        [down] { down.OnCompleted(); });
}

template <class T>
struct ConcatState;
template <class T>
struct MergeState;
template <class T>
struct RetryState;
struct ObserveOnState;

}  // namespace detail

template <class T>
class Observable {
  public:
    using value_type = T;
    using SubscribeFn = std::function<Disposable(const Observer<T>&)>;
    using NextFn = typename Observer<T>::NextFn;
    using ErrorFn = typename Observer<T>::ErrorFn;
    using CompletedFn = typename Observer<T>::CompletedFn;

    // The subscribe function may deliver at once or keep the observer for later;
    // it returns what ends the subscription (or null). What it throws becomes the
    // subscription's error.
    explicit Observable(SubscribeFn subscribe)
        : subscribe_(std::make_shared<const SubscribeFn>(std::move(subscribe))) {}

    Disposable Subscribe(const Observer<T>& observer) const {
        auto sink = observer.sink_;
        Disposable upstream;
        try {
            upstream = (*subscribe_)(observer);
        } catch (...) {
            observer.OnError(std::current_exception());
        }
        if (upstream) sink->AddUpstream(std::move(upstream));
        return std::make_shared<detail::SinkSubscription<T>>(sink);
    }
    Disposable Subscribe() const { return Subscribe(NextFn{}, ErrorFn{}, CompletedFn{}); }
    Disposable Subscribe(NextFn onNext) const {
        return Subscribe(std::move(onNext), ErrorFn{}, CompletedFn{});
    }
    Disposable Subscribe(NextFn onNext, ErrorFn onError) const {
        return Subscribe(std::move(onNext), std::move(onError), CompletedFn{});
    }
    Disposable Subscribe(NextFn onNext, CompletedFn onCompleted) const {
        return Subscribe(std::move(onNext), ErrorFn{}, std::move(onCompleted));
    }
    Disposable Subscribe(NextFn onNext, ErrorFn onError, CompletedFn onCompleted) const {
        return Subscribe(
            Observer<T>(std::move(onNext), std::move(onError), std::move(onCompleted)));
    }

    // ---- operators ----

    template <class P>
    Observable<T> Where(P predicate) const {
        auto src = *this;
        return Observable<T>([src, predicate](const Observer<T>& down) {
            return src.Subscribe(detail::Relay<T>(down, [down, predicate](const T& v) mutable {
                bool pass;
                try {
                    pass = static_cast<bool>(predicate(v));
                } catch (...) {
                    down.OnError(std::current_exception());
                    return;
                }
                if (pass) down.OnNext(v);
            }));
        });
    }

    template <class F, class U = std::decay_t<std::invoke_result_t<F&, const T&>>>
    Observable<U> Select(F selector) const {
        static_assert(!std::is_void_v<U>, "Select needs a selector that returns a value");
        auto src = *this;
        return Observable<U>([src, selector](const Observer<U>& down) {
            return src.Subscribe(detail::Relay<T>(down, [down, selector](const T& v) mutable {
                std::optional<U> r;
                try {
                    r.emplace(selector(v));
                } catch (...) {
                    down.OnError(std::current_exception());
                    return;
                }
                down.OnNext(*r);
            }));
        });
    }

    Observable<Unit> AsUnit() const {
        return Select([](const T&) { return Unit{}; });
    }

    // Side effects on the way through; what they throw ends the sequence.
    Observable<T> Do(NextFn onNext, ErrorFn onError = nullptr,
                     CompletedFn onCompleted = nullptr) const {
        auto src = *this;
        return Observable<T>([src, onNext, onError, onCompleted](const Observer<T>& down) {
            return src.Subscribe(Observer<T>(
                [down, onNext](const T& v) {
                    if (onNext) {
                        try {
                            onNext(v);
                        } catch (...) {
                            down.OnError(std::current_exception());
                            return;
                        }
                    }
                    down.OnNext(v);
                },
                [down, onError](std::exception_ptr e) {
                    if (onError) {
                        try {
                            onError(e);
                        } catch (...) {
                            e = std::current_exception();
                        }
                    }
                    down.OnError(std::move(e));
                },
                [down, onCompleted] {
                    if (onCompleted) {
                        try {
                            onCompleted();
                        } catch (...) {
                            down.OnError(std::current_exception());
                            return;
                        }
                    }
                    down.OnCompleted();
                }));
        });
    }

    // The first `count` values, then completion (count <= 0: completes at once
    // without subscribing).
    Observable<T> Take(std::int64_t count) const;
    // Everything after the first `count` values.
    Observable<T> Skip(std::int64_t count) const {
        auto src = *this;
        return Observable<T>([src, count](const Observer<T>& down) {
            return src.Subscribe(detail::Relay<T>(down, [down, left = count](const T& v) mutable {
                if (left > 0) {
                    --left;
                    return;
                }
                down.OnNext(v);
            }));
        });
    }

    // The first value, then completion; completing without a value fails with
    // InvalidOperationException.
    Observable<T> First() const {
        auto src = *this;
        return Observable<T>([src](const Observer<T>& down) {
            return src.Subscribe(Observer<T>(
                [down](const T& v) {
                    down.OnNext(v);
                    down.OnCompleted();
                },
                [down](std::exception_ptr e) { down.OnError(std::move(e)); },
                // Ignored when a value already completed `down`.
                [down] {
                    down.OnError(InvalidOperationException("Sequence contains no elements"));
                }));
        });
    }
    template <class P>
    Observable<T> First(P predicate) const {
        return Where(std::move(predicate)).First();
    }

    // This sequence, then `next` once this one completes.
    Observable<T> Concat(const Observable<T>& next) const;
    // Both sequences at once; completes when both have completed.
    Observable<T> Merge(const Observable<T>& other) const;
    // Each value projected to an observable; their values merged.
    template <class F, class U = typename detail::ObservableValue<
                           std::decay_t<std::invoke_result_t<F&, const T&>>>::type>
    Observable<U> SelectMany(F selector) const;

    // Subscribes again after an error until `attempts` subscriptions were made in
    // all (1: no retry; 0: completes at once without subscribing). The last
    // error is passed on.
    Observable<T> Retry(int attempts) const;
    // Subscribes again after every error.
    Observable<T> Retry() const;

    // Subscribes to this sequence on the scheduler's thread.
    Observable<T> SubscribeOn(IScheduler& scheduler) const {
        auto src = *this;
        IScheduler* s = &scheduler;
        return Observable<T>([src, s](const Observer<T>& down) -> Disposable {
            s->Schedule([src, down] {
                if (!down.IsStopped()) src.Subscribe(down);
            });
            return nullptr;
        });
    }
    Observable<T> SubscribeOnWorker() const { return SubscribeOn(Scheduler::WorkerPool()); }

    // Delivers every notification on the scheduler, in order.
    Observable<T> ObserveOn(IScheduler& scheduler) const;
    // Delivers every notification on the main thread, at a frame's drain (also
    // when it was sent on the main thread: order is kept either way).
    Observable<T> ObserveOnMainThread() const { return ObserveOn(Scheduler::MainThread()); }

    // Delivers every notification `frames` frames (at least 1) after it was sent.
    // Disposing the subscription cancels the deliveries still pending.
    Observable<T> DelayFrame(std::int64_t frames) const;

    // Values until `other` emits its first value (or errs), then completion;
    // `other` completing without a value changes nothing.
    template <class U>
    Observable<T> TakeUntil(const Observable<U>& other) const;
    // Each value that differs from the one before it (by ==).
    Observable<T> DistinctUntilChanged() const;
    // On an error, continues with the observable the handler returns for it.
    // The handler takes the error (std::exception_ptr).
    template <class F>
    Observable<T> Catch(F handler) const;
    // Runs the action once the subscription ends in any way: completion, error
    // or disposal.
    Observable<T> Finally(std::function<void()> action) const;
    // The value first, then this sequence.
    Observable<T> StartWith(T value) const;

  private:
    template <class U>
    friend class Observable;
    std::shared_ptr<const SubscribeFn> subscribe_;
};

// ---- creation ----

// An observable from a subscribe function taking `const Observer<T>&` and
// returning a Disposable (or nothing).
template <class T, class F>
Observable<T> Create(F subscribe) {
    using R = std::invoke_result_t<F&, const Observer<T>&>;
    if constexpr (std::is_void_v<R>) {
        return Observable<T>(
            [f = std::move(subscribe)](const Observer<T>& o) mutable -> Disposable {
                f(o);
                return nullptr;
            });
    } else {
        static_assert(std::is_convertible_v<R, Disposable>,
                      "a subscribe function returns a Disposable or nothing");
        return Observable<T>([f = std::move(subscribe)](
                                 const Observer<T>& o) mutable -> Disposable { return f(o); });
    }
}

// One value, then completion.
template <class T>
Observable<std::decay_t<T>> Return(T&& value) {
    using V = std::decay_t<T>;
    return Observable<V>([v = V(std::forward<T>(value))](const Observer<V>& o) -> Disposable {
        o.OnNext(v);
        o.OnCompleted();
        return nullptr;
    });
}
inline Observable<Unit> ReturnUnit() {
    return Return(Unit{});
}
template <class T>
Observable<std::decay_t<T>> Just(T&& value) {
    return Return(std::forward<T>(value));
}

template <class T>
Observable<T> Empty() {
    return Observable<T>([](const Observer<T>& o) -> Disposable {
        o.OnCompleted();
        return nullptr;
    });
}

template <class T>
Observable<T> Never() {
    return Observable<T>([](const Observer<T>&) -> Disposable { return nullptr; });
}

template <class T>
Observable<T> Throw(std::exception_ptr error) {
    return Observable<T>([error](const Observer<T>& o) -> Disposable {
        o.OnError(error);
        return nullptr;
    });
}
template <class T, class E>
requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>) Observable<T> Throw(E&& error) {
    return Throw<T>(std::make_exception_ptr(std::forward<E>(error)));
}

// Calls the factory at each subscription and subscribes to what it returns; what
// the factory throws becomes the subscription's error.
template <class F, class R = std::decay_t<std::invoke_result_t<F&>>>
R Defer(F factory) {
    using T = typename detail::ObservableValue<R>::type;
    return Observable<T>([factory](const Observer<T>& down) mutable -> Disposable {
        factory().Subscribe(down);
        return nullptr;
    });
}

// The sources one after another: each is subscribed when the previous one
// completes; the first error ends the whole sequence.
template <class T>
Observable<T> Concat(std::vector<Observable<T>> sources);
template <class T, class... More>
Observable<T> Concat(const Observable<T>& first, const More&... more) {
    return Concat(std::vector<Observable<T>>{first, Observable<T>(more)...});
}

// The sources all at once, values as they come; completes when all completed,
// the first error ends the whole sequence and drops the others.
template <class T>
Observable<T> Merge(std::vector<Observable<T>> sources);
template <class T, class... More>
Observable<T> Merge(const Observable<T>& first, const More&... more) {
    return Merge(std::vector<Observable<T>>{first, Observable<T>(more)...});
}

// Runs the function on the worker pool; its result (Unit for a void function) or
// its error arrives on the main thread.
template <class F, class R = std::invoke_result_t<F&>>
auto RunOnWorker(F work) {
    using V = std::conditional_t<std::is_void_v<R>, Unit, std::decay_t<R>>;
    return Defer([work]() mutable -> Observable<V> {
               if constexpr (std::is_void_v<R>) {
                   work();
                   return Return(Unit{});
               } else {
                   return Return(work());
               }
           })
        .SubscribeOnWorker()
        .ObserveOnMainThread();
}

// ---- operator state ----

namespace detail {

template <class T>
struct ConcatState : std::enable_shared_from_this<ConcatState<T>> {
    ConcatState(std::vector<Observable<T>> s, Observer<T> d)
        : sources(std::move(s)), down(std::move(d)) {}

    std::vector<Observable<T>> sources;
    Observer<T> down;
    SerialDisposable current;
    std::mutex mu;
    std::size_t next = 0;
    bool running = false;
    bool again = false;

    // Subscribes to the next source. A completion that arrives while a source is
    // being subscribed only sets `again`, so synchronous sources loop here
    // instead of nesting.
    void Drive() {
        {
            std::lock_guard lock(mu);
            if (running) {
                again = true;
                return;
            }
            running = true;
        }
        for (;;) {
            if (down.IsStopped()) break;
            std::size_t i;
            {
                std::lock_guard lock(mu);
                i = next++;
            }
            if (i >= sources.size()) {
                down.OnCompleted();
                break;
            }
            auto self = this->shared_from_this();
            current.Set(sources[i].Subscribe(
                Observer<T>([self](const T& v) { self->down.OnNext(v); },
                            [self](std::exception_ptr e) { self->down.OnError(std::move(e)); },
                            [self] { self->Drive(); })));
            std::lock_guard lock(mu);
            if (!again) {
                running = false;
                return;
            }
            again = false;
        }
        std::lock_guard lock(mu);
        running = false;
    }
};

template <class T>
struct MergeState : std::enable_shared_from_this<MergeState<T>> {
    explicit MergeState(Observer<T> d) : down(std::move(d)) {}

    struct Slot {
        bool done = false;
        Disposable subscription;
    };

    Observer<T> down;
    std::recursive_mutex gate;  // one notification to `down` at a time
    std::mutex mu;
    std::size_t active = 0;
    bool outerDone = false;
    CompositeDisposable inners;

    void AddInner(const Observable<T>& source) {
        {
            std::lock_guard lock(mu);
            ++active;
        }
        auto self = this->shared_from_this();
        auto slot = std::make_shared<Slot>();
        auto d = source.Subscribe(Observer<T>(
            [self](const T& v) {
                std::lock_guard g(self->gate);
                self->down.OnNext(v);
            },
            [self](std::exception_ptr e) {
                std::lock_guard g(self->gate);
                self->down.OnError(std::move(e));
            },
            [self, slot] { self->InnerDone(*slot); }));
        {
            std::lock_guard lock(mu);
            if (slot->done) return;
            slot->subscription = d;
        }
        inners.Add(std::move(d));
    }

    void InnerDone(Slot& slot) {
        Disposable finished;
        bool complete;
        {
            std::lock_guard lock(mu);
            slot.done = true;
            finished = std::move(slot.subscription);
            complete = --active == 0 && outerDone;
        }
        if (finished) inners.Remove(finished);
        if (complete) {
            std::lock_guard g(gate);
            down.OnCompleted();
        }
    }

    void OuterDone() {
        bool complete;
        {
            std::lock_guard lock(mu);
            outerDone = true;
            complete = active == 0;
        }
        if (complete) {
            std::lock_guard g(gate);
            down.OnCompleted();
        }
    }

    Disposable Handle() {
        std::weak_ptr<MergeState> weak = this->shared_from_this();
        return MakeDisposable([weak] {
            if (auto s = weak.lock()) s->inners.Dispose();
        });
    }
};

template <class T>
struct RetryState : std::enable_shared_from_this<RetryState<T>> {
    RetryState(Observable<T> s, Observer<T> d, int l)
        : source(std::move(s)), down(std::move(d)), limit(l) {}

    Observable<T> source;
    Observer<T> down;
    int limit;  // < 0: forever
    SerialDisposable current;
    std::mutex mu;
    int attempts = 0;
    bool running = false;
    bool again = false;

    // Same loop as ConcatState::Drive: a source that fails while it is being
    // subscribed is retried here, not in a nested call.
    void Drive() {
        {
            std::lock_guard lock(mu);
            if (running) {
                again = true;
                return;
            }
            running = true;
        }
        for (;;) {
            if (down.IsStopped()) break;
            {
                std::lock_guard lock(mu);
                if (attempts < std::numeric_limits<int>::max()) ++attempts;
            }
            auto self = this->shared_from_this();
            current.Set(source.Subscribe(
                Observer<T>([self](const T& v) { self->down.OnNext(v); },
                            [self](std::exception_ptr e) { self->Failed(std::move(e)); },
                            [self] { self->down.OnCompleted(); })));
            std::lock_guard lock(mu);
            if (!again) {
                running = false;
                return;
            }
            again = false;
        }
        std::lock_guard lock(mu);
        running = false;
    }

    void Failed(std::exception_ptr e) {
        bool retry;
        {
            std::lock_guard lock(mu);
            retry = limit < 0 || attempts < limit;
        }
        if (retry)
            Drive();
        else
            down.OnError(std::move(e));
    }
};

// Notifications queued for one subscription and drained on the scheduler, one
// drain at a time, so they arrive in order.
struct ObserveOnState : std::enable_shared_from_this<ObserveOnState> {
    explicit ObserveOnState(IScheduler* s) : scheduler(s) {}

    IScheduler* scheduler;
    std::mutex mu;
    std::deque<std::function<void()>> queue;
    bool scheduled = false;

    void Enqueue(std::function<void()> notification) {
        bool start;
        {
            std::lock_guard lock(mu);
            queue.push_back(std::move(notification));
            start = !scheduled;
            scheduled = true;
        }
        if (start) {
            auto self = shared_from_this();
            scheduler->Schedule([self] { self->Drain(); });
        }
    }

    void Drain() {
        for (;;) {
            std::function<void()> n;
            {
                std::lock_guard lock(mu);
                if (queue.empty()) {
                    scheduled = false;
                    return;
                }
                n = std::move(queue.front());
                queue.pop_front();
            }
            RunGuarded("observe-on delivery", n);
        }
    }
};

template <class T>
Disposable WeakHandle(const std::shared_ptr<T>& state) {
    std::weak_ptr<T> weak = state;
    return MakeDisposable([weak] {
        if (auto s = weak.lock()) s->current.Dispose();
    });
}

}  // namespace detail

// ---- out-of-line operators ----

template <class T>
Observable<T> Observable<T>::Take(std::int64_t count) const {
    if (count <= 0) return Empty<T>();
    auto src = *this;
    return Observable<T>([src, count](const Observer<T>& down) {
        return src.Subscribe(detail::Relay<T>(down, [down, left = count](const T& v) mutable {
            if (left <= 0) return;
            --left;
            down.OnNext(v);
            if (left == 0) down.OnCompleted();
        }));
    });
}

template <class T>
Observable<T> Concat(std::vector<Observable<T>> sources) {
    auto list = std::make_shared<const std::vector<Observable<T>>>(std::move(sources));
    return Observable<T>([list](const Observer<T>& down) -> Disposable {
        auto state = std::make_shared<detail::ConcatState<T>>(*list, down);
        state->Drive();
        return detail::WeakHandle(state);
    });
}

template <class T>
Observable<T> Observable<T>::Concat(const Observable<T>& next) const {
    return rx::Concat(std::vector<Observable<T>>{*this, next});
}

template <class T>
Observable<T> Merge(std::vector<Observable<T>> sources) {
    auto list = std::make_shared<const std::vector<Observable<T>>>(std::move(sources));
    return Observable<T>([list](const Observer<T>& down) -> Disposable {
        auto state = std::make_shared<detail::MergeState<T>>(down);
        auto handle = state->Handle();
        for (const auto& s : *list) {
            if (down.IsStopped()) break;
            state->AddInner(s);
        }
        state->OuterDone();
        return handle;
    });
}

template <class T>
Observable<T> Observable<T>::Merge(const Observable<T>& other) const {
    return rx::Merge(std::vector<Observable<T>>{*this, other});
}

template <class T>
template <class F, class U>
Observable<U> Observable<T>::SelectMany(F selector) const {
    auto src = *this;
    return Observable<U>([src, selector](const Observer<U>& down) -> Disposable {
        auto state = std::make_shared<detail::MergeState<U>>(down);
        auto handle = state->Handle();
        auto outer = src.Subscribe(Observer<T>(
            [state, selector](const T& v) mutable {
                std::optional<Observable<U>> inner;
                try {
                    inner.emplace(selector(v));
                } catch (...) {
                    std::lock_guard g(state->gate);
                    state->down.OnError(std::current_exception());
                    return;
                }
                state->AddInner(*inner);
            },
            [state](std::exception_ptr e) {
                std::lock_guard g(state->gate);
                state->down.OnError(std::move(e));
            },
            [state] { state->OuterDone(); }));
        state->inners.Add(std::move(outer));
        return handle;
    });
}

template <class T>
Observable<T> Observable<T>::Retry(int attempts) const {
    if (attempts < 0) throw ArgumentOutOfRangeException("attempts");
    if (attempts == 0) return Empty<T>();
    auto src = *this;
    return Observable<T>([src, attempts](const Observer<T>& down) -> Disposable {
        auto state = std::make_shared<detail::RetryState<T>>(src, down, attempts);
        state->Drive();
        return detail::WeakHandle(state);
    });
}

template <class T>
Observable<T> Observable<T>::Retry() const {
    auto src = *this;
    return Observable<T>([src](const Observer<T>& down) -> Disposable {
        auto state = std::make_shared<detail::RetryState<T>>(src, down, -1);
        state->Drive();
        return detail::WeakHandle(state);
    });
}

template <class T>
Observable<T> Observable<T>::ObserveOn(IScheduler& scheduler) const {
    auto src = *this;
    IScheduler* s = &scheduler;
    return Observable<T>([src, s](const Observer<T>& down) {
        auto state = std::make_shared<detail::ObserveOnState>(s);
        return src.Subscribe(Observer<T>(
            [state, down](const T& v) { state->Enqueue([down, v] { down.OnNext(v); }); },
            [state, down](std::exception_ptr e) { state->Enqueue([down, e] { down.OnError(e); }); },
            [state, down] { state->Enqueue([down] { down.OnCompleted(); }); }));
    });
}

template <class T>
Observable<T> Observable<T>::DelayFrame(std::int64_t frames) const {
    const std::int64_t n = frames < 1 ? 1 : frames;
    auto src = *this;
    return Observable<T>([src, n](const Observer<T>& down) -> Disposable {
        // The pending deliveries: disposing the subscription cancels them.
        auto pending = std::make_shared<CompositeDisposable>();
        auto later = [n, pending](std::function<void()> work) {
            auto& d = MainThreadDispatcher::Instance();
            auto slot = std::make_shared<Disposable>();
            std::weak_ptr<CompositeDisposable> weak = pending;
            *slot = d.ScheduleAtFrame(d.FrameCount() + n, [work = std::move(work), slot, weak] {
                work();
                if (auto p = weak.lock()) p->Remove(*slot);
                *slot = nullptr;
            });
            pending->Add(*slot);
        };
        auto upstream = src.Subscribe(Observer<T>(
            [down, later](const T& v) { later([down, v] { down.OnNext(v); }); },
            [down, later](std::exception_ptr e) { later([down, e] { down.OnError(e); }); },
            [down, later] { later([down] { down.OnCompleted(); }); }));
        pending->Add(upstream);
        return pending;
    });
}

}  // namespace platform::rx

#include "platform/rx/Operators.inl"
