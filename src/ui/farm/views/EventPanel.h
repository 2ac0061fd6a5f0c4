#pragma once
// The event banner with its countdown and the event panel.
#include <cstdint>
#include <string>

#include "platform/engine/Ref.h"
#include "platform/rx/Disposable.h"
#include "platform/rx/Observable.h"
#include "ui/farm/FarmPanel.h"

namespace platform::widgets {
class Tween;
}

namespace Tarvel::UI::Farm {

class EventPanel : public FarmPanel {
  public:
    using FarmPanel::FarmPanel;

    platform::engine::Ref<SceneObject> eventView;

    void Init();
    void End() override;
    bool eventTimerRunning() const { return static_cast<bool>(eventTimer_); }
    void showEvent();
    // Emits as the panel's scale-out starts, then completes.
    platform::rx::Observable<platform::widgets::Tween*> hideEvent();
    void EventTick();
    // "あと{0}": the time left, at most two units, never below zero.
    static std::string CountdownText(std::int64_t endUnixTime);

  private:
    void FillEventPanel();
    platform::rx::Disposable eventTimer_;
};

}  // namespace Tarvel::UI::Farm
