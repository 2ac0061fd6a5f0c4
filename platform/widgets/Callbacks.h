#pragma once
// An ordered list of handlers without arguments (click handlers, change
// handlers). The list can be replaced as a whole or added to. Invoking runs the
// handlers as the list was when the call began; what a handler throws is written
// to the engine log and the next handler still runs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform::widgets {

class Callbacks {
  public:
    using Handler = std::function<void()>;
    using Token = std::uint64_t;

    // Appends a handler (an empty function is ignored and gives token 0).
    Token Add(Handler handler);
    // Drops every handler and keeps only this one.
    Token Set(Handler handler);
    // False when no handler has that token.
    bool Remove(Token token);
    void Clear();
    std::size_t Count() const { return list_ ? list_->size() : 0; }
    bool Empty() const { return Count() == 0; }

    // Runs the handlers; `where` names the boundary in log lines.
    void Invoke(const char* where) const;

  private:
    struct Entry {
        Token token;
        Handler handler;
    };
    using List = std::vector<Entry>;
    // Replaced, never changed in place, so a running invocation keeps its copy.
    std::shared_ptr<const List> list_;
    Token last_ = 0;
};

}  // namespace platform::widgets
