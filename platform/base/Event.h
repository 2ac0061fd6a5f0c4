#pragma once
// A small multicast event: handlers added with Add (or +=) run in order of
// addition. Handlers may add or remove handlers while the event runs; the
// running invocation uses the list as it was when it started.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    Token Add(Handler h) {
        auto next = std::make_shared<List>(list_ ? *list_ : List{});
        const Token t = ++lastToken_;
        next->push_back({t, std::move(h)});
        list_ = std::move(next);
        return t;
    }
    Event& operator+=(Handler h) {
        Add(std::move(h));
        return *this;
    }
    void Remove(Token t) {
        if (!list_) return;
        auto next = std::make_shared<List>();
        for (auto& e : *list_)
            if (e.token != t) next->push_back(e);
        list_ = std::move(next);
    }
    void Clear() { list_.reset(); }
    bool Empty() const { return !list_ || list_->empty(); }
    std::size_t Count() const { return list_ ? list_->size() : 0; }

    void Invoke(Args... args) const {
        const auto snapshot = list_;
        if (!snapshot) return;
        for (const auto& e : *snapshot) e.handler(args...);
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    using List = std::vector<Entry>;
    std::shared_ptr<const List> list_;
    Token lastToken_ = 0;
};

}  // namespace platform
