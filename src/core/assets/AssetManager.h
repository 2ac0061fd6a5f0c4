#pragma once
// The one way the game reaches its assets: the hash that names every cached
// file, and the bytes of the game tables.
//
// Cached files lie in the application's temporary cache folder under the name
// Sign(logical file name); the same files may be built in under
// <resources root>/data/<logical name>.
#include <optional>
#include <string>
#include <string_view>

#include <map>
#include <memory>

#include "core/SceneName.h"
#include "platform/base/Format.h"
#include "platform/codec/MsgPack.h"
#include "platform/engine/Scene.h"

namespace Tarvel {

class AssetManager {
  public:
    AssetManager() = delete;

    // Configuration key of the hash key (26 printable ASCII characters; it must
    // equal the server's). The value is a secret of the build: never logged.
    static constexpr const char* HashKeyKey = "hashKey";

    // The cache key of a value: lower-case hex HMAC-SHA1 of the UTF-8 bytes of
    // its text form ("{0}") under the configured hash key; 40 characters.
    template <class T>
    static std::string Sign(const T& data) {
        return SignText(platform::Format("{0}", data));
    }
    static std::string SignText(std::string_view text);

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
};

}  // namespace Tarvel
