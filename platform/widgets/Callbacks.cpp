/*
 * Keeps handlers in a shared list that is replaced rather than edited: Add and Remove build a new
 * one, so an Invoke under way keeps walking its own snapshot.
 */
#include "platform/widgets/Callbacks.h"

#include <exception>
#include <string>

#include "platform/engine/Log.h"

namespace platform::widgets {

Callbacks::Token Callbacks::Add(Handler handler) {
    if (!handler) return 0;
    auto next = std::make_shared<List>(list_ ? *list_ : List{});
    const Token t = ++last_;
    next->push_back({t, std::move(handler)});
    list_ = std::move(next);
    return t;
}

// An empty handler leaves the list empty and returns 0.
Callbacks::Token Callbacks::Set(Handler handler) {
    list_.reset();
    return Add(std::move(handler));
}

bool Callbacks::Remove(Token token) {
    if (!list_) return false;
    auto next = std::make_shared<List>();
    for (const auto& e : *list_)
        if (e.token != token) next->push_back(e);
    const bool found = next->size() != list_->size();
    list_ = std::move(next);
    return found;
}

void Callbacks::Clear() {
    list_.reset();
}

void Callbacks::Invoke(const char* where) const {
    // Holds the list alive even if a handler clears it; changes made by handlers count from the
    // next invocation.
    const auto snapshot = list_;
    if (!snapshot) return;
    for (const auto& e : *snapshot) {
        // Caught per handler, so one failure does not stop the rest.
        try {
            e.handler();
        } catch (const std::exception& ex) {
            engine::Log::Error(std::string(where) + " failed: " + ex.what());
        } catch (...) {
            engine::Log::Error(std::string(where) + " failed: unknown error");
        }
    }
}

}  // namespace platform::widgets
