// The storage buildings, the house, mailbox, bell, decorations and the wagon:
// their taps, moves, looks and what they follow of the own record.
#include <gtest/gtest.h>

#include "map/objects/Bell.h"
#include "map/objects/Deco.h"
#include "map/objects/Home.h"
#include "map/objects/Mailbox.h"
#include "map/objects/Silo.h"
#include "map/objects/Wagon.h"
#include "map/objects/Warehouse.h"
#include "platform/widgets/Tween.h"
#include "tests/map/objects/ObjectsFixture.h"

namespace TarvelTest {
namespace {

using MapObjects::MapObject;

class BuildingsTest : public ObjectsTest {
  protected:
    void SetUp() override {
        ObjectsTest::SetUp();
        auto silo = MakeItem("silo", Data::ItemCategory::Unique);
        silo.Dimension = "1x1";
        auto deco = MakeItem("bench", Data::ItemCategory::Deco_Default);
        deco.Dimension = "1x1";
        Tarvel::DataManager::SetItems({silo, deco});
    }

  public:
    template <class T>
    T* Building(const char* code = "silo") {
        auto* o = Create<T>(code, Place(code));
        Skeleton(&o->Object(), "torso", {{"1wait", 1}, {"2dev", 0.5f}});
        Engine::Frame();  // enters the map
        return o;
    }
};

// A tap on each building: its pulse, the opener when the glide ends, and the
// map's completion action 0.4 s after that (the wagon's at once).
TEST_F(BuildingsTest, TapsGlideThenOpen) {
    struct Case {
        const char* name;
        std::function<MapObject*(BuildingsTest&)> make;
        bool pulse;
        const char* opener;
        bool completesAtOnce;
    };
    const Case cases[] = {
        {"silo", [](BuildingsTest& t) { return t.Building<MapObjects::Silo>(); }, true, "silo 0",
         false},
        {"warehouse", [](BuildingsTest& t) { return t.Building<MapObjects::Warehouse>(); }, true,
         "warehouse 0", false},
        {"home", [](BuildingsTest& t) { return t.Building<MapObjects::Home>(); }, true, "home 0",
         false},
        {"mailbox", [](BuildingsTest& t) { return t.Building<MapObjects::Mailbox>(); }, false,
         "mailbox 0", false},
        {"bell", [](BuildingsTest& t) { return t.Building<MapObjects::Bell>(); }, false, "bell 0",
         false},
        {"wagon", [](BuildingsTest& t) { return t.Building<MapObjects::Wagon>(); }, true, "wagon 0",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        user->Mapping()->Clear();
        completions = 0;
        MapObject* o = c.make(*this);
        Calls();
        EXPECT_TRUE(Offer(o, EventState::Clicked));
        EXPECT_EQ(o->Object().GetComponent<platform::widgets::TweenScale>() != nullptr, c.pulse);
        EXPECT_EQ(completions, c.completesAtOnce ? 1 : 0);
        EXPECT_TRUE(Calls().empty());  // the camera is still on its way
        Run(0.25f);
        EXPECT_EQ(Calls(), std::vector<std::string>{c.opener});
        Run(0.3f);
        EXPECT_EQ(completions, c.completesAtOnce ? 1 : 0);
        Run(0.15f);
        EXPECT_EQ(completions, 1);
        // Other gestures are declined at once.
        EXPECT_FALSE(Offer(o, EventState::Pinch));
        EXPECT_EQ(completions, 2);
        Engine::Destroy(&o->Object());
        Engine::Frame();
    }
}

TEST_F(BuildingsTest, CapacityRisePlaysTheExpansionThenSendsOneTrail) {
    auto* silo = Building<MapObjects::Silo>();
    auto* warehouse = Building<MapObjects::Warehouse>();
    auto* siloSkeleton = silo->Object().GetComponentInChildren<SkeletonAnimation>();
    auto* warehouseSkeleton = warehouse->Object().GetComponentInChildren<SkeletonAnimation>();
    EXPECT_EQ(Playing(siloSkeleton), "1wait");
    Run(2.5f);  // loops of "1wait" send nothing
    EXPECT_TRUE(Calls().empty());

    user->ObserveProperty()->OnNext(Data::User::Target::MaxSilo);
    EXPECT_EQ(silo->state(), MapObjects::Silo::State::dev);
    EXPECT_EQ(Playing(siloSkeleton), "2dev once");
    EXPECT_EQ(Playing(warehouseSkeleton), "1wait");
    Run(0.6f);
    EXPECT_EQ(Calls(), std::vector<std::string>{"trail 5"});
    EXPECT_EQ(Playing(siloSkeleton), "1wait");

    // The warehouse follows its own capacity, also while a friend's farm is
    // shown.
    Tarvel::DataManager::IsOwner = false;
    user->ObserveProperty()->OnNext(Data::User::Target::MaxWarehouse);
    Run(0.6f);
    EXPECT_EQ(Calls(), std::vector<std::string>{"trail 6"});
    EXPECT_THROW(MapObjects::Silo::animationName(static_cast<MapObjects::Silo::State>(2)),
                 Tarvel::NotStateException);
}

// Long press lifts (unless something is lifted), a drag of the lifted object
// starts the map's drag; a decoration declines a tap.
TEST_F(BuildingsTest, MovingBuildingsAndDecorations) {
    auto* silo = Building<MapObjects::Silo>();
    auto* deco = Building<MapObjects::Deco>("bench");
    EXPECT_EQ(Playing(deco->Object().GetComponentInChildren<SkeletonAnimation>()), "1wait");

    EXPECT_FALSE(Offer(silo, EventState::Dragged));  // not lifted: the map pans
    EXPECT_FALSE(Offer(deco, EventState::Clicked));
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(Calls().empty());

    EXPECT_TRUE(Offer(deco, EventState::LongTaped));
    EXPECT_TRUE(deco->IsSelected());
    EXPECT_EQ(Calls(), std::vector<std::string>{"moved 1"});
    EXPECT_FALSE(Offer(silo, EventState::LongTaped));  // another object is lifted
    EXPECT_FALSE(silo->IsSelected());
    EXPECT_TRUE(Offer(deco, EventState::Dragged));
    EXPECT_EQ(map->selectedObject.Get(), &deco->Object());
    EXPECT_EQ(completions, 5);
}

TEST_F(BuildingsTest, HouseMarkerFollowsReachedUntakenGoals) {
    Data::Goal taken{"g1", "", 5, true, nullptr, ""};
    Data::Goal open{"g2", "", 10, false, nullptr, ""};
    Data::Badge badge;
    badge.Progress = 10;
    badge.Goal = Tarvel::MakeArray<Data::Goal>({taken, open});
    user->Badges()->Add(badge);

    auto* home = Create<MapObjects::Home>("home", Place("silo"));
    auto* torso = Skeleton(&home->Object(), "torso", {{"1wait", 1}});
    auto* marker = Skeleton(&home->Object(), "challenge", {{"challenge", 1}});
    auto* sparkle = Particle(&home->Object());
    Engine::Frame();
    EXPECT_EQ(Playing(torso), "1wait");
    EXPECT_EQ(Playing(marker), "challenge");
    EXPECT_TRUE(sparkle->Object().ActiveSelf());

    // Taking the reward hides marker and sparkle with the Badges change.
    badge.Goal =
        Tarvel::MakeArray<Data::Goal>({taken, Data::Goal{"g2", "", 10, true, nullptr, ""}});
    user->Badges()->Set(0, badge);
    EXPECT_EQ(Playing(marker), "hidden");
    EXPECT_FALSE(sparkle->Object().ActiveSelf());
}

TEST_F(BuildingsTest, MailboxFlagFollowsUnreceivedPresents) {
    auto* mailbox = Create<MapObjects::Mailbox>("mailbox", Place("silo"));
    auto* flag = Particle(&mailbox->Object());
    Engine::Frame();
    EXPECT_FALSE(flag->Object().ActiveSelf());
    Data::Present present;
    present.State = 0;
    user->Present()->Add(present);
    user->ObserveProperty()->OnNext(Data::User::Target::Present);
    EXPECT_TRUE(flag->Object().ActiveSelf());
    present.State = 1;
    user->Present()->Set(0, present);
    user->ObserveProperty()->OnNext(Data::User::Target::Present);
    EXPECT_FALSE(flag->Object().ActiveSelf());
}

}  // namespace
}  // namespace TarvelTest
