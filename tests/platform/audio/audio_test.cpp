// Audio clips read from sound data and sources whose playing state follows game
// time, checked through the audio back-end's record.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/audio/AudioServer.h"
#include "platform/audio/AudioSource.h"
#include "platform/base/Errors.h"
#include "tests/platform/engine/EngineTestSupport.h"

namespace platform::audio {
namespace {

// Clears the audio server's record around each test and fixes the rate at 30 frames a second, so
// that Run can turn seconds into a whole number of frames.
class AudioTest : public engine::testing::EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        AudioServer::Instance().Reset();
        engine::Engine::SetTargetFrameRate(30);
    }
    void TearDown() override {
        // The engine goes first, so whatever its teardown still adds to the server's record is
        // cleared by the reset that follows.
        EngineTest::TearDown();
        AudioServer::Instance().Reset();
        // The loader is shared by all sources, so one left set would leak into the next test.
        AudioSource::SetClipLoader(nullptr);
    }
    // Runs frames until `seconds` of game time have passed.
    void Run(double seconds) {
        // Adding 0.5 rounds to the nearest frame; plain truncation could lose one when a product
        // such as 0.6 * 30 comes out just below 18.
        const int frames = static_cast<int>(seconds * 30 + 0.5);
        for (int i = 0; i < frames; ++i) engine::Engine::Frame();
    }
    AudioSource* NewSource(const std::string& name) {
        auto* o = engine::Engine::CreateObject(name);
        auto* s = o->AddComponent<AudioSource>();
        // Turned off so that a source sounds only when the test asks for it.
        s->SetPlayOnAwake(false);
        return s;
    }
    // Turns the server's record into short texts such as "play bgm field". A stop carries no clip
    // name and becomes "stop bgm".
    static std::vector<std::string> Kinds() {
        std::vector<std::string> out;
        for (const auto& e : AudioServer::Instance().Record()) {
            const char* k = e.kind == AudioEventKind::Play      ? "play"
                            : e.kind == AudioEventKind::OneShot ? "shot"
                                                                : "stop";
            out.push_back(std::string(k) + " " + e.source + (e.clip.empty() ? "" : " " + e.clip));
        }
        return out;
    }
};

TEST_F(AudioTest, ClipLengthsComeFromSoundDataOrMetadata) {
    const auto wav = AudioClip::FromBytes("jingle", MakeSilentWav(1.5, 8000, 2));
    EXPECT_DOUBLE_EQ(wav->Length(), 1.5);
    EXPECT_EQ(wav->Frequency(), 8000);
    EXPECT_EQ(wav->Channels(), 2);
    // Samples are counted per channel: 1.5 s at 8000 Hz gives 12000, not doubled for stereo.
    EXPECT_EQ(wav->Samples(), 12000);

    // The leading space checks that metadata is recognised even when the brace is not the first
    // byte.
    const std::string meta = R"( {"length": 2.25, "frequency": 22050})";
    const auto m = AudioClip::FromBytes("voice", {meta.begin(), meta.end()});
    EXPECT_DOUBLE_EQ(m->Length(), 2.25);
    EXPECT_EQ(m->Frequency(), 22050);

    // The numbers probe the conversion to int: 2147483648 is one above the largest int,
    // 18446744073709551615 would wrap to -1, and converting 1e30 directly is undefined in C++. The
    // last entry has a valid length and frequency, but their product is far too large for a sample
    // count.
    for (const std::string bad :
         {"RIFF....WAVEjunk", R"({"length": -1})", R"({"len": 1})", "{",
          R"({"length": 1, "frequency": 1e30})", R"({"length": 1, "frequency": 2147483648})",
          R"({"length": 1, "frequency": 18446744073709551615})",
          R"({"length": 1, "frequency": -5})", R"({"length": 1, "frequency": 0})",
          R"({"length": 1, "frequency": 8000.5})", R"({"length": 1, "frequency": "8000"})",
          R"({"length": 1, "channels": 1e300})", R"({"length": 1, "channels": -1e300})",
          R"({"length": 1e300, "frequency": 44100})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(AudioClip::FromBytes("bad", {bad.begin(), bad.end()}), FormatException);
    }
    EXPECT_THROW(AudioClip::FromFile("/nonexistent/clip.wav"), IOException);
    // The largest int is still accepted, and 2.0 passes as a whole number where 8000.5 above does
    // not.
    const std::string edge = R"({"length": 1, "frequency": 2147483647, "channels": 2.0})";
    const auto e = AudioClip::FromBytes("edge", {edge.begin(), edge.end()});
    EXPECT_EQ(e->Frequency(), 2147483647);
    EXPECT_EQ(e->Channels(), 2);
}

TEST_F(AudioTest, PlayingFollowsGameTimeLoopAndStop) {
    auto* bgm = NewSource("bgm");
    auto* se = NewSource("se");
    bgm->SetClip(AudioClip::Make("field", 1.0));
    bgm->SetLoop(true);
    bgm->Play();
    se->SetClip(AudioClip::Make("pop", 0.5));
    se->Play();
    EXPECT_TRUE(bgm->IsPlaying());
    EXPECT_TRUE(se->IsPlaying());
    Run(0.6);
    EXPECT_FALSE(se->IsPlaying());
    Run(2.0);
    EXPECT_TRUE(bgm->IsPlaying());
    // 2.6 s have passed on a clip of 1 s that loops, so it is 0.6 s into its third round.
    EXPECT_NEAR(bgm->Time(), 0.6, 1e-6);
    bgm->Stop();
    EXPECT_FALSE(bgm->IsPlaying());
    se->Stop();  // already ended: nothing to record
    // A clip that runs out by itself leaves no stop in the record; only the explicit Stop of a
    // sounding source does.
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"play bgm field", "play se pop", "stop bgm"}));

    // Play again restarts from the beginning.
    bgm->Play();
    Run(0.2);
    EXPECT_NEAR(bgm->Time(), 0.2, 1e-6);
}

