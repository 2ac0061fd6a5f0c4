#pragma once
// What every panel of the farm screen shares: the screen it sits on, the
// subscriptions that end with the screen and small helpers over the screen's
// object, the own record and the map camera.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/player/User.h"
#include "platform/base/Math.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Disposable.h"
#include "ui/farm/FarmScreen.h"

namespace Tarvel::UI::Farm {

using platform::engine::SceneObject;
using platform::engine::Vector3;

class FarmPanel {
  public:
    explicit FarmPanel(FarmScreen& screen) : ui_(screen) {}
    virtual ~FarmPanel() = default;
    FarmPanel(const FarmPanel&) = delete;
    FarmPanel& operator=(const FarmPanel&) = delete;

    // Ends the panel's subscriptions (the screen is going).
    virtual void End();

  protected:
    // The screen's object.
    SceneObject& Root() const;
    // The child of the screen's object of that name, or the layout made under
    // it (and named so) when the screen has none.
    SceneObject* Part(const std::string& name, const std::string& layout);
    // Runs the action on every change of the own record's topic (or of any
    // topic) while the screen lives.
    void OnTopic(::Data::User::Target topic, std::function<void()> action);
    void OnAnyTopic(std::function<void()> action);
    // Runs the action after `seconds` of game time, unless the screen is gone.
    void After(double seconds, std::function<void()> action);
    // Opens the tutorial page; `then` runs when it closes (at once without it).
    void OpenPage(std::int32_t page, std::function<void()> then);
    // A 0.2-s move of the map camera to the x and y (its z kept); `then` runs
    // when it ends.
    void Pan(float x, float y, std::function<void()> then);
    // The same to an object's position; nothing without one.
    void PanTo(SceneObject* target, std::function<void()> then);
    // Shows a pop-up at a viewport point of the map camera.
    void ShowPopup(SceneObject* view, Vector3 worldPos, Vector3 offset);
    // Hides the tutorial's hints while the screen lives (the action a cell
    // runs when a drag of it starts).
    std::function<void()> HintsOff();
    // Keeps a subscription until End.
    void Keep(platform::rx::Disposable d);

    FarmScreen& ui_;

  private:
    std::vector<platform::rx::Disposable> life_;
};

}  // namespace Tarvel::UI::Farm
