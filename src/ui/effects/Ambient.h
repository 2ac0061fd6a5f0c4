#pragma once
// Ambient motion of decorative objects: back-and-forth travel with turning and
// growing, a steady spin, a constant world size and a one-shot size setter.
#include "platform/base/Math.h"
#include "platform/engine/Component.h"

class SingleMoveIntervalObj : public platform::engine::Component {
  public:
    float rotateSpeed = 1;
    bool rotateFlg = false;
    float moveSpeed = 1;
    bool moveFlg = false;
    float scaleSpeed = 0.1f;
    bool scaleFlg = false;
    bool vertically = true;
    float intervalTime = 2;
    std::int32_t switchType = 0;
    platform::engine::Vector2 initPos{0, 0};
    platform::engine::Vector2 movePos{0, 0};
    platform::engine::Vector2 maxPos{0, 0};

    // Reverses turning, travel and growing together.
    void Return();
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnStart() override;
    void OnUpdate() override;
};

// One degree a frame about z.
class rotateZ : public platform::engine::Component {
  protected:
    void OnUpdate() override;
};

// Keeps the world scale the object had at start.
class ScaleSet : public platform::engine::Component {
  public:
    platform::engine::Vector3 defaultScale{1, 1, 1};

  protected:
    void OnStart() override;
    void OnUpdate() override;
};

// Applies a size and a height once per activation, then deactivates itself.
class CharacterSizeSetting : public platform::engine::Component {
  public:
    float size = 1;
    float height = 0;
    void setValue(float s, float h) {
        size = s;
        height = h;
    }
    void transfomeUpdate();
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnUpdate() override;
};

void RegisterAmbientMotion();
