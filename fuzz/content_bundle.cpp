// Content bundles as the client opens a downloaded one: the bundle read from
// its bytes, every entry decoded as the type its entry type names (templates
// and scenes, textures, both kinds of atlas, skeletons, audio clips), then
// unloaded. A bundle that is refused or an entry that does not decode is
// logged and loads as nothing.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>

#include "core/CoreServices.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Log.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Template.h"
#include "platform/engine/Texture.h"
#include "platform/skeleton/Atlas.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/skeleton/SkeletonData.h"
#include "platform/widgets/Atlas.h"

namespace {

namespace engine = platform::engine;

void LoadEntries(engine::Bundle& bundle) {
    for (const auto& e : bundle.Entries()) {
        if (e.type == "template" || e.type == "scene") bundle.Load<engine::Template>(e.name);
        if (e.type == "texture") bundle.Load<engine::Texture>(e.name);
        if (e.type == "atlas") {
            bundle.Load<platform::widgets::UIAtlas>(e.name);
            bundle.Load<platform::skeleton::AtlasAsset>(e.name);
        }
        if (e.type == "bytes") bundle.Load<platform::skeleton::SkeletonData>(e.name);
        if (e.type == "audio") bundle.Load<platform::audio::AudioClip>(e.name);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platform::engine::Log::SetSink([](platform::engine::LogLevel, const std::string&) {});
    Tarvel::InstallCoreServices();
    platform::skeleton::RegisterAssetTypes();
    platform::widgets::UIAtlas::RegisterAssetType();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::shared_ptr<engine::Bundle> bundle;
    try {
        bundle = engine::Bundle::FromBytes(engine::AssetBytes(data, data + size), "fuzz.bundle");
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return 0;
    }
    try {
        LoadEntries(*bundle);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    bundle->Unload();
    return 0;
}
