#pragma once
// The player's house: wears the event skin while an event runs (chosen when
// it enters the map), shows the challenge marker while a reached challenge
// goal waits to be collected, and opens the challenge list on a tap.
#include <cstdint>
#include <string>

#include "map/objects/MapObject.h"

namespace platform::skeleton {
class SkeletonAnimation;
}
namespace platform::render {
class ParticleSystem;
}

namespace MapObjects {

class Home : public Unique {
  public:
    enum class State : std::int32_t {
        wait = 0,
    };

    State state() const { return stateSave_; }
    void set_state(State value);
    static std::string animationName(State state);
    // Shows the marker and its sparkle when a goal is reached and not taken.
    void checkChallenge();

    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;

    void OnEnter() override;

  private:
    State stateSave_ = State::wait;
    platform::skeleton::SkeletonAnimation* skeleton_ = nullptr;
    platform::skeleton::SkeletonAnimation* challenge_ = nullptr;
    platform::render::ParticleSystem* particle_ = nullptr;
};

}  // namespace MapObjects
