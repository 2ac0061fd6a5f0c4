/*
 * Resolves logical asset names to files in the temporary cache folder and falls back to the
 * built-in copies when no such file exists. Opened bundles are kept in three process-wide tables.
 * LoadData reads bytes directly, while Find prepares the lookup that the Load and LoadAll
 * templates finish. LoadSceneAsync fills the run-long table before it opens the scene's own
 * bundle, UnloadSceneAsync takes that bundle out again, and Destroy empties just the transient
 * table. The tables carry no lock, so callers must not use them from several threads at once.
 */
#include "core/assets/AssetManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/CacheKey.h"
#include "foundation/Config.h"
#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"

namespace Tarvel {

namespace {

platform::codec::Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw platform::IOException("cannot open " + path.string());
    // An empty file gives empty bytes, not an error. The extra parentheses around the first
    // iterator keep this line from being parsed as a function declaration.
    platform::codec::Bytes bytes((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    if (in.bad()) throw platform::IOException("cannot read " + path.string());
    return bytes;
}

// Uses the overload that reports through an error code, so a missing or unreachable path is plain
// false instead of an exception. A directory is false too.
bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string AssetManager::SignText(std::string_view text) {
    return CacheKey(text);
}

std::string AssetManager::WithoutExtension(std::string_view s) {
    // The extension: from the last '.' of the last path segment on, when the
    // dot is not the name's last character.
    const std::size_t dot = s.rfind('.');
    // A dot before the last slash belongs to a folder: in "v1.2/shop" the dot is at 2 and the
    // slash at 4, so the name comes back unchanged.
    const std::size_t slash = s.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ||
        dot + 1 == s.size())
        return std::string(s);
    const std::string ext(s.substr(dot));
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    // Cuts the extension wherever it occurs: "a.png/b.png" has the extension ".png" and becomes
    // "a/b". The extension holds at least two characters here, so pos moves forward on each hit
    // and the loop ends.
    while (pos < s.size()) {
        const std::size_t hit = s.find(ext, pos);
        if (hit == std::string_view::npos) {
            out.append(s.substr(pos));
            break;
        }
        out.append(s.substr(pos, hit - pos));
        pos = hit + ext.size();
    }
    return out;
}

std::optional<platform::codec::Bytes> AssetManager::LoadData(std::string_view s) {
    const std::string name = WithoutExtension(s);

    const std::string cached =
        platform::Format("{0}/{1}", platform::engine::Application::TemporaryCacheFolder(),
                         Sign(platform::Format("{0}.bytes", name)));
    // A cached file that exists but cannot be opened makes ReadAll throw; the built-in copy is not
    // tried then.
    if (IsFile(cached)) return ReadAll(cached);

    // Above, the name only went into the hash; here it becomes part of a real path, so it has to
    // be a plain relative name. Other names end in the error below.
    if (IsPlainRelativeName(name)) {
        const std::filesystem::path builtIn = Config::ResourcesRoot() / "data" / (name + ".bytes");
        if (IsFile(builtIn)) return ReadAll(builtIn);
    }

    platform::engine::Log::Error("dataがない!!" + name);
    return std::nullopt;
}

namespace {

using platform::engine::Bundle;
using BundlePtr = std::shared_ptr<Bundle>;

// Open bundles by table. A file that could not be opened is kept as null, so
// later lookups through it go to the built-in resources.
struct Tables {
    std::map<std::string, BundlePtr> assets;       // transient, by cache key
    std::map<std::string, BundlePtr> cacheAssets;  // kept for the run
    std::map<SceneName, BundlePtr> sceneAssets;    // one per scene
};
Tables& T() {
    static Tables t;
    return t;
}

std::string CachePath(const std::string& key) {
    return platform::Format("{0}/{1}", platform::engine::Application::TemporaryCacheFolder(), key);
}

// Turns a failed open into a logged null, so one unreadable file does not stop an asset lookup.
// Scene bundles call Bundle::Open directly, because their failure has to reach the caller.
BundlePtr OpenOrNull(const std::string& path) {
    try {
        return Bundle::Open(path);
    } catch (const std::exception& e) {
        platform::engine::Log::Error(platform::Format("bundle open error:{0}@{1}", path, e.what()));
        return nullptr;
    }
}

// Accepts null and unloads at most once. Only the given pointer is reset: another holder keeps the
// object and can tell from IsUnloaded that it is spent.
void Close(BundlePtr& bundle) {
    if (bundle && !bundle->IsUnloaded()) bundle->Unload();
    bundle.reset();
}

}  // namespace

bool AssetManager::InTitleScene() {
    return platform::engine::Scenes::ActiveScene().Name() == ToString(SceneName::Top);
}

std::string AssetManager::BundleName(std::string_view s, AssetCategory category, bool uiAtlas) {
    switch (category) {
        case AssetCategory::Audio:
            return std::string(s) + ".mp3";
        case AssetCategory::Prefab: {
            const std::size_t slash = s.find('/');
            // Templates are bundled by top folder, so "Components/item" and "Components/list"
            // share the bundle "Components". Without a folder there is no bundle to name.
            if (slash == std::string_view::npos)
                throw platform::ArgumentException("a template name needs a folder", "s");
            return std::string(s.substr(0, slash));
        }
        case AssetCategory::Atlas:
            return std::string(s) + (uiAtlas ? ".prefab" : ".spriteatlas");
        case AssetCategory::Texture:
            return std::string(s) + ".png";
        default:
            throw platform::ArgumentException("not an asset category of Load", "category");
    }
}

std::string AssetManager::ResourcePath(std::string_view s, AssetCategory category) {
    const char* format = "Textures/{0}";
    switch (category) {
        case AssetCategory::Audio:
            format = "Audio/{0}";
            break;
        case AssetCategory::Prefab:
            format = "Prefabs/{0}";
            break;
        case AssetCategory::Atlas:
            format = "AtlasPath/{0}";
            break;
        default:
            break;
    }
    return WithoutExtension(platform::Format(format, std::string(s)));
}

// Works out the names first, so the caller has its fallback path even when no bundle results. For
// the template "Components/item" the file is Sign("Components"), the asset "item" and the fallback
// "Prefabs/Components/item".
AssetManager::Lookup AssetManager::Find(std::string_view s, AssetCategory category, bool uiAtlas,
                                        bool isCahced) {
    Lookup l;
    const std::string bundleName = BundleName(s, category, uiAtlas);
    const std::string key = SignText(bundleName);
    l.cachePath = CachePath(key);
    l.resourcePath = ResourcePath(s, category);
    l.assetName = platform::engine::AssetNames::LastSegment(s);
    if (!platform::engine::AssetNames::IsValid(l.assetName)) l.assetName.clear();
    // A missing file leaves no entry in the tables, so one that arrives later is found by the next
    // call.
    if (!IsFile(l.cachePath) || l.assetName.empty()) return l;
    auto& t = T();
    // The run-long table is asked first for every caller: once a bundle is there, calls without
    // isCahced use it too. A null entry also ends the search here.
    if (isCahced && !t.cacheAssets.count(key)) t.cacheAssets.emplace(key, OpenOrNull(l.cachePath));
    if (auto it = t.cacheAssets.find(key); it != t.cacheAssets.end()) {
        l.bundle = it->second;
        return l;
    }
    auto it = t.assets.find(key);
    if (it == t.assets.end()) it = t.assets.emplace(key, OpenOrNull(l.cachePath)).first;
    l.bundle = it->second;
    return l;
}

std::string AssetManager::ScenePath(SceneName scene) {
    return CachePath(SignText(ToString(scene) + SceneSuffix));
}

bool AssetManager::HasSceneBundle(SceneName scene) {
    return T().sceneAssets.count(scene) > 0;
}

void AssetManager::addCacheAsset(const std::string& key, const std::string& path) {
    // A missing file is skipped without an entry, so a later call can try again; one that fails to
    // open is entered as null and not retried.
    if (T().cacheAssets.count(key) || !IsFile(path)) return;
    T().cacheAssets.emplace(key, OpenOrNull(path));
}

bool AssetManager::HasCacheAsset(const std::string& key) {
    return T().cacheAssets.count(key) > 0;
}

bool AssetManager::HasAsset(const std::string& key) {
    return T().assets.count(key) > 0;
}

void AssetManager::Destroy() {
    platform::engine::Resources::UnloadUnused();
    // Clearing drops the null entries too, so the next Find tries those files again. Run-long and
    // scene bundles are left open.
    for (auto& [key, bundle] : T().assets) Close(bundle);
    T().assets.clear();
}

std::shared_ptr<platform::engine::SceneOperation> AssetManager::LoadSceneAsync(
    SceneName scene, platform::engine::LoadMode mode) {
    using platform::engine::Scenes;
    if (scene == SceneName::Top) return Scenes::LoadAsync(ToString(scene), mode);
    const std::string path = ScenePath(scene);
    // Checked before any bundle is closed, so a missing file leaves the open scene bundles as they
    // were.
    if (!IsFile(path)) throw platform::ArgumentNullException("scene bundle");
    auto& t = T();
    if (mode == platform::engine::LoadMode::Single) {
        for (auto& [name, bundle] : t.sceneAssets) Close(bundle);
        t.sceneAssets.clear();
    }
    // The shared bundles stay open across every scene.
    for (const char* name : {"UI/NewUI", "Item/ItemShopAvatar"}) {
        // These keys must equal what BundleName yields, or Find would not meet the bundles opened
        // here: the toolkit atlas "UI/NewUI" gives "UI/NewUI.prefab", and the sound "se_tap" gives
        // "se_tap.mp3".
        const std::string key = SignText(platform::Format("{0}.prefab", std::string(name)));
        addCacheAsset(key, CachePath(key));
    }
    for (const char* name : {"Font", "se_tap.mp3", "se_decide.mp3", "se_cancel.mp3"}) {
        const std::string key = SignText(name);
        addCacheAsset(key, CachePath(key));
    }
    // An additive load reuses the scene's bundle when it is already open; after a single load the
    // table is empty and the file is opened afresh.
    auto it = t.sceneAssets.find(scene);
    // A bundle that does not open fails the load (and is not kept).
    if (it == t.sceneAssets.end()) it = t.sceneAssets.emplace(scene, Bundle::Open(path)).first;
    if (it->second->ScenePaths().empty()) {
        Close(it->second);
        t.sceneAssets.erase(it);
        throw platform::FormatException("the scene bundle holds no scene");
    }
    // The scene is loaded under the name in its bundle, which need not match the enum member.
    // UnloadSceneAsync derives the name in the same way, so both address the same scene.
    const std::string sceneName = platform::engine::AssetNames::Stem(it->second->ScenePaths()[0]);
    platform::engine::Log::Info("sceneName:" + sceneName);
    return Scenes::LoadAsync(sceneName, mode);
}

std::shared_ptr<platform::engine::SceneOperation> AssetManager::UnloadSceneAsync(SceneName scene) {
    using platform::engine::Scenes;
    auto it = T().sceneAssets.find(scene);
    if (scene == SceneName::Top || it == T().sceneAssets.end())
        return Scenes::UnloadAsync(ToString(scene));
    BundlePtr bundle = it->second;
    // The entry goes before the unload starts, so HasSceneBundle is false from here on; the local
    // pointer keeps the bundle for reading its scene name and closing it.
    T().sceneAssets.erase(it);
    const std::string sceneName = bundle && !bundle->ScenePaths().empty()
                                      ? platform::engine::AssetNames::Stem(bundle->ScenePaths()[0])
                                      : ToString(scene);
    platform::engine::Log::Info("unloadSceneAsync:" + sceneName);
    std::shared_ptr<platform::engine::SceneOperation> op;
    try {
        op = Scenes::UnloadAsync(sceneName);
    } catch (...) {
        Close(bundle);
        throw;
    }
    Close(bundle);
    return op;
}

}  // namespace Tarvel
