#pragma once
// The one way the game reaches its assets: the hash that names every cached
// file, and the bytes of the game tables.
//
// Cached files lie in the application's temporary cache folder under the name
// Sign(logical file name); the same files may be built in under
// <resources root>/data/<logical name>.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/SceneName.h"
#include "data/records/ServerPayload.h"
#include "foundation/CacheKey.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/codec/MsgPack.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/widgets/Atlas.h"

namespace Tarvel {

class AssetManager {
  public:
    AssetManager() = delete;

    // Configuration key of the hash key (foundation/CacheKey.h).
    static constexpr const char* HashKeyKey = kHashKeyKey;

    // The cache key of a value: CacheKey of its text form ("{0}").
    template <class T>
    static std::string Sign(const T& data) {
        return SignText(platform::Format("{0}", data));
    }
    static std::string SignText(std::string_view text);

    using AssetCategory = ::Data::AssetCategory;

    // An asset of type T (audio clip, template, atlas, texture) by logical name
    // and category, from its downloaded bundle, else from the built-in
    // resources; null when neither has it (logged). Bundles by category: Audio
    // "{s}.mp3", Prefab the first segment of s (s must hold a '/'), Atlas
    // "{s}.prefab" for the toolkit's atlas and "{s}.spriteatlas" otherwise,
    // Texture "{s}.png"; the asset is the last segment of s. `isCahced` keeps
    // the bundle open for the run. In the title scene the built-in resources
    // come first. Any other category, or a template name without '/', is an
    // ArgumentException.
    template <class T>
    static std::shared_ptr<T> Load(std::string_view s, AssetCategory category,
                                   bool isCahced = false) {
        // The title scene looks at the built-in resources before anything
        // else: no name check, no bundle opened when they hold the asset.
        if (InTitleScene())
            if (auto r = LoadResource<T>(ResourcePath(s, category))) return r;
        const Lookup l = Find(s, category, IsUiAtlas<T>(), isCahced);
        if (l.bundle && !l.bundle->IsUnloaded())
            if (auto a = l.bundle->template Load<T>(l.assetName)) return a;
        if (auto r = LoadResource<T>(l.resourcePath)) return r;
        platform::engine::Log::Error(
            platform::Format("該当asset なし:{0}@{1}", std::string(s), l.cachePath));
        return nullptr;
    }

    // Every asset of type T in the bundle Load would use, else every resource
    // of type T under the fallback path.
    template <class T>
    static std::vector<std::shared_ptr<T>> LoadAll(std::string_view s, AssetCategory category,
                                                   bool isCahced = false) {
        if (InTitleScene())
            if (auto r = LoadAllResources<T>(ResourcePath(s, category)); !r.empty()) return r;
        const Lookup l = Find(s, category, IsUiAtlas<T>(), isCahced);
        if (l.bundle && !l.bundle->IsUnloaded())
            if (auto a = l.bundle->template LoadAll<T>(); !a.empty()) return a;
        if (auto r = LoadAllResources<T>(l.resourcePath); !r.empty()) return r;
        platform::engine::Log::Error("該当asset なし:" + std::string(s));
        return {};
    }

    // The bundle name of a logical name (steps of Load), e.g. "Components" for
    // the template "Components/item".
    static std::string BundleName(std::string_view s, AssetCategory category, bool uiAtlas);
    // The built-in resource path: "Audio/{s}", "Prefabs/{s}", "AtlasPath/{s}" or
    // "Textures/{s}", without the extension.
    static std::string ResourcePath(std::string_view s, AssetCategory category);

    // The bytes of a game-table file by logical name ("shop.bytes" and "shop"
    // name the same file): the cached copy "{cache folder}/{Sign(name.bytes)}"
    // when present, else the built-in copy, else none (logged as an error).
    static std::optional<platform::codec::Bytes> LoadData(std::string_view s);

    // The logical name with every occurrence of its extension removed.
    static std::string WithoutExtension(std::string_view s);

    // The suffix of a scene file; a scene bundle is named Sign(member + suffix).
    static constexpr const char* SceneSuffix = ".scene";
    // "{cache folder}/{Sign(name + suffix)}".
    static std::string ScenePath(SceneName scene);

    // Starts loading a scene. Top is built in; every other scene needs its
    // bundle in the cache (else ArgumentNullException, thrown at once). A single
    // load closes the scene bundles of earlier scenes.
    static std::shared_ptr<platform::engine::SceneOperation> LoadSceneAsync(
        SceneName scene, platform::engine::LoadMode mode);
    // Starts unloading a scene and closes its bundle.
    static std::shared_ptr<platform::engine::SceneOperation> UnloadSceneAsync(SceneName scene);
    // True while the bundle of the scene is open.
    static bool HasSceneBundle(SceneName scene);

    // Closes the transient bundles.
    static void Destroy();
    // Opens a bundle file into the cached table, once per key.
    static void addCacheAsset(const std::string& key, const std::string& path);
    static bool HasCacheAsset(const std::string& key);
    // True while a transient bundle of that key is open.
    static bool HasAsset(const std::string& key);

  private:
    struct Lookup {
        std::shared_ptr<platform::engine::Bundle> bundle;  // null: no file or unreadable
        std::string assetName;
        std::string resourcePath;
        std::string cachePath;
    };
    static Lookup Find(std::string_view s, AssetCategory category, bool uiAtlas, bool isCahced);
    // True while the active scene is the title scene "Top".
    static bool InTitleScene();

    template <class T>
    static constexpr bool IsUiAtlas() {
        return std::is_same_v<std::remove_const_t<T>, platform::widgets::UIAtlas>;
    }
    // Names that are not plain logical names find nothing (codes from tables
    // and other players' records take part in them).
    template <class T>
    static std::shared_ptr<T> LoadResource(const std::string& path) {
        if (!platform::engine::AssetNames::IsValid(path)) return nullptr;
        return platform::engine::Resources::Load<T>(path);
    }
    template <class T>
    static std::vector<std::shared_ptr<T>> LoadAllResources(const std::string& path) {
        if (!platform::engine::AssetNames::IsValid(path)) return {};
        return platform::engine::Resources::LoadAll<T>(path);
    }
};

}  // namespace Tarvel
