#pragma once
// The wagon building on the farm (not the sale-slot record Data::Wagon): a
// tap opens the wagon view of the displayed farm. It is the one object that
// answers on another player's farm.
#include <cstdint>
#include <string>

#include "map/objects/MapObject.h"

namespace platform::skeleton {
class SkeletonAnimation;
}

namespace MapObjects {

class Wagon : public Unique {
  public:
    enum class State : std::int32_t {
        wait = 0,
    };

    State state() const { return stateSave_; }
    void set_state(State value);
    static std::string animationName(State state);
    // Glides the camera to the wagon, then opens the wagon view; the
    // storage-full dialogs call it too.
    void OpenWagon();

    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;
    bool IsWagon() const override { return true; }

    void OnEnter() override;

  protected:
  private:
    State stateSave_ = State::wait;
    platform::skeleton::SkeletonAnimation* skeleton_ = nullptr;
};

}  // namespace MapObjects
