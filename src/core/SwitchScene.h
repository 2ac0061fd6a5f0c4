#pragma once
// The scene-change curtain: closes over the screen before a scene is loaded and
// opens again after it, with a sound each way, blocking touches meanwhile.
//   close: "se_curtain_open", close event, blocker shown; the action 0.7 s later
//   open:  0.3 s later "se_curtain_close" and the open event; 0.7 s after that
//          the blocker goes (1 s later still) and openCallback runs
// All waits are game time, run as routines of the curtain, which is never
// destroyed.
#include <functional>
#include <string>

#include "platform/base/Event.h"
#include "platform/engine/Component.h"

namespace Tarvel {

class SwitchScene : public platform::engine::Component {
  public:
    static constexpr double kCloseSeconds = 0.7;
    static constexpr double kOpenDelaySeconds = 0.3;
    static constexpr double kOpenSeconds = 0.7;
    static constexpr double kBlockerHideSeconds = 1.0;

    // Raised when the curtain starts to close / to open.
    platform::Event<> m_events;
    platform::Event<> open;
    // Run each time the curtain has opened; kept after it ran.
    std::function<void()> openCallback;

    // Makes the curtain once: its object far from the content, blocker off,
    // kept across scene loads.
    static void EntryPoint();
    // The curtain (made on first use when EntryPoint has not run).
    static SwitchScene& Instance();

    void SwitchSceneStart(std::function<void()> action = nullptr);
    void End();
    // Shows the click blocker at once, or hides it one second later.
    void ClickBlockCollider(bool active);
    // True while the blocker catches touches.
    bool IsBlocking() const;

  protected:
    // Forgets the curtain once it is gone (an engine reset destroys it too), so
    // that the next use makes a new one instead of reaching a freed one.
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

  private:
    static inline SwitchScene* instance = nullptr;
    void Delay(double seconds, std::function<void()> action);
};

// A process-wide curtain holder that nothing creates; kept for templates that
// name it.
class SceneTransition : public platform::engine::Component {};

}  // namespace Tarvel
