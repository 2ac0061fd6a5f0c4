/*
 * Decorates map buildings in a test scene with a picture cut from the item atlas, and draws one
 * fixed line. MapTest works in two passes over the buildings under it: the first sets their Index
 * to -1, the second hands each one to the Debug overload for its type. Both overloads only choose
 * a skeleton; a shared routine then attaches the picture to it, or does nothing when the skeleton
 * or the picture is missing.
 */
#include "ui/story/rewards/DebugAids.h"

#include "core/assets/AssetManager.h"
#include "map/objects/Incubator.h"
#include "map/objects/MapObject.h"
#include "platform/base/ErrorSink.h"
#include "platform/base/Log.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/engine/Texture.h"
#include "platform/render/Renderer.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/widgets/Atlas.h"

namespace DebugEx {

namespace {

using platform::engine::SceneObject;
using platform::engine::Texture;

// A third of the atlas, nearest-neighbour, as the test picture.
std::optional<platform::render::SpriteFrame> TestPicture() {
    auto atlas = Tarvel::AssetManager::Load<platform::widgets::UIAtlas>("Item/Item Atlas",
                                                                        Data::AssetCategory::Atlas);
    if (!atlas || !atlas->Texture()) return std::nullopt;
    const Texture& source = *atlas->Texture();
    const std::int32_t w = source.Width() / 3, h = source.Height() / 3;
    if (w < 1 || h < 1) return std::nullopt;
    auto small = std::make_shared<Texture>(w, h);
    // Takes every third pixel in both directions. The divisions above round down, so the reads
    // stay inside the source: a width of 100 gives w = 33, and the last column read is 32 * 3 =
    // 96.
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            small->SetPixel32(x, y, source.GetPixel32(x * 3, y * 3));
    small->Apply();
    const auto* bread = atlas->Find("bread");
    if (!bread) return std::nullopt;
    platform::render::SpriteFrame frame;
    frame.texture = small;
    // Atlas rows count from the top; the bottom-left corner is the pivot.
    // The small copy is a third of the size, in whole pixels.
    const int left = bread->x / 3, top = (source.Height() - bread->y - bread->height) / 3;
    // Each value is cut to whole pixels on its own. In a source 300 high, a sprite at y 30 with
    // height 60 gets top (300 - 30 - 60) / 3 = 70 and height 20.
    const int width = bread->width / 3, height = bread->height / 3;
    frame.source = {static_cast<float>(left), static_cast<float>(top), static_cast<float>(width),
                    static_cast<float>(height)};
    frame.pivot = {0, 0};
    return frame;
}

void Decorate(platform::skeleton::SkeletonAnimation* target) {
    if (!target) return;
    const auto picture = TestPicture();
    if (!picture) return;
    // Slot names count from 1, "empty1" to "empty5".
    for (int i = 1; i <= 5; ++i)
        target->AttachSprite("empty" + std::to_string(i), *picture, "bread");
}

}  // namespace

void Debug(MapObjects::Incubator& building) {
    platform::skeleton::SkeletonAnimation* target = nullptr;
    bool initHidden = false;
    // The two names may come in either order, so the scan runs to the end and takes the first
    // match of each. Without a "fix" skeleton the target stays null and Decorate returns at once.
    for (auto* s :
         building.Object().GetComponentsInChildren<platform::skeleton::SkeletonAnimation>(true)) {
        if (!target && s->Object().Name() == "fix") target = s;
        if (!initHidden && s->Object().Name() == "init") {
            s->Object().SetActive(false);
            initHidden = true;
        }
    }
    Decorate(target);
}

void Debug(MapObjects::Unique& building) {
    Decorate(building.Object().GetComponentInChildren<platform::skeleton::SkeletonAnimation>(true));
}

}  // namespace DebugEx

void MapTest::OnCreate() {
    for (auto* i : Object().GetComponentsInChildren<MapObjects::Incubator>(true)) i->Index = -1;
    for (auto* u : Object().GetComponentsInChildren<MapObjects::Unique>(true)) u->Index = -1;
}

void MapTest::OnStart() {
    for (auto* i : Object().GetComponentsInChildren<MapObjects::Incubator>(true))
        DebugEx::Debug(*i);
    for (auto* u : Object().GetComponentsInChildren<MapObjects::Unique>(true)) {
        platform::engine::Log::Error(u->Object().Name());
        // The try is inside the loop so that a failure on one building does not keep the later
        // ones from their turn.
        try {
            DebugEx::Debug(*u);
        } catch (const std::exception&) {
            // A building that cannot be decorated is left as it is.
        }
    }
}

void GLLine::OnStart() {
    auto* line = Object().GetComponent<platform::render::LineRenderer>();
    if (!line) return;
    line->SetStartWidth(0.1f);
    line->SetEndWidth(0.1f);
    line->SetPositions({{0, 0, 0}, {1, 1, 0}});
}

void RegisterDebugAids() {
    using platform::engine::ComponentRegistry;
    ComponentRegistry::Register<MapTest>("MapTest");
    ComponentRegistry::Register<GLLine>("GLLine");
    ComponentRegistry::Register<ShaderColor>("ShaderColor");
}
