#pragma once
// Shared fixture of the production objects' tests: a farm scene with the map,
// its camera and foreground, the own record with a small item table, a farm
// screen that records every call, recorded sounds, objects made from the real
// templates with one skeleton that knows every animation name, and the drag
// picture as a collider to pass over objects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/DataManager.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/Registration.h"
#include "map/Sprite.h"
#include "map/objects/MapObject.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"
#include "platform/physics2d/Collider2D.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonData.h"
#include "tests/data/player/UserFixture.h"
#include "tests/map/RequestRoutes.h"

namespace TarvelTest {

// The farm screen as the objects see it: every call as a short line.
class ProductionScreen : public Tarvel::Map::MapScreen {
  public:
    std::vector<std::string> calls;
    // The action of the last balloon, the last error's retry, the last
    // confirmation's submit.
    Tarvel::Map::Ask::ItemAction balloonAction;
    std::function<void()> retry;
    std::function<bool()> submit;
    std::exception_ptr lastError;
    bool statusFails = false;
    bool shopUse = true;

    void Add(std::string line) { calls.push_back(std::move(line)); }
    bool Has(const std::string& line) const {
        for (const auto& c : calls)
            if (c == line) return true;
        return false;
    }

    bool IsShopUse(platform::engine::Vector3, std::int32_t index) override {
        Add("shopUse " + std::to_string(index));
        return shopUse;
    }
    std::function<void(std::int32_t)> boardDelivery;
    void Request(Tarvel::Map::MapRequest request) override {
        namespace Ask = Tarvel::Map::Ask;
        const auto n = [](std::int32_t i) { return std::to_string(i); };
        const bool answered = Route(
            request,
            Routes{
                [&](Ask::OpenBalloon& r) {
                    Add("balloon " + n(r.index));
                    balloonAction = std::move(r.action);
                },
                [&](Ask::OpenHarvest& r) { Add("harvest " + n(r.index)); },
                [&](Ask::AddSlot& r) { Add("slot " + n(r.index) + " " + n(r.slot)); },
                [&](Ask::OpenMoveBar& r) { Add("moved " + n(r.index)); },
                [&](Ask::ShowStatus& r) { Add("status " + n(r.index)); },
                [&](Ask::ShowSlotStatus& r) {
                    Add("status " + n(r.index) + " " + n(r.slot) + (r.allSlots ? " all" : ""));
                    if (statusFails) throw std::out_of_range("slot");
                },
                [&](Ask::OpenBuildMenu& r) {
                    Add("nav " + std::to_string(static_cast<std::uint32_t>(r.category)));
                },
                [&](Ask::BarnFinger&) { Add("finger"); },
                [&](Ask::HintsOff&) { Add("hints off"); },
                [&](Ask::Toast& r) { Add("toast " + r.text); },
                [&](Ask::ShowError& r) {
                    lastError = r.error;
                    if (!r.retry) return Add("error");
                    retry = std::move(r.retry);
                    Add("error retry");
                },
                [&](Ask::OpenBoard& r) {
                    Add("board " + n(r.index));
                    boardDelivery = std::move(r.delivery);
                },
                [&](Ask::OpenDialog& r) { Add("dialog " + r.name); },
                [&](Ask::OpenConfirm& r) {
                    Add("confirm " + r.title + "|" + r.description);
                    submit = std::move(r.submit);
                },
                [&](Ask::FlyIcon& r) {
                    if (!r.fromScreen) Add("fly " + n(static_cast<int>(r.target)) + " " + r.code);
                },
                [&](Ask::PlantAnimation& r) { Add("plant " + r.code); },
            });
        if (!answered) MapScreen::Request(std::move(request));
    }
};

class FarmObjectTest : public UserTest {
  protected:
    using Vector3 = platform::engine::Vector3;
    static constexpr double kStart = 1714554000.0;  // the fixture's clock

    void SetUp() override;
    void TearDown() override;

    // The item table of these tests.
    static std::vector<Data::Item> Items();

    // A placed entry of the code in the own record; its index.
    std::int32_t Place(const std::string& code, std::int32_t state = 0, std::int64_t fixTime = 0);
    // The object of a template under the map's foreground, with its Index,
    // every skeleton given the shared skeleton data; one frame runs, so it has
    // entered the map.
    template <class T>
    T* Make(const std::string& code, std::int32_t index, bool enter = true) {
        auto* object = Instantiate(code, index);
        auto* component = object->GetComponent<T>();
        if (enter) Frames(1);
        return component;
    }
    platform::engine::SceneObject* Instantiate(const std::string& code, std::int32_t index);

    // The drag picture of a code (a seed, feed, material, "basket" or a tool).
    platform::physics2d::Collider2D& DragPicture(const std::string& code);
    // Passes the drag picture over an object (its trigger enter).
    void Pass(platform::engine::Component& object, const std::string& code);

    // Runs frames; Seconds runs that much game time at the target frame rate.
    void Frames(int n);
    void Seconds(double s);
    // Sets the wall clock to the fixture's start plus s seconds.
    void At(double s);

    // The current animation of a skeleton and its loop flag ("name" or
    // "name loop"); "-" without one.
    static std::string Anim(const platform::skeleton::SkeletonAnimation* s);
    // Counts of the own record.
    std::int64_t Count(const std::string& code) const { return user->GetItemCount(code); }
    const Data::UserItem& Entry(std::int32_t index) const;
    void Give(const std::string& code, std::int32_t count);

    std::shared_ptr<Data::User> savedOwner;
    std::shared_ptr<ProductionScreen> screen;
    std::vector<std::string> sounds;
    platform::engine::SceneObject* root = nullptr;
    Tarvel::Map::Map* map = nullptr;
    std::shared_ptr<const platform::skeleton::SkeletonData> skeletonData;
    std::vector<platform::engine::SceneObject*> pictures;
};

}  // namespace TarvelTest
