#pragma once
// The silo (crops) and the warehouse (goods): one-per-farm storage buildings.
// A tap opens the contents dialog; a rise of the own player's capacity plays
// the expansion once and then flies a trail to the header's storage counter.
// Both can be lifted and moved. The state lives in memory only.
#include <cstdint>
#include <string>

#include "data/player/User.h"
#include "map/MapScreen.h"
#include "map/objects/MapObject.h"

namespace platform::skeleton {
class SkeletonAnimation;
}

namespace MapObjects {

// What the silo and the warehouse share; they differ in the capacity topic
// they follow, the header counter of the trail and the dialog they open.
class StorageBuilding : public Unique {
  public:
    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;
    void OnEnter() override;

  protected:
    // States: 0 idle ("1wait", looping), 1 expansion ("2dev", once).
    static constexpr std::int32_t kWait = 0;
    static constexpr std::int32_t kDev = 1;
    static std::string animationNameOf(std::int32_t state);

    void setStateValue(std::int32_t value);
    std::int32_t stateValue() const { return stateSave_; }

    virtual ::Data::User::Target topic() const = 0;
    virtual Tarvel::Map::IconTarget trailTarget() const = 0;
    virtual void open(platform::engine::Vector3 viewport, std::int32_t index) = 0;

  private:
    std::int32_t stateSave_ = kWait;
    platform::skeleton::SkeletonAnimation* skeleton_ = nullptr;
};

class Silo : public StorageBuilding {
  public:
    enum class State : std::int32_t {
        wait = 0,
        dev = 1,
    };
    State state() const { return static_cast<State>(stateValue()); }
    void set_state(State value) { setStateValue(static_cast<std::int32_t>(value)); }
    static std::string animationName(State state) {
        return animationNameOf(static_cast<std::int32_t>(state));
    }

  protected:
    ::Data::User::Target topic() const override { return ::Data::User::Target::MaxSilo; }
    Tarvel::Map::IconTarget trailTarget() const override { return Tarvel::Map::IconTarget::SILO; }
    void open(platform::engine::Vector3 viewport, std::int32_t index) override {
        Tarvel::Map::Screen().Request(Ask::OpenBuilding{Ask::Building::Silo, viewport, index});
    }
};

}  // namespace MapObjects
