#pragma once
// The typewriter effect on the label of its object: the label's characters
// appear one after another at a rate in characters per second of game time.
// Enabling the component (or Restart) starts from the first character;
// Finish shows the whole text at once. When the whole text has been written
// (or Finish was called while writing) the finish actions run, each inside the
// callback boundary. A restart on an empty text writes nothing: it is not
// writing and runs no finish action.
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Component.h"
#include "platform/widgets/Callbacks.h"
#include "platform/widgets/Clone.h"

namespace platform::widgets {

class Label;

class Typewriter : public engine::Component, public Cloneable {
  public:
    float CharsPerSecond() const { return rate_; }
    // Values of 0 or less show the text at once.
    void SetCharsPerSecond(float rate) { rate_ = rate; }

    void Restart();
    void Finish();
    bool IsWriting() const { return writing_; }

    Callbacks& OnFinished() { return onFinished_; }

    // "charsPerSecond".
    void ReadProperties(const nlohmann::json& properties) override;

    std::shared_ptr<engine::Component> CloneComponent() const override { return CloneWith(*this); }
    void CopyFrom(const Typewriter& o) { rate_ = o.rate_; }

  protected:
    void OnEnable() override;
    void OnUpdate() override;

  private:
    Label* Target() const;
    void Complete();

    float rate_ = 20;
    bool writing_ = false;
    double started_ = 0;
    Callbacks onFinished_;
};

}  // namespace platform::widgets
