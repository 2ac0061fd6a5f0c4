// The driver on a small scene without a network: taps reach buttons the way
// the input router delivers them, record expectations and waits fail naming
// their step, and the index page keeps the pictures taken before a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "platform/base/Clock.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/render/RenderList.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/UIEvents.h"
#include "tools/play/Driver.h"

namespace tarvel_play {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::engine::Engine;

class DriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Reset();
        platform::engine::Application::ResetSettings();
        platform::render::RenderServer::Reset();
        platform::render::RenderServer::Install();
        platform::widgets::InputRouter::Reset();
        platform::widgets::InputRouter::Install();
        std::string pattern = (fs::temp_directory_path() / "tarvel-play-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        fs::create_directories(root_ / "private");
        platform::engine::Application::SetPrivateFilesFolder((root_ / "private").string());
        platform::engine::Scenes::Register("DriverTest", [this](platform::engine::Scene&) {
            auto* r = Engine::CreateObject("Root");
            auto* b = Engine::CreateObject("Button", r);
            b->AddComponent<platform::widgets::BoxCollider>();
            b->AddComponent<platform::widgets::Button>()->OnClick().Add([this] { ++clicks_; });
            Engine::CreateObject("Plain", r);
            // A screen laid out without a UI root: two cells of one name and
            // a target to the right.
            auto* screen = Engine::CreateObject("Screen");
            screen->AddComponent<platform::widgets::Panel>();
            for (float x : {-300.0f, -100.0f}) {
                auto* cell = Engine::CreateObject("Cell", screen);
                cell->GetTransform().SetLocalPosition({x, 0, 0});
                cell->AddComponent<platform::widgets::BoxCollider>()->SetSize({80, 80, 0});
                // Each cell has a mark; only the second shows it.
                Engine::CreateObject("Mark", cell)->SetActive(x > -200);
            }
            auto* target = Engine::CreateObject("Target", screen);
            target->GetTransform().SetLocalPosition({300, 0, 0});
            target->AddComponent<platform::widgets::BoxCollider>()->SetSize({80, 80, 0});
        });
        platform::widgets::UIEvents::onClick.Add(
            [this](platform::engine::SceneObject* o) { tapped_.push_back(o ? o->Name() : "-"); });
        options_.out = root_ / "out";
    }
    void TearDown() override {
        platform::widgets::UIEvents::ClearAll();
        Engine::Reset();
        platform::render::RenderServer::Reset();
        platform::engine::Application::SetPrivateFilesFolder("");
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // Runs the steps after loading the test scene; the failure text, if any.
    std::string Play(json steps) {
        steps.insert(steps.begin(),
                     json{{"name", "load"}, {"do", "scene"}, {"scene", "DriverTest"}});
        Driver driver(options_, nullptr);
        try {
            figures_ = driver.Run(ParseScenario(json{{"name", "test"}, {"steps", steps}}));
            return "";
        } catch (const StepFailure& e) {
            return e.what();
        }
    }
    std::string Index() const {
        std::ifstream in(options_.out / "index.html");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root_;
    DriverOptions options_;
    DayFigures figures_;
    int clicks_ = 0;
    std::vector<std::string> tapped_;
};

TEST_F(DriverTest, ATapClicksTheButtonAndReachesTheScreensWithShotsInTheIndex) {
    EXPECT_EQ(Play({{{"name", "press"}, {"do", "tap"}, {"path", "Root/Button"}, {"shot", true}},
                    {{"name", "rest"}, {"do", "wait"}, {"seconds", 2}},
                    {{"name", "anywhere"}, {"do", "tap"}},
                    {{"name", "end"}, {"do", "screenshot"}}}),
              "");
    EXPECT_EQ(clicks_, 1);
    EXPECT_EQ(tapped_, (std::vector<std::string>{"Button", "-"}));
    EXPECT_EQ(figures_.steps, 5);
    EXPECT_EQ(figures_.shots, 2);
    EXPECT_GE(figures_.gameSeconds, 2.0);
    EXPECT_TRUE(fs::exists(options_.out / "02_press.png"));
    EXPECT_TRUE(fs::exists(options_.out / "05_end.png"));
    // The texts on screen lie beside every picture.
    EXPECT_TRUE(fs::exists(options_.out / "02_press.json"));
    const std::string html = Index();
    EXPECT_LT(html.find("02_press.png"), html.find("05_end.png"));
}

// A drag from the second of two cells sharing a name onto another widget goes
// through the input router, and a skip moves the date by its seconds.
TEST_F(DriverTest, AFingerDragsTheNamedCellOntoTheTargetAndTheDateSkips) {
    std::vector<std::string> drags;
    platform::widgets::UIEvents::onDragStart.Add([&](platform::engine::SceneObject* o) {
        drags.push_back("start " + std::to_string(o ? o->GetTransform().LocalPosition().x : 0));
    });
    platform::widgets::UIEvents::onDragOver.Add(
        [&](platform::engine::SceneObject* over, platform::engine::SceneObject*) {
            if (over) drags.push_back("over " + over->Name());
        });
    double before = 0;
    platform::widgets::UIEvents::onClick.Add([&](platform::engine::SceneObject*) {
        before = platform::Clock::Instance().UnixSeconds();
    });
    EXPECT_EQ(Play({{{"name", "drag"},
                     {"do", "drag_widget"},
                     {"path", "Screen/Cell#2"},
                     {"to", "Screen/Target"}},
                    {{"name", "mark"}, {"do", "tap"}},
                    {{"name", "an hour later"}, {"do", "skip"}, {"seconds", 3600}}}),
              "");
    ASSERT_FALSE(drags.empty());
    EXPECT_EQ(drags.front(), "start -100.000000");
    EXPECT_EQ(drags.back(), "over Target");
    // The tap's frame and the skip's frame run 1/30 s each.
    EXPECT_NEAR(platform::Clock::Instance().UnixSeconds() - before, 3600 + 2.0 / 30, 1e-3);
    EXPECT_GE(figures_.gameSeconds, 3600.0);
    // A third cell of that name is no object.
    EXPECT_EQ(Play({{{"name", "drag"},
                     {"do", "drag_widget"},
                     {"path", "Screen/Cell#3"},
                     {"to", "Screen/Target"}}})
                  .rfind("step 2 \"drag\" failed: no active object Screen/Cell#3", 0),
              0u);
}

// A list's cell is found by the mark it shows, wherever the list put it.
TEST_F(DriverTest, APathFindsTheCellThatShowsAMark) {
    EXPECT_EQ(Play({{{"name", "rest"}, {"do", "wait"}, {"seconds", 0.1}}}), "");
    auto* marked = Driver::FindPath("Screen/Cell[Mark]");
    ASSERT_NE(marked, nullptr);
    EXPECT_EQ(marked->GetTransform().LocalPosition().x, -100);
    EXPECT_EQ(Driver::FindPath("Screen/Cell[Mark]#2"), nullptr);
    EXPECT_EQ(Driver::FindPath("Screen/Cell[Other]"), nullptr);
    EXPECT_EQ(Driver::FindPath("Screen/Cell[Mark"), nullptr);
    EXPECT_EQ(Driver::FindPath("Screen/Cell[Mark]/Mark"), Driver::FindPath("Screen/Cell#2/Mark"));
}

// The server's clock is the virtual one while the day runs; a server kept
// serving afterwards sees it run on in real time from there.
TEST_F(DriverTest, TheClockStandsWithTheFramesUntilLetRunInRealTime) {
    options_.startTime = 1'800'000'000;
    EXPECT_EQ(Play({{{"name", "rest"}, {"do", "wait"}, {"seconds", 1}}}), "");
    const std::int64_t end = Driver::NowMillis();
    // The scene load's frame and the second's 30.
    EXPECT_NEAR(static_cast<double>(end), 1.8e12 + 1000 + 1000.0 / 30, 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(Driver::NowMillis(), end);
    Driver::RunClockOnInRealTime();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(Driver::NowMillis(), end + 25);
    EXPECT_LT(Driver::NowMillis(), end + 10'000);
}

TEST_F(DriverTest, FailuresNameTheStepAndKeepThePicturesBeforeThem) {
    const struct {
        json step;
        const char* message;
    } cases[] = {
        {{{"name", "plain"}, {"do", "tap"}, {"path", "Root/Plain"}},
         "step 3 \"plain\" failed: Root/Plain takes no taps (no enabled collider)"},
        {{{"name", "ghost"}, {"do", "tap"}, {"path", "Root/Ghost"}},
         "step 3 \"ghost\" failed: no active object Root/Ghost"},
        {{{"name", "wait"}, {"do", "wait_object"}, {"path", "Root/Ghost"}, {"timeout", 0.5}},
         "step 3 \"wait\" failed: no active object Root/Ghost after 0.5 s of game time"},
        {{{"name", "id"}, {"do", "expect"}, {"record", "/Id"}, {"equals", 5}},
         "step 3 \"id\" failed: expected /Id == 5, found 0"},
        {{{"name", "nothing"}, {"do", "expect"}, {"record", "/NoSuchKey"}, {"at_least", 1}},
         "step 3 \"nothing\" failed: expected /NoSuchKey >= 1, found nothing"},
        {{{"name", "farm"}, {"do", "tap_cell"}, {"cell", {1, 1}}},
         "step 3 \"farm\" failed: no farm map"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step.dump());
        const std::string failure = Play({{{"name", "first"}, {"do", "screenshot"}}, c.step});
        EXPECT_EQ(failure.rfind(c.message, 0), 0u) << failure;
        EXPECT_NE(Index().find("02_first.png"), std::string::npos);
        EXPECT_NE(Index().find("stopped at step 3"), std::string::npos);
        EXPECT_TRUE(fs::exists(options_.out / "objects.txt"));
    }
    EXPECT_EQ(Play({{{"name", "id"}, {"do", "expect"}, {"record", "/Id"}, {"equals", 0}}}), "");
}

// The progress line's game time rounds as a whole: no second or minute of 60.
TEST(GameClock, RoundsToTheTenthWithoutASixtiethSecond) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {
        {0, "00:00:00.0"},       {59.94, "00:00:59.9"},   {59.97, "00:01:00.0"},
        {3599.96, "01:00:00.0"}, {3661.24, "01:01:01.2"}, {90061.5, "25:01:01.5"},
        {-0.04, "00:00:00.0"},
    };
    for (const auto& c : cases) EXPECT_EQ(GameClock(c.seconds), c.text) << c.seconds;
}

// A server that never answers ends in the client's own time-out (its error
// dialog), not in the driver's wait.
TEST(DriverOptions, TheDriverOutwaitsTheClientsRequestTimeOut) {
    EXPECT_GT(DriverOptions{}.networkLimit, platform::net::HttpRequest{}.requestTimeout);
}

}  // namespace
}  // namespace tarvel_play
