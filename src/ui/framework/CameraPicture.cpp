/*
 * Couples a camera to a widget through one shared render texture, sized from the widget at the
 * moment of the call.
 */
#include "ui/framework/CameraPicture.h"

#include "platform/engine/Camera.h"
#include "platform/widgets/TextureWidget.h"

namespace Tarvel::UI {

std::shared_ptr<platform::engine::RenderTexture> ShowCameraIn(
    platform::engine::Camera& camera, platform::widgets::TextureWidget& widget) {
    // The casts drop any fraction: a width of 200.7 gives 200.
    auto target = std::make_shared<platform::engine::RenderTexture>(
        static_cast<std::int32_t>(widget.Width()), static_cast<std::int32_t>(widget.Height()));
    camera.SetTargetTexture(target);
    widget.SetRenderTexture(target);
    return target;
}

}  // namespace Tarvel::UI
