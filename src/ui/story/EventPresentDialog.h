#pragma once
// The notice of event rewards just granted.
#include "foundation/Types.h"

namespace Tarvel::UI {

class EventPresentDialog {
  public:
    // The opening record of the notice.
    struct Parameter {
        Tarvel::String Title;
        Tarvel::String Description;

        bool operator==(const Parameter&) const = default;
    };
};

}  // namespace Tarvel::UI
