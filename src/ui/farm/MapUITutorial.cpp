// The farm tutorial: its step runner, watchers, hints and level milestones.
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "ui/farm/MapUI.h"

namespace Tarvel::UI {

void MapUI::showTutorialDialog(double delay) {
    (void)delay;
}
void MapUI::itemWatcher() {}
void MapUI::mapWatcher() {}
void MapUI::levelMilestone() {}
void MapUI::ShowBarnFinger(MapObjects::MapObject* barn) {
    (void)barn;
}

void MapUI::showTapPlease(Vector3 position, Vector3 labelOffset) {
    if (SceneObject* finger = fingerGestureAnimation.Get())
        platform::engine::Engine::Destroy(finger);
    fingerGestureAnimation = nullptr;
    SceneObject* hint = tapPleaseAnimation.Get();
    if (!hint) return;
    hint->SetActive(true);
    hint->GetTransform().SetLocalPosition(position);
    if (SceneObject* label = hint->Find("Label"))
        label->GetTransform().SetLocalPosition(labelOffset);
}

void MapUI::TutorialHelperDisabled() {
    if (SceneObject* finger = fingerGestureAnimation.Get())
        platform::engine::Engine::Destroy(finger);
    fingerGestureAnimation = nullptr;
    if (SceneObject* hint = tapPleaseAnimation.Get()) {
        hint->SetActive(false);
        hint->GetTransform().SetLocalPosition({0, 0, 0});
    }
}

}  // namespace Tarvel::UI
