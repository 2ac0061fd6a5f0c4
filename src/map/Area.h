#pragma once
// The container of one map layer: the ground pieces hang under the background
// area, every map object and walker under the foreground area.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>

#include "data/MapData.h"
#include "platform/engine/Component.h"

namespace Tarvel::Map {

class Area : public platform::engine::Component {
  public:
    enum class Category : std::int32_t {
        Background = 0,  // the ground tiles
        Foreground = 1,  // every map object and walker
    };

    // Set when the area is created (a template's "category": the number or the
    // member's name).
    Category category = Category::Background;

    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    // A background area switches the grid outline of every ground piece
    // below it from the owner's grid option, once.
    void OnStart() override;
};

}  // namespace Tarvel::Map
