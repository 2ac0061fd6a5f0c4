#include "platform/widgets/ScrollView.h"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/Errors.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/JsonRead.h"
#include "platform/widgets/Panel.h"

namespace platform::widgets {

Panel* ScrollView::GetPanel() const {
    return GetComponent<Panel>();
}

engine::Vector2 ScrollView::ViewSize() const {
    const Panel* panel = GetPanel();
    if (!panel) throw InvalidOperationException("The scroll view has no panel");
    return panel->ViewSize();
}

engine::Vector3 ScrollView::ContentPosition() const {
    return GetTransform().LocalPosition();
}

void ScrollView::MoveRelative(engine::Vector3 offset) {
    auto& t = GetTransform();
    t.SetLocalPosition(t.LocalPosition() + offset);
    if (Panel* panel = GetPanel()) {
        const auto co = panel->ClipOffset();
        panel->SetClipOffset({co.x - offset.x, co.y - offset.y});
    }
}

void ScrollView::OnCreate() {
    if (!GetPanel()) Object().AddComponent<Panel>();
}

void ScrollView::ReadProperties(const nlohmann::json& p) {
    std::string movement;
    json::Read(p, "movement", movement);
    if (movement == "Horizontal")
        movement_ = Movement::Horizontal;
    else if (movement == "Vertical")
        movement_ = Movement::Vertical;
    else if (movement == "Unrestricted")
        movement_ = Movement::Unrestricted;
    else if (!movement.empty())
        throw FormatException(
            "property 'movement' must be \"Horizontal\", \"Vertical\" or \"Unrestricted\"");
}

}  // namespace platform::widgets
