// Skeletons as a map object or a walker loads them from a downloaded bundle:
// the input is an atlas layout, a zero byte, then the skeleton's JSON. Both go
// into one bundle (the atlas under every name the skeleton asks for, a page
// texture for every small page the layout names); the skeleton is loaded
// through the asset table as the client does, then drawn by a skeleton
// component through every skin and animation.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/Log.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Texture.h"
#include "platform/render/RenderList.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/skeleton/SkeletonData.h"

namespace {

namespace engine = platform::engine;
namespace skeleton = platform::skeleton;
using Bytes = engine::AssetBytes;

// Pages up to this many pixels (the largest the content tool makes fits) get
// a texture; larger ones are missing from the bundle, as a page whose picture
// did not ship.
constexpr std::int64_t kMaxPagePixels = std::int64_t{1} << 22;

// The PNG of a transparent page of that size, kept for the next inputs (at
// most 256 sizes).
const Bytes& PagePng(std::int32_t width, std::int32_t height) {
    static std::map<std::pair<std::int32_t, std::int32_t>, Bytes> made;
    if (made.size() >= 256) made.clear();
    auto [it, added] = made.try_emplace({width, height});
    if (added) it->second = engine::Texture(width, height).EncodeToPNG();
    return it->second;
}

// Adds a page texture for every page of the layout that names a small size.
void AddPages(engine::BundleWriter& bundle, std::string_view layout) {
    const auto root = nlohmann::json::parse(layout, nullptr, false);
    if (!root.is_object()) return;
    const auto pages = root.find("pages");
    if (pages == root.end() || !pages->is_array()) return;
    for (const auto& page : *pages) {
        if (!page.is_object()) continue;
        const auto name = page.find("name");
        const auto width = page.find("width");
        const auto height = page.find("height");
        if (name == page.end() || !name->is_string() || width == page.end() ||
            !width->is_number_integer() || height == page.end() || !height->is_number_integer())
            continue;
        const auto w = width->get<std::int64_t>();
        const auto h = height->get<std::int64_t>();
        if (w < 1 || h < 1 || w > engine::Texture::kMaxSize || h > engine::Texture::kMaxSize ||
            w * h > kMaxPagePixels)
            continue;
        try {
            bundle.Add("texture", name->get<std::string>(),
                       PagePng(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)));
        } catch (const std::exception&) {
            // A name a bundle cannot hold, or a page named twice.
        }
    }
}

// The atlas names a skeleton asks for ("atlases"; by default its own name).
std::vector<std::string> AtlasNames(std::string_view json) {
    std::vector<std::string> names{"fuzz"};
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    if (!doc.is_object()) return names;
    const auto atlases = doc.find("atlases");
    if (atlases == doc.end() || !atlases->is_array()) return names;
    for (const auto& n : *atlases)
        if (n.is_string() && n.get<std::string>() != "fuzz") names.push_back(n.get<std::string>());
    return names;
}

void Draw(const std::shared_ptr<const skeleton::SkeletonData>& data) {
    engine::SceneObject* object = engine::Engine::CreateObject("fuzz");
    // Each input's object goes, whatever it threw: the next starts alone.
    struct Gone {
        engine::SceneObject* object;
        ~Gone() { engine::Engine::DestroyImmediate(object); }
    } gone{object};
    auto* anim = object->AddComponent<skeleton::SkeletonAnimation>();
    anim->SetSkeletonData(data);
    platform::render::RenderList list;
    anim->Submit(list);
    for (const auto& skin : data->Skins()) {
        anim->SetSkin(skin.name);
        anim->Submit(list);
    }
    bool loop = false;
    for (const auto& animation : data->Animations()) {
        anim->SetLoop(loop = !loop);
        anim->SetAnimationName(animation.name);
        for (float delta : {0.0f, 0.25f, 1.5f}) {
            anim->Advance(delta);
            list.Clear();
            anim->Submit(list);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refused input is logged by the code under test: quiet, for speed.
    engine::Log::SetSink([](engine::LogLevel, const std::string&) {});
    platform::render::RenderServer::Install();
    skeleton::RegisterAssetTypes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, size));
    if (!zero) return 0;
    const std::string_view layout(text, static_cast<std::size_t>(zero - text));
    const std::string_view json(zero + 1, size - layout.size() - 1);
    try {
        engine::BundleWriter writer;
        for (const std::string& name : AtlasNames(json)) {
            try {
                writer.Add("atlas", name, Bytes(layout.begin(), layout.end()));
            } catch (const std::exception&) {
                // A name a bundle cannot hold, or named twice.
            }
        }
        writer.Add("bytes", "fuzz", Bytes(json.begin(), json.end()));
        AddPages(writer, layout);
        const auto bundle = engine::Bundle::FromBytes(writer.Bytes(), "fuzz");
        const auto skeletonData = bundle->Load<skeleton::SkeletonData>("fuzz");
        if (skeletonData) Draw(skeletonData);
        // The frame frees what the destroy left for it, as in the client.
        engine::Engine::Frame();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    return 0;
}
