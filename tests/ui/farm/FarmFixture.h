/*
 * Prepares the game state, tables, map and cameras that a farm screen reads, and supplies helpers
 * to change that state and look at the result. SetUp points storage at a temporary folder, sets
 * the clock, wipes the owner's record and builds the map. A test then fills the record through
 * own, Place, Give or Gems, has MakeFarm load the layout, and reads widgets by their path. Much of
 * this state is static or belongs to the single data manager and so outlives a test, which is why
 * TearDown has to put it back.
 */
#pragma once
// The farm screen under test: the screen fixture, a game-state manager whose
// own record starts fresh in a temporary folder, a small item table, a map
// with its camera and a camera for the screen, and the farm screen built from
// its layout.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/DataManager.h"
#include "core/assets/AssetManager.h"
#include "data/player/User.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/Registration.h"
#include "platform/base/Clock.h"
#include "platform/engine/Application.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Template.h"
#include "platform/widgets/Sprite.h"
#include "serialization/Serializer.h"
#include "tests/data/player/UserFixture.h"
#include "tests/ui/ScreenFixture.h"
#include "tests/ui/Shots.h"
#include "ui/farm/MapUI.h"
#include "ui/farm/PopupBar.h"
#include "ui/farm/TutorialPanel.h"
#include "ui/farm/views/BalloonPanel.h"
#include "ui/farm/views/BoardPanel.h"
#include "ui/farm/views/BuildMenuPanel.h"
#include "ui/farm/views/EventPanel.h"
#include "ui/farm/views/FriendsPanel.h"
#include "ui/farm/views/WagonPanel.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI::testing {

using platform::engine::SceneObject;
using TarvelTest::MakeItem;

class FarmTest : public ScreenTest {
  protected:
    // The Unix time the clock is set to in SetUp. Running counts from the same value, so both must
    // change together.
    static constexpr double kNow = 1714554000.0;
    using C = ::Data::ItemCategory;
    using S = ::Data::SaveCategory;

    void SetUp() override {
        ScreenTest::SetUp();
        using platform::engine::Application;
        // Both folders are redirected before any table is written or the data manager is asked
        // for, so the test's files stay inside its own folder.
        Application::SetPrivateFilesFolder((folder_.path() / "private").string());
        Application::SetTemporaryCacheFolder((folder_.path() / "cache").string());
        Application::SetScreenSize(1334, 750);
        platform::Clock::Instance().SetUnixSeconds(kNow);
        DataManager::isLoad = false;
        DataManager::IsOwner = true;
        DataManager::SetItems(Items());
        // Only levels 1 and 14 have a row; a test that needs another level must write its own
        // table.
        WriteTable("levels.bytes", MakeArray<::Data::Level>({Level(1), Level(14)}));
        // The map registers a sprite of its own under the widgets' name: the
        // widgets' one comes back for the screen's layouts.
        Map::RegisterComponents();
        platform::widgets::RegisterComponents();
        RegisterFarmScreen();
        RegisterRewardScreens();
        // No sound reaches the audio manager: it would outlive this engine.
        savedSound_ = Map::SetSoundPlayer([this](const std::string& n) { sounds.push_back(n); });
        ScreenServices::Get().PlayBgm = [this](const std::string& n) { music.push_back(n); };
        // The manager is a single instance shared by the tests in this process, so a record
        // changed by an earlier test is still there and is wiped below.
        dm = &DataManager::Instance();
        // The manager builds its item table when it is first made.
        DataManager::SetItems(Items());
        // Shares the manager's own record and is no copy, so what a test changes through it is
        // what the game sees.
        own = dm->Owner;
        // The loading flag is up just while the record is replaced wholesale, and down again
        // before level, storage and tutorial state are set.
        DataManager::isLoad = true;
        ::Data::User fresh;
        // Overwrites the contents and keeps the object, so the pointer taken above still refers to
        // the manager's record.
        own->Copy(fresh);
        own->SetId(7);
        // A new, empty list for each test, so the first entry placed has index 0.
        own->SetMapping(std::make_shared<::Data::User::MappingList>());
        DataManager::isLoad = false;
        own->SetLv(Level(1));
        own->SetMaxSilo(100);
        own->SetMaxWarehouse(100);
        own->SetTutorialCode(::Data::TutorialCode::Complete);
        // Crystal spending goes ahead without a question; a test about the question has to switch
        // this on.
        payOption = false;

        // The map with its camera on the map layer, and the screen's camera.
        mapRoot = platform::engine::Engine::CreateObject("map");
        auto* mapCamera = platform::engine::Engine::CreateObject("Camera", mapRoot)
                              ->AddComponent<platform::engine::Camera>();
        // The map camera draws layer 30 alone and the screen's camera below draws layer 0 alone,
        // so neither shows what belongs to the other.
        mapCamera->SetCullingMask(1u << 30);
        // The foreground area is in place before the Map component is added to the root, so the
        // map can find it from the start.
        platform::engine::Engine::CreateObject("Foreground", mapRoot)
            ->AddComponent<Map::Area>()
            ->category = Map::Area::Category::Foreground;
        map = mapRoot->AddComponent<Map::Map>();
        auto* ui = platform::engine::Engine::CreateObject("UiCamera")
                       ->AddComponent<platform::engine::Camera>();
        // Half of the screen height of 750, which makes one world unit one pixel.
        ui->SetOrthographicSize(375);
        ui->SetCullingMask(1u);
    }
    void TearDown() override {
        DataManager::IsOwner = true;
        // Another player's farm would otherwise stay in the shared manager for the next test.
        dm->Other.reset();
        MapUI::SelectedCategory().reset();
        // The player set in SetUp writes into this fixture's sound list, so the earlier one has to
        // be back before the fixture is destroyed.
        Map::SetSoundPlayer(savedSound_);
        ScreenTest::TearDown();
        Map::SetMapScreen(nullptr);
        DataManager::SetItems({});
        platform::Clock::Instance().UseSystemTime();
        platform::engine::Application::SetPrivateFilesFolder("");
        platform::engine::Application::SetTemporaryCacheFolder("");
    }

