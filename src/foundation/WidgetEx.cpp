/*
 * Connects plain callbacks to the button or toggle an object carries, and works out the page a
 * scroll view shows. The transform overloads check their argument and forward to the object
 * overloads, which look up the widget and do the binding.
 */
#include "foundation/WidgetEx.h"

#include <memory>

#include "platform/base/Errors.h"
#include "platform/base/Numeric.h"
#include "platform/engine/Ref.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Toggle.h"

namespace Tarvel::WidgetEx {

using platform::engine::SceneObject;
using platform::engine::Transform;
using platform::widgets::Button;
using platform::widgets::Toggle;

void AddClickListener(SceneObject* object, std::function<void()> callback) {
    if (!object) throw platform::ArgumentNullException("object");
    if (Button* button = object->GetComponent<Button>()) button->OnClick().Set(std::move(callback));
}

void AddClickListener(Transform* transform, std::function<void()> callback) {
    if (!transform) throw platform::ArgumentNullException("transform");
    AddClickListener(&transform->Object(), std::move(callback));
}

void AddChangeListener(SceneObject* object, std::function<void()> callback, bool isInit) {
    if (!object) throw platform::ArgumentNullException("object");
    Toggle* toggle = object->GetComponent<Toggle>();
    if (!toggle) return;
    platform::engine::Ref<Toggle> self(toggle);
    // The flag lives in shared storage because the handler cannot change its own captures, and so
    // that copies of the handler use up one and the same skip.
    auto skip = std::make_shared<bool>(isInit);
    toggle->OnChange().Add([self, skip, callback = std::move(callback)] {
        const Toggle* notifying = Toggle::Current() ? Toggle::Current() : self.Get();
        // The flag is read before it is cleared below, so a first notification with the toggle off
        // uses up the skip too.
        const bool run = !*skip && notifying && notifying->Value();
        *skip = false;
        if (run && callback) callback();
    });
}

void AddChangeListener(Transform* transform, std::function<void()> callback, bool isInit) {
    if (!transform) throw platform::ArgumentNullException("transform");
    AddChangeListener(&transform->Object(), std::move(callback), isInit);
}

std::int32_t CurrentPageIndex(const platform::widgets::ScrollView& scrollView) {
    const float x = scrollView.ContentPosition().x;
    const float width = scrollView.ViewSize().x;
    // With a view 325 wide a page is 320: x = -640 gives page 2, x = -639 still gives 1.
    return platform::CheckedTruncate<std::int32_t>(-x / (width - 5.0f));
}

}  // namespace Tarvel::WidgetEx
