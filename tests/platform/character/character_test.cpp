/*
 * Checks character models built from JSON over a shared picture atlas: loading by code, posing,
 * lip movement, drawing and the refusal of bad data. The fixture installs a loader that knows two
 * codes and counts its calls, and a model asks it whenever a new code is loaded. A pose is set by
 * names and read back as a motion, a face and the time into the motion, which Advance moves
 * forward. Submit turns the current pose into quads for a render list. The loader is shared by all
 * models, so it is set before a model loads and cleared afterwards.
 */
#include "platform/character/CharacterModel.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"

namespace platform::character {
namespace {

// One page: body pictures in the top row, eyes and mouths below.
constexpr const char* kAtlas = R"({"pages": [{"name": "org.png", "width": 64, "height": 32,
  "regions": [{"name": "org/body_idle", "x": 0, "y": 0, "width": 20, "height": 30},
              {"name": "org/body_wave", "x": 20, "y": 0, "width": 20, "height": 30},
              {"name": "org/eyes_normal", "x": 40, "y": 0, "width": 8, "height": 4},
              {"name": "org/eyes_smile", "x": 40, "y": 4, "width": 8, "height": 4},
              {"name": "org/mouth_0", "x": 48, "y": 0, "width": 4, "height": 2},
              {"name": "org/mouth_1", "x": 52, "y": 0, "width": 4, "height": 3}]}]})";

// The picture names must exist in kAtlas, or the model is refused. At 10 pixels per unit the body
// of 20 by 30 pixels is 2 by 3 units. The idle motion lasts 2 s and rises by 0.2 at its middle,
// which DrawnAsLayers relies on.
constexpr const char* kModel = R"({"pixelsPerUnit": 10,
  "defaultMotion": "idle", "defaultFace": "normal",
  "motions": {"idle": {"body": "org/body_idle", "length": 2, "bob": 0.2},
              "wave": {"body": "org/body_wave", "length": 1, "loop": false}},
  "faces": {"normal": {"eyes": "org/eyes_normal", "mouthClosed": "org/mouth_0", "mouthOpen": "org/mouth_1"},
            "smile": {"eyes": "org/eyes_smile", "mouthClosed": "org/mouth_0", "mouthOpen": "org/mouth_1"}},
  "face": {"x": 0, "y": 2.4}, "mouth": {"x": 0, "y": 2.0}})";

class CharacterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Engine::Reset();
        render::RenderServer::Reset();
        atlas_ = skeleton::AtlasAsset::FromJson(kAtlas);
        // Calls are counted before the code is looked at, so failed loads count too. Both known
        // codes share one model text, so differences between them come from loading and not from
        // the data.
        CharacterModel::SetLoader([this](const std::string& code) {
            ++loads_[code];
            return code == "org" || code == "lun" ? CharacterModelData::FromJson(kModel, atlas_)
                                                  : nullptr;
        });
    }
    void TearDown() override {
        // The loader holds a pointer to this fixture, so it must be gone before the fixture is
        // destroyed.
        CharacterModel::SetLoader({});
        engine::Engine::Reset();
        render::RenderServer::Reset();
    }
    static CharacterModel* Make() {
        return engine::Engine::CreateObject("Char")->AddComponent<CharacterModel>();
    }
    std::shared_ptr<skeleton::AtlasAsset> atlas_;
    std::map<std::string, int> loads_;
    engine::LogCapture log_;
};

