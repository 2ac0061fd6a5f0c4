#pragma once
// The receiving end of one subscription. An observer gets any number of values,
// then at most one of error or completion; after that, or after its subscription
// is disposed, every further call is ignored. Its handlers run inside the error
// boundary; an error without an error handler is written to the error sink. Observers are cheap
// handles: copies refer to the same receiving end, and sources keep them for as long as they may
// still deliver.
#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/rx/Disposable.h"
#include "platform/rx/ErrorSink.h"

namespace platform::rx {

template <class T>
class Observable;

namespace detail {

template <class T>
class Sink {
  public:
    using NextFn = std::function<void(const T&)>;
    using ErrorFn = std::function<void(std::exception_ptr)>;
    using CompletedFn = std::function<void()>;

    Sink(NextFn next, ErrorFn error, CompletedFn completed)
        : next_(std::move(next)), error_(std::move(error)), completed_(std::move(completed)) {}

    // Every handler runs inside the error boundary: what it throws goes to the
    // error sink and the subscription goes on.
    void Next(const T& value) {
        if (stopped_.load(std::memory_order_acquire)) return;
        if (next_) RunGuarded("OnNext handler", [&] { next_(value); });
    }
    void Error(std::exception_ptr error) {
        if (stopped_.exchange(true)) return;
        if (error_)
            RunGuarded("OnError handler", [&] { error_(std::move(error)); });
        else
            // Logged only: a sequence's own failure is not a handler that
            // threw, and its subscriber chose not to handle it.
            ReportError("unhandled observable error: " + DescribeException(error));
        upstream_.Dispose();
    }
    void Completed() {
        if (stopped_.exchange(true)) return;
        if (completed_) RunGuarded("OnCompleted handler", completed_);
        upstream_.Dispose();
    }
    // Ends the subscription: nothing more is delivered and the source is released.
    void Stop() {
        stopped_.store(true, std::memory_order_release);
        upstream_.Dispose();
    }
    bool IsStopped() const { return stopped_.load(std::memory_order_acquire); }
    // What ends the source side; disposed at once when the sink already stopped.
    void AddUpstream(Disposable d) { upstream_.Add(std::move(d)); }

  private:
    std::atomic<bool> stopped_{false};
    NextFn next_;
    ErrorFn error_;
    CompletedFn completed_;
    CompositeDisposable upstream_;
};

}  // namespace detail

template <class T>
class Observer {
  public:
    using NextFn = typename detail::Sink<T>::NextFn;
    using ErrorFn = typename detail::Sink<T>::ErrorFn;
    using CompletedFn = typename detail::Sink<T>::CompletedFn;

    // A new receiving end; absent handlers ignore their notification.
    explicit Observer(NextFn onNext, ErrorFn onError = nullptr, CompletedFn onCompleted = nullptr)
        : sink_(std::make_shared<detail::Sink<T>>(std::move(onNext), std::move(onError),
                                                  std::move(onCompleted))) {}

    // Each call holds its own reference, so a source may drop the observer from
    // inside the call.
    void OnNext(const T& value) const {
        auto s = sink_;
        s->Next(value);
    }
    void OnError(std::exception_ptr error) const {
        auto s = sink_;
        s->Error(std::move(error));
    }
    template <class E>
    requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>) void OnError(E&& error) const {
        OnError(std::make_exception_ptr(std::forward<E>(error)));
    }
    void OnCompleted() const {
        auto s = sink_;
        s->Completed();
    }
    // True once it got an error or completion or its subscription was disposed.
    bool IsStopped() const { return sink_->IsStopped(); }

    bool operator==(const Observer& other) const { return sink_ == other.sink_; }

  private:
    friend class Observable<T>;
    std::shared_ptr<detail::Sink<T>> sink_;
};

}  // namespace platform::rx
