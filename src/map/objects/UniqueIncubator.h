#pragma once
// A one-per-farm producer (the beach, the mountain, the fishing spot). It
// starts locked; a tap offers to unlock it for its coin price, then it is built
// on a timer and opened like a producing building. A material dropped on it
// starts a batch of productions with random products; when the first is due
// the batch is shown all at once and each tap collects one product. Its state
// is stored in the placed entry.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "data/records/EnumMembers.h"
#include "map/objects/MapObject.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/skeleton/Atlas.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

// The product-hop effect on a producer's template: plays, then runs the
// callback. The screens' effect component implements it.
class HopEffect {
  public:
    virtual ~HopEffect() = default;
    virtual void Play(std::function<void()> callback) = 0;
};

class UniqueIncubator : public Unique, public platform::physics2d::TriggerReceiver2D {
  public:
    enum class State : std::int32_t {
        nouse = 0,     // locked
        koujichu = 1,  // under construction
        complete = 2,  // built, not yet opened
        open = 3,      // opening
        wait = 4,      // idle
        making = 5,    // producing
        reward = 6,    // products ready
    };

    State stateSave = State::nouse;
    // The building (first skeleton) and its construction (last skeleton).
    platform::skeleton::SkeletonAnimation* skeleton = nullptr;
    platform::skeleton::SkeletonAnimation* init = nullptr;
    std::shared_ptr<platform::skeleton::AtlasAsset> atlas;
    HopEffect* specialAnimation = nullptr;

    // A NotStateException outside the enumeration.
    static std::string animationName(State value);
    State state() const { return stateSave; }
    void SetState(State value);

    // Shows a product at a place (0 to 3); further places show nothing.
    void createSprite(const ::Data::Crafting& recipe, std::int32_t position);
    // Starts a timer due when the first production is done.
    void craftingTimer();

    bool OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) override;
    void OnTriggerEnter2D(platform::physics2d::Collider2D& self,
                          platform::physics2d::Collider2D& other) override;

  protected:
    UniqueIncubator() = default;
    void OnCreate() override;
    void OnEnter() override;
    void OnUpdate() override;

  private:
    void lookUp();
    bool unlock();
    void collect();
    void startBatch(const ::Data::Material& line, const std::vector<::Data::Crafting>& recipes);
    std::string code() const;
};

class Beach final : public UniqueIncubator {};
class Mountain final : public UniqueIncubator {};
class Fishing final : public UniqueIncubator {};

}  // namespace MapObjects

template <>
struct Data::EnumMemberCount<MapObjects::UniqueIncubator::State>
    : std::integral_constant<std::int32_t, 7> {};
