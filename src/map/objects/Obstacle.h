#pragma once
// An obstacle (rock, stump, mushroom, pond, wild tree) cleared with one tool:
// a tap opens the tool balloon over it and marks it; dragging the matching
// tool sprite onto the marked obstacle spends one tool and removes it.
// Obstacles answer only once the tutorial is complete, and not while they
// stand on a locked-land patch that is still there.
#include <cstdint>
#include <string>

#include "map/objects/MapObject.h"
#include "platform/physics2d/Collider2D.h"

namespace platform::skeleton {
class SkeletonAnimation;
}
namespace Tarvel::Map {
class Sprite;
}

namespace MapObjects {

class Obstacle : public MapObject, public platform::physics2d::TriggerReceiver2D {
  public:
    enum class State : std::int32_t {
        wait = 0,
        remove = 1,
    };

    // This obstacle was the last one tapped; only then does a tool act on it.
    bool isClicked = false;

    State state() const { return stateSave_; }
    void set_state(State value);
    static std::string animationName(State state);

    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;
    // A dragged tool sprite enters the obstacle.
    void OnTriggerEnter2D(platform::physics2d::Collider2D& self,
                          platform::physics2d::Collider2D& other) override;

    void OnEnter() override;

  private:
    bool onLockedLand() const;
    void remove(platform::engine::Ref<Tarvel::Map::Sprite> sprite);

    State stateSave_ = State::wait;
    platform::skeleton::SkeletonAnimation* skeleton_ = nullptr;
};

}  // namespace MapObjects
