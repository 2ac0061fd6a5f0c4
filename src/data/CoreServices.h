#pragma once
// What the player rules need of the application core: the game-table loaders
// (MasterData), the cache key of a name (AssetManager::Sign), object templates
// from the assets (AssetManager::Load), the device's facts and settings, and
// the scene work of the record's map objects and avatar. The rules sit below
// the core and name no engine type, so they reach it through this interface
// and pass the layers' objects as opaque handles (data/Handles.h); the core
// installs its implementation at start-up (InstallCoreServices,
// core/CoreServices.h) and tests may install their own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/Handles.h"
#include "data/records/Event.h"
#include "data/records/Quest.h"
#include "data/records/Store.h"
#include "data/records/Story.h"
#include "data/records/UserItem.h"
#include "foundation/Types.h"
#include "platform/base/Format.h"
#include "platform/base/Math.h"

namespace platform::audio {
class AudioClip;
}

namespace Tarvel {

namespace Map {
class MapPiece;
}

// One region of the avatar's atlas to repaint: with the picture asset of that
// name, or cleared when the name is empty.
struct AtlasPaint {
    std::string region;
    std::string picture;

    bool operator==(const AtlasPaint&) const = default;
};

class CoreServices {
  public:
    virtual ~CoreServices() = default;

    // The loaders of MasterData: each reads and decodes its file anew; a failure
    // passes to the caller.
    virtual Array<::Data::Level> LoadLevel() const = 0;
    virtual Array<::Data::Event> LoadEvents() const = 0;
    virtual Array<::Data::Love> LoadLove(const String& code) const = 0;
    virtual Array<::Data::Quest> LoadMission(::Data::MissionCategory category) const = 0;
    virtual Array<::Data::Ex> LoadBoost(::Data::SaveCategory category) const = 0;
    virtual ::Data::Chapter LoadChapter(std::int64_t chapterId) const = 0;
    virtual Array<::Data::Badge> LoadChallenge() const = 0;
    virtual ::Data::Hero LoadHero(const String& code) const = 0;
    // The member name a file name holds for a category ("Solo", "Multi").
    virtual std::string Name(::Data::MissionCategory category) const = 0;
    // The cache key of a text (AssetManager::SignText).
    virtual std::string SignText(std::string_view text) const = 0;
    // An object template by logical name ("map/field": the bundle "map", its
    // entry "field", else the built-in "Prefabs/map/field"); empty when none.
    virtual TemplateHandle LoadTemplate(std::string_view name) const = 0;
    // An audio asset by logical name ("voice/mad_001": the bundle
    // "voice/mad_001.mp3", else the built-in "Audio/voice/mad_001"), not kept in
    // the asset cache; null when none.
    virtual std::shared_ptr<platform::audio::AudioClip> LoadAudio(std::string_view name) const = 0;

    // Sets the global sound-effect volume (0..1) of the client's sounds.
    virtual void ApplyEffectVolume(float volume) const = 0;

    // ---- The device and the application ----
    // The platform's name, the device's language and the application's version.
    virtual std::string Platform() const = 0;
    virtual std::string SystemLanguage() const = 0;
    virtual std::string Version() const = 0;
    // A number kept in the device's settings (the preferences file); fallback
    // when it has none.
    virtual std::int32_t SettingInt(const std::string& key, std::int32_t fallback) const = 0;
    virtual void SetSettingInt(const std::string& key, std::int32_t value) const = 0;

    // ---- The scene: the record's map objects ----
    // The number of the engine layer of that name; -1 when none is defined.
    virtual std::int32_t LayerNamed(std::string_view name) const = 0;
    // A new object of the template under parent, it and all its descendants on
    // the layer.
    virtual SceneHandle Instantiate(const TemplateHandle& prefab, SceneHandle parent,
                                    std::int32_t layer) const = 0;
    // Removes the object and its descendants from the scene at once.
    virtual void Destroy(SceneHandle object) const = 0;
    // The map object on the scene object; null when it has none.
    virtual Map::MapPiece* MapPieceOn(SceneHandle object) const = 0;
    // The object's position in its parent's space.
    virtual platform::engine::Vector3 LocalPosition(SceneHandle object) const = 0;
    // Moves the object to a world point.
    virtual void SetPosition(SceneHandle object, platform::engine::Vector3 position) const = 0;

    // ---- The avatar's atlas ----
    // Repaints the regions in this order, each with its picture (a texture asset
    // by logical name, "avatar/hat_01": the bundle "avatar/hat_01.png", else the
    // built-in "Textures/avatar/hat_01", read anew and not kept in the asset
    // cache) when there is one of the region's size, else transparent. A region
    // the atlas lacks is skipped with a warning, a picture of another size is
    // logged. Every touched page (the first one when none was) is uploaded once.
    virtual void PaintAtlas(AtlasHandle atlas, const std::vector<AtlasPaint>& regions) const = 0;

    // The cache key of a value's text form ("{0}"), as AssetManager::Sign.
    template <class T>
    std::string Sign(const T& value) const {
        return SignText(platform::Format("{0}", value));
    }

    // The installed services; without any a NotSupportedException.
    static std::shared_ptr<const CoreServices> Get();
    // The own record's sound-effect volume changed: passed on to the installed
    // services; a program without them (the server, the tools) plays no sound.
    static void EffectVolumeChanged(float volume);
    // Installs services (null removes them); returns the ones installed before.
    static std::shared_ptr<const CoreServices> Install(
        std::shared_ptr<const CoreServices> services);
};

}  // namespace Tarvel
