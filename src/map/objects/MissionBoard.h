#pragma once
// The mission board. A placed board starts locked; a tap offers to unlock it
// for its coin price, after which it is built on a timer and opened by a tap.
// Then it offers one mission at a time: a tap opens the multi board; when the
// mission is handed in or its time runs out, the balloon takes off (40 s),
// stays away for the away time and comes back (10 s) with the next mission.
// The state is kept in the placed entry, the away time in its finish time.
#include <cstdint>
#include <string>
#include <type_traits>

#include "data/records/EnumMembers.h"
#include "map/objects/MapObject.h"

namespace platform::skeleton {
class SkeletonAnimation;
}
namespace platform::render {
class ParticleSystem;
}

namespace MapObjects {

class MissionBoard : public Unique {
  public:
    enum class State : std::int32_t {
        nouse = 0,      // locked
        koujichu = 1,   // under construction
        complete = 2,   // built, not yet opened
        open = 3,       // opening
        wait = 4,       // a mission is offered
        transport = 5,  // the balloon takes off
        reward = 6,
        progress = 7,  // the balloon is away
        restart = 8,   // the balloon comes back
    };

    // Counter values: fully away, and where the return starts.
    static constexpr float kAway = 0.2f;
    static constexpr float kReturnFrom = 0.05f;
    // Where the balloon is shown after a reload while it is away.
    static constexpr float kReloadAway = 1.8f;
    // Seconds per unit of counter (0.2 takes 40 s).
    static constexpr float kSecondsPerUnit = 200;
    // The balloon's local position at counter c; (0, 1.8, 0) at home.
    static platform::engine::Vector3 FlightPosition(float c);

    State state() const { return stateSave_; }
    void set_state(State value);
    static std::string animationName(State state);
    float counter() const { return counter_; }

    // Sends the board's mission and lets the balloon take off.
    void delivery();

    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;

    void OnEnter() override;

  protected:
    void OnUpdate() override;

  private:
    void offerUnlock();
    void returnWhenBack();

    State stateSave_ = State::nouse;
    platform::skeleton::SkeletonAnimation* torso_ = nullptr;
    platform::skeleton::SkeletonAnimation* busket_ = nullptr;
    platform::skeleton::SkeletonAnimation* init_ = nullptr;
    platform::render::ParticleSystem* particle_ = nullptr;
    float counter_ = 0;
};

}  // namespace MapObjects

template <>
struct Data::EnumMemberCount<MapObjects::MissionBoard::State>
    : std::integral_constant<std::int32_t, 9> {};
