#pragma once
// Three list cells of the farm screen and the reward screens: a wagon sale
// slot, a player of the friends list and one drawn decoration. Each fill finds
// its children by path below the cell; the cells keep no state.
#include <memory>

#include "data/player/User.h"
#include "data/records/PlayerState.h"
#include "data/records/ServerPayload.h"
#include "platform/engine/Component.h"
#include "ui/framework/NewMarks.h"

namespace Tarvel::UI::Cells {

// One wagon sale slot of the displayed farm (own or visited).
class Wagon : public platform::engine::Component {
  public:
    void SetWagon(const ::Data::Wagon& wagon);
    // The sold-out look after a visitor's purchase.
    void Sold();

  private:
    void Disable();
};

// One player of the friends list.
class Friend : public platform::engine::Component {
  public:
    void SetUser(const std::shared_ptr<::Data::User>& player);
    // Yellow follow button when the own record follows the player, else white.
    void checkShare(const ::Data::User& user);

    static constexpr platform::engine::Color kFollowed{1.0f, 0.92f, 0.016f, 1.0f};
    static constexpr platform::engine::Color kNotFollowed{1, 1, 1, 1};
    // Whether the own record follows that player id.
    static bool IsFollowed(std::int64_t userId);
};

// One drawn decoration of the gacha result.
class Gacha : public platform::engine::Component {
  public:
    // `marks` tells which codes the inventory did not hold before the draw
    // was applied.
    void SetDeco(const ::Data::Gacha& gacha, const NewMarks& marks);
};

void RegisterFarmCells();

}  // namespace Tarvel::UI::Cells
