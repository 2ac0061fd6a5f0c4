/*
 * Keeps the enabled blockers in one shared list, oldest first, from which Top picks.
 */
#include "platform/widgets/ScreenBlocker.h"

#include <algorithm>
#include <vector>

#include "platform/engine/SceneObject.h"

namespace platform::widgets {

namespace {
std::vector<ScreenBlocker*>& Active() {
    static std::vector<ScreenBlocker*> blockers;
    return blockers;
}
}  // namespace

engine::SceneObject* ScreenBlocker::Top() {
    auto& a = Active();
    // Walks backwards so the latest enabled blocker wins, passing over destroyed or inactive ones.
    for (auto it = a.rbegin(); it != a.rend(); ++it)
        if (!(*it)->IsDestroyed() && (*it)->IsActiveAndEnabled()) return &(*it)->Object();
    return nullptr;
}

void ScreenBlocker::OnEnable() {
    auto& a = Active();
    // Removing first keeps one entry per blocker and moves it to the end.
    std::erase(a, this);
    a.push_back(this);
}

void ScreenBlocker::OnDisable() {
    std::erase(Active(), this);
}

}  // namespace platform::widgets
