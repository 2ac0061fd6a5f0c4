#pragma once
// A fruit tree. Each cycle queues two to four fruit slots; ripe fruits hang in
// the skeleton slots "empty1" to "empty4" until the basket is dragged over the
// tree. After four harvests it bears no more until the clearing tool removes
// it. The cycle counter is the placed entry's OperationCount.
#include <cstdint>
#include <memory>
#include <string>

#include "map/objects/MapObject.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/skeleton/Atlas.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

class FarmTree : public MapObject, public platform::physics2d::TriggerReceiver2D {
  public:
    enum class State : std::int32_t {
        nil = 0,
        plant = 1,
        bud = 2,
        grow = 3,
        wait = 4,
        harvest = 5,
        wither = 6,
        none = 7,
        remove = 8,
    };

    State stateSave = State::nil;
    platform::skeleton::SkeletonAnimation* skeleton = nullptr;
    // The fruit pictures ("img_tree_{product}").
    std::shared_ptr<platform::skeleton::AtlasAsset> atlas;

    // A NotStateException outside the enumeration.
    static std::string animationName(State value);
    State state() const { return stateSave; }
    // Sets the state's animation (looping only when ripe), even when the state
    // does not change.
    void SetState(State value);

    void SetMapState(MapState mapState, const ::Data::Item& item) override;
    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;
    void OnTriggerEnter2D(platform::physics2d::Collider2D& self,
                          platform::physics2d::Collider2D& other) override;

    // Starts the next fruit cycle.
    void startTree();
    // Shows the fruit of every finished slot.
    void createSprite();
    void createSprite(const ::Data::Crafting& recipe, std::int32_t position);
    // The growth step (every frame on the own farm).
    void Grow();

  protected:
    void OnEnter() override;
    void OnUpdate() override;

  private:
    platform::skeleton::SkeletonAnimation* lookUp();
    void harvest();
    void remove();
    void removeFromRecord();
};

}  // namespace MapObjects
