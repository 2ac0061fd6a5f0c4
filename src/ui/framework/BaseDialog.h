#pragma once
// The base of every dialog: a component on the root of a dialog layout, a direct
// child of its screen named after the dialog's class. Opening closes the footer,
// lifts the dialog above the dialogs already open, lays a back overlay right
// under it and shows it with a tween; closing runs OnClose, drops it to 99,
// hides it and removes the overlay.
#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/rx/Observable.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Tween.h"
#include "ui/framework/Action.h"

namespace Tarvel::UI {

// How a dialog shows: Scale grows it from 0 in 0.3 s, Plain shows it at once.
enum class ShowKind { Scale, Plain };
// Emits the show tween once it starts (the frame after Open) and completes when
// it ends.
using ShowStream = platform::rx::Observable<platform::widgets::Tween*>;

// A dialog's opening parameter: a boxed record, or nothing.
using Parameter = std::any;

// The record of type P inside a box holding P or std::optional<P>; null for an
// empty box, an empty optional or another type.
template <class P>
const P* Unbox(const Parameter& box) {
    if (const P* p = std::any_cast<P>(&box)) return p;
    if (const auto* o = std::any_cast<std::optional<P>>(&box))
        return o->has_value() ? &**o : nullptr;
    return nullptr;
}

class BaseDialog : public platform::engine::Component {
  public:
    static constexpr const char* kOverlayName = "DialogBackOverlay";
    static constexpr std::int32_t kBaseDepth = 100;
    static constexpr std::int32_t kHidingDepth = 99;
    static constexpr std::int32_t kDepthStep = 10;

    // Run by every close, before the hide; kept across showings.
    Action OnClose;

    bool IsActive() const { return isActive_; }
    // The dialog's class name: the name of its object under the screen.
    const std::string& ClassName() const;
    platform::widgets::Panel* RootPanel() const;

    virtual ShowStream Open(ShowKind kind = ShowKind::Scale, const Parameter& parameter = {});
    virtual void Close();
    virtual void Close(std::function<void()> callBack);
    virtual void DialogOverlayDelete();
    virtual void DialogOverlayOpen();
    virtual void depthCheck();

    // Closes every active dialog under the current screen, in child order.
    static void allClose();
    // The largest root depth among the active dialogs of the current screen
    // plus 10, at least 100.
    static std::int32_t NextDepth();
    // Gives the dialog's panels depth, depth + 1, ... (overlay excluded).
    void SetPanelDepths(std::int32_t depth);

  protected:
    virtual void init() {}
    void OnCreate() override;
    // The base part of the opening, run by the subclasses after their own.
    ShowStream BaseOpen(ShowKind kind);
    // The close steps with the hide's completion handed to `after`.
    void CloseSteps(bool runOnClose, std::function<void()> after);
    std::string OverlayObjectName() const;
    platform::engine::SceneObject* OverlayObject() const;

    bool isActive_ = false;
};

}  // namespace Tarvel::UI
