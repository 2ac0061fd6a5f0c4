#pragma once
// The full-screen video player, as a headless stand-in component: activating it
// prepares the clip, reports Ready at the next frame and starts playing, and
// reports End once the clip's length has passed in game time.
//
// Template properties: "clip" (a name), "length" (seconds), "playOnAwake".
#include <string>

#include "platform/base/Event.h"
#include "platform/engine/Component.h"

namespace platform::device {

class VideoPlayer : public engine::Component {
  public:
    Event<> Ready;
    Event<> End;

    void SetClip(std::string name, double lengthSeconds);
    const std::string& ClipName() const { return clip_; }
    double Length() const { return length_; }
    bool PlayOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool on) { playOnAwake_ = on; }

    // Prepares and plays from the start (again when it ran before).
    void Play();
    void Stop();
    bool IsPrepared() const { return state_ == State::Playing || state_ == State::Ended; }
    bool IsPlaying() const { return state_ == State::Playing; }
    bool HasEnded() const { return state_ == State::Ended; }

    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

  private:
    enum class State { Idle, Preparing, Playing, Ended };
    std::string clip_;
    double length_ = 0;
    bool playOnAwake_ = true;
    State state_ = State::Idle;
    double startedAt_ = 0;
};

// Registers "VideoPlayer" and "WebView" for templates.
void RegisterComponents();

}  // namespace platform::device
