// Widgets drawn end to end through the render list and compared with
// committed images.
#include <gtest/gtest.h>

#include "WidgetFixture.h"
#include "platform/engine/Engine.h"
#include "platform/render/ArtKit.h"
#include "platform/render/Canvas.h"
#include "platform/widgets/Atlas.h"
#include "platform/widgets/Label.h"
#include "platform/widgets/Panel.h"
#include "platform/widgets/Sprite.h"
#include "tests/platform/render/Golden.h"

namespace platform::widgets::testing {
namespace {

using engine::Engine;

// Base of the image tests. A test sets up its widgets, calls Draw once and compares the texture
// with a stored image, so a change in layout, draw order or blending shows up as a difference.
class GoldenWidgetTest : public WidgetTest {
  protected:
    // One world unit a pixel, centred on the origin, on a dark background.
    static std::shared_ptr<engine::Texture> Draw(int w, int h) {
        // The canvas draws from the list, which must be built after the last change to the
        // widgets.
        render::RenderServer::Build();
        // The view takes half its height in world units: for h 90 it is 45, so 90 units fill 90
        // pixels.
        render::View v = render::View::Orthographic({0, 0}, static_cast<float>(h) / 2, w, h);
        v.clear = engine::Color{0.12f, 0.12f, 0.16f, 1};
        render::Canvas canvas(w, h);
        canvas.DrawView(render::RenderServer::List(), v);
        return canvas.ToTexture();
    }
};

TEST_F(GoldenWidgetTest, LabelWithMarkupAndOutline) {
    auto* o = Engine::CreateObject("Label");
    auto* label = o->AddComponent<Label>();
    label->SetSize(220, 70);
    label->SetFontSize(22);
    label->SetWrap(true);
    // Nests an eight-digit colour in a six-digit one, so two [-] are needed to get back to the
    // label's own colour. The last part is escaped, as its brackets would otherwise be read as a
    // colour tag.
    label->SetText("[F44E75]3[505050FF]/5[-][-] x[sup]2[/sup] [FFD040]きらきら[-] " +
                   Label::Escape("[00FF00]name"));
    label->SetEffect(Label::Effect::Outline, {0, 0, 0, 1}, 1.5f);
    EXPECT_TRUE(tarvel_test::MatchesGolden(*Draw(240, 90), "widgets_label_markup_outline"));
}

TEST_F(GoldenWidgetTest, NineSlicePanelWithClipping) {
    auto atlas = std::make_shared<UIAtlas>(
        "ui", render::ArtKit::Panel(48, 12, 3, {70, 120, 200, 255}, {230, 240, 255, 255}));
    // Borders of 14 on each side of the 48 pixel frame leave a middle of 20 to stretch; the
    // corners must keep their shape at both sizes below.
    atlas->Add({"frame", 0, 0, 48, 48, {14, 14, 14, 14}});
    auto* view = Engine::CreateObject("View");
    auto* panel = view->AddComponent<Panel>();
    panel->SetClipping(Panel::Clipping::Rect);
    panel->SetClipRegion({0, 0}, {150, 80});
    // The clip is 150 wide around x 20, so it runs from -55 to 95. The big frame is wider than
    // that and must be cut; the small one is placed at x -70, beyond the left edge, and nothing of
    // it left of -55 may show.
    panel->SetClipOffset({20, 0});
    auto* big = Engine::CreateObject("Frame", view)->AddComponent<Sprite>();
    big->SetAtlas(atlas);
    big->SetSpriteName("frame");
    big->SetType(Sprite::Type::Sliced);
    big->SetSize(200, 70);
    auto* small = Engine::CreateObject("Small", view);
    small->GetTransform().SetLocalPosition({-70, 30, 0});
    auto* s = small->AddComponent<Sprite>();
    s->SetAtlas(atlas);
    s->SetSpriteName("frame");
    s->SetType(Sprite::Type::Sliced);
    s->SetSize(60, 40);
    s->SetDepth(1);
    s->SetColor({1, 0.7f, 0.3f, 1});
    EXPECT_TRUE(tarvel_test::MatchesGolden(*Draw(240, 120), "widgets_nine_slice_clip"));
}

}  // namespace
}  // namespace platform::widgets::testing
