/*
 * Gives reward screen tests a player record, an item table, a fixed clock and a set of services
 * that write down what a screen asks for. Set-up points storage at a temporary folder, installs
 * the items and loads the record, then swaps the services; tear-down undoes this, services first.
 * A screen under test calls the services as usual, and scene changes, music and sounds end up as
 * text lines in the inherited call list. Tests steer the answers through the public fields, which
 * the service lambdas read at the time of each call.
 */
#pragma once
// The screen fixture with a real own record in a temporary folder, a small
// item table, and the reward services replaced by recorders: scene changes,
// sounds, the draw request and the game tables come from the test.
#include <map>
#include <string>
#include <vector>

#include "../ScreenFixture.h"
#include "core/DataManager.h"
#include "platform/engine/SceneObject.h"
#include "platform/rx/Subject.h"
#include "platform/widgets/Toggle.h"
#include "tests/data/player/UserFixture.h"
#include "ui/framework/Find.h"
#include "ui/story/rewards/RewardServices.h"

namespace Tarvel::UI::testing {

using Data::ItemCategory;

class RewardTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        using platform::engine::Application;
        // The folders must be set before the preferences are reloaded and the record is loaded, or
        // both would use whatever folder was set before.
        Application::SetPrivateFilesFolder((folder.path() / "private").string());
        Application::SetTemporaryCacheFolder((folder.path() / "cache").string());
        platform::engine::Prefs::Reload();
        platform::Clock::Instance().SetUnixSeconds(1714554000.0);  // 2024-05-01 09:00 UTC
        DataManager::IsOwner = true;
        items = TarvelTest::DefaultItems();
        // The returned reference points into the vector and is valid only until the next
        // push_back, so a rarity is set in the same statement that adds the item.
        auto add = [this](const char* code, ItemCategory c) -> Data::Item& {
            items.push_back(TarvelTest::MakeItem(code, c, Data::SaveCategory::Shop));
            return items.back();
        };
        add("hair_a", ItemCategory::Hair).Rare = Data::ItemRare::Rare;
        add("cap_a", ItemCategory::Hat);
        add("turnip", ItemCategory::Field);
        add("lamp", ItemCategory::Deco_Default).Rare = Data::ItemRare::Super;
        add("sofa", ItemCategory::Deco_Default).Rare = Data::ItemRare::Normal;
        add("rock", ItemCategory::Obstacle);
        add("well", ItemCategory::Unique);
        // The table is installed before the record is loaded, so items can already be looked up by
        // code during the load.
        DataManager::SetItems(items);
        user = Data::User::Load();