    // The second value grows with the level: level 14 gives 1400.
    static ::Data::Level Level(std::int64_t lv, std::int32_t missions = 0) {
        return ::Data::Level{lv, lv * 100, 3, 0, missions};
    }
    static Tarvel::Array<::Data::ItemLevel> Unlock(std::int64_t lv) {
        return MakeArray<::Data::ItemLevel>({::Data::ItemLevel{lv, 1}});
    }
    static ::Data::Crafting Recipe(const char* product, std::int32_t seconds,
                                   std::vector<::Data::Material> materials) {
        ::Data::Crafting c;
        c.Code = product;
        c.FixSecond = seconds;
        c.Materials = MakeArray<::Data::Material>(std::move(materials));
        return c;
    }

    // field grows wheat or corn; bakery makes bread (2 wheat, 3 egg) in 3
    // slots; chicken_house keeps chickens fed with feed_a; smallrock_a is
    // cleared with a pickel from level 5.
    static std::vector<::Data::Item> Items() {
        std::vector<::Data::Item> rows = TarvelTest::DefaultItems();
        // The reference returned points into rows, and the next add may move the whole vector.
        // Finish setting up one item before adding another.
        auto add = [&](const char* code, C c, S s = S::Shop) -> ::Data::Item& {
            rows.push_back(MakeItem(code, c, s));
            return rows.back();
        };
        auto& field = add("field", C::Field);
        field.Craftings = MakeArray<::Data::Crafting>(
            {Recipe("wheat", 60, {{"wheat", 1, 0}}), Recipe("corn", 120, {{"corn", 1, 0}})});
        auto& bakery = add("bakery_house", C::Incubator);
        bakery.SlotCount = 3;
        bakery.FixSecond = 600;
        bakery.FixGem = 10;
        bakery.Name = "パン屋";
        bakery.Craftings =
            MakeArray<::Data::Crafting>({Recipe("bread", 100, {{"wheat", 2, 0}, {"egg", 3, 0}})});
        auto& bread = add("bread", C::Component, S::Warehouse);
        bread.FixSecond = 100;
        bread.FixGem = 3;
        bread.Name = "パン";
        // The same recipe stands in the bakery's craftings above and in Bread below; the three
        // must be changed together.
        bread.Materials = MakeArray<::Data::Material>({{"wheat", 2, 0}, {"egg", 3, 0}});
        auto& barn = add("chicken_house", C::Barn);
        // The chicken itself takes no time and no materials; the 60 s and the feed belong to the
        // egg that it lays.
        barn.Craftings = MakeArray<::Data::Crafting>({Recipe("chicken", 0, {})});
        auto& chicken = add("chicken", C::Animal);
        chicken.Craftings = MakeArray<::Data::Crafting>({Recipe("egg", 60, {{"feed_a", 1, 0}})});
        add("feed_a", C::Component, S::Warehouse);
        add("carrot", C::Component, S::Silo);
        add("smallrock_a", C::Obstacle).Levels = Unlock(5);
        add("pickel", C::Component, S::Warehouse);
        add("basket", C::Component);
        add("quest_board", C::Component);
        add("mission_board", C::Component);
        // Items without an unlock level get level 1. The rock already has its level 5 and is left
        // alone.
        for (auto& r : rows)
            if (!r.Levels || r.Levels->empty()) r.Levels = Unlock(1);
        return rows;
    }

    template <class T>
    void WriteTable(const std::string& name, const T& value) const {
        TarvelTest::WriteCachedTable(name, value);
    }

