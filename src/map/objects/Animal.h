#pragma once
// An animal kept in a barn: animal i shows production slot i of the barn's
// placed entry (its Index is that slot). It is fed by dragging feed over it and
// collected with the basket. A bought animal dragged from the build menu is an
// Animal too: it looks for a barn of its kind under the finger and, when
// dropped there, asks that barn to add an animal.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "data/records/Item.h"
#include "data/records/UserItem.h"
#include "map/objects/MapObject.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

class Barn;

class Animal : public MapObject, public platform::physics2d::TriggerReceiver2D {
  public:
    enum class State : std::int32_t {
        wait = 0,
        making = 1,
        harvest = 2,
    };

    State stateSave = State::wait;
    platform::skeleton::SkeletonAnimation* skeleton = nullptr;
    // The animal's item (its feed recipes), set by the barn.
    std::optional<::Data::Item> Item;
    // While a bought animal is dragged: the barn of its kind it is over.
    Barn* selectedBarn = nullptr;

    // "1wait", "2making", "3harvest"; NotStateException otherwise.
    static std::string animationName(State value);
    State state() const { return stateSave; }
    // Loops the state's animation, even when the state does not change.
    void SetState(State value);
    // The barn among the ancestors; null for a dragged animal.
    Barn* barn();
    // The barn's slot number Index; empty without a barn or slot.
    std::optional<::Data::UserCrafting> userCrafting();

    bool IsDragSmooth() const override { return true; }
    void CheckMap(const std::vector<Tarvel::Map::MapData>* lockField,
                  const std::optional<::Data::Item>& item = std::nullopt) override;
    void CheckOrderLayer() override;
    void SetMapState(MapState mapState, const ::Data::Item& item) override;
    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;
    void OnTriggerEnter2D(platform::physics2d::Collider2D& self,
                          platform::physics2d::Collider2D& other) override;
    void OnTriggerExit2D(platform::physics2d::Collider2D& self,
                         platform::physics2d::Collider2D& other) override;

    // The production step (every frame, on every farm).
    void Produce();

  protected:
    void OnEnter() override;
    void OnUpdate() override;

  private:
    void feed(const ::Data::Crafting& recipe, bool lastItemCheck);
    void collect();

    Barn* parentBarn = nullptr;
};

}  // namespace MapObjects
