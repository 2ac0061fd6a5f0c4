#pragma once
// Operators of Observable<T> that end, filter or recover a sequence, and
// WhenAll. Included at the end of Observable.h.

namespace platform::rx {

template <class T>
template <class U>
Observable<T> Observable<T>::TakeUntil(const Observable<U>& other) const {
    auto src = *this;
    return Observable<T>([src, other](const Observer<T>& down) -> Disposable {
        auto group = std::make_shared<CompositeDisposable>();
        group->Add(other.Subscribe(Observer<U>([down](const U&) { down.OnCompleted(); },
                                               [down](std::exception_ptr e) { down.OnError(e); },
                                               nullptr)));
        if (!down.IsStopped()) group->Add(src.Subscribe(down));
        return group;
    });
}

template <class T>
Observable<T> Observable<T>::DistinctUntilChanged() const {
    auto src = *this;
    return Observable<T>([src](const Observer<T>& down) {
        return src.Subscribe(
            detail::Relay<T>(down, [down, last = std::optional<T>()](const T& v) mutable {
                bool same;
                try {
                    same = last.has_value() && *last == v;
                } catch (...) {
                    down.OnError(std::current_exception());
                    return;
                }
                if (same) return;
                last = v;
                down.OnNext(v);
            }));
    });
}

template <class T>
template <class F>
Observable<T> Observable<T>::Catch(F handler) const {
    auto src = *this;
    return Observable<T>([src, handler](const Observer<T>& down) -> Disposable {
        struct State {
            SerialDisposable current;
            bool switched = false;
        };
        auto state = std::make_shared<State>();
        auto first =
            src.Subscribe(Observer<T>([down](const T& v) { down.OnNext(v); },
                                      [down, handler, state](std::exception_ptr e) mutable {
                                          std::optional<Observable<T>> fallback;
                                          try {
                                              fallback.emplace(handler(e));
                                          } catch (...) {
                                              down.OnError(std::current_exception());
                                              return;
                                          }
                                          state->switched = true;
                                          state->current.Set(fallback->Subscribe(down));
                                      },
                                      [down] { down.OnCompleted(); }));
        // A source that failed while being subscribed has been replaced already.
        if (!state->switched) state->current.Set(first);
        return MakeDisposable([state] { state->current.Dispose(); });
    });
}

template <class T>
Observable<T> Observable<T>::Finally(std::function<void()> action) const {
    auto src = *this;
    return Observable<T>([src, action](const Observer<T>& down) -> Disposable {
        // Runs once, whichever way the subscription ends first.
        auto once = MakeDisposable(action);
        auto inner = src.Subscribe(Observer<T>([down](const T& v) { down.OnNext(v); },
                                               [down, once](std::exception_ptr e) {
                                                   down.OnError(e);
                                                   once->Dispose();
                                               },
                                               [down, once] {
                                                   down.OnCompleted();
                                                   once->Dispose();
                                               }));
        return MakeDisposable([inner, once] {
            inner->Dispose();
            once->Dispose();
        });
    });
}

template <class T>
Observable<T> Observable<T>::StartWith(T value) const {
    return rx::Concat(Return(std::move(value)), *this);
}

// One list of every source's last value, in source order, once all of them
// have completed; the first error ends it. Sources that complete without a
// value fail it with InvalidOperationException. No sources: an empty list.
template <class T>
Observable<std::vector<T>> WhenAll(std::vector<Observable<T>> sources) {
    auto list = std::make_shared<const std::vector<Observable<T>>>(std::move(sources));
    return Observable<std::vector<T>>([list](const Observer<std::vector<T>>& down) -> Disposable {
        struct State {
            std::mutex mu;
            std::vector<std::optional<T>> values;
            std::size_t left = 0;
        };
        auto state = std::make_shared<State>();
        state->values.resize(list->size());
        state->left = list->size();
        if (list->empty()) {
            down.OnNext({});
            down.OnCompleted();
            return nullptr;
        }
        auto group = std::make_shared<CompositeDisposable>();
        for (std::size_t i = 0; i < list->size() && !down.IsStopped(); ++i) {
            group->Add((*list)[i].Subscribe(Observer<T>(
                [state, i](const T& v) {
                    std::lock_guard lock(state->mu);
                    state->values[i] = v;
                },
                [down](std::exception_ptr e) { down.OnError(e); },
                [state, down, i] {
                    std::vector<T> out;
                    {
                        std::lock_guard lock(state->mu);
                        if (!state->values[i]) {
                            down.OnError(
                                InvalidOperationException("WhenAll: a source had no value"));
                            return;
                        }
                        if (--state->left > 0) return;
                        for (auto& v : state->values) out.push_back(*v);
                    }
                    down.OnNext(out);
                    down.OnCompleted();
                })));
        }
        return group;
    });
}

template <class T, class... More>
Observable<std::vector<T>> WhenAll(const Observable<T>& first, const More&... more) {
    return WhenAll(std::vector<Observable<T>>{first, Observable<T>(more)...});
}

// Where a long operation reports how far it is (0 to 1 for downloads).
template <class T>
class IProgress {
  public:
    virtual ~IProgress() = default;
    virtual void Report(const T& value) = 0;
};

// A progress receiver that runs a handler with every report, on the reporting
// thread, inside the error boundary.
template <class T>
class Progress final : public IProgress<T> {
  public:
    explicit Progress(std::function<void(const T&)> handler) : handler_(std::move(handler)) {}
    void Report(const T& value) override {
        if (handler_) RunGuarded("progress handler", [&] { handler_(value); });
    }

  private:
    std::function<void(const T&)> handler_;
};

}  // namespace platform::rx
