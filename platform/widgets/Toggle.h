#pragma once
// A control with an on/off value and a list of change handlers.
//
// Notifications: when the toggle starts (its first frame) it notifies its value
// once; after that every change of the value notifies, unless set without
// notification. Setting the value before the toggle has started only stores it,
// so the start notification reports the value the toggle starts with. While the
// handlers run, Current() is the notifying toggle and Value() is the value of
// the change being notified, also when a handler changed the toggle again
// meanwhile (that nested change notifies its own value first).
//
// Look: a child "Checkmark" is shown exactly while the toggle is on; without
// one, the sprite on the toggle's object keeps its colour while on and is
// drawn greyed while off.
//
// Groups: toggles with the same non-zero group on active objects form a set of
// which at most one is on; switching one on switches the others off (each of
// those notifies). A tap on a toggle that is on in a group does nothing unless
// the group may be left with none on.
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"
#include "platform/widgets/Callbacks.h"
#include "platform/widgets/InputHandler.h"

namespace platform::widgets {

class Toggle : public engine::Component, public InputHandler {
  public:
    bool Value() const { return notifying_ > 0 ? notifiedValue_ : value_; }
    // Sets the value and notifies a change.
    void SetValue(bool value) { Set(value, true); }
    void Set(bool value, bool notify);

    Callbacks& OnChange() { return onChange_; }
    const Callbacks& OnChange() const { return onChange_; }

    // 0: not in a group.
    std::int32_t Group() const { return group_; }
    void SetGroup(std::int32_t group) { group_ = group; }
    bool OptionCanBeNone() const { return optionCanBeNone_; }
    void SetOptionCanBeNone(bool on) { optionCanBeNone_ = on; }

    bool Started() const { return started_; }

    // Injects a tap: flips the value (see Groups). True when the value changed.
    bool Click();
    // A tap through the input router.
    void HandleClick() override { Click(); }

    // The toggle whose change handlers are running, or null.
    static Toggle* Current() { return current_; }
    // The toggle that is on in the group among active objects, or null.
    static Toggle* GetActiveToggle(std::int32_t group);

    // "value", "group", "optionCanBeNone".
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnStart() override;

  private:
    void SwitchOthersOff();
    void Notify(bool value);
    void ShowValue();
    // Shows the "Checkmark" child by the value; false without one.
    bool ShowMark();

    bool value_ = false;
    int notifying_ = 0;
    bool notifiedValue_ = false;
    bool started_ = false;
    std::int32_t group_ = 0;
    bool optionCanBeNone_ = false;
    std::optional<engine::Color> onColor_;
    Callbacks onChange_;
    static inline Toggle* current_ = nullptr;
};

}  // namespace platform::widgets
