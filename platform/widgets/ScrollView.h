#pragma once
// A scroll view: its content is the scroll view object's own subtree, seen
// through the clipping panel on the same object. Moving the content moves the
// object's local position and shifts the panel's clip offset the opposite way,
// so the visible window stays in place. A scroll view without a panel gets one
// when it is created.
#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace platform::widgets {

class Panel;

class ScrollView : public engine::Component {
  public:
    enum class Movement { Horizontal, Vertical, Unrestricted };

    Movement GetMovement() const { return movement_; }
    void SetMovement(Movement movement) { movement_ = movement; }

    // The panel on the same object, or null.
    Panel* GetPanel() const;
    // The panel's view size; a scroll view without a panel is an
    // InvalidOperationException.
    engine::Vector2 ViewSize() const;

    // The content position: the scroll view object's local position.
    engine::Vector3 ContentPosition() const;
    // Moves the content by the offset (see above).
    void MoveRelative(engine::Vector3 offset);

    // "movement": "Horizontal", "Vertical" or "Unrestricted".
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnCreate() override;

  private:
    Movement movement_ = Movement::Horizontal;
};

}  // namespace platform::widgets
