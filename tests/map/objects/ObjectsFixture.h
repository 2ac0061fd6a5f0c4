#pragma once
// Shared fixture of the map-object tests: a farm map with its camera and
// foreground, the own record as owner and displayed record, a farm screen
// and a sound player that record every call, and helpers that build objects
// with named skeletons (each skeleton knows the animations it is given).
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "core/DataManager.h"
#include "foundation/Exceptions.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/MapScreen.h"
#include "map/Registration.h"
#include "map/objects/MapObject.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonData.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {

using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Vector3;
using platform::skeleton::SkeletonAnimation;
using Tarvel::Map::EventState;
using Tarvel::Map::MapEvent;

// The farm screen as the map objects see it: every call as one line, and the
// actions handed over, to run later.
class ObjectScreen : public Tarvel::Map::MapScreen {
  public:
    std::vector<std::string> calls;
    bool shopUse = true;
    std::function<void()> retry, success, onClose;
    std::function<bool()> submit;
    std::function<void(std::int32_t)> delivery;

    void Add(std::string line) { calls.push_back(std::move(line)); }
    static std::string Name(const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const Tarvel::NotItemException&) {
            return "NotItem";
        } catch (const Tarvel::LastItemException&) {
            return "LastItem";
        } catch (const Tarvel::NotCoinException&) {
            return "NotCoin";
        } catch (const std::exception&) {
            return "other";
        }
    }
    void ShowToast(const std::string& text, Vector3) override { Add("toast " + text); }
    void ShowError(std::exception_ptr e) override { Add("error " + Name(e)); }
    void ShowError(std::exception_ptr e, std::function<void()> r, std::function<void()>) override {
        Add("error " + Name(e) + (r ? " retry" : ""));
        retry = std::move(r);
    }
    bool isShopUse(Vector3, std::int32_t index) override {
        Add("isShopUse " + std::to_string(index));
        return shopUse;
    }
    void OpenBalloon(Vector3, std::int32_t index, ItemAction) override {
        Add("balloon " + std::to_string(index));
    }
    void OpenBoard(Vector3, std::int32_t index, Data::MissionCategory category,
                   std::function<void(std::int32_t)> d) override {
        Add("board " + std::to_string(index) + " " + std::to_string(static_cast<int>(category)));
        delivery = std::move(d);
    }
    void CloseBoard(Data::MissionCategory category) override {
        Add("closeBoard " + std::to_string(static_cast<int>(category)));
    }
    void OnBoardReward() override { Add("onBoardReward"); }
    void OpenHome(Vector3, std::int32_t i) override { Add("home " + std::to_string(i)); }
    void OpenMailbox(Vector3, std::int32_t i) override { Add("mailbox " + std::to_string(i)); }
    void OpenBell(Vector3, std::int32_t i) override { Add("bell " + std::to_string(i)); }
    void OpenSilo(Vector3, std::int32_t i) override { Add("silo " + std::to_string(i)); }
    void OpenWarehouse(Vector3, std::int32_t i) override { Add("warehouse " + std::to_string(i)); }
    void OpenWagon(Vector3, std::int32_t i) override { Add("wagon " + std::to_string(i)); }
    void OpenTuple(std::int32_t lv, std::int32_t index, std::int32_t count,
                   std::function<void()> s) override {
        Add("tuple " + std::to_string(lv) + " " + std::to_string(index) + " " +
            std::to_string(count));
        success = std::move(s);
    }
    void OpenMoved(MapObjects::MapObject&, std::int32_t i) override {
        Add("moved " + std::to_string(i));
    }
    void ShowStatus(Vector3, std::int32_t i) override { Add("status " + std::to_string(i)); }
    void showTapPlease(Vector3 at, Vector3 label) override {
        Add("tapPlease " + std::to_string(static_cast<int>(at.y)) + " " +
            std::to_string(static_cast<int>(label.y)));
    }
    void TutorialHelperDisabled() override { Add("hintsOff"); }
    void OpenDialog(const std::string& name, std::any parameter,
                    std::function<void()> close) override {
        std::string line = "dialog " + name;
        if (const auto* i = std::any_cast<std::int32_t>(&parameter))
            line += " " + std::to_string(*i);
        Add(line);
        onClose = std::move(close);
    }
    void OpenConfirm(const std::string& title, const std::string& description,
                     std::function<bool()> s) override {
        Add("confirm " + title + "|" + description);
        submit = std::move(s);
    }
    void CreateItemParticle(Tarvel::Map::IconTarget target, const std::string& code,
                            Vector3) override {
        Add("icon " + std::to_string(static_cast<int>(target)) + (code.empty() ? "" : " " + code));
    }
    void CreateItemParticleLocal(Tarvel::Map::IconTarget target, const std::string& code,
                                 Vector3) override {
        Add("trail " + std::to_string(static_cast<int>(target)) + code);
    }
    void PlayGrassRemoveParticle() override { Add("grassParticle"); }
};

class ObjectsTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        Engine::Reset();
        platform::engine::Application::SetScreenSize(1334, 750);
        Tarvel::Map::RegisterComponents();
        auto& manager = Tarvel::DataManager::Instance();
        savedOwner = manager.Owner;
        manager.Owner = user;
        user->SetTutorialCode(Data::TutorialCode::Complete);
        screen = std::make_shared<ObjectScreen>();
        Tarvel::Map::SetMapScreen(screen);
        Tarvel::Map::SetSoundPlayer([this](const std::string& n) { sounds.push_back(n); });
        root = Engine::CreateObject("map");
        Engine::CreateObject("Camera", root)->AddComponent<platform::engine::Camera>();
        Engine::CreateObject("Foreground", root)->AddComponent<Tarvel::Map::Area>()->category =
            Tarvel::Map::Area::Category::Foreground;
        map = root->AddComponent<Tarvel::Map::Map>();
        Engine::Frame();
    }
    void TearDown() override {
        Tarvel::Map::SetMapScreen(nullptr);
        Tarvel::Map::SetSoundPlayer(nullptr);
        MapObjects::MapObject::isSelectedStatic = false;
        Tarvel::DataManager::IsOwner = true;
        Tarvel::DataManager::Instance().Owner = savedOwner;
        Engine::Reset();
        UserTest::TearDown();
    }

    // Skeleton data knowing these animations (name, seconds), with the skins
    // "normal" and "event".
    static std::shared_ptr<const platform::skeleton::SkeletonData> Animations(
        const std::vector<std::pair<std::string, float>>& animations) {
        nlohmann::json a = nlohmann::json::object();
        for (const auto& [name, length] : animations) a[name] = {{"length", length}};
        const nlohmann::json data = {{"bones", {{{"name", "root"}}}},
                                     {"skins",
                                      {{"default", nlohmann::json::object()},
                                       {"normal", nlohmann::json::object()},
                                       {"event", nlohmann::json::object()}}},
                                     {"animations", a}};
        return platform::skeleton::SkeletonData::FromJson(data.dump(), {});
    }
    // A child skeleton named name under parent.
    static SkeletonAnimation* Skeleton(SceneObject* parent, const std::string& name,
                                       const std::vector<std::pair<std::string, float>>& anims) {
        auto* s = Engine::CreateObject(name, parent)->AddComponent<SkeletonAnimation>();
        s->SetSkeletonData(Animations(anims));
        return s;
    }
    static platform::render::ParticleSystem* Particle(SceneObject* parent) {
        return Engine::CreateObject("particle", parent)
            ->AddComponent<platform::render::ParticleSystem>();
    }
    // A placed entry of code; its index.
    std::int32_t Place(const char* code, std::int32_t state = 0) {
        Data::UserItem placed;
        placed.Code = code;
        placed.State = state;
        user->Mapping()->Add(placed);
        return user->Mapping()->Count() - 1;
    }
    // An object of type T under the map's foreground, not yet started.
    template <class T>
    T* Create(const std::string& name, std::int32_t index) {
        auto* o = Engine::CreateObject(name, &map->foreground()->Object());
        auto* t = o->AddComponent<T>();
        t->Index = index;
        return t;
    }
    static std::string Playing(SkeletonAnimation* s) {
        if (!s->Object().ActiveInHierarchy()) return "hidden";
        if (s->AnimationName().empty()) return "shown";
        return s->AnimationName() + (s->Loop() ? "" : " once");
    }
    // Offers a gesture; the completion action counts in completions.
    bool Offer(MapObjects::MapObject* o, EventState state) {
        MapEvent e;
        e.state = state;
        return o->OnEvent(e, [this] { ++completions; });
    }
    // Runs frames for that many seconds of game time.
    static void Run(float seconds) {
        const int frames = static_cast<int>(seconds * Engine::TargetFrameRate() + 0.5f);
        for (int i = 0; i < frames; ++i) Engine::Frame();
    }
    std::vector<std::string> Calls() { return std::exchange(screen->calls, {}); }

    std::shared_ptr<Data::User> savedOwner;
    std::shared_ptr<ObjectScreen> screen;
    std::vector<std::string> sounds;
    SceneObject* root = nullptr;
    Tarvel::Map::Map* map = nullptr;
    int completions = 0;
};

}  // namespace TarvelTest
