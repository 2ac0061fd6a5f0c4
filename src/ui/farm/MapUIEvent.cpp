// The event banner and panel of the farm screen.
#include "ui/farm/MapUI.h"

#include "platform/rx/Time.h"

namespace Tarvel::UI {

void MapUI::initEvent() {}
void MapUI::showEvent() {}
platform::rx::Observable<platform::rx::Unit> MapUI::hideEvent() {
    return platform::rx::NextFrame();
}

}  // namespace Tarvel::UI
