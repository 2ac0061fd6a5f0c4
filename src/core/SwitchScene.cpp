/*
 * Covers a scene change with a two-part curtain and blocks clicks meanwhile. SwitchSceneStart
 * fires the closing event and runs the caller's action once the closing time has passed; the
 * curtain stays shut until End is called, which fires the opening event and later lifts the
 * blocker. Listeners read from JSON and bound in OnCreate connect these events to CurtainAnimation
 * components. Each of those moves an offset between 0 (closed) and 1 (open) frame by frame and
 * draws its half from it. The timers do not wait for the animations, so the two sets of durations
 * must agree.
 */
#include "core/SwitchScene.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "core/audio/AudioManager.h"
#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Texture.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/JsonRead.h"

namespace Tarvel {

using platform::engine::Engine;
using platform::engine::RoutineStep;
using platform::engine::SceneObject;

namespace {
constexpr const char* kBlockerPath = "SwitchScene/ClickBlockCollider";
}

// Does nothing while a curtain exists, so it may be called repeatedly; a destroyed one is built
// anew.
void SwitchScene::EntryPoint() {
    if (instance && !instance->IsDestroyed()) return;
    const auto tpl = platform::engine::Resources::Load<platform::engine::Template>(kTemplate);
    SceneObject* root = nullptr;
    try {
        if (tpl) root = tpl->Instantiate();
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("curtain template: ") + e.what());
    }
    // Reached both when the template is missing and when instantiating it threw.
    if (!root) {
        // Without its template the curtain still times the changes.
        platform::engine::Log::Error(std::string("no curtain from ") + kTemplate);
        root = Engine::CreateObject("SwitchScene");
    }
    root->GetTransform().SetLocalPosition({0, 10000, 0});
    instance = root->GetComponent<SwitchScene>();
    // The bare substitute object has no such component, so it is added here. Instance relies on
    // the pointer being set.
    if (!instance) instance = root->AddComponent<SwitchScene>();
    if (SceneObject* blocker = root->Find(kBlockerPath)) blocker->SetActive(false);
    // The curtain has to survive the very scene change it covers, along with its pending timers.
    Engine::KeepAcrossSceneLoads(root);
}

SwitchScene& SwitchScene::Instance() {
    if (!instance || instance->IsDestroyed()) EntryPoint();
    return *instance;
}

void SwitchScene::ReadProperties(const nlohmann::json& p) {
    auto read = [&p](const char* key, std::vector<Listener>& out) {
        // The list is emptied first, so an absent key means no listeners and a second read
        // replaces the first instead of adding to it.
        out.clear();
        if (!p.contains(key)) return;
        const auto& list = p.at(key);
        if (!list.is_array()) throw platform::FormatException(std::string(key) + " is no list");
        for (const auto& l : list) {
            Listener entry;
            platform::widgets::json::Read(l, "target", entry.target);
            platform::widgets::json::Read(l, "action", entry.action);
            // Bind treats whatever is not "Close" as opening, so other words have to be refused
            // here.
            if (entry.action != "Close" && entry.action != "Open")
                throw platform::FormatException("unknown curtain action " + entry.action);
            out.push_back(std::move(entry));
        }
    };
    read("m_events", closeListeners_);
    read("open", openListeners_);
}

// Needs the lists filled by ReadProperties; listeners read later would not be bound.
void SwitchScene::OnCreate() {
    Bind(m_events, closeListeners_);
    Bind(open, openListeners_);
}

void SwitchScene::Bind(platform::Event<>& event, const std::vector<Listener>& listeners) {
    for (const auto& l : listeners) {
        // An empty target means the curtain's own object; otherwise the target is looked up
        // beneath it, once, at binding time.
        SceneObject* target = l.target.empty() ? &Object() : Object().Find(l.target);
        auto* animation = target ? target->GetComponent<CurtainAnimation>() : nullptr;
        if (!animation) {
            platform::engine::Log::Error("curtain listener without animation: " + l.target);
            // One broken entry is logged and skipped, so the remaining listeners still work.
            continue;
        }
        // The handler keeps a reference it can test, not a bare pointer, because the animation may
        // be destroyed before the event fires.
        platform::engine::Ref<CurtainAnimation> ref(animation);
        const bool close = l.action == "Close";
        platform::engine::AddTo(event.Add([ref, close] {
            if (CurtainAnimation* a = ref.Get()) close ? a->Close() : a->Open();
        }),
                                *this);
    }
}

