#pragma once
// A small multicast event: handlers added with Add (or +=) run in order of
// addition. Handlers may add or remove handlers while the event runs: a handler
// added meanwhile runs from the next invocation on, one removed meanwhile does
// not run any more. Each handler runs inside its own guard: what it throws goes
// to the error sink and the next handler still runs.
//
// Add returns a disposable that removes the handler; bind it to the lifetime of
// whatever the handler captures (engine::AddTo(event.Add(...), component)) so
// that the handler cannot outlive it. The disposable may outlive the event.
// Main thread only.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Disposable.h"
#include "platform/base/ErrorSink.h"

namespace platform {

template <class... Args>
class Event {
  public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;
    ~Event() { Clear(); }

    // An empty function is ignored (the disposable then does nothing).
    Disposable Add(Handler h) {
        if (!h) return EmptyDisposable();
        if (!state_) state_ = std::make_shared<State>();
        auto entry = std::make_shared<Entry>(std::move(h));
        auto next = std::make_shared<List>(*state_->list);
        next->push_back(entry);
        state_->list = std::move(next);
        return std::make_shared<Registration>(state_, entry);
    }
    Event& operator+=(Handler h) {
        Add(std::move(h));
        return *this;
    }
    // Removes the handler of that registration; false when it is not here.
    bool Remove(const Disposable& registration) {
        auto r = std::dynamic_pointer_cast<Registration>(registration);
        if (!r || r->state.lock() != state_) return false;
        auto e = r->entry.lock();
        if (!e || e->removed) return false;
        r->Dispose();
        return true;
    }
    void Clear() {
        if (!state_) return;
        for (const auto& e : *state_->list) e->removed = true;
        state_->list = std::make_shared<const List>();
    }
    bool Empty() const { return Count() == 0; }
    std::size_t Count() const { return state_ ? state_->list->size() : 0; }

    void Invoke(Args... args) const { InvokeAs("event handler", args...); }
    void operator()(Args... args) const { Invoke(args...); }
    // Invoke, naming the boundary `where` in error reports.
    void InvokeAs(const char* where, Args... args) const {
        if (!state_) return;
        const auto snapshot = state_->list;  // keeps the handlers alive while they run
        for (const auto& e : *snapshot) {
            if (e->removed) continue;
            try {
                e->handler(args...);
            } catch (...) {
                ReportException(where, std::current_exception());
            }
        }
    }

  private:
    struct Entry {
        explicit Entry(Handler h) : handler(std::move(h)) {}
        Handler handler;
        bool removed = false;
    };
    using List = std::vector<std::shared_ptr<Entry>>;
    struct State {
        // Replaced, never changed in place, so a running invocation keeps its copy.
        std::shared_ptr<const List> list = std::make_shared<const List>();
    };
    struct Registration final : IDisposable {
        Registration(const std::shared_ptr<State>& s, const std::shared_ptr<Entry>& e)
            : state(s), entry(e) {}
        void Dispose() override {
            auto e = entry.lock();
            if (!e || e->removed) return;
            e->removed = true;
            if (auto s = state.lock()) {
                auto next = std::make_shared<List>();
                for (const auto& x : *s->list)
                    if (x != e) next->push_back(x);
                s->list = std::move(next);
            }
        }
        bool IsDisposed() const override {
            auto e = entry.lock();
            return !e || e->removed;
        }
        std::weak_ptr<State> state;
        std::weak_ptr<Entry> entry;
    };

    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace platform
