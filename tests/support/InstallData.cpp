// The record's test program installs what the record reads through its
// services seam (data/CoreServices.h) from the layers below it, and links no
// core: the game tables are the files the client reads (the cached copy named
// by its cache key, else the built-in one under the resources root), decoded
// by the record's wire form; the device's facts and settings come from the
// platform. The asset bundles and the scene work of the map objects belong to
// the core: a record test that needs them is a core test.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "data/CoreServices.h"
#include "foundation/CacheKey.h"
#include "foundation/Config.h"
#include "foundation/DeviceFacts.h"
#include "foundation/Exceptions.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/widgets/Sound.h"
#include "serialization/Serializer.h"
#include "serialization/Services.h"

namespace {

namespace fs = std::filesystem;
using namespace Tarvel;

// The bytes of a table file; none when neither copy is there (logged).
std::optional<platform::codec::Bytes> TableBytes(const std::string& file) {
    const fs::path cached =
        fs::path(platform::engine::Application::TemporaryCacheFolder()) / CacheKey(file);
    fs::path path = cached;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        // Codes from the tables take part in the names: only plain relative
        // names reach the built-in folder.
        if (!IsPlainRelativeName(file)) {
            platform::engine::Log::Error("no table file " + file);
            return std::nullopt;
        }
        path = Config::ResourcesRoot() / "data" / file;
        if (!fs::is_regular_file(path, ec)) {
            platform::engine::Log::Error("no table file " + file);
            return std::nullopt;
        }
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) throw platform::IOException("cannot open " + path.string());
    return platform::codec::Bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
}

template <class T>
T Decode(const std::string& file) {
    const auto bytes = TableBytes(file);
    if (!bytes) throw platform::ArgumentNullException("bytes");
    return LZ4MessagePackSerializer::Deserialize<T>(*bytes);
}

class TableServices final : public WithDeviceFacts<CoreServices> {
  public:
    Array<::Data::Level> LoadLevel() const override {
        return Decode<Array<::Data::Level>>("levels.bytes");
    }
    Array<::Data::Event> LoadEvents() const override {
        return Decode<Array<::Data::Event>>("events.bytes");
    }
    Array<::Data::Love> LoadLove(const String& code) const override {
        return Decode<Array<::Data::Love>>(platform::Format("Love/{0}.bytes", code));
    }
    Array<::Data::Quest> LoadMission(::Data::MissionCategory category) const override {
        const std::string file = platform::Format("Mission/{0}.bytes", Name(category));
        try {
            return Decode<Array<::Data::Quest>>(file);
        } catch (const std::exception&) {
            throw BadDataException(String(CacheKey(file)));
        }
    }
    Array<::Data::Ex> LoadBoost(::Data::SaveCategory category) const override {
        const char* name = category == ::Data::SaveCategory::Silo        ? "Silo"
                           : category == ::Data::SaveCategory::Warehouse ? "Warehouse"
                                                                         : "Shop";
        return Decode<Array<::Data::Ex>>(platform::Format("boost{0}.bytes", name));
    }
    ::Data::Chapter LoadChapter(std::int64_t chapterId) const override {
        return Decode<::Data::Chapter>(platform::Format("Chapter/{0}.bytes", chapterId));
    }
    Array<::Data::Badge> LoadChallenge() const override {
        return Decode<Array<::Data::Badge>>("challenge.bytes");
    }
    ::Data::Hero LoadHero(const String& code) const override {
        return Decode<::Data::Hero>(platform::Format("Hero/{0}.bytes", code));
    }
    std::string Name(::Data::MissionCategory category) const override {
        return category == ::Data::MissionCategory::Multi ? "Multi" : "Solo";
    }
    std::string SignText(std::string_view text) const override { return CacheKey(text); }

    TemplateHandle LoadTemplate(std::string_view name) const override {
        throw platform::NotSupportedException("no asset bundles: " + std::string(name));
    }
    std::shared_ptr<platform::audio::AudioClip> LoadAudio(std::string_view name) const override {
        throw platform::NotSupportedException("no asset bundles: " + std::string(name));
    }
    void ApplyEffectVolume(float volume) const override {
        platform::widgets::Sound::SetEffectVolume(volume);
    }

    std::int32_t LayerNamed(std::string_view) const override { throw NoScene(); }
    SceneHandle Instantiate(const TemplateHandle&, SceneHandle, std::int32_t) const override {
        throw NoScene();
    }
    void Destroy(SceneHandle) const override { throw NoScene(); }
    Map::MapPiece* MapPieceOn(SceneHandle) const override { throw NoScene(); }
    platform::engine::Vector3 LocalPosition(SceneHandle) const override { throw NoScene(); }
    void SetPosition(SceneHandle, platform::engine::Vector3) const override { throw NoScene(); }
    void PaintAtlas(AtlasHandle, const std::vector<AtlasPaint>&) const override { throw NoScene(); }

  private:
    static platform::NotSupportedException NoScene() {
        return platform::NotSupportedException("the record's tests run no scene");
    }
};

const bool kServicesInstalled =
    (Formatters::InstallServices(), CoreServices::Install(std::make_shared<const TableServices>()),
     true);

}  // namespace
