#pragma once
// A crop field. Its look follows its one production slot: none while empty,
// then seed, bud, young and harvest as the slot counts down. Seeds and the
// harvest basket are dragged over it from the farm screen's balloons.
#include <cstdint>
#include <optional>
#include <string>

#include "data/records/UserItem.h"
#include "map/objects/MapObject.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

class Field : public MapObject, public platform::physics2d::TriggerReceiver2D {
  public:
    enum class State : std::int32_t {
        none = 0,
        seed = 1,
        bud = 2,
        young = 3,
        harvest = 4,
    };

    // The current look; never stored in the record.
    State stateSave = State::none;
    // The field's skeleton: the first skeleton among the children.
    platform::skeleton::SkeletonAnimation* init = nullptr;

    // The first production slot; empty when not placed or there is none.
    std::optional<::Data::UserCrafting> userCrafting() const;
    // The crop being grown; empty without a slot.
    std::string itemCode() const;
    // The resting animation of a state ("{code}3young", "{code}5harvest" for
    // the two that play an animation first); "null" without a crop. A value
    // outside the enumeration is a NotStateException.
    std::string animationName(State value) const;

    State state() const { return stateSave; }
    void SetState(State value);

    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;
    void OnTriggerEnter2D(platform::physics2d::Collider2D& self,
                          platform::physics2d::Collider2D& other) override;

    // The growth step (every frame on the own farm).
    void Grow();

  protected:
    void OnEnter() override;
    void OnUpdate() override;

  private:
    void lookUpInit();
    void sow(const ::Data::Crafting& recipe);
    void harvest();
    void onComplete();

    bool subscribed_ = false;
};

// The falling-item effect shown when a seed, feed or material goes into a map
// object, at a point of the current screen.
struct PlantAnimation {
    static void StartAnimation(const std::string& code, platform::engine::Vector3 position);
};

}  // namespace MapObjects
