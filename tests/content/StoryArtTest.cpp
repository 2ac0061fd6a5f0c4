// The story characters of the sample content: every character the chapters
// name has a model bundle with every pose and face the chapters use, and its
// model draws a figure whose mouth opens while it speaks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "core/assets/AssetManager.h"
#include "foundation/Config.h"
#include "platform/character/CharacterModel.h"
#include "platform/engine/Application.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Transform.h"
#include "platform/render/Canvas.h"
#include "platform/render/RenderList.h"
#include "platform/skeleton/Atlas.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "tools/content/Art.h"
#include "tools/content/ContentBuilder.h"

namespace contenttest {
namespace {

namespace fs = std::filesystem;
using platform::character::CharacterModel;
using platform::character::CharacterModelData;

// Works in two parts over one set of models. The chapter files yield, for each character code, the
// motions and faces in use, and the code's bundle, taken from the content just built in memory,
// must offer them all. The models loaded on the way then feed the drawing part, where two captures
// of the same figure are compared.
TEST(StoryArt, EveryChapterCharacterHasAModelWithItsPosesAndFaces) {
    const fs::path resources = fs::path(TARVEL_SOURCE_DIR) / "resources";
    // The lookup below signs bundle names with the key from this configuration, so it is loaded
    // before the content is built and stays in force until the names are looked up.
    Tarvel::Config::Instance().LoadFile(resources / "config/default.json");
    const auto built = Tarvel::Content::BuildContent(resources);
    // The bundles below are asked for an AtlasAsset, so its type is registered before the first
    // one is read.
    platform::skeleton::RegisterAssetTypes();

    // What the chapters ask of the characters.
    std::map<std::string, std::set<std::string>> motions, faces;
    for (const auto& f : fs::directory_iterator(resources / "data/json/Chapter")) {
        const auto c = nlohmann::json::parse(std::ifstream(f.path()));
        for (const auto& d : c.at("Documents"))
            if (d.at("CharMotions").is_array())
                for (const auto& m : d.at("CharMotions")) {
                    const std::string code = m.value("Char", "");
                    if (code.empty()) continue;
                    // A motion or face that an entry leaves out is stored as "", so the model must
                    // know the empty name too. An entry with only Char "ren" and Motion "laugh"
                    // adds "laugh" to the motions and "" to the faces.
                    motions[code].insert(m.value("Motion", ""));
                    faces[code].insert(m.value("Face", ""));
                }
    }
    // With no characters collected, the loop over them would pass without checking anything.
    ASSERT_FALSE(motions.empty());

    std::map<std::string, std::shared_ptr<const CharacterModelData>> models;
    // Holds every bundle until the test ends, so the models are still drawn while the bundles they
    // came from exist.
    std::vector<std::shared_ptr<platform::engine::Bundle>> bundles;
    for (const auto& [code, used] : motions) {
        SCOPED_TRACE(code);
        const std::string name = "Chara/" + code + ".spriteatlas";
        const auto it = built.files.find("assets/" + Tarvel::AssetManager::SignText(name));
        // Stops here on a missing bundle, because the iterator is dereferenced next. The pose and
        // face checks only expect, so one run lists every missing name.
        ASSERT_NE(it, built.files.end());
        auto bundle = platform::engine::Bundle::FromBytes(it->second, name);
        bundles.push_back(bundle);
        // Loaded as the game's loader does: the model data and the atlas by
        // the same name.
        const auto text = bundle->Load<platform::engine::TextAsset>(code);
        const auto atlas = bundle->Load<platform::skeleton::AtlasAsset>(code);
        ASSERT_TRUE(text && atlas);
        const auto model = CharacterModelData::FromJson(text->Text(), atlas);
        for (const std::string& m : used) EXPECT_TRUE(model->Motions().count(m)) << m;
        for (const std::string& f : faces[code]) EXPECT_TRUE(model->Faces().count(f)) << f;
        models[code] = model;
    }

    // One of them drawn, speaking: the open mouth changes the picture.
    platform::engine::Engine::Reset();
    platform::render::RenderServer::Reset();
    platform::render::RenderServer::Install();
    platform::engine::Application::SetScreenSize(200, 360);
    // The loader refers to the local map of models, so it must be replaced before this test
    // returns. An unknown code gives null.
    CharacterModel::SetLoader([&](const std::string& code) {
        auto it = models.find(code);
        return it == models.end() ? nullptr : it->second;
    });
    auto* camera =
        platform::engine::Engine::CreateObject("Camera")->AddComponent<platform::engine::Camera>();
    camera->SetBackgroundColor({1, 1, 1, 1});
    // The size is half the view height: centred at 3.6, the view runs from 0 to 7.2, which on 360
    // rows is 50 pixels per unit.
    camera->SetOrthographicSize(3.6f);
    camera->Object().GetTransform().SetPosition({0, 3.6f, -10});
    auto* ren = platform::engine::Engine::CreateObject("ren")->AddComponent<CharacterModel>();
    ren->Load("ren");
    ren->SetMotion({"", "laugh", "smile"});
    platform::engine::Engine::Frame();
    // Taken before the lips move, as the reference for the second capture one frame later.
    const auto closed = platform::render::Capture::Screen();
    ren->SetLipMove(true);
    platform::engine::Engine::Frame();
    // Without an open mouth in this very frame, a difference between the captures would prove
    // nothing about speaking.
    ASSERT_TRUE(ren->IsMouthOpen());
    const auto open = platform::render::Capture::Screen();
    platform::render::Capture::WritePng(*open, ::testing::TempDir() + "story_ren.png");
    int differ = 0, coloured = 0;
    for (int y = 0; y < open->Height(); ++y)
        for (int x = 0; x < open->Width(); ++x) {
            const auto a = open->GetPixel(x, y), b = closed->GetPixel(x, y);
            // The comparison adds 0 or 1, so a pixel counts once however many of its channels
            // differ.
            differ += a.r != b.r || a.g != b.g || a.b != b.b;
            // The background is white, so a channel below 0.9 marks a pixel of the figure.
            coloured += a.r < 0.9f || a.g < 0.9f || a.b < 0.9f;
        }
    EXPECT_GT(differ, 20);                                    // the mouth
    // For a capture of 200 by 360 this asks for more than 14400 of the 72000 pixels.
    EXPECT_GT(coloured, open->Width() * open->Height() / 5);  // a figure, not a dot
    // Removes the loader while the map it refers to still exists, then puts the shared engine,
    // render and screen state back for the tests that follow.
    CharacterModel::SetLoader({});
    platform::engine::Engine::Reset();
    platform::render::RenderServer::Reset();
    platform::engine::Application::ResetSettings();
    Tarvel::Content::ReleaseArt();
}

}  // namespace
}  // namespace contenttest
