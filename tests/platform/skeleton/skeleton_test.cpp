/*
 * Tests skeletal animation from its JSON data up to the component that plays it. A small house
 * skeleton over a painted texture page is decoded into shared data; an AnimationState moves its
 * track time through that data and reports events and completions, then Apply writes the pose into
 * a Skeleton whose world transforms are worked out last. Other tests feed the decoder malformed,
 * oversized and deeply nested text. The component tests run the same chain through engine frames,
 * with the engine and render server reset around them, and check that a sleeping component ends up
 * at the track time of one that was updated all along.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Engine.h"
#include "platform/render/ArtKit.h"
#include "platform/render/Canvas.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "tests/platform/render/Golden.h"

namespace platform::skeleton {
namespace {

using engine::Color32;

// A 64 x 32 page: "body" a green box (32 x 20) at the top left, "lid" a red
// box (16 x 12), "flag" stored turned (8 wide, 16 tall as drawn: 16 x 8
// packed) in blue with a yellow top row so that its turn shows.
std::shared_ptr<engine::Texture> Page() {
    auto page = std::make_shared<engine::Texture>(64, 32);
    // Takes y counted down from the top, as the atlas does, while the texture counts its rows from
    // the bottom: y 0 lands on row 31. The 31 is the page height less one and has to change with
    // it.
    const auto fill = [&](int x0, int y0, int w, int h, Color32 c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) page->SetPixel32(x, 31 - y, c);  // top origin
    };
    fill(0, 0, 32, 20, {80, 170, 90, 255});
    // Painted after the green box, which would otherwise cover it.
    fill(0, 0, 32, 2, {20, 60, 30, 255});  // dark top edge
    fill(32, 0, 16, 12, {200, 60, 50, 255});
    // "flag": as drawn 8 wide x 16 tall; turned clockwise in the page, its
    // top row becomes the packed rectangle's right column.
    fill(48, 0, 16, 8, {60, 90, 210, 255});
    fill(63, 0, 1, 8, {250, 220, 60, 255});
    return page;
}

// The two lid regions cut the same rectangle, so the skins differ in region name and tint but not
// in pixels. The flag gives its drawn size; turned, it takes 16 x 8 on the page and ends exactly
// at column 48 + 16 = 64.
constexpr const char* kAtlas = R"({"pages": [{"name": "house.png", "width": 64, "height": 32,
  "regions": [{"name": "house/body", "x": 0, "y": 0, "width": 32, "height": 20},
              {"name": "house/lid", "x": 32, "y": 0, "width": 16, "height": 12},
              {"name": "house/lid_event", "x": 32, "y": 0, "width": 16, "height": 12},
              {"name": "flag", "x": 48, "y": 0, "width": 8, "height": 16, "rotate": true}]}]})";

// Walk lists its event at 0.5 before the one at 0, so the timeline tests also show that reports
// come in time order, not file order. The flag's skin entry names no region; the atlas has one
// with the attachment's own name. At 1 pixel per unit, sizes on the page and positions of bones
// are on the same scale.
constexpr const char* kSkeleton = R"({
  "pixelsPerUnit": 1,
  "bones": [{"name": "root"},
            {"name": "lid", "parent": "root", "x": 0, "y": 14},
            {"name": "pole", "parent": "root", "x": 22, "y": 0, "rotation": 0}],
  "slots": [{"name": "body", "bone": "root", "attachment": "body"},
            {"name": "lid", "bone": "lid", "attachment": "lid"},
            {"name": "flag", "bone": "pole", "attachment": "flag"},
            {"name": "empty1", "bone": "root"}],
  "skins": {"default": {"body": {"body": {"region": "house/body"}},
                        "lid": {"lid": {"region": "house/lid"}},
                        "flag": {"flag": {}}},
            "event": {"lid": {"lid": {"region": "house/lid_event", "color": [1, 1, 0.5, 1]}}}},
  "events": {"step": {"int": 3}, "land": {"string": "thud"}, "hit": {}},
  "animations": {
    "walk": {"length": 1.0, "loop": true,
             "events": [{"time": 0.5, "name": "step"}, {"time": 0, "name": "step"},
                        {"time": 1.0, "name": "land"}],
             "bones": {"lid": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}],
                               "translate": [{"time": 0, "x": 0, "y": 0},
                                             {"time": 0.5, "x": 4, "y": 0}]}}},
    "once": {"length": 0.4, "events": [{"time": 0.2, "name": "hit"}],
             "slots": {"lid": {"attachment": [{"time": 0.2, "name": null}],
                               "color": [{"time": 0, "color": [1, 1, 1, 1]},
                                         {"time": 0.4, "color": [1, 0, 0, 0.5]}]}},
             "drawOrder": [{"time": 0.3, "order": ["lid", "body", "flag", "empty1"]}]},
    "zero": {"length": 0}
  }})";

std::shared_ptr<const SkeletonData> Data() {
    // The loader paints the page anew, and each call of Data() decodes afresh, so tests do not
    // share a data object unless they keep one.
    const auto atlas = AtlasAsset::FromJson(kAtlas, [](const std::string&) { return Page(); });
    return SkeletonData::FromJson(kSkeleton, {atlas});
}

// Records "<frame>:<what>" for every report of the state.
struct Timeline {
    std::vector<std::string> lines;
    // Set by the test before an update; a test that leaves it alone gets lines that begin with 0.
    int frame = 0;
    // The handlers keep a pointer to this Timeline, so it must stay where it is for as long as the
    // state can report. Watch a state once: a second call would add the handlers again and double
    // the lines.
    void Watch(AnimationState& s) {
        s.Complete.Add([this](TrackEntry& e) {
            lines.push_back(std::to_string(frame) + ":complete " + e.Name());
        });
        s.EventFired.Add([this](TrackEntry&, const EventData& ev) {
            lines.push_back(std::to_string(frame) + ":" + ev.name);
        });
    }
};

TEST(SkeletonTimelineTest, EventsAndCompletionByGameTime) {
    struct Case {
        const char* animation;
        bool loop;
        int frames;
        std::vector<std::string> expected;
    };
    // A frame is 1/30 s: a key at 0.5 falls on frame 0.5 x 30 = 15, the end of walk on 30 and the
    // end of once (0.4 s) on 12. The loop flag passed in decides, not the one in the file: walk is
    // marked as looping there and still stops in the second case.
    const Case cases[] = {
        // Loop: time-0 events fire on the first update; at the loop's end the
        // events keyed at its end, then completion, then time 0 of the next.
        {"walk",
         true,
         61,
         {"1:step", "15:step", "30:land", "30:complete walk", "30:step", "45:step", "60:land",
          "60:complete walk", "60:step"}},
        // Not looping: completion once, nothing after the end.
        {"walk", false, 45, {"1:step", "15:step", "30:land", "30:complete walk"}},
        {"once", false, 30, {"6:hit", "12:complete once"}},
        {"once", true, 25, {"6:hit", "12:complete once", "18:hit", "24:complete once"}},
        // A zero-length animation completes once, looping or not.
        {"zero", true, 5, {"1:complete zero"}},
    };
    const auto data = Data();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.animation) + (c.loop ? " looping" : ""));
        // A new state for each case, over shared data, so that no time or handler carries over.
        AnimationState state(data);
        Timeline t;
        t.Watch(state);
        state.SetAnimation(c.animation, c.loop);
        // The frame number is set before its update, so the first update reports as frame 1.
        for (t.frame = 1; t.frame <= c.frames; ++t.frame) state.Update(1.0f / 30.0f);
        EXPECT_EQ(t.lines, c.expected);
    }
}

TEST(SkeletonTimelineTest, OneLongUpdateReportsEveryPassInOrder) {
    AnimationState state(Data());
    Timeline t;
    t.Watch(state);
    state.SetAnimation("walk", true);
    // 2.5 s covers two whole passes of the 1 s walk and half of a third. One long step must report
    // in the order that short ones give: the keys at 0 and 0.5, the key at the end, completion,
    // then 0 again.
    state.Update(2.5f);
    EXPECT_EQ(t.lines, (std::vector<std::string>{"0:step", "0:step", "0:land", "0:complete walk",
                                                 "0:step", "0:step", "0:land", "0:complete walk",
                                                 "0:step", "0:step"}));
    EXPECT_NEAR(state.Current()->AnimationTime(), 0.5f, 1e-5);
    // Event data travels with the event.
    std::vector<std::int32_t> ints;
    state.EventFired.Add([&](TrackEntry&, const EventData& e) { ints.push_back(e.intValue); });
    // Setting the animation that is already playing starts it again, so 0.6 s passes the keys at 0
    // and 0.5 once more, and both step events bring their int of 3.
    state.SetAnimation("walk", true);
    state.Update(0.6f);
    EXPECT_EQ(ints, (std::vector<std::int32_t>{3, 3}));
}

// A Complete handler may replace the current entry while Update is still working on it. Update
// must then leave the old entry alone and not hand on its spare time: of the 1 s passed in, once
// takes 0.4 and the other 0.6 is dropped, so walk stands at 0.
TEST(SkeletonTimelineTest, AHandlerThatSetsAnotherAnimationEndsTheOld) {
    AnimationState state(Data());
    Timeline t;
    t.Watch(state);
    // A field: when growing completes, it goes on with its next look.
    state.Complete.Add([&](TrackEntry& e) {
        if (e.Name() == "once") state.SetAnimation("walk", true);
    });
    state.SetAnimation("once", false);
    state.Update(1.0f);  // passes "once"'s end; nothing of it after
    EXPECT_EQ(t.lines, (std::vector<std::string>{"0:hit", "0:complete once"}));
    EXPECT_EQ(state.Current()->Name(), "walk");
    EXPECT_EQ(state.Current()->trackTime, 0);
    t.lines.clear();
    // The step at time 0 is reported by the first update, not by SetAnimation, which is why the
    // list above held no step.
    state.Update(0.1f);  // the new animation starts at 0
    EXPECT_EQ(t.lines, (std::vector<std::string>{"0:step"}));

    // An unknown name throws and leaves the current entry playing.
    EXPECT_THROW(state.SetAnimation("nope", true), ArgumentException);
    EXPECT_EQ(state.Current()->Name(), "walk");
    // With the track cleared Current is null, and the update after it must cope with that.
    state.ClearTrack();
    EXPECT_EQ(state.Current(), nullptr);
    state.Update(1);  // nothing to report
}

// The order of calls matters: Update moves the time, Apply writes bones and slots for that time,
// and UpdateWorldTransform then derives the world positions from the new local ones.
TEST(SkeletonPoseTest, TimelinesSkinsAndAttachments) {
    Skeleton sk(Data());
    AnimationState state(sk.DataPtr());
    EXPECT_EQ(sk.FindSlot("lid")->attachment->name, "lid");
    EXPECT_EQ(sk.FindSlot("empty1")->attachment, nullptr);

    state.SetAnimation("walk", true);
    state.Update(0.25f);
    state.Apply(sk);
    sk.UpdateWorldTransform();
    const Bone& lid = *sk.FindBone("lid");
    EXPECT_NEAR(lid.rotation, 22.5f, 1e-4);  // halfway between 0 and 90 at a quarter
    // The translate key at 0.5 holds x 4, so 0.25 s is halfway and gives 2. Keyed offsets add to
    // the setup pose: the keyed y of 0 leaves the lid at its setup height of 14 in the world.
    EXPECT_NEAR(lid.x, 2, 1e-4);
    EXPECT_NEAR(lid.world.ty, 14, 1e-4);

    state.SetAnimation("once", false);
    state.Update(0.3f);
    state.Apply(sk);
    EXPECT_EQ(sk.FindSlot("lid")->attachment, nullptr);  // keyed off at 0.2
    // Green runs from 1 to 0 over 0.4 s, so at 0.3 s it is 1 - 0.3 / 0.4 = 0.25.
    EXPECT_NEAR(sk.FindSlot("lid")->color.g, 0.25f, 1e-4);
    // The draw order holds slot indices, not names: lid is slot 1 and body slot 0. The order is
    // keyed at 0.3, so a key already counts at its own time.
    EXPECT_EQ(sk.DrawOrder(), (std::vector<std::int32_t>{1, 0, 2, 3}));

    // The animation has left the lid without an attachment; the setup pose comes first so that the
    // skin checks do not start from that.
    sk.SetToSetupPose();
    sk.SetSkin("event");
    EXPECT_EQ(sk.SkinName(), "event");
    EXPECT_EQ(sk.FindSlot("lid")->attachment->color.b, 0.5f);  // the event lid
    EXPECT_EQ(sk.FindSlot("body")->attachment->name, "body");  // from the default skin
    sk.SetSkin("default");
    EXPECT_EQ(sk.FindSlot("lid")->attachment->color.b, 1.0f);
    EXPECT_THROW(sk.SetSkin("winter"), ArgumentException);
    sk.SetAttachment("lid", "");
    EXPECT_EQ(sk.FindSlot("lid")->attachment, nullptr);
    EXPECT_THROW(sk.SetAttachment("lid", "nope"), ArgumentException);
    EXPECT_THROW(sk.SetAttachment("nope", "lid"), ArgumentException);
}

// Each text breaks a rule and must end in FormatException. Rotate keys have to come in ascending
// time, although the events of walk may be listed out of order, and a draw order may not name a
// slot twice.
TEST(SkeletonDataTest, RejectsBadFiles) {
    const auto atlas = AtlasAsset::FromJson(kAtlas);
    // Used below as a value inside an object, which brings the nesting to 21 levels.
    const std::string deep = std::string(20, '[') + std::string(20, ']');
    const char* bad[] = {
        "{",
        "[]",
        R"({"bones": [{"name": "a"}, {"name": "b", "parent": "c"}]})",
        R"({"bones": [{"name": "a"}, {"name": "b"}]})",  // two roots
        R"({"slots": [{"name": "s"}, {"name": "s"}]})",
        R"({"slots": [{"name": "s", "bone": "nope"}]})",
        R"({"slots": [{"name": "s", "attachment": "a"}]})",  // no skin has it
        R"({"slots": [{"name": "s"}], "skins": {"default": {"s": {"a": {"region": "missing"}}}}})",
        R"({"animations": {"a": {"length": -1}}})",
        R"({"events": {"e": {}}, "animations": {"a": {"length": 1, "events": [{"time": 2, "name": "e"}]}}})",
        R"({"animations": {"a": {"length": 1, "events": [{"time": 0, "name": "e"}]}}})",
        R"({"bones": [{"name": "r"}], "animations": {"a": {"bones": {"r": {"rotate": [{"time": 1}, {"time": 0}]}}}}})",
        R"({"slots": [{"name": "s"}, {"name": "t"}], "animations": {"a": {"drawOrder": [{"order": ["s", "s"]}]}}})",
        R"({"pixelsPerUnit": 0})",
        R"({"bones": [{"name": "r", "x": "1"}]})",
    };
    for (const char* text : bad)
        EXPECT_THROW(SkeletonData::FromJson(text, {atlas}), FormatException) << text;
    EXPECT_THROW(SkeletonData::FromJson(R"({"x": )" + deep + "}", {atlas}), FormatException);
    EXPECT_THROW(AtlasAsset::FromJson(R"({"pages": )" + deep + "}"), FormatException);
    // An empty object is a valid skeleton: no section is required, and no atlas either.
    EXPECT_NO_THROW(SkeletonData::FromJson("{}", {}));
}

TEST(SkeletonDataTest, RefusesOutOfRangeNumbersAndCounts) {
    const auto atlas = AtlasAsset::FromJson(kAtlas);
    // Puts the number into the text as it stands, so the parser meets the exact spelling: a whole
    // number, a fraction, an exponent or a quoted string.
    const auto withInt = [](const std::string& v) {
        return R"({"events": {"e": {"int": )" + v + "}}}";
    };
    struct Case {
        std::string text;
        const char* error;  // empty: decodes
    };
    // b0 and kMaxCount more make 65,537 bones, one over the limit. They hang directly on b0, which
    // is known by then, so the count is the one thing wrong.
    std::string bones = R"({"bones": [{"name": "b0"})";
    for (std::size_t i = 1; i <= SkeletonData::kMaxCount; ++i)
        bones += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b0"})";
    bones += "]}";
    // The values on either side of both 32-bit limits fix the accepted range exactly. The largest
    // unsigned 64-bit number would turn into -1 if it were simply cast, so it must be refused
    // before narrowing. A bone that names itself as parent is told that the parent is unknown.
    const Case cases[] = {
        {withInt("2147483647"), ""},
        {withInt("-2147483648"), ""},
        {withInt("2147483648"), "32-bit whole number"},
        {withInt("-2147483649"), "32-bit whole number"},
        {withInt("1e30"), "32-bit whole number"},
        {withInt("18446744073709551615"), "32-bit whole number"},
        {withInt("1.5"), "32-bit whole number"},
        {withInt("\"7\""), "not a number"},
        {R"({"bones": [{"name": "a", "parent": "a"}]})", "unknown parent"},
        {bones, "more than 65536 items"},
    };
    for (const auto& c : cases) {
        // Cut to 80 characters because the text with too many bones runs to megabytes.
        SCOPED_TRACE(c.text.substr(0, 80));
        if (!*c.error) {
            EXPECT_NO_THROW(SkeletonData::FromJson(c.text, {atlas}));
            continue;
        }
        // Written out instead of EXPECT_THROW because the message counts too: a refusal for some
        // other reason must not pass.
        try {
            SkeletonData::FromJson(c.text, {atlas});
            ADD_FAILURE() << "decoded";
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
    // Decoding without an error is not enough; the lowest value must also arrive unchanged.
    EXPECT_EQ(SkeletonData::FromJson(withInt("-2147483648"), {atlas})->Events()[0].intValue,
              INT32_MIN);
}

// A chain of n bones and n slots on them, in reverse order.
std::string ChainSkeleton(int n) {
    // The root is written outside the loop since it has no parent, so n must be at least 1.
    std::string text = R"({"bones": [{"name": "b0"})";
    for (int i = 1; i < n; ++i)
        text += R"(, {"name": "b)" + std::to_string(i) + R"(", "parent": "b)" +
                std::to_string(i - 1) + "\"}";
    text += R"(], "slots": [)";
    // For n = 3 the slots s0, s1 and s2 sit on b2, b1 and b0. The first slot thus names the last
    // bone, the longest way for a search from the front.
    for (int i = 0; i < n; ++i)
        text += std::string(i ? ", " : "") + R"({"name": "s)" + std::to_string(i) +
                R"(", "bone": "b)" + std::to_string(n - 1 - i) + "\"}";
    return text + "]}";
}

TEST(SkeletonDataTest, ManyBonesAndSlotsDecodeInLinearTime) {
    // Eight times the bones may take about eight times as long, not 64 (as a
    // linear search per name did); the ratio holds in any build.
    const auto decode = [](int n) {
        // Built before the clock starts, so that joining the strings is not timed.
        const std::string text = ChainSkeleton(n);
        const auto start = std::chrono::steady_clock::now();
        const auto data = SkeletonData::FromJson(text, {});
        const auto took = std::chrono::steady_clock::now() - start;
        // These checks run after the time is taken and show that the chain was resolved: for n =
        // 2500, slot 0 sits on bone 2499, whose parent is 2498.
        EXPECT_EQ(data->FindBone("b" + std::to_string(n - 1)), n - 1);
        EXPECT_EQ(data->Slots()[0].bone, n - 1);
        EXPECT_EQ(data->Bones()[static_cast<std::size_t>(n - 1)].parent, n - 2);
        return std::chrono::duration<double>(took).count();
    };
    // The faster of two runs is kept, because one slow small run would loosen the bound below.
    const double small = std::min(decode(2500), decode(2500));
    const double large = decode(20000);
    // 20,000 is 8 times 2,500. A bound of 20 leaves room for noise and still lies well below the
    // 64 of quadratic growth.
    EXPECT_LT(large, 20 * small) << small << " s for 2,500, " << large << " s for 20,000";
}

// Takes the refusal through a bundle: Load answers with null and an error in the log, where
// FromJson would throw.
TEST(SkeletonDataTest, ADownloadedSkeletonNestedWithoutEndIsRefused) {
    RegisterAssetTypes();
    engine::BundleWriter w;
    const std::string deep = R"({"x": )" + std::string(80000, '[') + std::string(80000, ']') + "}";
    w.Add("bytes", "deep", engine::AssetBytes(deep.begin(), deep.end()));
    const auto bundle = engine::Bundle::FromBytes(w.Bytes(), "deep.bundle");
    // Has to be in place before Load, since the error is logged during that call.
    engine::LogCapture log;
    EXPECT_EQ(bundle->Load<SkeletonData>("deep"), nullptr);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "nested too deeply"));
}

// With 5,000 events and a length of 0.001 s, a step of 1 s passes 1,000 loops, which comes to
// about 5 million reports. Update has to stop reporting at a bound, return soon and keep the track
// time finite.
TEST(SkeletonTimelineTest, EveryUpdateReturnsWithBoundedReports) {
    // A short loop with many events: one long step would report millions.
    std::string text = R"({"events": {"e": {}}, "animations": {"fast": {"length": 0.001,
      "loop": true, "events": [)";
    for (int i = 0; i < 5000; ++i) text += std::string(i ? ", " : "") + R"({"name": "e"})";
    text += "]}}}";
    const auto data = SkeletonData::FromJson(text, {});
    struct Case {
        const char* name;
        float trackTime;
        float stateScale;
        float delta;
    };
    const Case cases[] = {
        {"one long step", 0, 1, 1.0f},
        {"track time past 2^53 loops", 1e30f, 1, 1.0f / 30},
        {"largest track time", std::numeric_limits<float>::max(), 1, 1.0f / 30},
        {"huge time scale", 0, 1e30f, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AnimationState state(data);
        std::size_t reports = 0;
        state.EventFired.Add([&](TrackEntry&, const EventData&) { ++reports; });
        state.Complete.Add([&](TrackEntry&) { ++reports; });
        state.SetTimeScale(c.stateScale);
        // SetAnimation returns the new entry, so a start time can be written only after it.
        state.SetAnimation("fast", true).trackTime = c.trackTime;
        const auto start = std::chrono::steady_clock::now();
        state.Update(c.delta);
        state.Update(c.delta);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Two updates with at most 4,096 reports each, which is less than the 5,000 events of a
        // single loop.
        EXPECT_LE(reports, 2u * 4096u);
        // Adding to the largest float, or scaling by 1e30, must not push the time to infinity,
        // from which no position in the loop could be worked out.
        EXPECT_TRUE(std::isfinite(state.Current()->trackTime));
    }
}

// ---- the component --------------------------------------------------------------

class SkeletonAnimationTest : public ::testing::Test {
  protected:
    // The engine and the render server are shared by the whole process. Resetting them first gives
    // each test its own frame count and objects, whatever ran before it.
    void SetUp() override {
        engine::Engine::Reset();
        render::RenderServer::Reset();
    }
    // Done again afterwards so that objects made here do not live on into tests without this
    // fixture.
    void TearDown() override {
        engine::Engine::Reset();
        render::RenderServer::Reset();
    }
};

// The component takes its time from engine frames of 1/30 s, so walk reports on the same frames, 1
// and 15, as a state that is updated by hand.
TEST_F(SkeletonAnimationTest, AdvancesByGameTimeWhileEnabled) {
    auto* o = engine::Engine::CreateObject("house");
    auto* anim = o->AddComponent<SkeletonAnimation>();
    anim->SetSkeletonData(Data());
    std::vector<std::string> seen;
    anim->State()->EventFired.Add([&](TrackEntry&, const EventData& e) {
        seen.push_back(std::to_string(engine::Engine::FrameCount()) + ":" + e.name);
    });
    // The loop flag is set before the name, so that the animation starts with it.
    anim->SetLoop(true);
    anim->SetAnimationName("walk");
    for (int i = 0; i < 16; ++i) engine::Engine::Frame();
    EXPECT_EQ(seen, (std::vector<std::string>{"1:step", "15:step"}));

    // The same name and loop flag again changes nothing; another flag restarts.
    anim->SetAnimationName("walk");
    // 16 frames have run, and setting the same name again must not have put the time back to 0.
    EXPECT_NEAR(anim->State()->Current()->trackTime, 16.0f / 30.0f, 1e-4);
    anim->SetLoop(false);
    anim->SetAnimationName("walk");
    EXPECT_EQ(anim->State()->Current()->trackTime, 0);
    EXPECT_FALSE(anim->State()->Current()->loop);

    // Disabled (off screen): the animation holds.
    anim->SetEnabled(false);
    for (int i = 0; i < 10; ++i) engine::Engine::Frame();
    EXPECT_EQ(anim->State()->Current()->trackTime, 0);
    // After enabling, one frame adds 1/30 s; the ten frames spent disabled are not made up.
    anim->SetEnabled(true);
    engine::Engine::Frame();
    EXPECT_NEAR(anim->State()->Current()->trackTime, 1.0f / 30.0f, 1e-5);

    EXPECT_THROW(anim->SetAnimationName("nope"), ArgumentException);
    anim->SetAnimationName("");
    EXPECT_EQ(anim->AnimationName(), "");
    EXPECT_THROW(anim->AttachSprite("nope", {}), ArgumentException);
}

// A still animation (every key at time 0) is posed once; the pose comes back
// after anything that changed the skeleton, its loops are still reported and
// a moving animation after it moves again.
TEST_F(SkeletonAnimationTest, AStillAnimationHoldsItsPoseUntilTheSkeletonChanges) {
    const auto atlas = AtlasAsset::FromJson(kAtlas, [](const std::string&) { return Page(); });
    // The still animation keys a bone and a slot, so holding its pose covers both an angle and a
    // missing attachment. Open turns the same bone and shows that the hold ends with the
    // animation.
    const auto data = SkeletonData::FromJson(R"({
      "pixelsPerUnit": 1,
      "bones": [{"name": "root"}, {"name": "lid", "parent": "root", "y": 14}],
      "slots": [{"name": "body", "bone": "root", "attachment": "body"},
                {"name": "lid", "bone": "lid", "attachment": "lid"}],
      "skins": {"default": {"body": {"body": {"region": "house/body"}},
                            "lid": {"lid": {"region": "house/lid"}}}},
      "animations": {
        "still": {"length": 1, "bones": {"lid": {"rotate": [{"time": 0, "angle": 30}]}},
                  "slots": {"lid": {"attachment": [{"time": 0, "name": null}]}}},
        "open": {"length": 1, "bones": {"lid": {"rotate": [{"time": 0, "angle": 0},
                                                            {"time": 1, "angle": 90}]}}}}})",
                                             {atlas});
    auto* anim = engine::Engine::CreateObject("house")->AddComponent<SkeletonAnimation>();
    anim->SetSkeletonData(data);
    int loops = 0;
    anim->State()->Complete.Add([&](TrackEntry&) { ++loops; });
    anim->SetLoop(true);
    anim->SetAnimationName("still");
    const auto lid = [&] { return anim->GetSkeleton()->FindBone("lid"); };
    const auto lidSlot = [&] { return anim->GetSkeleton()->FindSlot("lid"); };
    engine::Engine::Frame();
    EXPECT_NEAR(lid()->rotation, 30, 1e-4);
    EXPECT_EQ(lidSlot()->attachment, nullptr);
    // The root is not turned, so the lid's world matrix holds cos 30 = 0.866. It shows that the
    // component brings the world transforms up to date along with the local angles.
    EXPECT_NEAR(lid()->world.a, std::cos(30 * 3.14159265f / 180), 1e-4);

    // Changed through the skeleton or a picture put in the keyed slot: the
    // next frame poses it as every frame did before.
    lid()->rotation = 5;
    anim->GetSkeleton()->SetAttachment("lid", "lid");
    engine::Engine::Frame();
    EXPECT_NEAR(lid()->rotation, 30, 1e-4);
    EXPECT_EQ(lidSlot()->attachment, nullptr);
    engine::Engine::Frame();  // held again
    // A picture without a texture will do: what matters is that the slot has changed, so the pose
    // is applied again and its null key takes the picture off.
    render::SpriteFrame picture;
    anim->AttachSprite("lid", picture, "sticker");
    engine::Engine::Frame();
    EXPECT_EQ(lidSlot()->attachment, nullptr);

    // With the 4 frames run above this makes 64, or 2.13 s of a 1 s loop: two completions,
    // reported even while the pose is held.
    for (int i = 0; i < 60; ++i) engine::Engine::Frame();
    EXPECT_EQ(loops, 2);  // 64 frames of 1/30 s

    anim->SetAnimationName("open");
    for (int i = 0; i < 15; ++i) engine::Engine::Frame();
    EXPECT_NEAR(lid()->rotation, 45, 1e-3);  // half a second of 90 degrees a second
}

// Pass(delta, times) stands for that many updates in a row and must end on the identical track
// time. Multiplying delta by times would not do, since repeated addition rounds at each step and
// the comparison is exact.
TEST(SkeletonTimelineTest, PassingFramesEndsWhereTheirUpdatesWould) {
    const auto data = Data();
    // Around 3.0e6 neighbouring floats lie 0.25 apart, so adding 1/30 leaves the time as it was,
    // while the sum of 40 steps, 1.33, would move it.
    const struct {
        const char* animation;
        float delta, stateScale, start;
        std::int64_t times;
    } cases[] = {
        {"walk", 1.0f / 30, 1, 0, 1},          {"walk", 1.0f / 30, 1, 0, 5000},
        {"walk", 1.0f / 60, 0.37f, 2.5f, 777}, {"once", 1.0f / 30, 3, 0, 100},
        {"walk", 1.0f / 30, 1, 3.0e6f, 40},   // steps lost to rounding
        {"walk", 1.0f / 30, 1, 3.0e38f, 10},  // at the cap
        {"walk", 1.0f / 30, -1, 1, 10},       // a backward scale stands still
    };
    for (const auto& c : cases) {
        AnimationState updated(data), passed(data);
        for (AnimationState* s : {&updated, &passed}) {
            s->SetTimeScale(c.stateScale);
            // The start time goes in after SetAnimation, which begins a new entry at 0.
            s->SetAnimation(c.animation, true).trackTime = c.start;
        }
        for (std::int64_t i = 0; i < c.times; ++i) updated.Update(c.delta);
        passed.Pass(c.delta, c.times);
        EXPECT_EQ(passed.Current()->trackTime, updated.Current()->trackTime)
            << c.animation << " x" << c.times << " from " << c.start;
    }
}

// A component with a still pose may skip its updates while nobody holds its state, and settle the
// missed time once it is asked. Each idle one is paired with a watched twin that goes through the
// same frames and changes, and their track times must agree exactly.
TEST_F(SkeletonAnimationTest, AnIdleHeldPoseSkipsItsUpdatesAndKeepsItsTrackTime) {
    const auto atlas = AtlasAsset::FromJson(kAtlas, [](const std::string&) { return Page(); });
    const auto data = SkeletonData::FromJson(R"({
      "pixelsPerUnit": 1,
      "bones": [{"name": "root"}, {"name": "lid", "parent": "root", "y": 14}],
      "slots": [{"name": "lid", "bone": "lid", "attachment": "lid"}],
      "skins": {"default": {"lid": {"lid": {"region": "house/lid"}}}},
      "animations": {
        "still": {"length": 1, "bones": {"lid": {"rotate": [{"time": 0, "angle": 30}]}}},
        "open": {"length": 1, "bones": {"lid": {"rotate": [{"time": 0, "angle": 0},
                                                            {"time": 1, "angle": 90}]}}}}})",
                                             {atlas});
    // "watched" hands out its state (so it updates every frame); "idle" does not.
    const auto make = [&](const char* name) {
        // The components share one data object and start on the same looping still animation, so a
        // pair differs just in whether its state has been asked for.
        auto* anim = engine::Engine::CreateObject(name)->AddComponent<SkeletonAnimation>();
        anim->SetSkeletonData(data);
        anim->SetLoop(true);
        anim->SetAnimationName("still");
        return anim;
    };
    auto* watched = make("watched");
    auto* idle = make("idle");
    int loops = 0;
    watched->State()->Complete.Add([&](TrackEntry&) { ++loops; });
    // Reading the time goes through State(), which itself ends the sleep. An idle component may
    // therefore be read only at the point where its sleep is to be checked.
    const auto time = [](SkeletonAnimation* a) { return a->State()->Current()->trackTime; };
    const auto frames = [](int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Frame();
    };

    frames(100);
    // 100 frames are 3.33 s of a 1 s loop, so three completions.
    EXPECT_EQ(loops, 3);
    EXPECT_EQ(time(idle), time(watched));
    EXPECT_NEAR(time(idle), 100.0f / 30, 1e-4);
    // Read, it sleeps no more; so a second idle one from here on.
    auto* idle2 = make("idle2");
    auto* watched2 = make("watched2");
    (void)watched2->State();
    frames(45);
    // Off for a while: no time passes.
    idle2->SetEnabled(false);
    watched2->SetEnabled(false);
    frames(20);
    idle2->SetEnabled(true);
    watched2->SetEnabled(true);
    frames(31);
    // A new time scale applies from the frame it is set on.
    idle2->SetTimeScale(2.5f);
    watched2->SetTimeScale(2.5f);
    frames(17);
    EXPECT_EQ(time(idle2), time(watched2));
    // 45 + 31 = 76 frames at scale 1 and 17 at 2.5 make 118.5 frames' worth, or 3.95 s. The 20
    // frames spent disabled are left out.
    EXPECT_NEAR(time(idle2), (76.0f + 17 * 2.5f) / 30, 1e-4);

    // Another animation on a sleeping one plays from the next frame.
    auto* idle3 = make("idle3");
    // Lets the component fall asleep on the still pose before its animation is changed.
    frames(10);
    idle3->SetAnimationName("open");
    frames(15);
    EXPECT_NEAR(idle3->GetSkeleton()->FindBone("lid")->rotation, 45, 1e-3);
    // 15 frames, not 25: the 10 slept through belong to the still animation and must not leak into
    // the new track.
    EXPECT_NEAR(time(idle3), 15.0f / 30, 1e-5);
}

// A template may be read before there is a skeleton to look names up in. Skin, animation and loop
// flag are kept until SetSkeletonData, which then applies them.
TEST_F(SkeletonAnimationTest, TemplatePropertiesWaitForTheData) {
    auto* anim = engine::Engine::CreateObject("deco")->AddComponent<SkeletonAnimation>();
    anim->ReadProperties(nlohmann::json::parse(
        R"({"skin": "event", "animation": "walk", "loop": true, "sortingOrder": 4})"));
    anim->SetSkeletonData(Data());
    EXPECT_EQ(anim->GetSkeleton()->SkinName(), "event");
    EXPECT_EQ(anim->AnimationName(), "walk");
    EXPECT_TRUE(anim->State()->Current()->loop);
    EXPECT_EQ(anim->SortingOrder(), 4);
    EXPECT_EQ(anim->SharedMaterial()->Shader(), render::Shaders::kSkeleton);
    // The texture comes with the atlas page, so it is there once the data is set.
    EXPECT_NE(anim->SharedMaterial()->MainTexture(), nullptr);
}

// Compares a rendered picture with a stored one. It covers what the other tests do not draw:
// region quads, the turned flag, a bone turned by hand and a sprite in a slot.
TEST_F(SkeletonAnimationTest, GoldenSlotAttachment) {
    // Comes after the reset in SetUp and before the frame that builds the render list for the
    // capture.
    render::RenderServer::Install();
    auto* o = engine::Engine::CreateObject("house");
    o->GetTransform().SetLocalPosition({-8, -10, 0});
    auto* anim = o->AddComponent<SkeletonAnimation>();
    anim->SetSkeletonData(Data());
    // A product picture on the empty slot, as a producer shows what it made.
    render::SpriteFrame product;
    product.texture = render::ArtKit::Diamond(12, 8, {240, 200, 60, 255});
    // The same scale as the skeleton's own pixelsPerUnit of 1.
    product.pixelsPerUnit = 1;
    anim->AttachSprite("empty1", product, "egg");
    EXPECT_EQ(anim->GetSkeleton()->FindSlot("empty1")->attachment->name, "egg");
    // No animation is set, so no key overwrites this angle. The world transforms are worked out
    // again because they still hold the old one.
    anim->GetSkeleton()->FindBone("lid")->rotation = 20;
    anim->GetSkeleton()->UpdateWorldTransform();
    engine::Engine::Frame();  // builds the render list

    // A fixed view and clear colour keep the picture the same from run to run; changing either
    // calls for a new stored picture.
    render::View view = render::View::Orthographic({0, 0}, 24, 64, 48);
    view.clear = engine::Color{0.15f, 0.15f, 0.18f, 1};
    const auto image = render::Capture::Camera(view);
    EXPECT_TRUE(tarvel_test::MatchesGolden(*image, "skeleton_slot_attachment"));
}

// The scale multiplies each step of track time, so a template may not bring in an extreme one.
// 100.5 is refused and 100 accepted, which puts the upper limit at 100 inclusive or just above.
TEST_F(SkeletonAnimationTest, ATemplateTimeScaleOutOfRangeIsRefused) {
    auto* anim = engine::Engine::CreateObject("deco")->AddComponent<SkeletonAnimation>();
    for (const char* v : {"1e30", "-1e30", "100.5"})
        EXPECT_THROW(
            anim->ReadProperties(nlohmann::json::parse(std::string(R"({"timeScale": )") + v + "}")),
            FormatException)
            << v;
    // Read by the same component after three refusals, which must not keep it from taking a valid
    // value.
    anim->ReadProperties(nlohmann::json::parse(R"({"timeScale": 100})"));
    EXPECT_EQ(anim->TimeScale(), 100);
}

}  // namespace
}  // namespace platform::skeleton
