// The texts a screenshot shows, read from the frame's render list, and the
// rules a readable screen keeps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/render/RenderList.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/TextureWidget.h"
#include "tools/play/ScreenText.h"

namespace tarvel_play {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using platform::engine::Engine;
using platform::widgets::Label;

constexpr int kW = 1334, kH = 750;

json Text(const std::string& text, double x = 100, double y = 100, double w = 80, double h = 20) {
    return {{"text", text}, {"path", "Screen/Label"}, {"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

std::vector<std::string> Rules(const json& texts, const json& states = json::array(),
                               const json& missing = json::array()) {
    std::vector<std::string> rules;
    for (const Finding& f : CheckReading(
             {{"texts", texts}, {"states", states}, {"missing_pictures", missing}}, kW, kH))
        rules.push_back(f.rule);
    return rules;
}

TEST(ScreenCheck, EachRuleFindsWhatAPlayerWouldSeeAsBroken) {
    const json states = {"1wait", "wheat5harvest"};
    struct Case {
        json text;
        std::vector<std::string> rules;
    };
    const Case cases[] = {
        {Text("はなこ、おはよう！"), {}},
        {Text("{0}、おはよう！"), {"placeholder"}},
        {Text("コイン{1:N0}枚"), {"placeholder"}},
        {Text("タルベル;、おはよう！"), {"placeholder"}},
        {Text("＜店の名前＞へようこそ"), {"placeholder"}},
        // Braces that hold no argument number are plain text.
        {Text("{ok}"), {}},
        {Text("[FF0000]赤[-]"), {"markup"}},
        {Text("<color=red>赤</color>"), {"markup"}},
        {Text("[b]太字"), {"markup"}},
        {Text("[1/3]"), {}},
        {Text("1wait"), {"state"}},
        {Text("畑 wheat5harvest"), {"state"}},
        // A state name inside a longer word is not one.
        {Text("1waiting"), {}},
        {Text("edge", 0, 0, 80, 20), {}},
        {Text("right", kW - 40, 100, 80, 20), {"off_screen"}},
        {Text("left", -10, 100, 80, 20), {"off_screen"}},
        {Text("bottom", 600, kH - 10, 80, 20), {"off_screen"}},
        {Text("{0}", -10, 100, 80, 20), {"placeholder", "off_screen"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Rules(json::array({c.text}), states), c.rules) << c.text;
    // Tap areas: one cut by an edge is a finding, a strip as wide as the screen
    // or a tap-anywhere area is not.
    auto taps = [](const json& boxes) {
        std::vector<std::string> rules;
        for (const Finding& f : CheckReading({{"taps", boxes}}, kW, kH)) rules.push_back(f.rule);
        return rules;
    };
    EXPECT_EQ(taps(json::array(
                  {{{"path", "Nav/Tab"}, {"x", 200}, {"y", kH - 20}, {"w", 100}, {"h", 40}}})),
              (std::vector<std::string>{"off_screen"}));
    EXPECT_EQ(
        taps(json::array({{{"path", "Strip"}, {"x", -10}, {"y", 0}, {"w", kW + 20}, {"h", 60}},
                          {{"path", "Blocker"}, {"x", -100}, {"y", -100}, {"w", 2000}, {"h", 2000}},
                          {{"path", "Tab"}, {"x", 200}, {"y", 600}, {"w", 100}, {"h", 40}}})),
        (std::vector<std::string>{}));
    EXPECT_EQ(Rules(json::array(), states,
                    json::array({{{"sprite", "egg"},
                                  {"atlas", "AtlasPath/ui/frame"},
                                  {"path", "MapUI/Wagon/wagon/UISprite/Icon"}}})),
              (std::vector<std::string>{"no_picture"}));
}

// Labels on a screen as the UI pass draws them: the text as it reads, its box
// in screen pixels from the top-left, cut by a clip; a hidden one is absent.
class ScreenReadingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Engine::Reset();
        platform::engine::Application::ResetSettings();
        platform::render::RenderServer::Reset();
    }
    void TearDown() override {
        Engine::Reset();
        platform::render::RenderServer::Reset();
    }
    Label* AddLabel(platform::engine::SceneObject* parent, const std::string& name, float x,
                    float y, const std::string& text) {
        auto* o = Engine::CreateObject(name, parent);
        o->GetTransform().SetLocalPosition({x, y, 0});
        auto* l = o->AddComponent<Label>();
        l->SetSize(200, 30);
        l->SetFontSize(20);
        l->SetText(text);
        return l;
    }
};

// A label under an opaque picture drawn after it is not read; under a
// see-through one, or one covering only part of it, it is. An empty picture
// widget on the screen is a picture not found.
TEST_F(ScreenReadingTest, ALabelCoveredByAPanelAboveItIsNotRead) {
    const int w = platform::engine::Application::ScreenWidth();
    const int h = platform::engine::Application::ScreenHeight();
    auto* screen = Engine::CreateObject("Screen");
    screen->AddComponent<platform::widgets::Panel>();
    AddLabel(screen, "Under", -300, 0, "下のラベル");
    AddLabel(screen, "Glass", 0, 0, "ガラスの下");
    AddLabel(screen, "Half", 300, 0, "半分だけ");
    auto opaque = std::make_shared<platform::engine::Texture>(4, 4);
    opaque->Fill({255, 255, 255, 255});
    auto clear = std::make_shared<platform::engine::Texture>(4, 4);
    clear->Fill({255, 255, 255, 40});
    // A dialog's panel above the screen's (drawn later).
    auto* dialog = Engine::CreateObject("Dialog");
    dialog->AddComponent<platform::widgets::Panel>()->SetDepth(10);
    auto cover = [&](const std::string& name, float x, float y, int width,
                     std::shared_ptr<platform::engine::Texture> t) {
        auto* o = Engine::CreateObject(name, dialog);
        o->GetTransform().SetLocalPosition({x, y, 0});
        auto* p = o->AddComponent<platform::widgets::TextureWidget>();
        p->SetSize(width, 80);
        p->SetTexture(std::move(t));
        return p;
    };
    cover("Back", -300, 0, 260, opaque);
    cover("Glass", 0, 0, 260, clear);
    cover("Strip", 270, 0, 30, opaque);  // the left end of "Half" only
    cover("Empty", 0, -200, 120, nullptr);
    Engine::Frame();
    platform::render::RenderServer::Build();

    const ScreenReading reading = ReadScreen(platform::render::RenderServer::List(), w, h);
    std::vector<std::string> read;
    for (const auto& t : reading.texts) read.push_back(t.path);
    std::sort(read.begin(), read.end());
    EXPECT_EQ(read, (std::vector<std::string>{"Screen/Glass", "Screen/Half"}));
    ASSERT_EQ(reading.missing.size(), 1u);
    EXPECT_EQ(reading.missing[0].path, "Dialog/Empty");
}

TEST_F(ScreenReadingTest, ReadsTheDrawnLabelsWithTheirBoxesOnTheScreen) {
    const int w = platform::engine::Application::ScreenWidth();
    const int h = platform::engine::Application::ScreenHeight();
    auto* screen = Engine::CreateObject("Screen");
    screen->AddComponent<platform::widgets::Panel>();
    AddLabel(screen, "Centre", 0, 0, "[FF0000]{0}[-]さん");
    // The right edge cuts this one.
    AddLabel(screen, "Edge", w / 2.0f, 0, "はみだし");
    AddLabel(screen, "Typing", 0, -100, "こんにちは")->SetVisibleCharacters(2);
    AddLabel(screen, "Gone", 0, 100, "見えない")->Object().SetActive(false);
    // A clipping panel far from its label hides it.
    auto* clipped = Engine::CreateObject("Clipped", screen);
    auto* panel = clipped->AddComponent<platform::widgets::Panel>();
    panel->SetClipping(platform::widgets::Panel::Clipping::Rect);
    panel->SetClipRegion({-500, 300}, {20, 20});
    AddLabel(clipped, "Hidden", 0, 200, "切られた");
    Engine::Frame();
    platform::render::RenderServer::Build();

    const ScreenReading reading = ReadScreen(platform::render::RenderServer::List(), w, h);
    std::map<std::string, ShownText> byName;
    for (const auto& t : reading.texts) byName[t.path.substr(t.path.rfind('/') + 1)] = t;
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName["Centre"].path, "Screen/Centre");
    EXPECT_EQ(byName["Centre"].text, "{0}さん");
    EXPECT_EQ(byName["Typing"].text, "こん");
    // Centred on the screen's middle, y counted down from the top.
    const ScreenBox c = byName["Centre"].box;
    EXPECT_NEAR(c.x + c.width / 2, w / 2.0, 2);
    EXPECT_NEAR(c.y + c.height / 2, h / 2.0, 4);
    EXPECT_GT(byName["Typing"].box.y, c.y + 90);
    EXPECT_GT(byName["Edge"].box.x + byName["Edge"].box.width, w);

    std::vector<std::string> rules;
    for (const Finding& f : CheckReading(ReadingJson(reading), w, h))
        rules.push_back(f.rule + " " + f.path);
    std::sort(rules.begin(), rules.end());
    EXPECT_EQ(rules,
              (std::vector<std::string>{"off_screen Screen/Edge", "placeholder Screen/Centre"}));
}

// A text over another, two tutorial pages at once and a picture widget left
// empty, from the reading's JSON form.
TEST(ScreenCheck, TextsOverOneAnotherTwoPagesAndEmptyPicturesAreFound) {
    auto at = [](const std::string& text, const std::string& path, double x, double y) {
        json t = Text(text, x, y, 100, 20);
        t["path"] = path;
        return t;
    };
    auto check = [](const json& reading) {
        std::vector<std::string> out;
        for (const Finding& f : CheckReading(reading, kW, kH))
            out.push_back(f.rule + ": " + f.what + " at " + f.path);
        return out;
    };
    // Half of the lower text under the upper one; a neighbour touching by a
    // pixel row, and an outline drawn twice, are no overlap.
    EXPECT_EQ(check({{"texts", json::array({at("ページ28", "UI/Page28/Text", 100, 100),
                                            at("ページ29", "UI/Page29/Text", 150, 105),
                                            at("下の行", "UI/Page29/Next", 150, 124),
                                            at("影", "UI/Shadow", 400, 400),
                                            at("影", "UI/Shadow/Text", 401, 401)})}}),
              (std::vector<std::string>{"overlap: ページ29 over ページ28 at UI/Page29/Text"}));
    EXPECT_EQ(
        check({{"tutorial_pages", {"MapUI/TutorialDialog28", "MapUI/TutorialDialog29"}}}),
        (std::vector<std::string>{
            "two_pages: 2 tutorial pages at MapUI/TutorialDialog28, MapUI/TutorialDialog29"}));
    EXPECT_TRUE(check({{"tutorial_pages", {"MapUI/TutorialDialog29"}}}).empty());
    EXPECT_EQ(
        check({{"missing_pictures",
                {{{"sprite", "(no texture)"}, {"atlas", ""}, {"path", "AlbumUI/Event/Pic"}}}}}),
        (std::vector<std::string>{"no_picture: (no texture) in  at AlbumUI/Event/Pic"}));
}

TEST(ScreenCheck, AFolderPassesOnlyWithTextsAndNoFinding) {
    std::string pattern = (fs::temp_directory_path() / "tarvel-screens-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    auto write = [&](const std::string& name, const json& texts) {
        std::ofstream(dir / name) << json{{"screen", {{"width", kW}, {"height", kH}}},
                                          {"reading", {{"texts", texts}}}};
    };
    std::ostringstream out;
    EXPECT_EQ(CheckScreens(dir, out), 1) << "no texts at all is no check";
    write("01_title.json", json::array({Text("タップしてスタート")}));
    // Files that are no screenshot's are not read.
    write("summary.json", json::array({Text("{0}")}));
    out.str("");
    EXPECT_EQ(CheckScreens(dir, out), 0) << out.str();
    write("02_story.json", json::array({Text("{0}、おはよう")}));
    out.str("");
    EXPECT_EQ(CheckScreens(dir, out), 1);
    EXPECT_NE(out.str().find("02_story.json: placeholder: \"{0}、おはよう\" at Screen/Label"),
              std::string::npos)
        << out.str();
    fs::remove_all(dir);
}

}  // namespace
}  // namespace tarvel_play
