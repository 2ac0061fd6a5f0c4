/*
 * Turns what map objects ask of the game around them into plain text lines, so that a test can
 * compare a whole exchange with a list of strings. SetUp installs a recording screen and sound
 * player and builds a small map. A test then places an entry in the user's mapping, creates the
 * object with that index, adds its skeletons and runs a frame. Gestures go in through Offer and
 * time passes through Run. Calls hands back the recorded lines, and the test plays the user's
 * answer by running an action the screen kept. Screen, sound player, owner and engine are shared
 * by the whole process, so TearDown puts them back.
 */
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
#include "tests/map/RequestRoutes.h"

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
    // In order of arrival; ObjectsTest::Calls empties it.
    std::vector<std::string> calls;
    // The answer IsShopUse gives. The question is recorded whatever the answer.
    bool shopUse = true;
    // Each holds the action of the latest request that brought one, and a test runs it in place of
    // the user. Running one that was not handed over throws std::bad_function_call.
    std::function<void()> retry, success, onClose;
    std::function<bool()> submit;
    std::function<void(std::int32_t)> delivery;

    void Add(std::string line) { calls.push_back(std::move(line)); }
    // Rethrowing is the way to learn the type behind an exception_ptr. Handlers are tried from top
    // to bottom, so the general std::exception has to stay last or it would take the named kinds
    // that derive from it.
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
    bool IsShopUse(Vector3, std::int32_t index) override {
        Add("isShopUse " + std::to_string(index));
        return shopUse;
    }
    void Request(Tarvel::Map::MapRequest request) override {
        namespace Ask = Tarvel::Map::Ask;
        const auto n = [](std::int32_t i) { return std::to_string(i); };
        // The handlers take the request by non-const reference, so that they can move its actions
        // out into the screen's fields.
        const bool answered = TarvelTest::Route(
            request,
            TarvelTest::Routes{
                [&](Ask::Toast& r) { Add("toast " + r.text); },
                [&](Ask::ShowError& r) {
                    // The suffix shows whether the error came with an action. An error without one
                    // leaves the earlier retry in place.
                    Add("error " + Name(r.error) + (r.retry ? " retry" : ""));
                    if (r.retry) retry = std::move(r.retry);
                },
                [&](Ask::OpenBalloon& r) { Add("balloon " + n(r.index)); },
                [&](Ask::OpenBoard& r) {
                    Add("board " + n(r.index) + " " + n(static_cast<int>(r.category)));
                    delivery = std::move(r.delivery);
                },
                [&](Ask::CloseBoard& r) { Add("closeBoard " + n(static_cast<int>(r.category))); },
                [&](Ask::BoardReward&) { Add("onBoardReward"); },
                [&](Ask::OpenBuilding& r) {
                    // Indexed by the number of r.building, so the order here must follow that
                    // enumeration: 0 gives "home", 5 gives "wagon".
                    static const char* const kNames[] = {"home", "mailbox",   "bell",
                                                         "silo", "warehouse", "wagon"};
                    Add(std::string(kNames[static_cast<int>(r.building)]) + " " + n(r.index));
                },
                [&](Ask::OpenTuple& r) {
                    Add("tuple " + n(r.level) + " " + n(r.index) + " " + n(r.itemCount));
                    success = std::move(r.success);
                },
                [&](Ask::OpenMoveBar& r) { Add("moved " + n(r.index)); },
                [&](Ask::ShowStatus& r) { Add("status " + n(r.index)); },
                [&](Ask::TapPlease& r) {
                    // Only the two heights are recorded, cut toward zero to whole numbers, as in
                    // "tapPlease 0 -140".
                    Add("tapPlease " + n(static_cast<int>(r.screen.y)) + " " +
                        n(static_cast<int>(r.labelOffset.y)));
                },
                [&](Ask::HintsOff&) { Add("hintsOff"); },
                [&](Ask::OpenDialog& r) {
                    std::string line = "dialog " + r.name;
                    // The pointer form of any_cast gives null, not an exception, when the
                    // parameter is empty or of another type. A dialog with the number 0 reads
                    // "dialog MissionWarningDialog 0", one without a number "dialog
                    // TutorialDialog29".
                    if (const auto* i = std::any_cast<std::int32_t>(&r.parameter))
                        line += " " + n(*i);
                    Add(line);
                    onClose = std::move(r.onClose);
                },
                [&](Ask::OpenConfirm& r) {
                    Add("confirm " + r.title + "|" + r.description);
                    submit = std::move(r.submit);
                },
                [&](Ask::FlyIcon& r) {
                    // A "trail" line joins number and code without a space; an "icon" line has a
                    // space, and only when there is a code: "icon 4 hero_a", but "icon 0".
                    if (r.fromScreen)
                        Add("trail " + n(static_cast<int>(r.target)) + r.code);
                    else
                        Add("icon " + n(static_cast<int>(r.target)) +
                            (r.code.empty() ? "" : " " + r.code));
                },
                [&](Ask::GrassRemoved&) { Add("grassParticle"); },
            });
        // Requests no handler above answered go on to the base class.
        if (!answered) MapScreen::Request(std::move(request));
    }
};

class ObjectsTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        Engine::Reset();
        platform::engine::Application::SetScreenSize(1334, 750);
        Tarvel::Map::RegisterComponents();
        auto& manager = Tarvel::DataManager::Instance();
        // The manager outlives the test, so its owner is kept here and put back in TearDown.
        savedOwner = manager.Owner;
        manager.Owner = user;
        // Tests start past the tutorial; those about a single step set their own code afterwards.
        user->SetTutorialCode(Data::TutorialCode::Complete);
        screen = std::make_shared<ObjectScreen>();
        Tarvel::Map::SetMapScreen(screen);
        // The action holds this, so TearDown has to remove it before the fixture is gone.
        Tarvel::Map::SetSoundPlayer([this](const std::string& n) { sounds.push_back(n); });
        root = Engine::CreateObject("map");
        Engine::CreateObject("Camera", root)->AddComponent<platform::engine::Camera>();
        Engine::CreateObject("Foreground", root)->AddComponent<Tarvel::Map::Area>()->category =
            Tarvel::Map::Area::Category::Foreground;
        map = root->AddComponent<Tarvel::Map::Map>();
        // Lets the new components start before a test asks the map for its foreground, as Create
        // does.
        Engine::Frame();
    }
    void TearDown() override {
        Tarvel::Map::SetMapScreen(nullptr);
        Tarvel::Map::SetSoundPlayer(nullptr);
        // Static flags keep their value from test to test. The tests of a friend's farm leave
        // IsOwner false and rely on this reset.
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
        // Made an object explicitly, so that an empty list gives {} and not null.
        nlohmann::json a = nlohmann::json::object();
        for (const auto& [name, length] : animations) a[name] = {{"length", length}};
        // The additional braces around the root bone make "bones" an array with one object in it.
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
        // The board tests add these between Create and the first frame, so that the board has them
        // when it starts.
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
        // The new entry is the last one, so on an empty mapping the first call returns 0.
        return user->Mapping()->Count() - 1;
    }
    // An object of type T under the map's foreground, not yet started.
    template <class T>
    T* Create(const std::string& name, std::int32_t index) {
        auto* o = Engine::CreateObject(name, &map->foreground()->Object());
        auto* t = o->AddComponent<T>();
        // Set before any frame runs, so the object already has its index when it starts. With -1
        // it stands for no placed entry.
        t->Index = index;
        return t;
    }
    // Visibility is asked first, so an object under an inactive parent is "hidden" even with an
    // animation set. Otherwise a looping animation gives "1wait", one that does not loop "3reward
    // once", and none at all "shown".
    static std::string Playing(SkeletonAnimation* s) {
        if (!s->Object().ActiveInHierarchy()) return "hidden";
        if (s->AnimationName().empty()) return "shown";
        return s->AnimationName() + (s->Loop() ? "" : " once");
    }
    // Offers a gesture; the completion action counts in completions.
    bool Offer(MapObjects::MapObject* o, EventState state) {
        // Returns what OnEvent returned, apart from whether the completion ran: a refused gesture
        // may still complete. The counter is not reset here, so a test sets it to 0 before it
        // counts.
        MapEvent e;
        e.state = state;
        return o->OnEvent(e, [this] { ++completions; });
    }
    // Runs frames for that many seconds of game time.
    static void Run(float seconds) {
        // Adding a half rounds to the nearest frame, so a product just below a whole number loses
        // none. At 60 frames a second 0.25 s gives 15.5, cut to 15.
        const int frames = static_cast<int>(seconds * Engine::TargetFrameRate() + 0.5f);
        for (int i = 0; i < frames; ++i) Engine::Frame();
    }
    // Leaves the list empty, so each call returns just the lines since the one before.
    std::vector<std::string> Calls() { return std::exchange(screen->calls, {}); }

    std::shared_ptr<Data::User> savedOwner;
    std::shared_ptr<ObjectScreen> screen;
    std::vector<std::string> sounds;
    // Plain pointers to objects the engine holds, not to be used after the reset in TearDown.
    SceneObject* root = nullptr;
    Tarvel::Map::Map* map = nullptr;
    int completions = 0;
};

}  // namespace TarvelTest
