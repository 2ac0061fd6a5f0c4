#pragma once
// An animal barn. Built on a timer and opened by a tap, it then keeps up to
// four animals of one kind: hidden Animal children, one per production slot of
// the placed entry. Its state is stored in the placed entry on every change.
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "data/records/EnumMembers.h"
#include "map/objects/MapObject.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

class Animal;

class Barn : public MapObject {
  public:
    enum class State : std::int32_t {
        none = 0,
        koujichu = 1,  // under construction
        complete = 2,  // built, not yet opened
        open = 3,      // opening
        wait = 4,      // in use
    };

    State stateSave = State::none;
    // The construction and opening skeleton ("init"), the finished barn
    // ("fix") and the animals, hidden ones included, in hierarchy order.
    platform::skeleton::SkeletonAnimation* init = nullptr;
    platform::engine::SceneObject* fix = nullptr;
    std::vector<Animal*> animal;

    // The width of the entry's item size; a plain error "barn not code:" and
    // the object's name without an entry or item row.
    std::int32_t size() const;
    // The item code of the animal the barn keeps (its item's first recipe's
    // product); empty when anything on the way is missing.
    std::string AnimalCode() const;
    // "1koujichu{size}", "2complete{size}", "3open{size}"; NotStateException
    // for the other states.
    std::string animationName(State value) const;

    State state() const { return stateSave; }
    // Stores the state in the placed entry (own farm only), then shows it.
    // Runs even when the state does not change.
    void SetState(State value);

    // Adds one animal of that item (a bought animal dropped on the barn).
    void AddAnimal(const ::Data::Item& item);

    void CheckOrderLayer() override;
    void SetMapState(MapState mapState, const ::Data::Item& item) override;
    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;

  protected:
    void OnCreate() override;
    void OnEnter() override;
    void OnUpdate() override;

  private:
    void collect();
    void onComplete();
    void showAnimals(const std::optional<::Data::Item>& item);
    std::size_t slotCount() const;
};

}  // namespace MapObjects

template <>
struct Data::EnumMemberCount<MapObjects::Barn::State> : std::integral_constant<std::int32_t, 5> {};
