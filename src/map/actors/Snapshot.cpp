/*
 * Keeps a camera supplied with a render texture and turns what that texture holds into PNG bytes
 * for the game server. The texture's size comes from the scene data, and the camera's subtree gets
 * its own layer on creation. On start the owner's avatar is painted onto the skeleton below.
 * Capture reads the texture and does not draw, so the camera must have drawn after that start for
 * the avatar to appear.
 */
#include "map/actors/Snapshot.h"

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "platform/base/Errors.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Layers.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Texture.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

namespace {

Snapshot* current = nullptr;

// Walks the whole subtree, so the skeleton below the camera gets the layer too.
void SetLayerChild(platform::engine::SceneObject& object, std::int32_t layer) {
    object.SetLayer(layer);
    for (auto* child : object.Children()) SetLayerChild(*child, layer);
}

}  // namespace

Snapshot* Snapshot::Instance() {
    return current;
}

platform::engine::Camera* Snapshot::GetCamera() const {
    return Object().GetComponent<platform::engine::Camera>();
}

void Snapshot::ReadProperties(const nlohmann::json& p) {
    Component::ReadProperties(p);
    if (auto it = p.find("texture"); it != p.end() && it->is_array() && it->size() == 2) {
        width_ = it->at(0).get<std::int32_t>();
        height_ = it->at(1).get<std::int32_t>();
    }
    giveTexture();
}

// Can be called repeatedly: a camera that already has a target keeps it, so a size read later
// changes nothing. [512, 256] gives a texture 512 wide and 256 high; a zero or negative side gives
// none.
void Snapshot::giveTexture() {
    auto* camera = GetCamera();
    if (!camera || camera->TargetTexture() || width_ <= 0 || height_ <= 0) return;
    camera->SetTargetTexture(std::make_shared<platform::engine::RenderTexture>(width_, height_));
}

void Snapshot::OnCreate() {
    current = this;
    giveTexture();
    const auto layer = platform::engine::Layers::NameToLayer("Snapshot");
    if (layer >= 0) SetLayerChild(Object(), layer);
}

void Snapshot::OnStart() {
    giveTexture();
    auto* skeleton = Object().GetComponentInChildren<platform::skeleton::SkeletonAnimation>(true);
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    if (!skeleton || !owner) return;
    const auto& data = skeleton->GetSkeletonData();
    if (!data || data->Atlases().empty() || !data->Atlases().front()) return;
    owner->Avatar().Load(*data->Atlases().front());
}

void Snapshot::OnDestroy() {
    // A newer snapshot may already have taken the pointer, which must then stay.
    if (current == this) current = nullptr;
}

std::vector<std::uint8_t> Snapshot::Capture() const {
    auto* camera = GetCamera();
    const auto target = camera ? camera->TargetTexture() : nullptr;
    if (!target)
        throw platform::InvalidOperationException("The snapshot camera has no render texture");
    const std::int32_t w = target->Width();
    const std::int32_t h = target->Height();
    platform::engine::Texture picture(w, h);
    // ReadPixels works on the active texture, so the target is made active for the read and the
    // former one is put back, also when the read throws.
    const auto previous = platform::engine::RenderTexture::Active();
    platform::engine::RenderTexture::SetActive(target);
    try {
        platform::engine::RenderTexture::ReadPixels(picture, 0, 0, w, h);
    } catch (...) {
        platform::engine::RenderTexture::SetActive(previous);
        throw;
    }
    picture.Apply();
    auto png = picture.EncodeToPNG();
    platform::engine::RenderTexture::SetActive(previous);
    return png;
}

Tarvel::NetworkManager::Response Snapshot::Upload() const {
    // No picture to send fails the observable, as a failed request does: the
    // caller handles both in one place.
    std::vector<std::uint8_t> png;
    try {
        png = Capture();
    } catch (...) {
        return platform::rx::Throw<Tarvel::HTTPResponse>(std::current_exception());
    }
    return Tarvel::NetworkManager::Instance().Capture(std::move(png));
}

}  // namespace MapObjects
