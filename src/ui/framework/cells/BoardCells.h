#pragma once
// The cells of the wish and mission boards: a quest slot (quest or waiting
// look) or an offer line of a mission; the offer hint shown while an icon is
// held; and the quest notice cell.
#include <optional>

#include "data/records/Quest.h"
#include "data/records/UserItem.h"
#include "platform/engine/Component.h"
#include "platform/widgets/InputHandler.h"

namespace Tarvel::UI::Cells {

class Mission : public platform::engine::Component {
  public:
    // The quest look of a wish-board slot.
    void SetQuest(const ::Data::UserCrafting& slot);
    // The waiting look.
    void SetTimer();
    // The cell shows the waiting look ("Coin" hidden).
    bool IsTimer() const;
    // The look of a mission's offer line.
    void SetOffer(const std::optional<::Data::Gift>& line, bool delivered);
};

class Offer : public platform::engine::Component, public platform::widgets::InputHandler {
  public:
    void HandlePress(bool pressed) override;
    void HandleClick() override;
};

class Notice : public platform::engine::Component {
  public:
    void SetQuest(const ::Data::Quest& quest);
};

}  // namespace Tarvel::UI::Cells
