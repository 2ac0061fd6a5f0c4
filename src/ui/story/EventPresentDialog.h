#pragma once
// The notice of event rewards just granted.
#include "data/player/EventPresentParameter.h"

namespace Tarvel::UI {

class EventPresentDialog {
  public:
    // The opening record of the notice, as the player record fills it.
    using Parameter = EventPresentDialogParameter;
};

}  // namespace Tarvel::UI
