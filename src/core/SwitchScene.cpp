#include "core/SwitchScene.h"

#include "core/audio/AudioManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"

namespace Tarvel {

using platform::engine::Engine;
using platform::engine::RoutineStep;
using platform::engine::SceneObject;

namespace {
constexpr const char* kBlockerPath = "SwitchScene/ClickBlockCollider";
}

void SwitchScene::EntryPoint() {
    if (instance && !instance->IsDestroyed()) return;
    // The curtain: root, its visual "SwitchScene" and the click blocker under it.
    SceneObject* root = Engine::CreateObject("SwitchScene");
    SceneObject* visual = Engine::CreateObject("SwitchScene", root);
    Engine::CreateObject("ClickBlockCollider", visual);
    root->GetTransform().SetLocalPosition({0, 10000, 0});
    instance = root->AddComponent<SwitchScene>();
    if (SceneObject* blocker = root->Find(kBlockerPath)) blocker->SetActive(false);
    Engine::KeepAcrossSceneLoads(root);
}

SwitchScene& SwitchScene::Instance() {
    if (!instance || instance->IsDestroyed()) EntryPoint();
    return *instance;
}

void SwitchScene::Delay(double seconds, std::function<void()> action) {
    StartRoutine(platform::engine::Routine([seconds, action, waited = false]() mutable {
        if (!waited) {
            waited = true;
            return RoutineStep::Seconds(seconds);
        }
        action();
        return RoutineStep::Done();
    }));
}

void SwitchScene::SwitchSceneStart(std::function<void()> action) {
    AudioManager::Instance().SE("se_curtain_open");
    m_events.Invoke();
    ClickBlockCollider(true);
    Delay(kCloseSeconds, [action] {
        if (action) action();
    });
}

void SwitchScene::End() {
    platform::engine::Log::Info("End");
    Delay(kOpenDelaySeconds, [this] {
        AudioManager::Instance().SE("se_curtain_close");
        open.Invoke();
        Delay(kOpenSeconds, [this] {
            platform::engine::Log::Info("End_____switch");
            ClickBlockCollider(false);
            if (openCallback) openCallback();
        });
    });
}

void SwitchScene::ClickBlockCollider(bool active) {
    SceneObject* blocker = Object().Find(kBlockerPath);
    if (!blocker) {
        platform::engine::Log::Error(
            "カーテンのクリックブロックコライダーがFindできませんでした。");
        return;
    }
    if (active) {
        blocker->SetActive(true);
        return;
    }
    platform::engine::Ref<SceneObject> ref(blocker);
    Delay(kBlockerHideSeconds, [ref] {
        if (SceneObject* b = ref.Get()) b->SetActive(false);
    });
}

bool SwitchScene::IsBlocking() const {
    SceneObject* blocker = Object().Find(kBlockerPath);
    return blocker && blocker->ActiveSelf();
}

}  // namespace Tarvel
