#pragma once
// A camera's picture on a screen: the camera draws into a render texture of
// the texture widget's size, which the widget shows (a character model on its
// own stage, shown where the layout puts its picture).
#include <memory>

namespace platform::engine {
class Camera;
class RenderTexture;
}  // namespace platform::engine

namespace platform::widgets {
class TextureWidget;
}

namespace Tarvel::UI {

// The render texture the camera now draws into and the widget shows; the
// camera keeps it.
std::shared_ptr<platform::engine::RenderTexture> ShowCameraIn(
    platform::engine::Camera& camera, platform::widgets::TextureWidget& widget);

}  // namespace Tarvel::UI
