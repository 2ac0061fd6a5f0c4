#include "ui/story/StoryClock.h"

#include <algorithm>

namespace Tarvel::UI {

StoryClock::Handle StoryClock::After(float seconds, std::function<void()> action) {
    const Handle h = next_++;
    // A small margin so that sums of frame times reach the wait they were
    // meant to fill (60 frames of 1/60 s end a 1-second wait).
    waits_.push_back({h, now_ + std::max(0.0f, seconds) - 1e-6, nullptr, std::move(action)});
    return h;
}

StoryClock::Handle StoryClock::When(std::function<bool()> condition, std::function<void()> action) {
    const Handle h = next_++;
    waits_.push_back({h, 0, std::move(condition), std::move(action)});
    return h;
}

void StoryClock::Cancel(Handle handle) {
    std::erase_if(waits_, [&](const Wait& w) { return w.handle == handle; });
}

bool StoryClock::IsPending(Handle handle) const {
    return std::any_of(waits_.begin(), waits_.end(),
                       [&](const Wait& w) { return w.handle == handle; });
}

void StoryClock::Advance(float deltaSeconds) {
    now_ += deltaSeconds;
    const Handle last = next_;
    for (std::size_t i = 0; i < waits_.size();) {
        Wait& w = waits_[i];
        const bool ready = w.handle < last && (w.condition ? w.condition() : now_ >= w.due);
        if (!ready) {
            ++i;
            continue;
        }
        std::function<void()> action = std::move(w.action);
        waits_.erase(waits_.begin() + static_cast<std::ptrdiff_t>(i));
        if (action) action();
        // The action may have added or cancelled waits: look again from the start.
        i = 0;
    }
}

}  // namespace Tarvel::UI
