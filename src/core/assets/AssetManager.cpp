#include "core/assets/AssetManager.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "foundation/Config.h"
#include "platform/base/Errors.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace Tarvel {

namespace {

// The development key; the same value ships in resources/config/default.json.
constexpr std::string_view kDefaultHashKey = "TarvelDevelopmentHashKey01";

std::string HashKey() {
    return Config::Instance().GetString(AssetManager::HashKeyKey, kDefaultHashKey);
}

platform::codec::Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw platform::IOException("cannot open " + path.string());
    platform::codec::Bytes bytes((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    if (in.bad()) throw platform::IOException("cannot read " + path.string());
    return bytes;
}

bool IsFile(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Logical names reach the built-in folder as relative paths: codes from game
// tables and other players' records take part in them, so only plain relative
// names of letters, digits, '_', '-' and '.' per segment are looked up there.
bool IsPlainRelativeName(std::string_view s) {
    if (s.empty()) return false;
    std::size_t start = 0;
    while (start <= s.size()) {
        const std::size_t slash = s.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? s.size() : slash;
        const std::string_view segment = s.substr(start, end - start);
        if (segment.empty() || segment == "." || segment == "..") return false;
        for (const char c : segment) {
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '_' || c == '-' || c == '.';
            if (!ok) return false;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return true;
}

}  // namespace

std::string AssetManager::SignText(std::string_view text) {
    const std::string key = HashKey();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    const unsigned char* data = reinterpret_cast<const unsigned char*>(text.data());
    if (!HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), data, text.size(), digest,
              &length))
        throw platform::InvalidOperationException("HMAC-SHA1 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0x0f]);
    }
    return out;
}

std::string AssetManager::WithoutExtension(std::string_view s) {
    // The extension: from the last '.' of the last path segment on, when the
    // dot is not the name's last character.
    const std::size_t dot = s.rfind('.');
    const std::size_t slash = s.find_last_of("/\\");
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash) ||
        dot + 1 == s.size())
        return std::string(s);
    const std::string ext(s.substr(dot));
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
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
    if (IsFile(cached)) return ReadAll(cached);

    if (IsPlainRelativeName(name)) {
        const std::filesystem::path builtIn = Config::ResourcesRoot() / "data" / (name + ".bytes");
        if (IsFile(builtIn)) return ReadAll(builtIn);
    }

    platform::engine::Log::Error("dataがない!!" + name);
    return std::nullopt;
}

namespace {

// Open bundles by table. A bundle is remembered by its file path.
struct Tables {
    std::map<std::string, std::string> assets;       // transient, by cache key
    std::map<std::string, std::string> cacheAssets;  // kept for the run
    std::map<SceneName, std::string> sceneAssets;    // one per scene
};
Tables& T() {
    static Tables t;
    return t;
}

std::string CachePath(const std::string& key) {
    return platform::Format("{0}/{1}", platform::engine::Application::TemporaryCacheFolder(), key);
}

}  // namespace

std::string AssetManager::ScenePath(SceneName scene) {
    return CachePath(SignText(ToString(scene) + SceneSuffix));
}

bool AssetManager::HasSceneBundle(SceneName scene) {
    return T().sceneAssets.count(scene) > 0;
}

void AssetManager::addCacheAsset(const std::string& key, const std::string& path) {
    if (T().cacheAssets.count(key) || !IsFile(path)) return;
    T().cacheAssets.emplace(key, path);
}

bool AssetManager::HasCacheAsset(const std::string& key) {
    return T().cacheAssets.count(key) > 0;
}

void AssetManager::Destroy() {
    T().assets.clear();
}

std::shared_ptr<platform::engine::SceneOperation> AssetManager::LoadSceneAsync(
    SceneName scene, platform::engine::LoadMode mode) {
    using platform::engine::Scenes;
    if (scene == SceneName::Top) return Scenes::LoadAsync(ToString(scene), mode);
    const std::string path = ScenePath(scene);
    if (!IsFile(path)) throw platform::ArgumentNullException("scene bundle");
    if (mode == platform::engine::LoadMode::Single) T().sceneAssets.clear();
    // The shared bundles stay open across every scene.
    for (const char* name : {"UI/NewUI", "Item/ItemShopAvatar"}) {
        const std::string key = SignText(platform::Format("{0}.prefab", std::string(name)));
        addCacheAsset(key, CachePath(key));
    }
    for (const char* name : {"Font", "se_tap.mp3", "se_decide.mp3", "se_cancel.mp3"}) {
        const std::string key = SignText(name);
        addCacheAsset(key, CachePath(key));
    }
    T().sceneAssets.emplace(scene, path);
    const std::string sceneName = ToString(scene);
    platform::engine::Log::Info("sceneName:" + sceneName);
    return Scenes::LoadAsync(sceneName, mode);
}

std::shared_ptr<platform::engine::SceneOperation> AssetManager::UnloadSceneAsync(SceneName scene) {
    using platform::engine::Scenes;
    const std::string sceneName = ToString(scene);
    auto it = T().sceneAssets.find(scene);
    if (scene == SceneName::Top || it == T().sceneAssets.end())
        return Scenes::UnloadAsync(sceneName);
    platform::engine::Log::Info("unloadSceneAsync:" + sceneName);
    std::shared_ptr<platform::engine::SceneOperation> op;
    try {
        op = Scenes::UnloadAsync(sceneName);
    } catch (...) {
        T().sceneAssets.erase(it);
        throw;
    }
    T().sceneAssets.erase(it);
    return op;
}

}  // namespace Tarvel