TEST_F(CharacterTest, LoadPoseAndRelease) {
    CharacterModel* m = Make();
    // An unknown code makes the loader return null; the model stays empty and logs a warning with
    // the code.
    m->Load("nobody");
    EXPECT_FALSE(m->IsLoaded());
    EXPECT_EQ(m->LoadedCode(), "");
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "nobody"));

    m->Load("org");
    EXPECT_EQ(m->LoadedCode(), "org");
    EXPECT_EQ(m->GetMotionState(), (MotionState{"idle", "normal", 0}));
    // The three texts are the character code, the motion and the face. An empty code stays with
    // the loaded character.
    m->SetMotion({"", "wave", "smile"});
    m->Advance(0.5f);
    EXPECT_EQ(m->GetMotionState(), (MotionState{"wave", "smile", 0.5f}));
    m->Load("org");  // the loaded code again keeps the pose
    EXPECT_EQ(loads_["org"], 1);
    EXPECT_EQ(m->GetMotionState().motion, "wave");

    // Unknown names keep what was there; empty ones too.
    m->SetMotion({"org", "dance", "angry"});
    EXPECT_EQ(m->GetMotionState(), (MotionState{"wave", "smile", 0.5f}));
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Warning, "dance"));
    // Changing only the face leaves the motion running, so its time stays at 0.5.
    m->SetMotion({"", "", "normal"});
    EXPECT_EQ(m->GetMotionState(), (MotionState{"wave", "normal", 0.5f}));

    // A pose naming another character loads it first.
    m->SetMotion({"lun", "wave", ""});
    EXPECT_EQ(m->LoadedCode(), "lun");
    // Loading another character starts its motion from time 0, unlike the face change above.
    EXPECT_EQ(m->GetMotionState(), (MotionState{"wave", "normal", 0}));

    m->ResetMotion();
    EXPECT_EQ(m->GetMotionState(), (MotionState{"idle", "normal", 0}));
    m->SetLipMove(true);
    m->Release();
    EXPECT_FALSE(m->IsLoaded());
    // The lip movement was switched on just before, so this shows that a released model no longer
    // reports it.
    EXPECT_FALSE(m->IsLipMoving());
    EXPECT_EQ(m->LoadedCode(), "");
}

TEST_F(CharacterTest, MotionStateMovesToAnotherModel) {
    CharacterModel* centre = Make();
    CharacterModel* left = Make();
    centre->Load("org");
    centre->SetMotion({"", "idle", "smile"});
    centre->Advance(1.25f);
    left->Load("org");
    // The time is handed over with the names, so the second model goes on 1.25 s into the motion
    // instead of starting again.
    left->SetMotionState(centre->GetMotionState());
    EXPECT_EQ(left->GetMotionState(), (MotionState{"idle", "smile", 1.25f}));
    // The time of 9 is dropped together with the unknown names.
    left->SetMotionState({"nope", "nope", 9});  // unknown names: unchanged
    EXPECT_EQ(left->GetMotionState(), (MotionState{"idle", "smile", 1.25f}));
}

TEST_F(CharacterTest, LipsMoveByGameTimeWhileOn) {
    CharacterModel* m = Make();
    // The switch is remembered while nothing is loaded and takes effect once a model is there.
    m->SetLipMove(true);
    EXPECT_FALSE(m->IsLipMoving());  // nothing loaded
    m->Load("org");
    EXPECT_TRUE(m->IsLipMoving());
    m->SetLipSync(true);
    EXPECT_TRUE(m->LipSync());
    // Frames of 1/30 s; the mouth opens for the first half of each 0.25 s.
    std::string mouth;
    // The mouth is read before each frame, so the first sign is for time 0. A period of 0.25 s is
    // 7.5 frames: frames 0 to 3 are open and 4 to 7 closed, the next period opens at frame 8, and
    // frame 15 falls on 0.5 s. That is why the closed runs are four and then three long.
    for (int i = 0; i < 16; ++i) {
        mouth += m->IsMouthOpen() ? 'o' : '-';
        engine::Engine::Frame();
    }
    EXPECT_EQ(mouth, "oooo----oooo---o");
    m->SetLipMove(false);
    EXPECT_FALSE(m->IsLipMoving());
    EXPECT_FALSE(m->IsMouthOpen());
}

