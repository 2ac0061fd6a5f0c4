#pragma once
// Named render layers (0 to 31). Layer 0 is "Default"; the game names the rest
// it uses (Define) before templates that refer to them by name are loaded.
#include <cstdint>
#include <string>

namespace platform::engine {

class Layers {
  public:
    static constexpr std::int32_t kCount = 32;

    // Names a layer; an index outside 0 to 31 or an empty name is an
    // ArgumentException.
    static void Define(std::int32_t layer, const std::string& name);
    // The layer of that name, or -1.
    static std::int32_t NameToLayer(const std::string& name);
    // The layer's name, or "" when it has none.
    static std::string LayerToName(std::int32_t layer);
    // Back to only "Default".
    static void Reset();
};

}  // namespace platform::engine
