#pragma once
// Binding handlers to buttons and toggles, and the page of a paged scroll view.
// Each binding takes an object or a transform (the transform's object).
#include <cstdint>
#include <functional>

#include "platform/engine/SceneObject.h"
#include "platform/engine/Transform.h"
#include "platform/widgets/ScrollView.h"

namespace Tarvel::WidgetEx {

// When the object has a button, its click handlers become this one callback
// (earlier handlers are dropped); without a button nothing happens.
void AddClickListener(platform::engine::SceneObject* object, std::function<void()> callback);
void AddClickListener(platform::engine::Transform* transform, std::function<void()> callback);

// When the object has a toggle, appends a change handler (earlier ones stay)
// that runs the callback when the toggle's new value is on. With isInit the
// first notification after binding is ignored whatever its value. Without a
// toggle nothing happens.
void AddChangeListener(platform::engine::SceneObject* object, std::function<void()> callback,
                       bool isInit = true);
void AddChangeListener(platform::engine::Transform* transform, std::function<void()> callback,
                       bool isInit = true);

// The page a horizontally paged scroll view shows: -(local x) / (view width - 5),
// truncated toward zero. A result outside 32 bits (a view 5 wide) is an
// OverflowException.
std::int32_t CurrentPageIndex(const platform::widgets::ScrollView& scrollView);

}  // namespace Tarvel::WidgetEx
