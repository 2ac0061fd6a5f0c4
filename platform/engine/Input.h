#pragma once
// Injected touch input. Tests and the play driver inject touches between
// frames; Frame() turns them into the touches of that frame, which stay
// readable until the next frame starts.
//
// Fingers are tracked from Began to Ended or Canceled: a finger that is held
// without a new injection appears in every later frame as Stationary at its
// last position, after the injected touches (in the order the fingers began).
// Each touch carries its movement since the finger's previous touch
// (deltaPosition) and the distance it has travelled since it began
// (totalTravel, the sum of the movements' lengths). A Moved, Stationary or
// Ended touch of a finger that never began starts tracking it there.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/base/Math.h"

namespace platform::engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    Touch() = default;
    Touch(std::int32_t id, TouchPhase ph, Vector2 pos) : fingerId(id), phase(ph), position(pos) {}
    Touch(std::int32_t id, TouchPhase ph, Vector2 pos, Vector2 delta, float travel)
        : fingerId(id), phase(ph), position(pos), deltaPosition(delta), totalTravel(travel) {}

    std::int32_t fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vector2 position;  // screen pixels, origin at the bottom left
    // Filled by the engine; what an injected touch carries here is ignored.
    Vector2 deltaPosition;
    float totalTravel = 0;
    bool operator==(const Touch&) const = default;
};

class Input {
  public:
    // Queues a touch for the next frame (main thread).
    static void Inject(const Touch& touch);
    // The touches of the current frame: the injected ones in injection order,
    // then the held fingers.
    static const std::vector<Touch>& Touches();
    static std::size_t TouchCount() { return Touches().size(); }
    // Fingers down after the current frame's touches.
    static std::size_t HeldCount();

    // A function run at the end of every BeginFrame, once the frame's touches
    // are readable: the widget toolkit's input router. An empty one removes it.
    using Router = std::function<void()>;
    static void SetRouter(Router router);

    // Engine use: start of a frame, and reset.
    static void BeginFrame();
    static void Reset();
};

}  // namespace platform::engine
