#pragma once
// The wish board: a tap opens the solo board; a quest handed in there sends
// the basket off with the goods for 15 seconds, and it comes back with the
// reward, which the next tap collects. A quest handed in while a reward
// waits first collects that reward and leaves after the happy animation. The
// state is kept in the placed entry, so a farm reopened while the basket is
// away shows the reward waiting.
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

class QuestBoard : public Unique {
  public:
    enum class State : std::int32_t {
        wait = 0,       // basket home, quests open
        transport = 1,  // basket away
        reward = 2,     // basket back with the reward
        happy = 3,      // reward collected
    };

    // Seconds of a whole flight, and the basket's resting place.
    static constexpr float kFlightSeconds = 15;
    static constexpr platform::engine::Vector3 kBasketHome{1, -0.5f, 0};
    // The basket's local position at flight progress c (0 to 2).
    static platform::engine::Vector3 FlightPosition(float c);

    State state() const { return stateSave_; }
    void set_state(State value);
    static std::string animationName(State state);

    // Hands in quest slot key and sends the basket.
    void doTransport(std::int32_t key);
    // The solo board's delivery action: sends quest slot key off, or, while a
    // reward waits, collects it and sends key after the happy animation.
    void deliver(std::int32_t key);
    // Collects the handed-in quests' rewards.
    void doReward();
    float counter() const { return counter_; }
    std::int32_t nextKey() const { return nextKey_; }

    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;

    void OnEnter() override;

  protected:
    void OnUpdate() override;

  private:
    void departed();
    void showDeliveryError(std::int32_t key);

    State stateSave_ = State::wait;
    platform::skeleton::SkeletonAnimation* torso_ = nullptr;
    platform::skeleton::SkeletonAnimation* busket_ = nullptr;
    platform::render::ParticleSystem* particle_ = nullptr;
    float counter_ = 0;
    std::int32_t nextKey_ = -1;
};

}  // namespace MapObjects

template <>
struct Data::EnumMemberCount<MapObjects::QuestBoard::State>
    : std::integral_constant<std::int32_t, 4> {};
