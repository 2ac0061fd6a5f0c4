#pragma once
// The full-screen colour fade.
#include <cstdint>

namespace Tarvel {

class CameraFade {
  public:
    // Stages of a fade.
    enum class FadeState : std::int32_t {
        Start = 0,   // a fade begins; never reported
        Keep = 1,    // the colour has been reached and is held
        Finish = 2,  // the hold is over; the overlay goes away
    };
};

}  // namespace Tarvel
