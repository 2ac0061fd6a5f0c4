/*
 * Checks the widgets' state and derived values without any touches: markup stripping, drawn alpha,
 * clip rectangles, view sizes, scrolling and building from templates. Parents matter in many of
 * the tests, since alpha and clips come down from panels and widgets higher in the tree. Values
 * are read straight from the widgets, or from the render list after a build; no test here steps a
 * frame. The template tests go from JSON text through Parse to Instantiate and then read the
 * finished components.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "platform/base/Errors.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Template.h"
#include "platform/render/RenderList.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/Toggle.h"
#include "platform/widgets/Tween.h"

namespace platform::widgets::testing {
namespace {

using engine::Engine;
using engine::Template;
using engine::Vector2;
using engine::Vector3;

class ElementTest : public WidgetTest {};

// Plain TEST without the fixture, because StripMarkup is static and needs no engine.
TEST(LabelMarkupTest, StripsColourAndStyleTagsOnly) {
    struct Case {
        std::string text;
        std::string plain;
    };
    // Pairs of input and expected text. Colour tags have six or eight hex digits and [-] ends one;
    // a wrong digit count, a letter that is not hex, an unknown word, a missing bracket or an
    // empty pair leaves the text as it is.
    const std::vector<Case> cases = {
        {"[505050FF]x{0}[-]", "x{0}"},
        {"[ff0000]赤[-]と[00FF00]緑[-]", "赤と緑"},
        {"[b]bold[/b] [i]it[/i] [u]u[/u] [s]s[/s]", "bold it u s"},
        {"H[sub]2[/sub]O x[sup]2[/sup] [c]c[/c]", "H2O x2 c"},
        {"[url=https://example.com]link[/url]", "link"},
        {"[12345]five digits stay", "[12345]five digits stay"},
        {"[GG0000]not hex", "[GG0000]not hex"},
        {"[note] kept", "[note] kept"},
        {"unclosed [ff0000", "unclosed [ff0000"},
        {"[]", "[]"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Label::StripMarkup(c.text), c.plain) << c.text;
}

// The label stores the raw text and derives the plain one from it, so turning markup off later can
// bring the tags back.
TEST_F(ElementTest, LabelKeepsMarkupAndShowsItLiterallyWhenOff) {
    auto* label = Engine::CreateObject("L")->AddComponent<Label>();
    label->SetText("[505050FF]x3[-]");
    EXPECT_EQ(label->Text(), "[505050FF]x3[-]");
    EXPECT_EQ(label->PlainText(), "x3");
    label->SetMarkup(false);
    EXPECT_EQ(label->PlainText(), "[505050FF]x3[-]");
}

// Alpha has no store of its own: it is the fourth channel of the colour. 1.5 is cut to 1 and -1 to
// 0, while red keeps its 0.5.
TEST_F(ElementTest, WidgetAlphaIsTheColourAlphaClamped) {
    auto* sprite = Engine::CreateObject("S")->AddComponent<Sprite>();
    sprite->SetColor({0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(sprite->Alpha(), 0.5f);
    sprite->SetAlpha(1.5f);
    EXPECT_EQ(sprite->Color().a, 1.0f);
    sprite->SetAlpha(-1);
    EXPECT_EQ(sprite->Alpha(), 0.0f);
    EXPECT_EQ(sprite->Color().r, 0.5f);
}

// A group fades with the element at its head: a widget is drawn with the
// alpha of every panel and enabled widget above it, its own object's panel
// included; a disabled widget above passes nothing on.
TEST_F(ElementTest, DrawnAlphaCarriesDownFromPanelsAndWidgetsAbove) {
    auto* root = Engine::CreateObject("Root");
    root->AddComponent<Panel>()->SetAlpha(0.5f);
    auto* head = Engine::CreateObject("Head", root)->AddComponent<Sprite>();
    head->SetAlpha(0.5f);
    // Holds neither panel nor widget; the alpha from above has to pass through it to the label.
    auto* middle = Engine::CreateObject("Middle", &head->Object());
    auto* label = Engine::CreateObject("Label", middle)->AddComponent<Label>();
    label->SetColor({1, 0, 0, 0.8f});
    EXPECT_FLOAT_EQ(head->DrawColor().a, 0.25f);
    // Panel 0.5 times head 0.5 times the label's own 0.8 gives 0.2. Only alpha is multiplied, so
    // red stays 1. With the head disabled its factor drops out: 0.5 times 0.8 is 0.4.
    EXPECT_FLOAT_EQ(label->DrawColor().a, 0.2f);
    EXPECT_FLOAT_EQ(label->DrawColor().r, 1.0f);
    head->SetEnabled(false);
    EXPECT_FLOAT_EQ(label->DrawColor().a, 0.4f);
}

// Within one render-list build widgets share what they find above them; the
// next build sees the panels, their alpha and their clips as they stand then.
TEST_F(ElementTest, EachBuildSeesThePanelsAndClipsAsTheyStandThen) {
    auto* root = Engine::CreateObject("Root");
    auto* outer = root->AddComponent<Panel>();
    outer->SetAlpha(0.5f);
    outer->SetClipping(Panel::Clipping::Rect);
    outer->SetClipRegion({0, 0}, {100, 100});
    auto* middle = Engine::CreateObject("Middle", root);
    std::vector<Label*> labels;
    // One label directly under the panel and one a level deeper, so that in the first build both
    // share the same panel and must get the same alpha and clip.
    for (auto* parent : {root, middle}) {
        labels.push_back(Engine::CreateObject("Label", parent)->AddComponent<Label>());
        labels.back()->SetText("x");
    }
    struct Drawn {
        float alpha;
        engine::Rect clip;
    };
    // Rebuilds the list and copies out what each item was drawn with, so a result stays valid
    // after the next build.
    auto drawn = [&] {
        render::RenderServer::Build();
        const auto& list = render::RenderServer::List();
        std::vector<Drawn> out;
        for (const auto& item : list.Items()) {
            EXPECT_GE(item.clip, 0);
            // EXPECT_GE does not end the lambda, so an item without a clip has to be skipped here;
            // its negative index must not reach Clips().
            if (item.clip < 0) continue;
            out.push_back({item.color.a, list.Clips()[static_cast<std::size_t>(item.clip)].rect});
        }
        return out;
    };
    auto first = drawn();
    ASSERT_EQ(first.size(), 2u);
    for (const Drawn& d : first) {
        EXPECT_FLOAT_EQ(d.alpha, 0.5f);
        // The region is given as centre and size, the rectangle as corner and size: centre 0 with
        // size 100 starts at -50.
        EXPECT_EQ(d.clip, (engine::Rect{-50, -50, 100, 100}));
    }
    outer->SetAlpha(0.25f);
    outer->SetClipRegion({0, 0}, {40, 40});
    // Added between the two builds: the deeper label now has a nearer panel, and anything
    // remembered from the first build about its parents would be wrong.
    auto* inner = middle->AddComponent<Panel>();
    inner->SetAlpha(0.5f);
    inner->SetClipping(Panel::Clipping::Rect);
    inner->SetClipRegion({0, 0}, {20, 20});
    auto second = drawn();
    ASSERT_EQ(second.size(), 2u);
    EXPECT_FLOAT_EQ(second[0].alpha, 0.25f);
    EXPECT_EQ(second[0].clip, (engine::Rect{-20, -20, 40, 40}));
    // Alphas multiply through both panels, 0.25 times 0.5. The clip is the inner panel's 20 by 20,
    // which lies wholly inside the outer 40 by 40.
    EXPECT_FLOAT_EQ(second[1].alpha, 0.125f);
    EXPECT_EQ(second[1].clip, (engine::Rect{-10, -10, 20, 20}));
}

// Without clipping the view is the whole screen; once clipping is on, it is the size of the clip
// region.
TEST_F(ElementTest, PanelViewSizeIsTheClipSizeOrTheScreen) {
    auto* panel = Engine::CreateObject("P")->AddComponent<Panel>();
    engine::Application::SetScreenSize(640, 1136);
    EXPECT_EQ(panel->ViewSize(), (Vector2{640, 1136}));
    panel->SetClipping(Panel::Clipping::Rect);
    panel->SetClipRegion({0, 0}, {600, 300});
    EXPECT_EQ(panel->ViewSize(), (Vector2{600, 300}));
}

// Adding a scroll view to an active object without a panel creates one. Moving the content by
// (-100, 20) shifts the clip offset by the opposite amount, so the visible window stays where it
// is on screen while the content slides under it.
TEST_F(ElementTest, ScrollViewGetsAPanelAndMovesContentAgainstTheClipOffset) {
    auto* o = Engine::CreateObject("SV");
    auto* sv = o->AddComponent<ScrollView>();
    Panel* panel = sv->GetPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(o->GetComponents<Panel>().size(), 1u);
    sv->MoveRelative({-100, 20, 0});
    EXPECT_EQ(sv->ContentPosition(), (Vector3{-100, 20, 0}));
    EXPECT_EQ(panel->ClipOffset(), (Vector2{100, -20}));
}

TEST_F(ElementTest, ScrollViewWithoutPanelHasNoViewSize) {
    auto* o = Engine::CreateObject("SV");
    o->SetActive(false);  // not created yet, so no panel was added
    auto* sv = o->AddComponent<ScrollView>();
    // The size is asked of the panel, so a scroll view that has none reports the wrong state with
    // an exception instead of making up a size.
    EXPECT_THROW(sv->ViewSize(), InvalidOperationException);
}

// One template covers the registered widget types and the different forms their properties may
// take: colours as hex text or number lists, vectors of two or three numbers, enums by name, and
// curves as lists of keys. No frame runs before the checks, so the values must be in place when
// Instantiate returns.
TEST_F(ElementTest, TemplatesBuildEveryRegisteredWidgetWithItsProperties) {
    auto t = Template::Parse(R"({
      "name": "Dialog",
      "components": [{"type": "Panel", "alpha": 0.5, "depth": 7, "clipping": "Rect",
                      "clipSize": [600, 300]}],
      "children": [
        {"name": "Title", "components": [{"type": "Label", "text": "[ff0000]Hi[-]",
                                          "color": "102030", "depth": 3, "width": 200}]},
        {"name": "Icon", "components": [{"type": "Sprite", "atlas": "Common", "sprite": "icon_money",
                                         "color": [1, 0, 0, 0.5]}]},
        {"name": "Close", "components": [{"type": "Button", "interactable": false}]},
        {"name": "Tab", "components": [{"type": "Toggle", "value": true, "group": 2}]},
        {"name": "List", "components": [{"type": "ScrollView", "movement": "Vertical"}]},
        {"name": "Fx", "components": [
          {"type": "TweenAlpha", "enabled": false, "from": 0, "to": 1, "duration": 0.5},
          {"type": "TweenScale", "from": [0, 0], "to": [1, 1, 1], "style": "PingPong",
           "curve": [[0, 0, 0, -1], [1, 1, -2, 0]]},
          {"type": "TweenPosition", "to": [0, 250], "delay": 0.25, "style": "Loop"}]}
      ]})",
                             "inline");
    auto* root = t->Instantiate();
    auto* panel = root->GetComponent<Panel>();
    EXPECT_EQ(panel->Alpha(), 0.5f);
    EXPECT_EQ(panel->Depth(), 7);
    EXPECT_EQ(panel->ViewSize(), (Vector2{600, 300}));
    auto* title = root->Find("Title")->GetComponent<Label>();
    EXPECT_EQ(title->Text(), "[ff0000]Hi[-]");
    EXPECT_EQ(title->Depth(), 3);
    EXPECT_EQ(title->Width(), 200);
    // The second hex pair, 20, is 32 of 255, about 0.125. Six digits give no alpha, so it stays 1.
    EXPECT_NEAR(title->Color().g, 0x20 / 255.0f, 1e-6f);
    EXPECT_EQ(title->Alpha(), 1.0f);
    auto* icon = root->Find("Icon")->GetComponent<Sprite>();
    EXPECT_EQ(icon->AtlasName(), "Common");
    EXPECT_EQ(icon->SpriteName(), "icon_money");
    EXPECT_EQ(icon->Alpha(), 0.5f);
    EXPECT_FALSE(root->Find("Close")->GetComponent<Button>()->Interactable());
    auto* tab = root->Find("Tab")->GetComponent<Toggle>();
    EXPECT_TRUE(tab->Value());
    EXPECT_EQ(tab->Group(), 2);
    EXPECT_EQ(root->Find("List")->GetComponent<ScrollView>()->GetMovement(),
              ScrollView::Movement::Vertical);
    auto* fx = root->Find("Fx");
    auto* alpha = fx->GetComponent<TweenAlpha>();
    EXPECT_FALSE(alpha->Enabled());
    EXPECT_EQ(alpha->Duration(), 0.5f);
    auto* scale = fx->GetComponent<TweenScale>();
    // A vector of two numbers gets its z filled in by kind: 1 for a scale, so that depth is not
    // flattened, and 0 for the position below.
    EXPECT_EQ(scale->From(), (Vector3{0, 0, 1}));
    EXPECT_EQ(scale->GetStyle(), Tween::Style::PingPong);
    ASSERT_TRUE(scale->GetCurve().has_value());
    EXPECT_EQ(scale->GetCurve()->Keys().size(), 2u);
    auto* pos = fx->GetComponent<TweenPosition>();
    EXPECT_EQ(pos->To(), (Vector3{0, 250, 0}));
    EXPECT_EQ(pos->Delay(), 0.25f);
    EXPECT_EQ(pos->GetStyle(), Tween::Style::Loop);
}

TEST_F(ElementTest, BadWidgetPropertiesAreFormatErrors) {
    // Each entry breaks one property: a wrong JSON type, a fraction for a whole number, too few
    // digits or numbers, or an unknown enum name.
    const std::vector<std::string> bad = {
        R"({"type": "Label", "text": 5})",
        R"({"type": "Sprite", "color": "12345"})",
        R"({"type": "Sprite", "color": [1, 2]})",
        R"({"type": "Panel", "clipping": "Soft"})",
        R"({"type": "Panel", "depth": 1.5})",
        R"({"type": "Toggle", "value": "yes"})",
        R"({"type": "ScrollView", "movement": "Sideways"})",
        R"({"type": "TweenScale", "to": [1]})",
        R"({"type": "TweenAlpha", "style": "Bounce"})",
        R"({"type": "TweenAlpha", "curve": [[0, 0, 0]]})",
    };
    for (const auto& component : bad) {
        // Parse stands outside the EXPECT_THROW because the text is valid JSON; the error is due
        // when the component is built from it.
        auto t = Template::Parse(R"({"name": "X", "components": [)" + component + "]}", "inline");
        EXPECT_THROW(t->Instantiate(), FormatException) << component;
    }
}

}  // namespace
}  // namespace platform::widgets::testing
