/*
 * Connects the application core to the lower layers, which know it only through interfaces,
 * callbacks and registries. InstallCoreServices hands over an adapter that forwards the rules'
 * requests to MasterData, AssetManager and the engine, and registers asset types, name lookups,
 * enumeration formatters and template components. AddEntryPoints then queues the functions that
 * build objects from those templates, so the registrations must be in place before the engine runs
 * them.
 */
#include "core/CoreServices.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "core/App.h"
#include "core/AvatarAtlas.h"
#include "core/CameraFade.h"
#include "core/DataManager.h"
#include "core/MasterData.h"
#include "core/SceneName.h"
#include "core/SwitchScene.h"
#include "core/assets/AssetManager.h"
#include "data/CoreServices.h"
#include "data/MapPiece.h"
#include "foundation/CoreExStory.h"
#include "foundation/DeviceFacts.h"
#include "foundation/EngineEx.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/engine/AfterLoad.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Layers.h"
#include "platform/engine/Resources.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/skeleton/Atlas.h"
#include "platform/widgets/Atlas.h"
#include "platform/widgets/ScreenBlocker.h"
#include "platform/widgets/Sound.h"
#include "serialization/GeneratedResolver.h"
#include "serialization/Services.h"

namespace Tarvel::Formatters::Tarvel {

// Both formatters take their whole behaviour from EnumFormatter; the separate class names are what
// FillCoreEntries binds to the enumerations.
class FadeStateFormatter final : public EnumFormatter<::Tarvel::CameraFade::FadeState> {};
class SceneNameFormatter final : public EnumFormatter<::Tarvel::SceneName> {};

}  // namespace Tarvel::Formatters::Tarvel

namespace Tarvel {

namespace {

using platform::engine::SceneObject;
using platform::engine::Template;

// The rules' view of the core: MasterData's loaders, AssetManager's keys and
// assets, the application's facts and settings, and the engine's scene.
class MasterDataServices final : public WithDeviceFacts<CoreServices> {
  public:
    // The loaders are plain forwards: an absent result or an exception from MasterData reaches the
    // rules unchanged.
    Array<::Data::Level> LoadLevel() const override { return MasterData::LoadLevel(); }
    Array<::Data::Event> LoadEvents() const override { return MasterData::LoadEvents(); }
    Array<::Data::Love> LoadLove(const String& code) const override {
        return MasterData::LoadLove(code);
    }
    Array<::Data::Quest> LoadMission(::Data::MissionCategory category) const override {
        return MasterData::LoadMission(category);
    }
    Array<::Data::Ex> LoadBoost(::Data::SaveCategory category) const override {
        return MasterData::LoadBoost(category);
    }
    ::Data::Chapter LoadChapter(std::int64_t chapterId) const override {
        return MasterData::LoadChapter(chapterId);
    }
    Array<::Data::Badge> LoadChallenge() const override { return MasterData::LoadChallenge(); }
    ::Data::Hero LoadHero(const String& code) const override { return MasterData::LoadHero(code); }
    std::string Name(::Data::MissionCategory category) const override {
        return MasterData::Name(category);
    }
    void ApplyEffectVolume(float volume) const override {
        platform::widgets::Sound::SetEffectVolume(volume);
    }
    std::string SignText(std::string_view text) const override {
        return AssetManager::SignText(text);
    }
    // The loaded pointer goes into the handle without a test; Instantiate is where a handle
    // without a template is dealt with.
    TemplateHandle LoadTemplate(std::string_view name) const override {
        return TemplateHandle(AssetManager::Load<Template>(name, ::Data::AssetCategory::Prefab));
    }
    std::shared_ptr<platform::audio::AudioClip> LoadAudio(std::string_view name) const override {
        return AssetManager::Load<platform::audio::AudioClip>(name, ::Data::AssetCategory::Audio,
                                                              false);
    }

    std::int32_t LayerNamed(std::string_view name) const override {
        return platform::engine::Layers::NameToLayer(std::string(name));
    }
    SceneHandle Instantiate(const TemplateHandle& prefab, SceneHandle parent,
                            std::int32_t layer) const override {
        const Template* tmpl = prefab.Get<const Template>();
        // A handle without a template gives a null scene handle, and neither the parent nor the
        // layer is used.
        if (!tmpl) return nullptr;
        SceneObject* object = tmpl->Instantiate(parent.Get<SceneObject>());
        // The layer is applied after instantiation because it is set on the new object, not on the
        // shared template.
        EngineEx::SetLayerChild(object, layer);
        return object;
    }
    void Destroy(SceneHandle object) const override {
        platform::engine::Engine::DestroyImmediate(object.Get<SceneObject>());
    }
    // An empty handle and an object without a MapPiece both give null, so callers can probe with
    // this. LocalPosition and SetPosition throw on an empty handle instead.
    Map::MapPiece* MapPieceOn(SceneHandle object) const override {
        SceneObject* o = object.Get<SceneObject>();
        return o ? o->GetComponent<Map::MapPiece>() : nullptr;
    }
    platform::engine::Vector3 LocalPosition(SceneHandle object) const override {
        return Opened(object).GetTransform().LocalPosition();
    }
    void SetPosition(SceneHandle object, platform::engine::Vector3 position) const override {
        Opened(object).GetTransform().SetPosition(position);
    }

