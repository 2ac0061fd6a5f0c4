#pragma once
// The farm's spots for the avatar and the visiting story characters, their
// controller and the gateways through which characters come and go.
//
// At every map load the controller empties every spot, creates the avatar on
// the spot "player" and, on the own farm only, five characters on random
// spots; then, on the own farm only, a swap timer sends one character out
// through a gateway and brings another in every 2 to 15 seconds.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Ref.h"
#include "platform/rx/Disposable.h"

namespace MapObjects {

class Hero;

// One spot: hosts the character of its code, or the avatar for "player".
class Transport : public platform::engine::Component {
  public:
    static constexpr const char* kPlayer = "player";

    std::string heroCode;

    // The character created for this spot; null while the spot is empty.
    MapObjects::Hero* Hero() const;
    // The spot holds a character (or the avatar) as a child.
    bool Occupied() const;

    // Removes the spot's character (or the avatar).
    void Clear();
    // Creates the spot's character and stands it on the spot.
    void Pop();
    // Creates the character at a random gateway and walks it to the spot.
    void Entrance();
    // Walks the spot's character to a random gateway, where it is removed.
    void Exit();

    // "heroCode".
    void ReadProperties(const nlohmann::json& properties) override;

  private:
    MapObjects::Hero* createHero();

    platform::engine::Ref<MapObjects::Hero> hero_;
};

// A place where characters enter and leave the farm; it stands on a cell.
class Gateway : public platform::engine::Component {
  protected:
    void OnCreate() override;
    void OnStart() override;
};

class TransportController : public platform::engine::Component {
  public:
    // The number of characters placed at a load of the own farm.
    static constexpr std::size_t kCharacters = 5;

    static TransportController* Instance();

    // Refills the spots from the displayed farm (the map calls it at the end
    // of every load). The previous load's swap timer ends here.
    void Load();
    // The spots: the Transport components among the active descendants.
    std::vector<Transport*> Spots() const;
    // Whether the swap timer is armed.
    bool TimerRunning() const { return static_cast<bool>(timer_); }

  protected:
    void OnCreate() override;
    void OnDestroy() override;

  private:
    void timer();
    void swapHeroes();

    platform::rx::Disposable timer_;
};

}  // namespace MapObjects
