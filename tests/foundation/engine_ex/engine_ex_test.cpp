/*
 * Runs the EngineEx helpers against a live engine: show and hide transitions, child and dialog
 * handling, and copying into texture regions. A transition call prepares the object at once but
 * emits from the next frame on, so a Watch subscribed right after the call misses nothing. The
 * tests then step the engine and count frames of 1/30 s: the first starts the tween and the
 * following ones advance it, so 0.2 s ends on the seventh. The texture tests step no frames and
 * read the pixels straight after the call.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "foundation/EngineEx.h"
#include "platform/base/Errors.h"
#include "platform/engine/Texture.h"
#include "platform/widgets/Button.h"
#include "platform/widgets/Sprite.h"

namespace Tarvel::testing {
namespace {

using platform::engine::Color32;
using platform::engine::Engine;
using platform::engine::LogLevel;
using platform::engine::Ref;
using platform::engine::SceneObject;
using platform::engine::Texture;
using platform::engine::Vector3;
using platform::widgets::Sprite;
using platform::widgets::Tween;
using platform::widgets::TweenAlpha;
using platform::widgets::TweenPosition;
using platform::widgets::TweenScale;
using Type = Define::TweenTransactionType;

// What a transition's subject reported.
template <class T>
struct Watch {
    // Both results are shared with the callbacks, which hold their own pointers and can therefore
    // still write to them after the Watch has gone out of scope.
    std::shared_ptr<std::vector<T*>> values = std::make_shared<std::vector<T*>>();
    std::shared_ptr<bool> completed = std::make_shared<bool>(false);
    explicit Watch(const platform::rx::Subject<T*>& subject) {
        auto v = values;
        auto c = completed;
        subject.Subscribe([v](T* const& t) { v->push_back(t); }, [c] { *c = true; });
    }
};

// Positions in the middle of a tween come from summed float frame times, so they are compared with
// a tolerance; resting positions are compared exactly elsewhere.
void ExpectNear(Vector3 a, Vector3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

class EngineExTest : public EngineFixture {};

TEST_F(EngineExTest, ShowAlphaStartsVisiblyAtZeroAndReachesOneAfterATwoTenthsSecond) {
    auto* o = Engine::CreateObject("Dialog");
    auto* sprite = o->AddComponent<Sprite>();
    o->SetActive(false);
    Watch<TweenAlpha> w(EngineEx::Show<TweenAlpha>(o, {0, -245, 0}));
    EXPECT_TRUE(o->ActiveSelf());
    // Alpha is set to zero within the call, before a frame runs; otherwise the newly activated
    // object would appear at full opacity for a moment.
    EXPECT_EQ(sprite->Alpha(), 0);
    EXPECT_EQ(o->GetTransform().LocalPosition(), (Vector3{0, -245, 0}));
    EXPECT_TRUE(w.values->empty());

    Engine::Frame();
    ASSERT_EQ(w.values->size(), 1u);
    EXPECT_EQ(w.values->front(), o->GetComponent<TweenAlpha>());
    // The first frame only starts the tween and emits it, so alpha has not moved yet.
    EXPECT_EQ(sprite->Alpha(), 0);
    // Five of the six frames that make up 0.2 s: well past half, but not complete.
    Frames(5);
    EXPECT_GT(sprite->Alpha(), 0.5f);
    EXPECT_FALSE(*w.completed);
    Engine::Frame();
    EXPECT_EQ(sprite->Alpha(), 1);
    EXPECT_TRUE(*w.completed);
}

TEST_F(EngineExTest, ShowPositionMovesFromWhereTheObjectIs) {
    auto* o = Engine::CreateObject("Footer");
    o->GetTransform().SetLocalPosition({0, -500, 0});
    // For a position tween the vector is the target and the object stays where it is at first,
    // while alpha and scale transitions place the object there immediately.
    Watch<TweenPosition> w(EngineEx::Show<TweenPosition>(o, {0, 250, 0}));
    EXPECT_EQ(o->GetTransform().LocalPosition(), (Vector3{0, -500, 0}));
    Frames(4);  // start + 0.1 s
    // Half of the 0.2 s has passed, so the object is midway between -500 and 250: (-500 + 250) / 2
    // = -125.
    ExpectNear(o->GetTransform().LocalPosition(), {0, -125, 0});
    Frames(3);
    EXPECT_EQ(o->GetTransform().LocalPosition(), (Vector3{0, 250, 0}));
    EXPECT_TRUE(*w.completed);
}

TEST_F(EngineExTest, ShowScaleGrowsOnTheShowCurve) {
    auto* o = Engine::CreateObject("Dialog");
    Watch<TweenScale> w(EngineEx::Show<TweenScale>(o, {1, 2, 3}));
    EXPECT_EQ(o->GetTransform().LocalScale(), Vector3::Zero());
    EXPECT_EQ(o->GetTransform().LocalPosition(), (Vector3{1, 2, 3}));
    Engine::Frame();
    ASSERT_EQ(w.values->size(), 1u);
    const auto& keys = w.values->front()->GetCurve()->Keys();
    ASSERT_EQ(keys.size(), 2u);
    // The keys hold time, value, incoming and outgoing slope. Leaving 0 with slope -1 makes the
    // scale dip below zero first, and arriving at 1 with slope -2 makes it overshoot before it
    // settles.
    EXPECT_EQ(keys[0], (platform::widgets::Keyframe{0, 0, 0, -1}));
    EXPECT_EQ(keys[1], (platform::widgets::Keyframe{1, 1, -2, 0}));
    Frames(3);  // a third of 0.3 s: -5s^3 + 7s^2 - s at 1/3
    // Worked out: -5/27 + 7/9 - 1/3 = (-5 + 21 - 9) / 27 = 7/27, about 0.259.
    EXPECT_NEAR(o->GetTransform().LocalScale().x, 7.0f / 27.0f, 1e-3f);
    // Eight of the nine frames in 0.3 s have now run since the start, so completion must still be
    // one frame away.
    Frames(5);
    EXPECT_FALSE(*w.completed);
    Engine::Frame();
    EXPECT_EQ(o->GetTransform().LocalScale(), Vector3::One());
    EXPECT_TRUE(*w.completed);
}

TEST_F(EngineExTest, ShowWithoutATweenOnlyPlacesAndActivates) {
    auto* o = Engine::CreateObject("Download");
    o->SetActive(false);
    // The base type Tween selects no animation. The subject still emits once, with null, so
    // subscribers must accept a null tween.
    Watch<Tween> w(EngineEx::Show<Tween>(o, {7, 8, 0}));
    EXPECT_TRUE(o->ActiveSelf());
    EXPECT_EQ(o->GetTransform().LocalPosition(), (Vector3{7, 8, 0}));
    Engine::Frame();
    EXPECT_EQ(*w.values, (std::vector<Tween*>{nullptr}));
    EXPECT_TRUE(*w.completed);
    EXPECT_TRUE(o->GetComponents<Tween>().empty());
}

TEST_F(EngineExTest, HideOfAnInactiveObjectEmitsNullNextFrameAndRunsNoTween) {
    auto* o = Engine::CreateObject("Dialog");
    o->SetActive(false);
    Watch<TweenScale> w(EngineEx::Hide<TweenScale>(o));
    EXPECT_TRUE(w.values->empty());
    Engine::Frame();
    // Null tells the subscriber that nothing was animated; it comes a frame after the call, when
    // the subscription is in place.
    EXPECT_EQ(*w.values, (std::vector<TweenScale*>{nullptr}));
    EXPECT_TRUE(*w.completed);
    EXPECT_EQ(o->GetComponent<TweenScale>(), nullptr);
    // The scale is left alone, so hiding an already hidden object does not leave it shrunk to
    // zero.
    EXPECT_EQ(o->GetTransform().LocalScale(), Vector3::One());
}

TEST_F(EngineExTest, HideTweensOutThenDeactivates) {
    auto* a = Engine::CreateObject("A");
    auto* sprite = a->AddComponent<Sprite>();
    auto* s = Engine::CreateObject("S");
    auto* p = Engine::CreateObject("P");
    Watch<TweenAlpha> wa(EngineEx::Hide<TweenAlpha>(a));
    Watch<TweenScale> ws(EngineEx::Hide<TweenScale>(s));
    // Hide takes no target: a position tween heads for the fixed point (0, -1000, 0).
    Watch<TweenPosition> wp(EngineEx::Hide<TweenPosition>(p));
    Engine::Frame();
    EXPECT_EQ(wa.values->size(), 1u);
    EXPECT_EQ(ws.values->size(), 1u);
    EXPECT_EQ(wp.values->size(), 1u);
    // The start frame plus five of six tween frames: the object must stay active until its tween
    // has ended, or the animation would be cut off.
    Frames(5);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_FALSE(*wa.completed);
    Engine::Frame();
    EXPECT_EQ(sprite->Alpha(), 0);
    EXPECT_EQ(s->GetTransform().LocalScale(), Vector3::Zero());
    EXPECT_EQ(p->GetTransform().LocalPosition(), (Vector3{0, -1000, 0}));
    for (auto* o : {a, s, p}) EXPECT_FALSE(o->ActiveSelf()) << o->Name();
    EXPECT_TRUE(*wa.completed && *ws.completed && *wp.completed);
}

TEST_F(EngineExTest, HideOfAnObjectDeactivatedInBetweenStillEnds) {
    auto* a = Engine::CreateObject("A");
    auto* s = Engine::CreateObject("S");
    auto* p = Engine::CreateObject("P");
    Watch<TweenAlpha> wa(EngineEx::Hide<TweenAlpha>(a));
    Watch<TweenScale> ws(EngineEx::Hide<TweenScale>(s));
    Watch<TweenPosition> wp(EngineEx::Hide<TweenPosition>(p));
    // The objects go inactive between the call and the start of their tweens. Completion must not
    // depend on a tween that needs an active object for its full length.
    for (auto* o : {a, s, p}) o->SetActive(false);
    Engine::Frame();  // the tweens start over 0 s
    // With no duration the end values are in place in the frame that starts the tweens; completion
    // is checked one frame later.
    EXPECT_EQ(s->GetTransform().LocalScale(), Vector3::Zero());
    EXPECT_EQ(p->GetTransform().LocalPosition(), (Vector3{0, -1000, 0}));
    Engine::Frame();
    EXPECT_TRUE(*wa.completed);
    EXPECT_TRUE(*ws.completed);
    EXPECT_TRUE(*wp.completed);
    for (auto* o : {a, s, p}) EXPECT_FALSE(o->ActiveSelf());
}

TEST_F(EngineExTest, HideWithoutATweenDeactivatesNextFrame) {
    auto* o = Engine::CreateObject("O");
    Watch<Tween> w(EngineEx::Hide<Tween>(o));
    // Even without an animation the deactivation waits for the next frame, so code right after the
    // call still finds the object active.
    EXPECT_TRUE(o->ActiveSelf());
    Engine::Frame();
    EXPECT_EQ(*w.values, (std::vector<Tween*>{nullptr}));
    EXPECT_FALSE(o->ActiveSelf());
    EXPECT_TRUE(*w.completed);
}

TEST_F(EngineExTest, TransitionOfAnObjectDestroyedBeforeTheNextFrameNeverEmits) {
    auto* o = Engine::CreateObject("O");
    Watch<TweenScale> w(EngineEx::Show<TweenScale>(o));
    // Neither a value nor a completion follows, so code that waits for a transition to end waits
    // forever if its object is destroyed first.
    Engine::DestroyImmediate(o);
    Frames(3);
    EXPECT_TRUE(w.values->empty());
    EXPECT_FALSE(*w.completed);
}

TEST_F(EngineExTest, TweenTransactionOfAnInactiveObjectNeverEmits) {
    auto* o = Engine::CreateObject("TicketArea");
    o->GetTransform().SetLocalPosition({120, 30, 5});
    o->SetActive(false);
    for (auto type : {Type::None, Type::TweenPositionLeftIn, Type::TweenScaleFadeIn}) {
        Watch<Tween> w(EngineEx::TweenTransaction(o, type));
        // Thirty frames are one second, longer than the 0.6 s of the scale fade, so a late
        // emission would show.
        Frames(30);
        EXPECT_TRUE(w.values->empty());
        EXPECT_FALSE(*w.completed);
    }
    // The z of 5 shows that the position was not touched at all, as the slide would have set z to
    // 0.
    EXPECT_EQ(o->GetTransform().LocalPosition(), (Vector3{120, 30, 5}));
    EXPECT_EQ(o->GetTransform().LocalScale(), Vector3::One());
}

TEST_F(EngineExTest, TweenTransactionLeftInAlwaysComesToRestAt196) {
    auto* o = Engine::CreateObject("TicketArea");
    o->GetTransform().SetLocalPosition({120, 30, 5});
    Watch<Tween> w(EngineEx::TweenTransaction(o, Type::TweenPositionLeftIn));
    // The slide starts at x 400 whatever x the object had; y is kept and z becomes 0.
    EXPECT_EQ(o->GetTransform().LocalPosition(), (Vector3{400, 30, 0}));
    Engine::Frame();
    ASSERT_EQ(w.values->size(), 1u);
    // The subject is typed for the base class, but the value it carries is the concrete tween.
    EXPECT_NE(dynamic_cast<TweenPosition*>(w.values->front()), nullptr);
    Frames(6);
    EXPECT_EQ(o->GetTransform().LocalPosition(), (Vector3{196, 30, 0}));
    EXPECT_TRUE(o->ActiveSelf());
    EXPECT_TRUE(*w.completed);
}

TEST_F(EngineExTest, TweenTransactionRightOutSlidesAwayAndDeactivates) {
    auto* o = Engine::CreateObject("TicketArea");
    o->GetTransform().SetLocalPosition({196, 30, 5});
    Watch<Tween> w(EngineEx::TweenTransaction(o, Type::TweenPositionRightOut));
    o->GetTransform().SetLocalPosition({196, 99, 5});  // y was taken at the call
    Frames(7);
    // The y of 30 was read during the call and wins over the later 99; z is set to 0 here too.
    EXPECT_EQ(o->GetTransform().LocalPosition(), (Vector3{400, 30, 0}));
    EXPECT_FALSE(o->ActiveSelf());
    EXPECT_TRUE(*w.completed);
}

TEST_F(EngineExTest, TweenTransactionScaleFadeInAndNone) {
    auto* s = Engine::CreateObject("Filters");
    Watch<Tween> ws(EngineEx::TweenTransaction(s, Type::TweenScaleFadeIn));
    EXPECT_EQ(s->GetTransform().LocalScale(), Vector3::Zero());
    Engine::Frame();
    ASSERT_EQ(ws.values->size(), 1u);
    // The arriving slope is -1 here against -2 on the Show curve, which makes for a smaller
    // overshoot.
    EXPECT_EQ(ws.values->front()->GetCurve()->Keys()[1],
              (platform::widgets::Keyframe{1, 1, -1, 0}));
    // 0.6 s are 18 frames after the start frame, so 17 leave the tween just unfinished.
    Frames(17);
    EXPECT_FALSE(*ws.completed);
    Engine::Frame();  // 0.6 s
    EXPECT_EQ(s->GetTransform().LocalScale(), Vector3::One());
    EXPECT_TRUE(*ws.completed);

    auto* n = Engine::CreateObject("N");
    // A value that matches none of the types used above takes the path without a tween: null is
    // emitted and the object is deactivated in the next frame.
    Watch<Tween> wn(EngineEx::TweenTransaction(n, static_cast<Type>(42)));
    EXPECT_TRUE(n->ActiveSelf());
    Engine::Frame();
    EXPECT_EQ(*wn.values, (std::vector<Tween*>{nullptr}));
    EXPECT_FALSE(n->ActiveSelf());
    EXPECT_TRUE(*wn.completed);
}

TEST_F(EngineExTest, RemoveAllChildDestroysEveryDescendantAtTheEndOfTheFrame) {
    auto* grid = Engine::CreateObject("Grid");
    auto* a = Engine::CreateObject("A", grid);
    Engine::CreateObject("Deep", a);
    auto* hidden = Engine::CreateObject("Hidden", grid);
    hidden->SetActive(false);
    // A Ref turns false once its object is destroyed, so it can be tested afterwards, where a
    // plain pointer would dangle.
    Ref<SceneObject> deep = grid->Find("A/Deep");
    Ref<SceneObject> hiddenRef = hidden;

    EngineEx::RemoveAllChild(grid->GetTransform());
    EXPECT_EQ(grid->Find("A/Deep"), deep.Get());  // still found until the frame ends
    // The count covers direct children, inactive ones included. It does not drop until the frame
    // ends, so code that refills and counts a grid at once needs the immediate form.
    EXPECT_EQ(grid->ChildCount(), 2u);
    Engine::Frame();
    EXPECT_EQ(grid->ChildCount(), 0u);
    EXPECT_FALSE(deep);
    EXPECT_FALSE(hiddenRef);
    EXPECT_FALSE(grid->IsDestroyed());

    Engine::CreateObject("B", grid);
    // With true the children are gone when the call returns, with no frame in between.
    EngineEx::RemoveAllChild(&grid->GetTransform(), true);
    EXPECT_EQ(grid->ChildCount(), 0u);
    EXPECT_THROW(EngineEx::RemoveAllChild(nullptr), platform::ArgumentNullException);
}

TEST_F(EngineExTest, SetLayerChildCoversInactiveDescendants) {
    auto* root = Engine::CreateObject("Avatar");
    root->SetLayer(9);
    auto* child = Engine::CreateObject("Body", root);
    auto* hidden = Engine::CreateObject("Hat", child);
    hidden->SetActive(false);
    // Without a layer argument the root's own layer, 9, is passed down to its descendants; the
    // form with an argument also changes the root.
    EngineEx::SetLayerChild(root);
    EXPECT_EQ(child->Layer(), 9);
    EXPECT_EQ(hidden->Layer(), 9);
    EngineEx::SetLayerChild(root, 12);
    for (auto* o : {root, child, hidden}) EXPECT_EQ(o->Layer(), 12);
    EngineEx::SetLayerChild(nullptr, 3);  // nothing
}

TEST_F(EngineExTest, InitDialogBindsCloseToHideWithScale) {
    auto* dialog = Engine::CreateObject("History");
    auto* close = Engine::CreateObject("Close", dialog);
    auto* button = close->AddComponent<platform::widgets::Button>();
    int earlier = 0;
    button->OnClick().Add([&] { ++earlier; });
    EngineEx::InitDialog(dialog);
    // InitDialog drops the listeners that were there before, so the one left is its own. Further
    // listeners have to be added after the call.
    EXPECT_EQ(button->OnClick().Count(), 1u);
    button->Click();
    EXPECT_EQ(earlier, 0);
    // The hide needs seven frames, one to start and six for 0.2 s; the eighth is slack.
    Frames(8);
    EXPECT_FALSE(dialog->ActiveSelf());
    EXPECT_EQ(dialog->GetTransform().LocalScale(), Vector3::Zero());

    auto* plain = Engine::CreateObject("Plain");
    Engine::CreateObject("Other", plain);
    EngineEx::InitDialog(plain);  // no "Close": nothing
    auto* bare = Engine::CreateObject("Bare");
    Engine::CreateObject("Close", bare);
    EngineEx::InitDialog(bare);  // "Close" without a button: nothing
}

// Texture regions

Texture Source(std::int32_t w, std::int32_t h) {
    // Each pixel encodes its own place, for example (1, 2) becomes {11, 22, 0, 255}, so a swapped
    // or mirrored copy is noticed. Full alpha keeps the colours unchanged by premultiplying. The
    // bytes hold this for x up to 245 and y up to 235.
    Texture t(w, h);
    for (std::int32_t y = 0; y < h; ++y)
        for (std::int32_t x = 0; x < w; ++x)
            t.SetPixel32(
                x, y,
                {static_cast<std::uint8_t>(10 + x), static_cast<std::uint8_t>(20 + y), 0, 255});
    return t;
}

// Pixels that differ from transparent black.
std::vector<std::pair<int, int>> Written(const Texture& t) {
    // Relies on a new texture starting out as transparent black; a copied pixel of that same value
    // would not be counted.
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < t.Height(); ++y)
        for (int x = 0; x < t.Width(); ++x)
            if (!(t.GetPixel32(x, y) == Color32{0, 0, 0, 0})) out.emplace_back(x, y);
    return out;
}

TEST_F(EngineExTest, RotatedCopyTurnsTheSourceAQuarterCounterClockwise) {
    Texture target(64, 64);
    const Texture source = Source(2, 3);
    // The turn swaps the sides: a source 2 wide and 3 high fills 3 columns, x 10 to 12, and 2
    // rows.
    EngineEx::UpdateWithData(target, &source, 10, 20, true);
    const auto written = Written(target);
    ASSERT_EQ(written.size(), 6u);
    for (auto [x, y] : written) {
        EXPECT_GE(x, 10);
        EXPECT_LE(x, 12);
        // Regions are given from the top while pixel rows count from the bottom, so rows 20 and 21
        // of 64 are y 43 and 42.
        const int rowFromTop = 63 - y;
        EXPECT_GE(rowFromTop, 20);
        EXPECT_LE(rowFromTop, 21);
    }
    // Source (0, 2), its top-left pixel, lands at (10, 42).
    EXPECT_EQ(target.GetPixel32(10, 42), source.GetPixel32(0, 2));
    // The source's left column lies along the region's bottom row.
    EXPECT_EQ(target.GetPixel32(12, 42), source.GetPixel32(0, 0));
    // In general, source (sx, sy) lands at (10 + 2 - sy, 42 + sx), which puts (1, 2) at (10, 43).
    EXPECT_EQ(target.GetPixel32(10, 43), source.GetPixel32(1, 2));
    // The copy changes only the pixels in memory; uploading is left to the caller, who can do it
    // once after several copies.
    EXPECT_EQ(target.UploadCount(), 0);
}

TEST_F(EngineExTest, PlainCopyCoversWColumnsFromTheLeftAndHRowsDownFromTheTop) {
    Texture target(8, 8);
    const Texture source = Source(2, 3);
    EngineEx::UpdateWithData(target, &source, 1, 2);
    const auto written = Written(target);
    ASSERT_EQ(written.size(), 6u);
    // Rows 2..4 from the top are y 5..3; the source's bottom row is the lowest.
    EXPECT_EQ(target.GetPixel32(1, 3), source.GetPixel32(0, 0));
    // The source's top-right pixel: x is 1 + 1 = 2, and row 2 from the top is y 8 - 1 - 2 = 5.
    EXPECT_EQ(target.GetPixel32(2, 5), source.GetPixel32(1, 2));
}

TEST_F(EngineExTest, CopyPremultipliesByAlpha) {
    Texture target(4, 4);
    Texture source(2, 1);
    source.SetPixel32(0, 0, {200, 100, 50, 128});
    source.SetPixel32(1, 0, {255, 255, 255, 0});
    EngineEx::UpdateWithData(target, &source, 0, 0);
    const Color32 half = target.GetPixel32(0, 3);
    // 200 * 128/255 = 100.39..., 100 -> 50.19..., 50 -> 25.09...
    EXPECT_EQ(half, (Color32{100, 50, 25, 128}));
    // White with zero alpha becomes black as well, because each colour channel is multiplied by 0.
    EXPECT_EQ(target.GetPixel32(1, 3), (Color32{0, 0, 0, 0}));
}

TEST_F(EngineExTest, CopyOfAMissingSourceOrOutsideTheTargetChangesNothing) {
    Texture target(8, 8);
    // A null source is logged and skipped, whereas a region that does not fit throws.
    EngineEx::UpdateWithData(target, nullptr, 0, 0);
    EXPECT_TRUE(log_.Contains(LogLevel::Error, "UpdateWithData image null"));
    const Texture source = Source(2, 3);
    EXPECT_THROW(EngineEx::UpdateWithData(target, &source, 7, 0),
                 platform::ArgumentOutOfRangeException);
    // Turned, the source is 3 wide and 6 + 3 = 9 exceeds 8; unturned it would have fitted, since 6
    // + 2 = 8. The check must use the swapped sides.
    EXPECT_THROW(EngineEx::UpdateWithData(target, &source, 6, 0, true),
                 platform::ArgumentOutOfRangeException);
    EXPECT_THROW(EngineEx::UpdateWithData(target, &source, -1, 0),
                 platform::ArgumentOutOfRangeException);
    // The bounds are checked before the first pixel is written, so a rejected copy leaves no
    // partial region.
    EXPECT_TRUE(Written(target).empty());
    EngineEx::UpdateWithData(target, &source, 6, 5);  // exactly fits the bottom-right corner
    EXPECT_EQ(Written(target).size(), 6u);
}

TEST_F(EngineExTest, ClearWithDataClearsExactlyTheRegion) {
    Texture target(64, 64);
    // A fill that is not transparent black makes cleared pixels distinguishable from untouched
    // ones.
    target.Fill({9, 9, 9, 9});
    // The size comes first here and the position second: 4 wide, 2 high, at the top-left corner,
    // which is y 62 and 63.
    EngineEx::ClearWithData(target, 4, 2, 0, 0);
    int cleared = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inBlock = x < 4 && y >= 62;
            const bool isClear = target.GetPixel32(x, y) == Color32{0, 0, 0, 0};
            EXPECT_EQ(isClear, inBlock) << x << "," << y;
            cleared += isClear;
        }
    EXPECT_EQ(cleared, 8);
    // A zero or negative size is accepted without an exception, unlike a region that reaches
    // outside: 62 + 4 = 66 exceeds 64 below.
    EngineEx::ClearWithData(target, 0, 5, 10, 10);
    EngineEx::ClearWithData(target, 5, -1, 10, 10);
    EXPECT_THROW(EngineEx::ClearWithData(target, 4, 2, 62, 0),
                 platform::ArgumentOutOfRangeException);
}

}  // namespace
}  // namespace Tarvel::testing
