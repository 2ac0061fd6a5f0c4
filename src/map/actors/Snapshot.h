#pragma once
// The camera that photographs the player's dressed avatar: it draws into a
// render texture, with an avatar skeleton below it on the layer "Snapshot".
// The profile shows the render texture; the wardrobe uploads a PNG of it.
#include <cstdint>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/net/NetworkManager.h"
#include "platform/engine/Component.h"

namespace platform::engine {
class Camera;
}

namespace MapObjects {

class Snapshot : public platform::engine::Component {
  public:
    // The snapshot of the running scene; null when none.
    static Snapshot* Instance();

    // The camera on the same object.
    platform::engine::Camera* GetCamera() const;
    // The camera's last picture as PNG bytes (what it last drew into its
    // render texture). The active render texture is left as it was. Without a
    // camera or a render texture it is an InvalidOperationException.
    std::vector<std::uint8_t> Capture() const;
    // Sends Capture() to the game server (users/capture); without a picture
    // the observable fails with Capture's error.
    Tarvel::NetworkManager::Response Upload() const;

    // Scene data: "texture": [width, height] gives the camera a render
    // texture of that size.
    void ReadProperties(const nlohmann::json& properties) override;

  protected:
    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;

  private:
    void giveTexture();
    std::int32_t width_ = 0, height_ = 0;
};

}  // namespace MapObjects
