#pragma once
// A multicast action: assigning replaces every handler, += chains one after the
// ones held. Running copies the list first, so a handler may reassign it.
#include <functional>
#include <utility>
#include <vector>

namespace Tarvel::UI {

class Action {
  public:
    using Fn = std::function<void()>;

    Action() = default;
    Action(Fn fn) { *this = std::move(fn); }  // NOLINT: an action reads like a function
    Action& operator=(Fn fn) {
        fns_.clear();
        if (fn) fns_.push_back(std::move(fn));
        return *this;
    }
    Action& operator+=(Fn fn) {
        if (fn) fns_.push_back(std::move(fn));
        return *this;
    }
    void Clear() { fns_.clear(); }
    explicit operator bool() const { return !fns_.empty(); }
    std::size_t Count() const { return fns_.size(); }
    void operator()() const {
        const auto copy = fns_;
        for (const auto& f : copy) f();
    }
    // As one plain function (empty when nothing is held).
    Fn AsFunction() const {
        if (fns_.empty()) return nullptr;
        return [copy = fns_] {
            for (const auto& f : copy) f();
        };
    }

  private:
    std::vector<Fn> fns_;
};

}  // namespace Tarvel::UI
