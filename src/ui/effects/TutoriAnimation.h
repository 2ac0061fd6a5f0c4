#pragma once
// Moves its object along keyframes set in the layout: from where it stands to
// each keyframe's target in turn, each over its own time and easing curve,
// running the keyframe's events at its end and the callback after the last.
#include <functional>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/widgets/Curve.h"

struct AnimationData {
    float time = 0;
    platform::engine::Vector3 targetPosition;
    platform::widgets::Curve curve;
    std::vector<std::function<void()>> events;
};

class TutoriAnimation : public platform::engine::Component {
  public:
    platform::engine::Vector3 defPos;
    std::vector<AnimationData> animationDatas;
    bool isSetDefPos = true;
    std::function<void()> callback;

    void Play();
    void ReadProperties(const nlohmann::json& properties) override;

  private:
    platform::engine::Routine AllAnimation();
};
