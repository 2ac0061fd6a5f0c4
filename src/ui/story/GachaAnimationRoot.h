#pragma once
// The gacha reveal scene.
#include <cstdint>

namespace Tarvel::UI {

class GachaAnimationRoot {
  public:
    // The gacha tab and the kind of the last draw.
    enum class GachaType : std::int32_t {
        CHARACTER = 0,  // story tab
        DECORATION = 1,
        EVENT = 2,  // limited tab
    };
};

}  // namespace Tarvel::UI
