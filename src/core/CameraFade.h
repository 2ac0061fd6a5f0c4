#pragma once
// The full-screen colour fade: paints the screen in one colour whose opacity
// fades in or out over a time, holds it, reports Keep and Finish to a callback
// and then removes itself. The overlay is drawn while its opacity is above 0.
#include <cstdint>
#include <functional>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"

namespace Tarvel {

class CameraFade : public platform::engine::Component {
  public:
    // Stages of a fade.
    enum class FadeState : std::int32_t {
        Start = 0,   // a fade begins; never reported
        Keep = 1,    // the colour has been reached and is held
        Finish = 2,  // the hold is over; the overlay goes away
    };
    using Color = platform::engine::Color;
    using Callback = std::function<void(FadeState)>;

    // The current fade: the one running, else a CameraFade found in the loaded
    // scenes, else a new object "CameraFade".
    static CameraFade& instance();
    // The current fade or null, without making one.
    static CameraFade* Current() { return mInstance; }

    static void StartAlphaFade(Color color, bool isFadeIn, float duration);
    static void StartAlphaFade(Color color, bool isFadeIn, float duration, float delay);
    static void StartAlphaFade(Color color, bool isFadeIn, float duration, float delay, float keep,
                               Callback callback);
    static void SetScreenOverlayColor(Color color);

    Color CurrentColor() const { return m_CurrentScreenOverlayColor; }
    // True when this frame draws the overlay (opacity above 0).
    bool IsDrawing() const { return m_CurrentScreenOverlayColor.a > 0; }
    static constexpr std::int32_t m_FadeGUIDepth = -1000;

  protected:
    void OnCreate() override;
    // The drawing pass: advances the fade, then draws.
    void OnUpdate() override;
    void OnDestroy() override;

  private:
    void Advance();
    // Hands this frame's overlay to the drawing pass (none at opacity 0).
    void Draw() const;

    static inline CameraFade* mInstance = nullptr;
    Color m_CurrentScreenOverlayColor{0, 0, 0, 0};
    Color m_TargetScreenOverlayColor{0, 0, 0, 0};
    Color m_DeltaColor{0, 0, 0, 0};
    double m_FadeDelay = 0;
    double m_FadeKeep = 0;
    double lastTime_ = -1;
    FadeState currentState = FadeState::Start;
    Callback m_OnFadeCallback;
};

}  // namespace Tarvel
