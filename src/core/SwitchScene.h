#pragma once
// The scene-change curtain: closes over the screen before a scene is loaded and
// opens again after it, with a sound each way, blocking touches meanwhile.
//   close: "se_curtain_open", close event, blocker shown; the action 0.7 s later
//   open:  0.3 s later "se_curtain_close" and the open event; 0.7 s after that
//          the blocker goes (1 s later still) and openCallback runs
// All waits are game time, run as routines of the curtain, which is never
// destroyed. The curtain is the built-in template kTemplate: its close and
// open events drive the animations listed in the template, and its child
// "SwitchScene/ClickBlockCollider" is a full-screen blocker on the input
// router's top layer.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Event.h"
#include "platform/engine/Component.h"
#include "platform/render/RenderList.h"

namespace platform::engine {
class Texture;
}

namespace Tarvel {

class SwitchScene : public platform::engine::Component {
  public:
    static constexpr const char* kTemplate = "Prefabs/Particle/SwitchScene";
    static constexpr double kCloseSeconds = 0.7;
    static constexpr double kOpenDelaySeconds = 0.3;
    static constexpr double kOpenSeconds = 0.7;
    static constexpr double kBlockerHideSeconds = 1.0;

    // Raised when the curtain starts to close / to open.
    platform::Event<> m_events;
    platform::Event<> open;
    // Run each time the curtain has opened; kept after it ran.
    std::function<void()> openCallback;

    // Makes the curtain once from kTemplate: its object far from the content,
    // blocker off, kept across scene loads. The client's start runs it once
    // the engine has loaded.
    static void EntryPoint();
    // The curtain (made on first use when EntryPoint has not run).
    static SwitchScene& Instance();

    void SwitchSceneStart(std::function<void()> action = nullptr);
    void End();
    // Shows the click blocker at once, or hides it one second later.
    void ClickBlockCollider(bool active);
    // True while the blocker catches touches.
    bool IsBlocking() const;

    // "m_events" and "open": the template's listeners, each
    // {"target": "path/under/the/curtain", "action": "Close" | "Open"}, an
    // action of the CurtainAnimation there.
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnCreate() override;
    // Forgets the curtain once it is gone (an engine reset destroys it too), so
    // that the next use makes a new one instead of reaching a freed one.
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }

  private:
    struct Listener {
        std::string target;
        std::string action;
    };
    static inline SwitchScene* instance = nullptr;
    std::vector<Listener> closeListeners_, openListeners_;
    void Bind(platform::Event<>& event, const std::vector<Listener>& listeners);
    void Delay(double seconds, std::function<void()> action);
};

// One half of the curtain, drawn over everything (an immediate-mode picture in
// screen pixels, in front of the colour fade) and slid in or out of the
// screen from its side. Properties: "texture" (built-in texture), "side"
// ("left" or "right"), "closeSeconds", "openSeconds", "guiDepth".
class CurtainAnimation : public platform::engine::Component, public platform::render::Drawable {
  public:
    // Slides in until it covers its half of the screen / out of the screen.
    void Close();
    void Open();
    // 0 closed (covering its half), 1 out of sight.
    float Offset() const { return offset_; }

    void ReadProperties(const nlohmann::json& properties) override;
    void Submit(platform::render::RenderList& list) override;

  protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnUpdate() override;

  private:
    void Slide(float to, float seconds);
    std::string textureName_;
    std::shared_ptr<platform::engine::Texture> texture_;
    bool right_ = false;
    float closeSeconds_ = 0.6f;
    float openSeconds_ = 0.7f;
    std::int32_t guiDepth_ = -1100;
    float offset_ = 1;
    float from_ = 1, to_ = 1, elapsed_ = 0, duration_ = 0;
};

// A process-wide curtain holder that nothing creates; kept for templates that
// name it.
class SceneTransition : public platform::engine::Component {};

}  // namespace Tarvel
