/*
 * Drives the widget toolkit through small object trees: the tests feed widgets text, touches or
 * JSON and check the state they expose. ToolkitTest fixes the screen size and provides a UI root,
 * and ScrollTest adds a paged list shared by the scrolling tests. Game time advances with
 * Engine::Frame, a thirtieth of a second a call, and Touch runs one such frame itself, so the
 * number of calls in a test is part of its arithmetic. Changing a frame count or a duration alone
 * breaks the numbers expected after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WidgetFixture.h"
#include "platform/base/Errors.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/render/ArtKit.h"
#include "platform/widgets/Atlas.h"
#include "platform/widgets/BoxCollider.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Clone.h"
#include "platform/widgets/Grid.h"
#include "platform/widgets/InputField.h"
#include "platform/widgets/InputRouter.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/ScrollView.h"
#include "platform/widgets/Slider.h"
#include "platform/widgets/Sprite.h"
#include "platform/widgets/TextureWidget.h"
#include "platform/widgets/Tween.h"
#include "platform/widgets/Typewriter.h"

namespace platform::widgets::testing {
namespace {

using engine::Color;
using engine::Engine;
using engine::SceneObject;
using engine::TouchPhase;
using engine::Vector3;

class ToolkitTest : public WidgetTest {
  protected:
    // Touch's offsets are half of this screen size (1334 / 2 = 667, 750 / 2 = 375). A different
    // size here needs new offsets there, and in the test that passes {667, 375} straight to
    // RaycastUi.
    void SetUp() override {
        WidgetTest::SetUp();
        engine::Application::SetScreenSize(1334, 750);
        root_ = Engine::CreateObject("UI");
        root_->AddComponent<engine::UiRoot>();
    }
    // Coordinates are measured from the screen centre, so they match the local positions of
    // objects laid out around the root's origin. The frame run after the injection lets widgets
    // handle one phase before the next arrives, and it passes time too: repeated Stationary
    // touches hold the finger still while the clock runs.
    static void Touch(TouchPhase phase, float x, float y) {
        engine::Input::Inject({0, phase, {x + 667, y + 375}});
        Engine::Frame();
    }
    SceneObject* root_ = nullptr;
};

TEST_F(ToolkitTest, MarkupBecomesColouredRunsAndEscapedTextStaysLiteral) {
    struct Case {
        const char* text;
        std::vector<std::string> runs;  // text of each run
        std::string plain;
    };
    // In order: colour tags nest and two [-] close them; [b] starts no run of its own, so the
    // space before it joins "bold"; a doubled bracket yields one literal bracket and stops the tag
    // from being read; an unknown tag and a lone bracket stay as text, while a [-] with nothing to
    // close vanishes and leaves the two spaces around it.
    const std::vector<Case> cases = {
        {"[F44E75]3[505050FF]/5[-][-]", {"3", "/5"}, "3/5"},
        {"x[sup]2[/sup] [b]bold[/b]", {"x", "2", " bold"}, "x2 bold"},
        {"[[FF0000]", {"[FF0000]"}, "[FF0000]"},
        {"[zz] [-] [", {"[zz]  ["}, "[zz]  ["},
    };
    for (const auto& c : cases) {
        const auto runs = Label::ParseRuns(c.text);
        std::vector<std::string> texts;
        for (const auto& r : runs) texts.push_back(r.text);
        EXPECT_EQ(texts, c.runs) << c.text;
        EXPECT_EQ(Label::StripMarkup(c.text), c.plain) << c.text;
    }
    const auto runs = Label::ParseRuns("[F44E75]3[505050FF]/5[-]!");
    // Channels are hex pairs divided by 255, so F4 becomes 244 / 255, about 0.957. The inner tag
    // has eight digits, the last two being alpha: FF gives 1.
    EXPECT_NEAR(runs[0].color.r, 0xF4 / 255.0, 1e-6);
    EXPECT_EQ(runs[1].color, (Color{0x50 / 255.0f, 0x50 / 255.0f, 0x50 / 255.0f, 1}));
    EXPECT_EQ(runs[2].color, runs[0].color);  // back to the outer colour
    EXPECT_TRUE(Label::ParseRuns("a[sup]b")[1].superscript);
    // Visible characters count plain code points.
    EXPECT_EQ(Label::ParseRuns("[FF0000]あいう[-]え", 2)[0].text, "あい");

    // A player's name with brackets reads exactly as typed.
    const std::string name = "[00FF00]neo[-]";
    EXPECT_EQ(Label::StripMarkup(Label::Escape(name)), name);
    // One run proves that the escaped name opened and closed no colour of its own. Had its [-]
    // been read as a tag, it would have ended the red early.
    EXPECT_EQ(Label::ParseRuns("[FF0000]" + Label::Escape(name) + "[-]").size(), 1u);
}

TEST_F(ToolkitTest, LabelsMeasureWrapAndPlaceTheirText) {
    auto* label = Engine::CreateObject("L", root_)->AddComponent<Label>();
    label->SetFontSize(20);
    label->SetText("あいうえおかきくけこ");
    const auto one = label->PrintedSize();
    // Ten characters at size 20 come out wider than 150, so they cannot fit on one line of 100.
    // That is what makes the check for at least double height below hold.
    EXPECT_GT(one.x, 150);
    label->SetSize(100, 100);
    label->SetWrap(true);
    const auto wrapped = label->PrintedSize();
    EXPECT_LE(wrapped.x, 100);
    EXPECT_GE(wrapped.y, one.y * 2);
    // The limit trims the glyphs that are laid out, while CharacterCount still reports the full
    // text. Code that reveals text step by step can therefore compare the two.
    label->SetVisibleCharacters(3);
    EXPECT_EQ(label->Layout()->glyphs.size(), 3u);
    EXPECT_EQ(label->CharacterCount(), 10);
}

TEST_F(ToolkitTest, TypewriterWritesOnGameTimeAndTellsWhenDone) {
    auto* o = Engine::CreateObject("Text", root_);
    auto* label = o->AddComponent<Label>();
    // Six visible characters; the colour tags don't count. At one character a frame the line is
    // complete after six frames, which is what the loop further down runs.
    label->SetText("[FF0000]abcdef[-]");
    auto* tw = o->AddComponent<Typewriter>();
    tw->SetCharsPerSecond(30);  // one a frame
    int done = 0;
    tw->OnFinished().Add([&] { ++done; });
    EXPECT_TRUE(tw->IsWriting());
    Engine::Frame();
    Engine::Frame();
    EXPECT_EQ(label->VisibleCharacters(), 2);
    tw->Finish();
    EXPECT_FALSE(tw->IsWriting());
    // -1 means no limit, so text assigned later isn't cut to the length of the old line.
    EXPECT_EQ(label->VisibleCharacters(), -1);
    EXPECT_EQ(done, 1);
    tw->Finish();  // not writing: nothing more
    EXPECT_EQ(done, 1);

    // The handler was added once and fires again for this second run, so finishing doesn't remove
    // it. Here the end is reached by time alone, without a call to Finish.
    tw->Restart();
    for (int i = 0; i < 6; ++i) Engine::Frame();
    EXPECT_FALSE(tw->IsWriting());
    EXPECT_EQ(done, 2);
    label->SetText("");
    tw->Restart();  // an empty line writes nothing and reports nothing
    EXPECT_FALSE(tw->IsWriting());
    Engine::Frame();
    EXPECT_EQ(done, 2);
}

TEST_F(ToolkitTest, AtlasLayoutsAndSpritesAtTheirPixelSize) {
    // The texture is 64 x 32 pixels, which sets the limits that the sprite rectangles below are
    // checked against.
    auto texture = render::ArtKit::Box(64, 32, {200, 0, 0, 255}, {0, 0, 0, 255}, 2);
    const auto atlas = UIAtlas::FromJson(
        R"({"texture": "t", "pixelSize": 2,
            "sprites": [{"name": "btn", "x": 0, "y": 0, "width": 20, "height": 10,
                         "border": [4, 4, 4, 4]},
                        {"name": "dot", "x": 30, "y": 20, "width": 8, "height": 8}]})",
        [&](const std::string& name) { return name == "t" ? texture : nullptr; });
    EXPECT_TRUE(atlas->Has("btn"));
    EXPECT_FALSE(atlas->Has("missing"));
    EXPECT_TRUE(atlas->Find("btn")->HasBorder());

    // In order: a sprite reaching past the texture (60 + 10 = 70, over 64), a name used twice, a
    // texture the lookup can't supply, a border with two numbers instead of four, and text that
    // isn't JSON. They all surface as the same FormatException, so a caller needs a single
    // handler.
    const std::vector<std::string> bad = {
        R"({"texture": "t", "sprites": [{"name": "a", "x": 60, "width": 10, "height": 1}]})",
        R"({"texture": "t", "sprites": [{"name": "a"}, {"name": "a"}]})",
        R"({"texture": "none"})",
        R"({"texture": "t", "sprites": [{"name": "a", "border": [1, 2]}]})",
        "[not json",
    };
    for (const auto& json : bad)
        EXPECT_THROW(UIAtlas::FromJson(
                         json, [&](const std::string& n) { return n == "t" ? texture : nullptr; }),
                     FormatException)
            << json;

    auto* sprite = Engine::CreateObject("S", root_)->AddComponent<Sprite>();
    sprite->SetAtlas(atlas);
    sprite->SetSpriteName("dot");
    sprite->MakePixelPerfect();
    // The sprite is 8 pixels wide and the atlas has a pixelSize of 2, so its natural width is 8 *
    // 2 = 16.
    EXPECT_EQ(sprite->Width(), 16);
    EXPECT_TRUE(sprite->HasSprite("btn"));
    // Switching to an atlas without the name: nothing drawn, nothing broken.
    sprite->SetAtlas(std::make_shared<UIAtlas>("other", texture));
    EXPECT_FALSE(sprite->HasSprite("dot"));
    Engine::Frame();
    EXPECT_TRUE(render::RenderServer::List().Items().empty());
}

TEST_F(ToolkitTest, TintingASubtreeSkipsNamedChildren) {
    auto* cell = Engine::CreateObject("Cell", root_);
    cell->AddComponent<Sprite>();
    auto* tag = Engine::CreateObject("Sprite_Tag", cell);
    tag->AddComponent<Sprite>();
    auto* icon = Engine::CreateObject("Icon", cell);
    icon->AddComponent<Sprite>();
    auto* text = icon->AddComponent<Label>();
    const Color mask{128 / 255.0f, 128 / 255.0f, 128 / 255.0f, 0.8f};
    // The tint covers the starting object as well as its descendants. The template argument picks
    // the component type, so the Label that shares an object with the Icon sprite keeps its white.
    TintAll<Sprite>(*cell, mask, {"Sprite_Tag"});
    EXPECT_EQ(cell->GetComponent<Sprite>()->Color(), mask);
    EXPECT_EQ(icon->GetComponent<Sprite>()->Color(), mask);
    EXPECT_EQ(tag->GetComponent<Sprite>()->Color(), Color::White());
    EXPECT_EQ(text->Color(), Color::White());
}

TEST_F(ToolkitTest, GridsLayOutCellsByArrangementAndPivot) {
    auto* o = Engine::CreateObject("Grid", root_);
    auto* grid = o->AddComponent<Grid>();
    grid->SetCellSize(100, 50);
    grid->SetCellsPerLine(2);
    for (int i = 0; i < 5; ++i) Engine::CreateObject("c" + std::to_string(i), o);
    // Switching off the fourth child makes child index and cell index differ: child 4 becomes cell
    // 3, in column 1 of row 1.
    o->Child(3)->SetActive(false);
    auto at = [&](int i) {
        const auto p = o->Child(static_cast<std::size_t>(i))->GetTransform().LocalPosition();
        return std::pair{p.x, p.y};
    };
    grid->Reposition();
    EXPECT_EQ(at(0), (std::pair{0.0f, 0.0f}));
    EXPECT_EQ(at(2), (std::pair{0.0f, -50.0f}));
    EXPECT_EQ(at(4), (std::pair{100.0f, -50.0f}));  // the inactive one takes no cell
    EXPECT_EQ(grid->IndexOf(*o->Child(4)), 3);
    // Vertical fills columns first, two cells to a column, so the four active cells still form a 2
    // x 2 block. Its cell origins span 100 across and 50 down, and the centre pivot shifts them by
    // half of that: the first cell moves from (0, 0) to (-50, 25).
    grid->SetArrangement(Grid::Arrangement::Vertical);
    grid->SetPivot(Pivot::Center);
    grid->Reposition();
    EXPECT_EQ(at(0), (std::pair{-50.0f, 25.0f}));
    EXPECT_EQ(at(1), (std::pair{-50.0f, -25.0f}));
    EXPECT_EQ(at(4), (std::pair{50.0f, -25.0f}));
    // Cells added in one frame are laid out once the flag is set.
    int repositions = 0;
    grid->OnReposition().Add([&] { ++repositions; });
    grid->SetRepositionNow(true);
    // Two frames but one reposition: the flag is a one-time request that is cleared once served,
    // not a mode that lays out again each frame.
    Engine::Frame();
    Engine::Frame();
    EXPECT_EQ(repositions, 1);
}

// A horizontal list of 5 pages of 200 x 100 in a 200 x 100 view.
class ScrollTest : public ToolkitTest {
  protected:
    // Pages are centred on 0, 200, 400, 600 and 800, so the content runs from -100 to 900 and is
    // 1000 wide. With a view of 200, the content position ranges from 0 on the first page to -800
    // on the last.
    void SetUp() override {
        ToolkitTest::SetUp();
        list_ = Engine::CreateObject("List", root_);
        auto* panel = list_->AddComponent<Panel>();
        panel->SetClipping(Panel::Clipping::Rect);
        panel->SetClipRegion({0, 0}, {200, 100});
        view_ = list_->AddComponent<ScrollView>();
        for (int i = 0; i < 5; ++i) {
            auto* page = Engine::CreateObject("p" + std::to_string(i), list_);
            page->GetTransform().SetLocalPosition({200.0f * i, 0, 0});
            page->AddComponent<Sprite>()->SetSize(200, 100);
            page->AddComponent<BoxCollider>()->SetAutoSize(true);
        }
        view_->OnStoppedMoving().Add([this] { ++stopped_; });
        Engine::Frame();
    }
    float X() const { return view_->ContentPosition().x; }
    // Runs until the view is at rest, for at most 120 frames (four seconds), so motion that never
    // ends fails the checks instead of hanging the test. One more frame runs in either case.
    void Settle() {
        for (int i = 0; i < 120 && view_->IsMoving(); ++i) Engine::Frame();
        Engine::Frame();
    }
    SceneObject* list_ = nullptr;
    ScrollView* view_ = nullptr;
    // Counts OnStoppedMoving calls across the whole test, so expected values add up from one
    // gesture to the next.
    int stopped_ = 0;
};

TEST_F(ScrollTest, DragMovesTheContentAndSpringsBackInsideItsBounds) {
    Touch(TouchPhase::Began, 0, 0);
    Touch(TouchPhase::Moved, -60, 3);
    EXPECT_NEAR(X(), -60, 1e-3);
    // The panel's clip offset moves opposite to its position: -60 and +60 cancel out, so the
    // visible window stays in place while the content slides under it.
    EXPECT_NEAR(list_->GetComponent<Panel>()->ClipOffset().x, 60, 1e-3);
    // Past the start of the content: it springs back.
    Touch(TouchPhase::Moved, 100, 3);
    Touch(TouchPhase::Ended, 100, 3);
    Settle();
    EXPECT_NEAR(X(), 0, 0.05);
    EXPECT_EQ(stopped_, 1);
    // A flick keeps moving after the release, then stops inside the bounds.
    Touch(TouchPhase::Began, 0, 0);
    Touch(TouchPhase::Moved, -40, 0);
    Touch(TouchPhase::Ended, -80, 0);
    const float released = X();
    // No finger is down in this frame, so movement beyond the released position can only come from
    // the speed of the flick.
    Engine::Frame();
    EXPECT_LT(X(), released);
    Settle();
    // -800 puts the last page in view; the extra 0.05 allows for a spring that ends just short of
    // its target.
    EXPECT_GE(X(), -800.05f);
    EXPECT_EQ(stopped_, 2);
    view_->ResetPosition();
    EXPECT_NEAR(X(), 0, 1e-3);
}

// A dialog opens with a scale-in from nothing; a list reset in its first
// frame still lands on its first page.
TEST_F(ScrollTest, ResetPositionWorksUnderAnAncestorScaledToNothing) {
    // Position and clip offset are set as an opposite pair, the state that scrolling by 300 would
    // leave. With a scale of zero above the list, world positions collapse to one point and can't
    // be converted back, so the reset has to get its result without them.
    list_->GetTransform().SetLocalPosition({-300, 0, 0});
    list_->GetComponent<Panel>()->SetClipOffset({300, 0});
    root_->GetTransform().SetLocalScale({0, 0, 0});
    view_->ResetPosition();
    EXPECT_NEAR(X(), 0, 1e-3);
    EXPECT_NEAR(list_->GetComponent<Panel>()->ClipOffset().x, 0, 1e-3);
    root_->GetTransform().SetLocalScale({1, 1, 1});
}

// A list reset while its page is hidden (content inactive with it) lands on
// its first page when the page shows, instead of moving by bounds it could
// not see.
TEST_F(ScrollTest, AResetWhileHiddenHoldsWhenShown) {
    list_->GetTransform().SetLocalPosition({-300, 0, 0});
    list_->GetComponent<Panel>()->SetClipOffset({300, 0});
    list_->SetActive(false);
    view_->ResetPosition();
    list_->SetActive(true);
    // Checked before any frame runs, so the reset has to be in effect as soon as the list is
    // active again.
    EXPECT_NEAR(X(), 0, 1e-3);
    EXPECT_NEAR(list_->GetComponent<Panel>()->ClipOffset().x, 0, 1e-3);
    // A page switched off inside the list stays out of its bounds.
    list_->Child(4)->SetActive(false);
    // Four pages of 200 are left of the five, and the bounds follow the change without a frame.
    EXPECT_NEAR(view_->ContentBounds().width, 800, 1e-3);
}

TEST_F(ScrollTest, PagingSettlesOnWholePages) {
    view_->SetPageSize(200);
    Touch(TouchPhase::Began, 0, 0);
    Touch(TouchPhase::Moved, -20, 0);
    // The pauses let the speed of the drag die down, so that the release counts as a placement and
    // not as a flick. At -130 the content is 130 / 200 = 0.65 pages along, and the nearest whole
    // page is the one at -200.
    Touch(TouchPhase::Stationary, -20, 0);
    Touch(TouchPhase::Moved, -130, 0);
    for (int i = 0; i < 5; ++i) Touch(TouchPhase::Stationary, -130, 0);
    Touch(TouchPhase::Ended, -130, 0);
    EXPECT_TRUE(view_->IsSpringing());
    Settle();
    EXPECT_NEAR(X(), -200, 0.05);
    // A quick short flick still turns one page.
    Touch(TouchPhase::Began, 0, 0);
    Touch(TouchPhase::Moved, -30, 0);
    Touch(TouchPhase::Ended, -40, 0);
    Settle();
    EXPECT_NEAR(X(), -400, 0.05);
}

TEST_F(ToolkitTest, SlidersAndProgressBarsShowTheirValue) {
    auto* o = Engine::CreateObject("Bar", root_);
    o->AddComponent<Sprite>()->SetSize(200, 20);
    // The collider takes its size from the sprite. Without it the touches below would have nothing
    // of the bar's width to hit.
    o->AddComponent<BoxCollider>()->SetAutoSize(true);
    auto* fg = Engine::CreateObject("Foreground", o)->AddComponent<Sprite>();
    fg->SetSize(200, 20);
    auto* slider = o->AddComponent<Slider>();
    int changes = 0;
    slider->OnChange().Add([&] { ++changes; });
    slider->SetValue(0.25f);
    EXPECT_EQ(fg->Width(), 50);
    // The fill grows from the bar's left end, though laid out centred.
    const auto fill = fg->LocalRect();
    EXPECT_NEAR(fg->GetTransform().LocalPosition().x + fill.x, -100, 1e-4);
    EXPECT_NEAR(fill.width, 50, 1e-4);
    // Out-of-range input is clamped to 1, and NaN becomes 0 instead of spreading into the layout.
    // At 0 the foreground is disabled, not drawn with zero width.
    slider->SetValue(7);
    EXPECT_EQ(slider->Value(), 1);
    slider->SetValue(std::nanf(""));
    EXPECT_EQ(slider->Value(), 0);
    EXPECT_FALSE(fg->Enabled());
    // One change for each of the values 0.25, 1 and 0.
    EXPECT_EQ(changes, 3);
    // A press at three quarters of the bar.
    Touch(TouchPhase::Began, 50, 0);
    EXPECT_NEAR(slider->Value(), 0.75f, 1e-5);
    Touch(TouchPhase::Moved, -50, 0);
    EXPECT_NEAR(slider->Value(), 0.25f, 1e-5);
    Touch(TouchPhase::Ended, -50, 0);
    // Three steps allow the values 0, 0.5 and 1, and 0.3 lies closest to 0.5.
    slider->SetSteps(3);
    slider->SetValue(0.3f);
    EXPECT_EQ(slider->Value(), 0.5f);
}

TEST_F(ToolkitTest, InputFieldsTakeTypedTextWhenSelected) {
    auto* o = Engine::CreateObject("Input", root_);
    o->AddComponent<BoxCollider>();
    auto* shown = Engine::CreateObject("Label", o)->AddComponent<Label>();
    auto* field = o->AddComponent<InputField>();
    // A change handler that keeps the first seven bytes.
    field->OnChange().Set([&] {
        const std::string t = field->Text();
        if (t.size() > 7) field->SetText(t.substr(0, 7));
    });
    InputRouter::InjectText("x");  // not selected yet
    EXPECT_EQ(field->Text(), "");
    Touch(TouchPhase::Began, 0, 0);
    Touch(TouchPhase::Ended, 0, 0);
    // One byte for the bracket and three for each kana make exactly seven, so this passes the
    // handler untouched. The next injection makes 13 bytes and is cut back to these seven, which
    // happens to fall between two characters.
    InputRouter::InjectText("[あい");
    EXPECT_EQ(field->Text(), "[あい");
    EXPECT_EQ(shown->PlainText(), "[あい");  // brackets shown as typed
    InputRouter::InjectText("うえ");
    EXPECT_EQ(field->Text(), "[あい");  // cut back by the handler
    InputRouter::InjectKey(KeyCode::Backspace);
    // Backspace removes a whole character, here three bytes, so the text stays valid UTF-8.
    EXPECT_EQ(field->Text(), "[あ");
}

TEST_F(ToolkitTest, PanelsInHierarchyOrderAndTheirSortKey) {
    auto* dialog = Engine::CreateObject("Dialog", root_);
    auto* a = dialog->AddComponent<Panel>();
    auto* child = Engine::CreateObject("A", dialog);
    auto* b = Engine::CreateObject("B", child)->AddComponent<Panel>();
    auto* hidden = Engine::CreateObject("C", dialog);
    auto* c = hidden->AddComponent<Panel>();
    hidden->SetActive(false);
    // Parents come before their children, and siblings keep their order. Inactive objects are
    // included unless the second argument is false.
    EXPECT_EQ(Panel::InHierarchy(*dialog), (std::vector<Panel*>{a, b, c}));
    EXPECT_EQ(Panel::InHierarchy(*dialog, false), (std::vector<Panel*>{a, b}));
    render::SortingLayers::Define({"Dialog"});
    b->SetSortingLayer("Dialog");
    b->SetSortingOrder(5);
    b->SetDepth(300);
    // The key reads layer, order, depth. The order of 5 is stored but counts as 0 until
    // SetUseSortingOrder turns it on; the layer and the depth apply straight away.
    EXPECT_EQ(b->Key(), (Panel::SortKey{1, 0, 300}));
    b->SetUseSortingOrder(true);
    EXPECT_EQ(b->Key(), (Panel::SortKey{1, 5, 300}));
}

// Two panels of one depth draw one above the other, never interleaved by
// their widgets' depths: the one enabled later on top, for drawing and taps.
TEST_F(ToolkitTest, PanelsOfOneDepthDrawWholeInTheOrderTheyWereEnabled) {
    // Builds a page with two widgets that cover the same area at depths 0 and 3. Both pages use
    // the same depths on purpose, so sorting by widget depth alone would mix them.
    auto page = [this](const char* name) {
        auto* o = Engine::CreateObject(name, root_);
        o->AddComponent<Panel>()->SetDepth(99);
        for (int depth : {0, 3}) {
            auto* w = Engine::CreateObject(name + std::to_string(depth), o);
            auto* l = w->AddComponent<Label>();
            l->SetText(name);
            l->SetSize(100, 100);
            l->SetDepth(depth);
            w->AddComponent<BoxCollider>()->SetAutoSize(true);
        }
        return o;
    };
    SceneObject* first = page("first");
    SceneObject* second = page("second");
    render::RenderServer::Build();
    // Each drawn item as its widget depth, plus 100 for the second page's.
    const auto& list = render::RenderServer::List();
    const std::uint32_t secondOrder = second->GetComponent<Panel>()->Order();
    std::vector<std::int32_t> drawn;
    for (std::size_t i : list.Sorted(render::Pass::Ui, ~0u)) {
        const render::SortKey& key = list.Items()[i].key;
        drawn.push_back(key.subDepth + (key.panel == secondOrder ? 100 : 0));
    }
    // Interleaving would give 0, 100, 3, 103. The point tapped lies under all four widgets, so the
    // hit must be the one drawn last: the second page's widget at depth 3.
    EXPECT_EQ(drawn, (std::vector<std::int32_t>{0, 3, 100, 103}));
    EXPECT_EQ(InputRouter::RaycastUi({667, 375}), second->Child(1));
    // Shown again, the first page comes on top.
    first->SetActive(false);
    first->SetActive(true);
    // Enabling a panel again gives it a new place in the order, and the raycast sees it without
    // another frame or build.
    EXPECT_EQ(InputRouter::RaycastUi({667, 375}), first->Child(1));
}

TEST_F(ToolkitTest, ClonesCopyWidgetStateButNotHandlers) {
    auto* o = Engine::CreateObject("Cell", root_);
    auto* label = Engine::CreateObject("Stock", o)->AddComponent<Label>();
    label->SetText("x3");
    auto* b = o->AddComponent<Button>();
    int clicks = 0;
    b->OnClick().Add([&] { ++clicks; });
    o->Find("Stock")->SetActive(false);
    // The child is inactive when copied, so this covers both that inactive children are cloned and
    // that they stay inactive in the copy.
    auto* copy = CloneObject(*o, root_);
    EXPECT_EQ(copy->Name(), "Cell");
    EXPECT_FALSE(copy->Find("Stock")->ActiveSelf());
    EXPECT_EQ(copy->Find("Stock")->GetComponent<Label>()->Text(), "x3");
    ASSERT_NE(copy->GetComponent<Button>(), nullptr);
    copy->GetComponent<Button>()->Click();
    // The copy's button works, but the handler stays with the original. Code that clones a cell
    // has to attach its own handlers.
    EXPECT_EQ(clicks, 0);
}

TEST_F(ToolkitTest, ColourRotationTweensAndGroups) {
    auto* o = Engine::CreateObject("Fx", root_);
    auto* sprite = o->AddComponent<Sprite>();
    auto* color = o->AddComponent<TweenColor>();
    color->SetFrom({1, 0, 0, 1});
    color->SetTo({0, 0, 1, 1});
    color->SetDuration(0.2f);
    color->SetGroup(1);
    auto* rot = o->AddComponent<TweenRotation>();
    rot->SetTo({0, 0, 90});
    rot->SetDuration(0.2f);
    rot->SetGroup(2);
    // Both tweens are switched off so that neither moves until a play call starts it. The calls
    // are made on the root, reach the tweens on the child, and return how many they started.
    color->SetEnabled(false);
    rot->SetEnabled(false);
    EXPECT_EQ(Tween::PlayGroup(*root_, 1), 1u);
    // The first frame samples the start and the other three add 0.1 s, half of the 0.2 s duration.
    // Blue is therefore at 0.5, and the rotation, in group 2, hasn't moved.
    for (int i = 0; i < 4; ++i) Engine::Frame();
    EXPECT_NEAR(sprite->Color().b, 0.5f, 1e-4);
    EXPECT_EQ(o->GetTransform().LocalEulerAngles().z, 0);
    EXPECT_EQ(Tween::PlayAll(*root_), 2u);
    // A start frame plus seven steps make about 0.23 s, enough for a 0.2 s tween to reach its end
    // even when played from the beginning.
    for (int i = 0; i < 8; ++i) Engine::Frame();
    EXPECT_EQ(sprite->Color(), (Color{0, 0, 1, 1}));
    EXPECT_NEAR(o->GetTransform().LocalEulerAngles().z, 90, 1e-4);
}

TEST_F(ToolkitTest, DownloadsEndWithTheWidget) {
    std::vector<TextureWidget::Done> pending;
    int disposed = 0;
    TextureWidget::SetDownloader([&](const std::string&, TextureWidget::Done done) {
        pending.push_back(std::move(done));
        return rx::MakeDisposable([&] { ++disposed; });
    });
    auto* o = Engine::CreateObject("Banner", root_);
    auto* tex = o->AddComponent<TextureWidget>();
    tex->Download("https://cdn.example/a.png");
    tex->Download("https://cdn.example/b.png");  // replaces the first
    EXPECT_EQ(disposed, 1);
    auto picture = std::make_shared<engine::Texture>(4, 4);
    // The callback of a cancelled request can still be called. The widget must ignore it, or an
    // old picture would replace the newer one.
    pending[0](picture);  // late answer to the replaced request
    EXPECT_EQ(tex->Texture(), nullptr);
    pending[1](picture);
    EXPECT_EQ(tex->Texture(), picture);
    EXPECT_FALSE(tex->IsDownloading());
    tex->Download("https://cdn.example/c.png");
    Engine::DestroyImmediate(o);
    EXPECT_EQ(disposed, 2);
    // The widget is already destroyed, so the callback has to notice that by itself and not touch
    // it.
    pending[2](picture);  // nothing to deliver to
    // The downloader is static and its lambda refers to local variables of this test. It has to be
    // cleared before they go out of scope.
    TextureWidget::SetDownloader({});
}

}  // namespace
}  // namespace platform::widgets::testing
