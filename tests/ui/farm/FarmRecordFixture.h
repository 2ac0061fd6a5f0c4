#pragma once
// The farm screen's panels and dialogs without a map: the screen fixture, a
// game-state manager whose own record lives in a temporary folder, a small
// item table and the farm's dialogs and cells registered.
#include <gtest/gtest.h>

#include <fstream>

#include "core/DataManager.h"
#include "core/assets/AssetManager.h"
#include "data/player/User.h"
#include "platform/base/Clock.h"
#include "platform/engine/Application.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Toggle.h"
#include "serialization/Serializer.h"
#include "tests/data/player/UserFixture.h"
#include "tests/ui/ScreenFixture.h"
#include "ui/farm/MapUI.h"

namespace Tarvel::UI::testing {

using TarvelTest::MakeItem;

class FarmRecordTest : public ScreenTest {
  protected:
    static constexpr double kNow = 1714554000.0;

    void SetUp() override {
        ScreenTest::SetUp();
        using platform::engine::Application;
        Application::SetPrivateFilesFolder((folder_.path() / "private").string());
        Application::SetTemporaryCacheFolder((folder_.path() / "cache").string());
        platform::Clock::Instance().SetUnixSeconds(kNow);
        DataManager::isLoad = false;
        DataManager::IsOwner = true;
        // The manager's first construction loads the tables: make it before
        // the test's own rows go in.
        dm = &DataManager::Instance();
        DataManager::SetItems(Items());
        WriteTable("levels.bytes", MakeArray<::Data::Level>({Level(1), Level(10), Level(20)}));
        WriteTable("challenge.bytes", MakeArray<::Data::Badge>());
        RegisterFarmScreen();
        // The map registers a sprite of its own under the widgets' name: the
        // widgets' one comes back for the screen's layouts.
        platform::widgets::RegisterComponents();
        own = dm->Owner;
        // The manager outlives the engine between tests: start from a fresh
        // record each time.
        DataManager::isLoad = true;
        ::Data::User fresh;
        own->Copy(fresh);
        own->SetId(7);
        own->SetMapping(std::make_shared<::Data::User::MappingList>());
        own->SetWagon(std::make_shared<::Data::User::WagonList>());
        own->SetFollows(std::make_shared<::Data::User::FriendList>());
        DataManager::isLoad = false;
        own->SetLv(Level(10));
        own->SetMaxSilo(50);
        own->SetMaxWarehouse(50);
    }
    void TearDown() override {
        DataManager::IsOwner = true;
        dm->Other.reset();
        // Leave a fresh own record behind for the tests that run next.
        DataManager::isLoad = true;
        ::Data::User fresh;
        own->Copy(fresh);
        DataManager::isLoad = false;
        ScreenTest::TearDown();
        DataManager::SetItems({});
        platform::Clock::Instance().UseSystemTime();
        platform::engine::Application::SetPrivateFilesFolder("");
        platform::engine::Application::SetTemporaryCacheFolder("");
    }

    static ::Data::Level Level(std::int64_t lv) { return ::Data::Level{lv, lv * 100, 3, 0, 0}; }

    static std::vector<::Data::Item> Items() {
        using C = ::Data::ItemCategory;
        using S = ::Data::SaveCategory;
        std::vector<::Data::Item> rows = TarvelTest::DefaultItems();
        auto add = [&](const char* code, C c, S s) -> ::Data::Item& {
            rows.push_back(MakeItem(code, c, s));
            return rows.back();
        };
        add("milk", C::Component, S::Warehouse).SaleCoin = 5;
        add("apple", C::Component, S::Silo).SaleCoin = 7;
        for (const char* tool : {"joro", "propeller", "tank"})
            add(tool, C::Tuple, S::Warehouse).Gem = 3;
        auto& gold = add("gold_fence", C::Deco_Default, S::Shop);
        gold.Rare = ::Data::ItemRare::Super;
        gold.Levels = MakeArray<::Data::ItemLevel>({::Data::ItemLevel{30, 1}});
        add("hair_a", C::Hair, S::Shop);
        return rows;
    }

    template <class T>
    void WriteTable(const std::string& name, const T& value) const {
        TarvelTest::WriteCachedTable(name, value);
    }

    void Give(const char* code, std::int32_t count) { own->ExecuteItemGet(code, count); }
    std::int64_t Held(const char* code) const { return own->GetItemCount(code); }

    template <class T>
    T* Dialog(TestScreen* screen) {
        auto* d = dynamic_cast<T*>(screen->GetDialog(*DialogRegistry::NameOf<T>()));
        EXPECT_NE(d, nullptr);
        return d;
    }
    static bool Active(platform::engine::SceneObject& root, const std::string& path) {
        auto* o = root.Find(path);
        return o && o->ActiveSelf();
    }
    static bool Interactable(platform::engine::SceneObject& root, const std::string& path) {
        return root.Find(path)->GetComponent<platform::widgets::Button>()->Interactable();
    }
    static void ClickObject(platform::engine::SceneObject* o) {
        ASSERT_NE(o, nullptr);
        o->GetComponent<platform::widgets::Button>()->Click();
    }

    TarvelTest::TempFolder folder_;
    DataManager* dm = nullptr;
    std::shared_ptr<::Data::User> own;
};

}  // namespace Tarvel::UI::testing