TEST_F(AudioTest, OneShotsLayerOverEachOtherAndTheMainClip) {
    auto* se = NewSource("se");
    se->SetVolume(0.5f);
    se->PlayOneShot(AudioClip::Make("a", 0.3), 0.5f);
    se->PlayOneShot(AudioClip::Make("b", 1.0));
    EXPECT_EQ(se->Sounding(), (std::vector<std::string>{"a", "b"}));
    // The recorded volume is the source's 0.5 times the shot's own 0.5.
    EXPECT_FLOAT_EQ(AudioServer::Instance().Record()[0].volume, 0.25f);
    Run(0.5);
    EXPECT_EQ(se->Sounding(), (std::vector<std::string>{"b"}));
    // 1.1 s in all, past the end of the longer shot.
    Run(0.6);
    EXPECT_FALSE(se->IsPlaying());
    // A null clip is ignored and adds nothing to the two recorded shots.
    se->PlayOneShot(nullptr);
    EXPECT_EQ(AudioServer::Instance().Record().size(), 2u);
}

TEST_F(AudioTest, InactiveSourcesAreSilentAndPlayOnAwakeStartsOnEnable) {
    auto* s = NewSource("voice");
    s->SetClip(AudioClip::Make("line", 5.0));
    s->Play();
    s->Object().SetActive(false);
    EXPECT_FALSE(s->IsPlaying());
    s->Play();  // refused while inactive
    // Set while the object is inactive, so the second play in the record can only come from the
    // activation below.
    s->SetPlayOnAwake(true);
    s->Object().SetActive(true);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_EQ(Kinds(),
              (std::vector<std::string>{"play voice line", "stop voice", "play voice line"}));
    EXPECT_EQ(AudioServer::Instance().Sounding(), (std::vector<std::string>{"line"}));
    // Destroying the object takes its source off the server's list. The pointer s must not be used
    // after this.
    engine::Engine::DestroyImmediate(&s->Object());
    EXPECT_TRUE(AudioServer::Instance().Sources().empty());
}

TEST_F(AudioTest, TemplatePropertiesResolveTheClipByName) {
    AudioSource::SetClipLoader([](const std::string& name) -> std::shared_ptr<AudioClip> {
        return name == "bgm/town" ? AudioClip::Make("town", 30.0) : nullptr;
    });
    auto* o = engine::Engine::CreateObject("music");
    auto s = std::make_shared<AudioSource>();
    // The properties are read before the component is added, so playOnAwake finds its clip and
    // starts at once. The volume of 3.0 is cut to 1.0.
    s->ReadProperties(
        {{"clip", "bgm/town"}, {"loop", true}, {"volume", 3.0}, {"playOnAwake", true}});
    o->AddComponent(s);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_TRUE(s->Loop());
    EXPECT_FLOAT_EQ(s->Volume(), 1.0f);
    // The loader returns null for this name, and the source then keeps the clip it had.
    s->ReadProperties({{"clip", "missing"}});
    EXPECT_EQ(s->Clip()->Name(), "town");
}

}  // namespace
}  // namespace platform::audio