TEST_F(CharacterTest, DrawnAsLayers) {
    CharacterModel* m = Make();
    m->Load("org");
    m->SetLipMove(true);
    render::RenderList list;
    m->Submit(list);
    // The order in the list is the drawing order, with the face parts after the body they lie on.
    // Each source is the picture's rectangle in the atlas.
    ASSERT_EQ(list.Items().size(), 3u);
    const auto source = [&](std::size_t i) {
        return std::get<render::QuadShape>(list.Items()[i].shape).source;
    };
    EXPECT_EQ(source(0), (engine::Rect{0, 0, 20, 30}));  // body
    EXPECT_EQ(source(1), (engine::Rect{40, 0, 8, 4}));   // eyes
    EXPECT_EQ(source(2), (engine::Rect{52, 0, 4, 3}));   // open mouth
    // The body stands on the origin: its rectangle's bottom at y 0.
    const auto& body = std::get<render::QuadShape>(list.Items()[0].shape);
    EXPECT_NEAR(list.Items()[0].transform.Apply({0, body.rect.y}).y, 0, 1e-5);
    // Half-way through the idle motion the bob lifts every layer by 0.2.
    m->Advance(1.0f);
    m->SetLipMove(false);
    render::RenderList later;
    m->Submit(later);
    // Subtracting the earlier offset of the same eyes layer removes its fixed place on the face
    // and leaves only the bob.
    EXPECT_NEAR(later.Items()[1].transform.y0 - list.Items()[1].transform.y0, 0.2f, 1e-5);
    // With the lips switched off the mouth goes back to the closed picture.
    EXPECT_EQ(std::get<render::QuadShape>(later.Items()[2].shape).source,
              (engine::Rect{48, 0, 4, 2}));
    m->Release();
    render::RenderList none;
    m->Submit(none);
    EXPECT_TRUE(none.Items().empty());
}

TEST_F(CharacterTest, TemplateLoadsItsCharacter) {
    auto* o = engine::Engine::CreateObject("Char");
    // Inactive before the component is added, so reading the properties only notes the code and
    // the load waits for activation.
    o->SetActive(false);
    auto c = std::make_shared<CharacterModel>();
    c->ReadProperties(nlohmann::json::parse(R"({"character": "org"})"));
    o->AddComponent(c);
    EXPECT_FALSE(c->IsLoaded());
    o->SetActive(true);  // created now
    EXPECT_EQ(c->LoadedCode(), "org");
}

TEST_F(CharacterTest, RejectsBadModels) {
    // In order: broken JSON, no motions or faces, a body picture missing from the atlas, a motion
    // of length 0, a default face that is not defined, a face without mouth pictures, and a nested
    // object where a picture name belongs.
    const char* bad[] = {
        "{",
        R"({"motions": {}, "faces": {}})",
        R"({"motions": {"idle": {"body": "missing"}}, "faces": {"n": {"eyes": "org/eyes_normal", "mouthClosed": "org/mouth_0", "mouthOpen": "org/mouth_1"}}})",
        R"({"motions": {"idle": {"body": "org/body_idle", "length": 0}}, "faces": {"n": {"eyes": "org/eyes_normal", "mouthClosed": "org/mouth_0", "mouthOpen": "org/mouth_1"}}})",
        R"({"defaultFace": "x", "motions": {"idle": {"body": "org/body_idle"}}, "faces": {"n": {"eyes": "org/eyes_normal", "mouthClosed": "org/mouth_0", "mouthOpen": "org/mouth_1"}}})",
        R"({"motions": {"idle": {"body": "org/body_idle"}}, "faces": {"n": {"eyes": "org/eyes_normal"}}})",
        R"({"motions": {"idle": {"body": {"a": {"b": {"c": {"d": {"e": 1}}}}}}}})",
    };
    for (const char* text : bad)
        EXPECT_THROW(CharacterModelData::FromJson(text, atlas_), FormatException) << text;
    // The good model passes with the same atlas, so the refusals above come from the texts
    // themselves.
    EXPECT_NO_THROW(CharacterModelData::FromJson(kModel, atlas_));
}

}  // namespace
}  // namespace platform::character
