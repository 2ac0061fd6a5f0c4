#pragma once
// A fresh engine with the widget and framework components, one test screen
// built from nothing, the screens' services replaced by recorders, and frame
// stepping on game time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/DataManager.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/SceneObject.h"
#include "platform/render/RenderList.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Registration.h"
#include "platform/widgets/UIEvents.h"
#include "ui/Install.h"
#include "ui/farm/dialogs/ShortageDialogs.h"
#include "ui/framework/BaseUI.h"
#include "ui/framework/Find.h"
#include "ui/framework/MessageDialogs.h"

namespace Tarvel::UI::testing {

class TestScreen : public BaseUI {
  public:
    int inits = 0;

  protected:
    void OnInit() override { ++inits; }
};

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        using namespace platform;
        engine::Engine::Reset();
        engine::Application::ResetSettings();
        render::RenderServer::Reset();
        widgets::InputRouter::Reset();
        widgets::UIEvents::ClearAll();
        widgets::RegisterComponents();
        InstallFramework();
        engine::Prefs::DeleteAll();
        saved_ = ScreenServices::Get();
        // The screens' own services are fakes or none; the game operations of
        // the title road and the rewards, scene changes, music stops and
        // voices stay the game's own.
        auto& s = ScreenServices::Get();
        s.Failures = nullptr;
        s.Relation = nullptr;
        s.DayBoundary = nullptr;
        s.Exchange = nullptr;
        s.Ping = nullptr;
        s.PlaySE = nullptr;
        s.PlayBgm = nullptr;
        s.ChangeToTop = [this] { calls.push_back("top"); };
        s.OpenUrl = [this](const std::string& u) { calls.push_back("url " + u); };
        s.StoreUrl = [] { return std::string("https://store.example/app"); };
        s.PayOption = [this] { return payOption; };
        // The game-state manager's own record, as in the game; fixtures with
        // a record of their own replace it.
        s.OwnRecord = [] { return DataManager::Instance().Owner; };
        // No storage dialog services: the dialogs count the own record.
        s.ItemGem = nullptr;
        s.BuyMissing = nullptr;
        s.CountText = nullptr;
        s.OpenWagon = nullptr;
        BaseUI::DialogOpening() = nullptr;
    }
    void TearDown() override {
        using namespace platform;
        engine::Engine::Reset();
        ScreenServices::Get() = saved_;
        engine::Prefs::DeleteAll();
        render::RenderServer::Reset();
        widgets::InputRouter::Reset();
        widgets::UIEvents::ClearAll();
        engine::Application::ResetSettings();
    }

    // A screen whose first frame has run.
    TestScreen* MakeScreen(const std::string& name = "Screen") {
        auto* o = platform::engine::Engine::CreateObject(name);
        auto* s = o->AddComponent<TestScreen>();
        Frames(1);
        return s;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) platform::engine::Engine::Frame();
    }
    // Enough frames for a show or hide tween to end.
    static void Settle() { Frames(40); }

    static std::string Text(platform::engine::SceneObject& root, const std::string& path) {
        return TextOf(root, path);
    }
    static platform::engine::Color ColorOf(platform::engine::SceneObject& root,
                                           const std::string& path) {
        return root.Find(path)->GetComponent<platform::widgets::Label>()->Color();
    }
    static std::int32_t Depth(BaseDialog& d) { return d.RootPanel()->Depth(); }
    static void Click(BaseDialog& d, const std::string& path) {
        auto* o = d.Object().Find(path);
        ASSERT_NE(o, nullptr) << path;
        o->GetComponent<platform::widgets::Button>()->Click();
    }

    std::vector<std::string> calls;
    bool payOption = true;
    platform::engine::LogCapture log_;

  private:
    ScreenServices saved_;
};

}  // namespace Tarvel::UI::testing
