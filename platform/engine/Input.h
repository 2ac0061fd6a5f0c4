#pragma once
// Injected touch input. Tests and the play driver inject touches between
// frames; Frame() turns them into the touches of that frame, which stay
// readable until the next frame starts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/Math.h"

namespace platform::engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    std::int32_t fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;  // screen pixels, origin at the bottom left
    bool operator==(const Touch&) const = default;
};

class Input {
  public:
    // Queues a touch for the next frame (main thread).
    static void Inject(const Touch& touch);
    // The touches of the current frame, in injection order.
    static const std::vector<Touch>& Touches();
    static std::size_t TouchCount() { return Touches().size(); }

    // A function run at the end of every BeginFrame, once the frame's touches
    // are readable: the widget toolkit's input router. An empty one removes it.
    using Router = std::function<void()>;
    static void SetRouter(Router router);

    // Engine use: start of a frame, and reset.
    static void BeginFrame();
    static void Reset();
};

}  // namespace platform::engine