    void PaintAtlas(AtlasHandle atlas, const std::vector<AtlasPaint>& regions) const override {
        // The namespace is spelled out because the plain name would find this member function and
        // not the free one. The handle is dereferenced untested, so the caller must pass one that
        // holds an atlas.
        Tarvel::PaintAtlas(*atlas.Get<platform::skeleton::AtlasAsset>(), regions);
    }

  private:
    // The scene object of a handle the rules checked; an empty one is an
    // argument error.
    static SceneObject& Opened(SceneHandle object) {
        SceneObject* o = object.Get<SceneObject>();
        if (!o) throw platform::ArgumentNullException("object");
        return *o;
    }
};

// The displayed record's names (creating the manager on first use).
std::pair<String, String> DisplayedNames() {
    const auto& user = DataManager::Instance().User();
    // Without a displayed record both names are default Strings.
    if (!user) return {};
    return {user->Name(), user->NickName()};
}

void FillCoreEntries(Resolvers::RegistryTable& table) {
    namespace FT = Formatters::Tarvel;
    table.Fill<CameraFade::FadeState, FT::FadeStateFormatter>("Tarvel::CameraFade::FadeState");
    table.Fill<SceneName, FT::SceneNameFormatter>("Tarvel::SceneName");
}

// Audio clips decode from "audio" entries (sound data, or clip metadata as
// JSON); templates name their clips as audio assets.
void InstallAudioAssets() {
    using platform::audio::AudioClip;
    // The check keeps a second call from registering the type again. The clip loader below is
    // simply set anew.
    if (!platform::engine::AssetTypes::IsRegistered<AudioClip>())
        platform::engine::AssetTypes::Register<AudioClip>(
            {"audio"}, [](const platform::engine::AssetData& a) {
                // The clip is named after the last segment of the asset name, without the folders
                // before it.
                auto clip = AudioClip::FromBytes(platform::engine::AssetNames::LastSegment(a.name),
                                                 {a.bytes.begin(), a.bytes.end()});
                return clip;
            });
    platform::audio::AudioSource::SetClipLoader([](const std::string& name) {
        return AssetManager::Load<AudioClip>(name, ::Data::AssetCategory::Audio);
    });
}

}  // namespace

// Widget atlases by name ("Item/ItemShopAvatar"): the downloaded bundle
// "{name}.prefab" when there is one, kept open for the run like the other
// shared bundles, else the built-in atlas of that name.
void InstallWidgetAtlases() {
    using platform::widgets::UIAtlas;
    // Registered once, however often this runs; the resolver is replaced by an equal one.
    if (!platform::engine::AssetTypes::IsRegistered<UIAtlas>()) UIAtlas::RegisterAssetType();
    UIAtlas::SetResolver([](const std::string& name) -> std::shared_ptr<UIAtlas> {
        // The name is turned into a file key and an asset name further down, so an invalid one is
        // turned away first with null.
        if (!platform::engine::AssetNames::IsValid(name)) return nullptr;
        // The file in the cache folder carries the signed bundle name, so the same two steps are
        // needed here to find it.
        const std::string key = AssetManager::SignText(
            AssetManager::BundleName(name, ::Data::AssetCategory::Atlas, true));
        std::error_code ec;
        const std::filesystem::path cached =
            std::filesystem::path(platform::engine::Application::TemporaryCacheFolder()) / key;
        // With the error code, a missing or unreadable cache folder counts as no file and does not
        // throw. A bundle that is there but yields no atlas also falls through to the built-in
        // one.
        if (std::filesystem::is_regular_file(cached, ec))
            if (auto atlas = AssetManager::Load<UIAtlas>(name, ::Data::AssetCategory::Atlas, true))
                return atlas;
        return platform::engine::Resources::Load<UIAtlas>(name);
    });
}

void InstallCoreServices() {
    Formatters::InstallServices();
    InstallAudioAssets();
    InstallWidgetAtlases();
    // One adapter serves the whole process; a repeated call installs the same object again, so
    // earlier users keep a valid one.
    static const auto services = std::make_shared<const MasterDataServices>();
    CoreServices::Install(services);
    // Passed as a function, not as values, so the names can be read from the record displayed at
    // the time of the call.
    CoreEx::SetPlayerNames(&DisplayedNames);
    Resolvers::AddTableEntries(&FillCoreEntries);
    // The application object and the curtain are built from templates.
    platform::engine::ComponentRegistry::Register<App>("App");
    platform::engine::ComponentRegistry::Register<SwitchScene>("SwitchScene");
    platform::engine::ComponentRegistry::Register<CurtainAnimation>("CurtainAnimation");
    platform::engine::ComponentRegistry::Register<platform::widgets::ScreenBlocker>(
        "ScreenBlocker");
}

// Nothing is run here. App comes before SwitchScene, and both need the component names that
// InstallCoreServices registers.
void AddEntryPoints() {
    platform::engine::AfterLoad::Add("App.EntryPoint", &App::EntryPoint);
    platform::engine::AfterLoad::Add("SwitchScene.EntryPoint", &SwitchScene::EntryPoint);
}

}  // namespace Tarvel
