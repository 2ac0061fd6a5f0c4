#pragma once
// What the player rules need of the application core: the game-table loaders
// (MasterData), the cache key of a name (AssetManager::Sign) and object
// templates from the assets (AssetManager::Load). The rules sit
// below the core, so they reach it through this interface; the core installs
// its implementation at start-up (InstallCoreServices, core/CoreServices.h) and
// tests may install their own.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/records/Event.h"
#include "data/records/Quest.h"
#include "data/records/Store.h"
#include "data/records/Story.h"
#include "data/records/UserItem.h"
#include "foundation/Types.h"
#include "platform/base/Format.h"
#include "platform/engine/Template.h"
#include "platform/engine/Texture.h"

namespace platform::audio {
class AudioClip;
}

namespace Tarvel {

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
    // entry "field", else the built-in "Prefabs/map/field"); null when none.
    virtual std::shared_ptr<const platform::engine::Template> LoadTemplate(
        std::string_view name) const = 0;
    // A texture asset by logical name ("avatar/hat_01": the bundle
    // "avatar/hat_01.png", else the built-in "Textures/avatar/hat_01"), read
    // anew and not kept in the asset cache; null when none.
    virtual std::shared_ptr<platform::engine::Texture> LoadTexture(std::string_view name) const = 0;
    // An audio asset by logical name ("voice/mad_001": the bundle
    // "voice/mad_001.mp3", else the built-in "Audio/voice/mad_001"), not kept in
    // the asset cache; null when none.
    virtual std::shared_ptr<platform::audio::AudioClip> LoadAudio(std::string_view name) const = 0;

    // Sets the global sound-effect volume (0..1) of the client's sounds.
    virtual void ApplyEffectVolume(float volume) const = 0;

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
