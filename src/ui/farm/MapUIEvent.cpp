// The event banner and panel of the farm screen (built by the farm views).
#include "platform/rx/Unit.h"
#include "platform/widgets/Tween.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/views/MapUIViews.h"

namespace Tarvel::UI {

void MapUI::initEvent() {
    ViewsOf(*this).initEvent();
}
void MapUI::showEvent() {
    ViewsOf(*this).showEvent();
}
platform::rx::Observable<platform::rx::Unit> MapUI::hideEvent() {
    return ViewsOf(*this).hideEvent().Select(
        [](platform::widgets::Tween*) { return platform::rx::Unit{}; });
}

}  // namespace Tarvel::UI
