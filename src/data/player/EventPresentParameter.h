#pragma once
// The opening record of the event reward notice: what the player record fills
// when it grants event reward tiers, and the notice shows.
#include "foundation/Types.h"

namespace Tarvel::UI {

struct EventPresentDialogParameter {
    Tarvel::String Title;
    Tarvel::String Description;

    bool operator==(const EventPresentDialogParameter&) const = default;
};

}  // namespace Tarvel::UI
