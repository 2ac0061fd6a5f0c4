#pragma once
// Decorative motion of clouds (bobbing up and down) and sea sand (swaying
// sideways): a sine of period 20 s around the world position at start.
#include <cstdint>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"

class SingleMoveStaticInterval : public platform::engine::Component {
  public:
    enum class MoveType : std::int32_t {
        NoneMove = 0,
        CloudUpDown = 1,
        SeaSandLeftRight = 2,
    };
    platform::engine::Vector2 initPos{0, 0};
    float sumTime = 0;
    MoveType moveType = MoveType::NoneMove;

    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnStart() override;
    void OnUpdate() override;
};