    // The farm screen from its layout, after its first frames.
    MapUI* MakeFarm() {
        // The layout is instantiated without a parent, and the engine owns the result, so a test
        // must not delete the pointer it gets.
        auto tpl = platform::engine::Templates::Load(BaseUI::LayoutFile("Screen/MapUI"));
        SceneObject* root = tpl->Instantiate(nullptr);
        auto* ui = root->GetComponent<MapUI>();
        Frames(2);
        return ui;
    }

    // Places an entry on the own farm; its index.
    std::int32_t Place(const char* code, std::vector<::Data::UserCrafting> slots = {},
                       std::int32_t state = 0) {
        ::Data::UserItem e;
        e.Code = code;
        // All entries share one position; a test that depends on where things stand has to set its
        // own.
        e.Position = "0x0x0";
        e.State = state;
        // Without slots this is an empty array, not a null one.
        e.Craftings = MakeArray<::Data::UserCrafting>(std::move(slots));
        own->Mapping()->Add(e);
        // Entries are appended, so the first call gives 0 and the second 1. Removing an entry
        // later can make an index kept by a test wrong.
        return own->Mapping()->Count() - 1;
    }
    // A production of a recipe that ends `left` seconds from now.
    static ::Data::UserCrafting Running(const ::Data::Crafting& recipe, double left) {
        ::Data::UserCrafting c;
        // The id is the same for each slot made here; tests tell slots apart by their index.
        c.Id = "c";
        c.Serialize = recipe.Serialize();
        // With 60 left this is 1714554060. A negative value gives a production that has already
        // ended, and fractions of a second are cut off.
        c.FixTime = static_cast<std::int64_t>(kNow + left);
        return c;
    }
    static ::Data::UserCrafting QuestSlot(const ::Data::Quest& quest, std::int64_t fixTime = 0,
                                          std::int32_t state = 0) {
        ::Data::UserCrafting c;
        c.Id = "q";
        c.Serialize = quest.Serialize();
        // Taken as an absolute time, unlike the seconds from now that Running expects.
        c.FixTime = fixTime;
        c.State = state;
        return c;
    }
    static ::Data::Crafting Bread() {
        return Recipe("bread", 100, {{"wheat", 2, 0}, {"egg", 3, 0}});
    }

    void Give(const char* code, std::int32_t count) { own->ExecuteItemGet(code, count); }
    void Gems(std::int64_t n) { own->SetGem(TarvelTest::Amount(0, n)); }
    std::int64_t Held(const char* code) const { return own->GetItemCount(code); }

    static bool Active(const SceneObject& root, const std::string& path) {
        auto* o = root.Find(path);
        // False can mean hidden or not found. Only the object's own flag is read, so one under a
        // hidden parent still counts as active.
        return o && o->ActiveSelf();
    }
    static void ClickAt(SceneObject& root, const std::string& path) {
        // An empty path means the root itself.
        auto* o = path.empty() ? &root : root.Find(path);
        // Ends this helper only; the calling test goes on after the failure. The object must carry
        // a Button, which is not checked.
        ASSERT_NE(o, nullptr) << path;
        o->GetComponent<platform::widgets::Button>()->Click();
    }
    static bool Interactable(const SceneObject& root, const std::string& path) {
        auto* o = path.empty() ? &root : root.Find(path);
        auto* b = o ? o->GetComponent<platform::widgets::Button>() : nullptr;
        return b && b->Interactable();
    }
    static std::string Sprite(const SceneObject& root, const std::string& path) {
        auto* o = root.Find(path);
        auto* s = o ? o->GetComponent<platform::widgets::Sprite>() : nullptr;
        // An empty name stands for a missing object or one without a sprite.
        return s ? s->SpriteName() : std::string();
    }
    // The live children of the object at the path.
    static std::vector<SceneObject*> Cells(const SceneObject& root, const std::string& path) {
        std::vector<SceneObject*> out;
        if (auto* o = root.Find(path))
            for (auto* c : o->Children())
                if (!c->IsDestroyed()) out.push_back(c);
        return out;
    }
    // The dialog of that name is open on the screen.
    static bool Open(BaseUI& ui, const std::string& name) {
        auto* d = ui.GetDialog(name);
        return d && d->IsActive();
    }

    TarvelTest::TempFolder folder_;
    DataManager* dm = nullptr;
    std::shared_ptr<::Data::User> own;
    SceneObject* mapRoot = nullptr;
    Map::Map* map = nullptr;
    // Filled by the music and sound handlers set in SetUp, in the order in which the names were
    // requested.
    std::vector<std::string> music;
    std::vector<std::string> sounds;
    Map::SoundPlayer savedSound_;
};

}  // namespace Tarvel::UI::testing
