#pragma once
// A producing building. Built on a timer and opened by a tap, it then turns
// materials into goods: a product chosen in its balloon is reserved as one
// more production slot behind the queued ones, and a tap collects one finished
// product. Finished products show in the skeleton slots "empty1" to "empty5"
// of the "fix" skeleton. Its state is stored in the placed entry.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "data/records/EnumMembers.h"
#include "map/objects/MapObject.h"
#include "platform/skeleton/Atlas.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

class Incubator : public MapObject {
  public:
    enum class State : std::int32_t {
        none = 0,
        koujichu = 1,  // under construction
        complete = 2,  // built, not yet opened
        open = 3,      // opening
        wait = 4,      // idle
        making = 5,    // producing
    };

    State stateSave = State::none;
    platform::skeleton::SkeletonAnimation* init = nullptr;
    platform::skeleton::SkeletonAnimation* fix = nullptr;
    // The product pictures, named by product code.
    std::shared_ptr<platform::skeleton::AtlasAsset> atlas;

    // The width of the entry's item size; a plain error "incubator not code:"
    // and the object's name without an entry or item row.
    std::int32_t size() const;
    // NotStateException for none and values outside the enumeration.
    std::string animationName(State value) const;
    State state() const { return stateSave; }
    // Stores the state in the placed entry (own farm only), then shows it.
    void SetState(State value);

    // Shows a finished product at a place (0 to 4); further places show
    // nothing.
    void createSprite(const ::Data::Crafting& recipe, std::int32_t position);
    // The balloon's reservation: queue the chosen product.
    void Reserve(const std::optional<::Data::Item>& product);
    // The per-frame step of the own farm.
    void Work();

    void CheckOrderLayer() override;
    void SetMapState(MapState mapState, const ::Data::Item& item) override;
    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;

  protected:
    void OnCreate() override;
    void OnEnter() override;
    void OnUpdate() override;

  private:
    void lookUp();
    void onComplete();
    bool collectOne();
};

}  // namespace MapObjects

template <>
struct Data::EnumMemberCount<MapObjects::Incubator::State>
    : std::integral_constant<std::int32_t, 6> {};