        // Copied before the reward screens register themselves, so tear-down also removes whatever
        // that registration changed.
        saved_ = ScreenServices::Get();
        RegisterRewardScreens();
        // The rewards' services are the fixture's or none.
        auto& s = ScreenServices::Get();
        // Everything is cleared first so that nothing from an earlier registration is left. Some
        // entries are filled again below; the rest, such as the draw request and the store, stay
        // empty until a test sets them.
        s.Gacha = nullptr;
        s.LoginBonus = nullptr;
        s.LoginBonusOrder = nullptr;
        s.OpenCurtain = nullptr;
        s.OnCurtainOpened = nullptr;
        s.ClearCurtainOpened = nullptr;
        s.GetItem = nullptr;
        s.Items = nullptr;
        s.LoadStore = nullptr;
        s.LoadChapter = nullptr;
        s.LoadStory = nullptr;
        s.LoadEvents = nullptr;
        s.LoadLove = nullptr;
        s.PageUrl = nullptr;
        s.UploadAvatar = nullptr;
        s.OwnRecord = [this] { return user; };
        s.ChangeScene = [this](SceneName scene, bool, bool force, platform::engine::LoadMode mode,
                               std::optional<SceneName> back) {
            // The parts always come in this order: the scene, then " force", " additive" and "
            // back" with its scene, each only when it applies. Tests compare the whole string, so
            // a change here breaks their expectations.
            std::string c = "scene " + ToString(scene);
            if (force) c += " force";
            if (mode == platform::engine::LoadMode::Additive) c += " additive";
            if (back) c += " back " + ToString(*back);
            calls.push_back(c);
            // The call is written down before the failure is chosen, so a failed change is still
            // counted. The error comes through the returned stream and is not thrown at the
            // caller.
            if (sceneFails)
                return platform::rx::Throw<platform::rx::Unit>(
                    std::make_exception_ptr(std::runtime_error("no scene")));
            return platform::rx::ReturnUnit();
        };
        s.BackScene = [this](SceneName scene) { calls.push_back("back " + ToString(scene)); };
        s.PlayBgm = [this](const std::string& n) { calls.push_back("bgm " + n); };
        s.PlaySE = [this](const std::string& n) { calls.push_back("se " + n); };
        s.PlayVoice = nullptr;
        s.GetItem = [](const std::string& code) { return DataManager::GetItem(code); };
        s.Items = [this] { return items; };
        s.LoadChapter = [this](std::int64_t id) {
            auto it = chapters.find(id);
            // An unknown chapter throws straight from the call, unlike a failing scene change.
            if (it == chapters.end()) throw std::runtime_error("no chapter");
            return it->second;
        };
        // The return type is spelt out to hand over the fixture's own map; without it the lambda
        // would return a copy, and changes made through the service would be lost to the test.
        s.LoginBonus = [this]() -> std::map<Data::BonusCategory, std::vector<Data::Bonus>>& {
            return loginBonus;
        };
        s.LoginBonusOrder = [this] { return loginBonusOrder; };
        // Keeps only the latest callback and does not run it; the test calls it to play the moment
        // the curtain opens.
        s.OnCurtainOpened = [this](std::function<void()> f) { curtain = std::move(f); };
        s.PageUrl = [](bool info) {
            return std::string(info ? "https://web.example/info/" : "https://web.example/event/");
        };
    }
    void TearDown() override {
        // Comes first because the recorders hold a pointer to this fixture and must not outlive it
        // in the shared services.
        ScreenServices::Get() = saved_;
        // The record may be missing when set-up stopped early or a test let go of it.
        if (user) user->Dispose();
        user.reset();
        DataManager::SetItems({});
        platform::Clock::Instance().UseSystemTime();
        ScreenTest::TearDown();
    }

    bool Called(const std::string& c) const {
        return std::find(calls.begin(), calls.end(), c) != calls.end();
    }
    std::size_t CountOf(const std::string& c) const {
        return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), c));
    }
    void Give(const char* code, std::int32_t count) {
        Data::UserAccess::userItemUpdate(*user, code, count, true);
    }
    static platform::engine::SceneObject* Find(platform::engine::SceneObject& root,
                                               const std::string& path) {
        return root.Find(path);
    }
    // A missing child counts as inactive, so a false result alone does not prove that the path
    // exists.
    static bool Active(platform::engine::SceneObject& root, const std::string& path) {
        auto* o = root.Find(path);
        return o && o->ActiveSelf();
    }
    // An empty path taps the root itself. The assertion leaves only this helper, so the test goes
    // on after a missing object, with the failure recorded.
    static void Tap(platform::engine::SceneObject& root, const std::string& path) {
        auto* o = path.empty() ? &root : root.Find(path);
        ASSERT_NE(o, nullptr) << path;
        o->GetComponent<platform::widgets::Button>()->Click();
    }
    static void TurnOn(platform::engine::SceneObject& root, const std::string& path) {
        auto* o = root.Find(path);
        ASSERT_NE(o, nullptr) << path;
        o->GetComponent<platform::widgets::Toggle>()->Set(true, true);
    }
    // A destroyed child can still be listed under its parent, so it is left out of the count. A
    // null grid gives an empty list.
    static std::vector<platform::engine::SceneObject*> Cells(platform::engine::SceneObject* grid) {
        std::vector<platform::engine::SceneObject*> out;
        if (grid)
            for (auto* c : grid->Children())
                if (!c->IsDestroyed()) out.push_back(c);
        return out;
    }
    // Enough frames for the dialogs' 1.4-s mask fade.
    static void SettleMask() { Frames(60); }
    // A screen of the given type built from its layout, first frame run; its
    // set-up found every child it binds in the layout.
    template <class T>
    T* MakeLayoutScreen(const std::string& layout) {
        // Empties the list of paths missed so far, so the check after the first frame speaks for
        // this layout alone.
        TakeMissedPaths();
        auto* o = BaseUI::InstantiateLayout("Screens/" + layout, nullptr);
        EXPECT_NE(o, nullptr) << layout;
        Frames(1);
        EXPECT_EQ(TakeMissedPaths(), std::vector<std::string>{}) << layout;
        // Null when the layout could not be built or its root lacks the component, so a test
        // should assert on the result before using it.
        return o ? o->GetComponent<T>() : nullptr;
    }

    TarvelTest::TempFolder folder;
    std::shared_ptr<Data::User> user;
    std::vector<Data::Item> items;
    std::map<std::int64_t, Data::Chapter> chapters;
    std::map<Data::BonusCategory, std::vector<Data::Bonus>> loginBonus;
    std::vector<Data::BonusCategory> loginBonusOrder;  // the server's order
    std::function<void()> curtain;
    // Set to true by a test to make each following scene change fail.
    bool sceneFails = false;

  private:
    ScreenServices saved_;
};

}  // namespace Tarvel::UI::testing
