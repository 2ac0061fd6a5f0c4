/*
 * Backs both factories with one class that pairs an action with an atomic flag. The first Dispose
 * sets the flag, takes the action out and runs it; later calls return at once, and IsDisposed is
 * already true while the action runs.
 */
#include "platform/base/Disposable.h"

#include <atomic>
#include <mutex>

#include "platform/base/ErrorSink.h"

namespace platform {

namespace {

class ActionDisposable final : public IDisposable {
  public:
    explicit ActionDisposable(std::function<void()> action) : action_(std::move(action)) {}

    void Dispose() override {
        if (disposed_.exchange(true)) return;
        std::function<void()> action;
        {
            std::lock_guard lock(mu_);
            // Swapped into a local so that the action runs without the mutex held.
            action.swap(action_);
        }
        if (action) RunGuarded("dispose action", action);
    }
    bool IsDisposed() const override { return disposed_.load(); }

  private:
    std::atomic<bool> disposed_{false};
    std::mutex mu_;
    std::function<void()> action_;
};

}  // namespace

Disposable MakeDisposable(std::function<void()> onDispose) {
    return std::make_shared<ActionDisposable>(std::move(onDispose));
}

Disposable EmptyDisposable() {
    return std::make_shared<ActionDisposable>(nullptr);
}

}  // namespace platform
