/*
 * Runs a timed colour fade on a single scene component. StartAlphaFade stores the end colours, the
 * speed per second and two absolute times on the current instance; each OnUpdate then moves the
 * colour by the time passed and hands it to the render server. Once the hold is over, the
 * component lets go of the static pointer and destroys its object, so a later fade gets a fresh
 * one.
 */
#include "core/CameraFade.h"

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/RenderList.h"

namespace Tarvel {

using platform::engine::Engine;

CameraFade& CameraFade::instance() {
    if (mInstance) return *mInstance;
    if (auto* found = Engine::FindObjectOfType<CameraFade>()) {
        mInstance = found;
        return *found;
    }
    auto* object = Engine::CreateObject("CameraFade");
    auto* fade = object->AddComponent<CameraFade>();
    mInstance = fade;
    return *fade;
}

void CameraFade::OnCreate() {
    if (!mInstance) mInstance = this;
    lastTime_ = Engine::Time();
}

void CameraFade::OnDestroy() {
    if (mInstance == this) mInstance = nullptr;
    // The overlay goes with the fade that drew it.
    platform::render::RenderServer::ClearFadeOverlay();
}

void CameraFade::Draw() const {
    if (IsDrawing())
        platform::render::RenderServer::SetFadeOverlay(m_CurrentScreenOverlayColor, m_FadeGUIDepth);
    else
        platform::render::RenderServer::ClearFadeOverlay();
}

void CameraFade::SetScreenOverlayColor(Color color) {
    instance().m_CurrentScreenOverlayColor = color;
}

void CameraFade::StartAlphaFade(Color color, bool isFadeIn, float duration) {
    StartAlphaFade(color, isFadeIn, duration, 0, 0, nullptr);
}

void CameraFade::StartAlphaFade(Color color, bool isFadeIn, float duration, float delay) {
    StartAlphaFade(color, isFadeIn, duration, delay, 0, nullptr);
}

void CameraFade::StartAlphaFade(Color color, bool isFadeIn, float duration, float delay, float keep,
                                Callback callback) {
    // Sets the colour at once: no times are stored and the callback is dropped without a call.
    if (duration <= 0) {
        SetScreenOverlayColor(color);
        return;
    }
    CameraFade& f = instance();
    const double now = Engine::Time();
    f.currentState = FadeState::Start;
    f.m_OnFadeCallback = std::move(callback);
    f.m_FadeDelay = now + delay;
    // Started at 10 with delay 1, duration 2 and keep 3, the colour begins to move after 11 and
    // the hold ends at 16.
    f.m_FadeKeep = now + delay + duration + keep;
    if (isFadeIn) {
        f.m_TargetScreenOverlayColor = {color.r, color.g, color.b, 0};
        f.m_CurrentScreenOverlayColor = color;
    } else {
        f.m_TargetScreenOverlayColor = color;
        f.m_CurrentScreenOverlayColor = {color.r, color.g, color.b, 0};
    }
    // Only the opacity differs between the two colours. A fade-in from opacity 1 over 2 seconds
    // gives -0.5 per second.
    f.m_DeltaColor =
        (f.m_TargetScreenOverlayColor - f.m_CurrentScreenOverlayColor) * (1.0f / duration);
    f.lastTime_ = now;
}

void CameraFade::OnUpdate() {
    Advance();
    // Advance may just have destroyed the object; a finished fade must not set the overlay again.
    if (!Object().IsDestroyed()) Draw();
}

void CameraFade::Advance() {
    const double now = Engine::Time();
    const float dt = static_cast<float>(now - lastTime_);
    // Updated during the delay too, so the waiting time does not count as one large first step.
    lastTime_ = now;
    if (now > m_FadeDelay && !(m_CurrentScreenOverlayColor == m_TargetScreenOverlayColor)) {
        const float gap = std::fabs(m_CurrentScreenOverlayColor.a - m_TargetScreenOverlayColor.a);
        // Less than one step is left. During the hold the colour stays just short of its target on
        // purpose: if it were equal, the test above would fail and the end of the hold would not
        // be noticed. A long frame that lands past m_FadeKeep reports Finish without Keep.
        if (gap < std::fabs(m_DeltaColor.a) * dt) {
            if (now <= m_FadeKeep) {
                if (m_OnFadeCallback && currentState != FadeState::Keep) {
                    currentState = FadeState::Keep;
                    m_OnFadeCallback(FadeState::Keep);
                }
            } else {
                m_CurrentScreenOverlayColor = m_TargetScreenOverlayColor;
                m_DeltaColor = {0, 0, 0, 0};
                if (m_OnFadeCallback && currentState != FadeState::Finish) {
                    currentState = FadeState::Finish;
                    m_OnFadeCallback(FadeState::Finish);
                }
                if (mInstance == this) mInstance = nullptr;
                Engine::Destroy(&Object());
            }
        } else {
            m_CurrentScreenOverlayColor = m_CurrentScreenOverlayColor + m_DeltaColor * dt;
        }
    }
}

}  // namespace Tarvel