void SwitchScene::Delay(double seconds, std::function<void()> action) {
    StartRoutine(platform::engine::Routine([seconds, action, waited = false]() mutable {
        // The routine is entered twice: the first time it asks for the wait, the second time it
        // runs the action and ends. The flag lives in the lambda's own state, hence mutable.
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
    // Clicks are blocked as soon as the closing starts, not when it is finished.
    ClickBlockCollider(true);
    Delay(kCloseSeconds, [action] {
        if (action) action();
    });
}

// Opens in stages: a pause of kOpenDelaySeconds, the opening itself for kOpenSeconds, then the
// release of clicks.
void SwitchScene::End() {
    platform::engine::Log::Info("End");
    Delay(kOpenDelaySeconds, [this] {
        AudioManager::Instance().SE("se_curtain_close");
        open.Invoke();
        Delay(kOpenSeconds, [this] {
            platform::engine::Log::Info("End_____switch");
            ClickBlockCollider(false);
            // The blocker may still be up when this runs, as the call above only starts its hiding
            // delay.
            if (openCallback) openCallback();
        });
    });
}

// Raising the blocker takes effect at once, while hiding it waits kBlockerHideSeconds. The
// reference is tested after the wait in case the object has gone by then.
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

// Stays true during the hiding delay. Without a blocker object the answer is false, even in the
// middle of a change.
bool SwitchScene::IsBlocking() const {
    SceneObject* blocker = Object().Find(kBlockerPath);
    return blocker && blocker->ActiveSelf();
}

// ---- the curtain's halves ---------------------------------------------------

void CurtainAnimation::ReadProperties(const nlohmann::json& p) {
    namespace J = platform::widgets::json;
    J::Read(p, "texture", textureName_);
    std::string side = "left";
    J::Read(p, "side", side);
    if (side != "left" && side != "right")
        throw platform::FormatException("a curtain side is left or right: " + side);
    right_ = side == "right";
    J::Read(p, "closeSeconds", closeSeconds_);
    J::Read(p, "openSeconds", openSeconds_);
    J::Read(p, "guiDepth", guiDepth_);
}

void CurtainAnimation::OnEnable() {
    // The picture is loaded once and kept, so enabling the half again does not reload it.
    if (!texture_ && !textureName_.empty())
        texture_ = platform::engine::Resources::Load<platform::engine::Texture>(textureName_);
    platform::render::RenderServer::Register(this);
}

// Pairs with OnEnable, so the render server does not keep a pointer to a disabled half.
void CurtainAnimation::OnDisable() {
    platform::render::RenderServer::Unregister(this);
}

void CurtainAnimation::Close() {
    Slide(0, closeSeconds_);
}

void CurtainAnimation::Open() {
    Slide(1, openSeconds_);
}

void CurtainAnimation::Slide(float to, float seconds) {
    // Starts from the present position, so a reversal does not jump: opening from 0.4 runs from
    // 0.4 to 1 and takes the full time given.
    from_ = offset_;
    to_ = to;
    elapsed_ = 0;
    duration_ = seconds;
    // A duration of zero or less jumps straight to the end. OnUpdate then returns early and never
    // divides by it.
    if (!(seconds > 0)) offset_ = to;
}

void CurtainAnimation::OnUpdate() {
    if (offset_ == to_) return;
    elapsed_ += Engine::DeltaTime();
    const float t = std::clamp(elapsed_ / duration_, 0.0f, 1.0f);
    // Eased at both ends, as heavy cloth moves.
    const float eased = t * t * (3 - 2 * t);
    // With a duration of 1 and 0.25 elapsed, the eased value is 0.0625 * 2.5 = 0.15625, so a
    // closing from 1 to 0 stands at about 0.84. At the end the target is assigned exactly, which
    // lets the equality test above stop the updates.
    offset_ = t >= 1 ? to_ : from_ + (to_ - from_) * eased;
}

void CurtainAnimation::Submit(platform::render::RenderList& list) {
    if (offset_ >= 1) return;
    const auto w = static_cast<float>(platform::engine::Application::ScreenWidth());
    const auto h = static_cast<float>(platform::engine::Application::ScreenHeight());
    // The halves overlap a little in the middle, so no seam shows when closed.
    const float half = w / 2 + 4;
    // On a screen 1280 wide a half measures 644. Closed, the left one covers 0 to 644 and the
    // right one 636 to 1280; at offset 1 they start at -644 and 1280, just out of view.
    const float x = right_ ? w / 2 - 4 + offset_ * half : -offset_ * half;
    platform::render::GuiItem item;
    item.guiDepth = guiDepth_;
    item.rect = {x, 0, half, h};
    item.texture = texture_;
    // Without its picture the half is plain dark red.
    if (!texture_) item.color = {0.45f, 0.05f, 0.09f, 1};
    list.AddGui(std::move(item));
}

}  // namespace Tarvel
