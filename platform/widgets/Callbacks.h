#pragma once
// An ordered list of handlers without arguments (click handlers, change
// handlers). The list can be replaced as a whole or added to. Invoking runs the
// handlers in order; one removed meanwhile does not run, one added meanwhile
// runs from the next invocation on, and what a handler throws is written to the
// engine log while the next handler still runs.
//
// Add and Set return a disposable that removes the handler: bind it to the
// lifetime of what the handler captures (engine::AddTo(..., component)).
#include <cstddef>
#include <functional>

#include "platform/base/Event.h"

namespace platform::widgets {

class Callbacks {
  public:
    using Handler = std::function<void()>;

    // Appends a handler (an empty function is ignored).
    Disposable Add(Handler handler) { return list_.Add(std::move(handler)); }
    // Drops every handler and keeps only this one.
    Disposable Set(Handler handler) {
        list_.Clear();
        return list_.Add(std::move(handler));
    }
    // False when the registration is not one of this list's handlers.
    bool Remove(const Disposable& registration) { return list_.Remove(registration); }
    void Clear() { list_.Clear(); }
    std::size_t Count() const { return list_.Count(); }
    bool Empty() const { return list_.Empty(); }

    // Runs the handlers; `where` names the boundary in log lines.
    void Invoke(const char* where) const { list_.InvokeAs(where); }

  private:
    platform::Event<> list_;
};

}  // namespace platform::widgets
