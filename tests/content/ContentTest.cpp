// The sample content builds into a folder the server can serve: every manifest
// entry names its file by Sign, every bundle opens, the story scripts use every
// command, and --check sees exactly what changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/assets/AssetManager.h"
#include "data/records/Item.h"
#include "data/records/ServerPayload.h"
#include "foundation/Config.h"
#include "platform/engine/Bundle.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/skeleton/SkeletonData.h"
#include "serialization/Serializer.h"
#include "tools/content/Art.h"
#include "tools/content/ContentBuilder.h"

namespace contenttest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class Content : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        resources_ = fs::path(TARVEL_SOURCE_DIR) / "resources";
        Tarvel::Config::Instance().LoadFile(resources_ / "config/default.json");
        platform::skeleton::RegisterAssetTypes();
        built_ = new Tarvel::Content::BuiltContent(Tarvel::Content::BuildContent(resources_));
    }
    static void TearDownTestSuite() {
        delete built_;
        built_ = nullptr;
        Tarvel::Content::ReleaseArt();
    }
    static Json Manifest() {
        const auto& b = built_->files.at("manifest.json");
        return Json::parse(std::string(b.begin(), b.end()));
    }
    static inline fs::path resources_;
    static inline Tarvel::Content::BuiltContent* built_ = nullptr;
};

TEST_F(Content, EveryManifestEntryIsItsSignedFileAndEveryBundleOpens) {
    const Json entries = Manifest().at("entries");
    ASSERT_GT(entries.size(), 50u);
    std::set<int> categories;
    for (const Json& e : entries) {
        const std::string name = e.at("name");
        SCOPED_TRACE(name);
        EXPECT_EQ(e.at("key"), Tarvel::AssetManager::SignText(name));
        EXPECT_EQ(e.at("file"), "assets/" + e.at("key").get<std::string>());
        EXPECT_GT(e.at("version").get<int>(), 0);
        const auto& bytes = built_->files.at(e.at("file"));
        categories.insert(e.at("category").get<int>());
        if (e.at("category") == 0) continue;  // game tables are raw bytes
        const auto bundle = platform::engine::Bundle::FromBytes(bytes, name);
        ASSERT_NE(bundle, nullptr);
    }
    EXPECT_EQ(categories, (std::set<int>{0, 1, 3, 4, 5}));
    for (const char* name :
         {"se_tap.mp3", "bgm/bg_daily.mp3", "shop.bytes", "Item/ItemShopAvatar.prefab",
          "Map/apple_tree.spriteatlas", "BackGround/bg_login.png"})
        EXPECT_TRUE(built_->files.count("assets/" + Tarvel::AssetManager::SignText(name))) << name;
}

TEST_F(Content, ServerTablesDecodeAndNameKnownItems) {
    const auto items = Tarvel::LZ4MessagePackSerializer::Deserialize<Tarvel::Array<Data::Item>>(
        built_->files.at("tables/shop.bytes"));
    std::set<std::string> codes = {"coin",     "gem",      "exp",     "ticket_a",
                                   "ticket_b", "ticket_c", "ticket_d"};
    for (const auto& i : *items) codes.insert(i.Code.str());
    const auto deco = Tarvel::LZ4MessagePackSerializer::Deserialize<Tarvel::Array<Data::Gacha>>(
        built_->files.at("tables/gacha/Deco.bytes"));
    ASSERT_FALSE(deco->empty());
    for (const auto& g : *deco) EXPECT_TRUE(codes.count(g.Code.str())) << g.Code;
    const auto story = Tarvel::LZ4MessagePackSerializer::Deserialize<Tarvel::Array<Data::Gacha>>(
        built_->files.at("tables/gacha/Story.bytes"));
    for (const auto& g : *story)
        EXPECT_TRUE(
            fs::exists(resources_ / "data/Chapter" / (std::to_string(g.ChapterId) + ".bytes")));
    const auto bonus = Tarvel::LZ4MessagePackSerializer::Deserialize<Tarvel::Array<Data::Bonus>>(
        built_->files.at("tables/loginbonus.bytes"));
    ASSERT_EQ(bonus->size(), 7u);
    for (const auto& d : *bonus) EXPECT_TRUE(codes.count(d.Present->front().Code.str()));
    const auto banners = Tarvel::MessagePackSerializer::Deserialize<Tarvel::Array<Data::Banner>>(
        built_->files.at("banner/banners.bin"));
    for (const auto& b : *banners) EXPECT_TRUE(built_->files.count(b.Url.str())) << b.Url;
}

TEST_F(Content, StoryScriptsUseEveryCommandAndEveryAfterStoryHasItsChapter) {
    std::set<std::string> commands;
    bool choice = false, timedBlack = false, delayedSe = false;
    for (const auto& f : fs::directory_iterator(resources_ / "data/json/Chapter")) {
        const Json c = Json::parse(std::ifstream(f.path()));
        for (const Json& d : c.at("Documents")) {
            if (d["PopupName"].is_string()) {
                const std::string p = d["PopupName"];
                commands.insert(p.substr(0, p.find('_')) +
                                (p.rfind("par_", 0) == 0 ? p.substr(3) : ""));
            }
            choice |=
                d["Text"].get<std::string>().find(":") != std::string::npos && d["SelectNo"] == 0;
            timedBlack |= d["Background"].is_string() &&
                          d["Background"].get<std::string>().rfind("black|", 0) == 0;
            delayedSe |=
                d["Se"].is_string() && d["Se"].get<std::string>().find('|') != std::string::npos;
        }
    }
    for (const char* c :
         {"book", "drug", "org", "par_smoke", "par_hitOrange", "par_slashBlue", "pop", "dark"})
        EXPECT_TRUE(commands.count(c)) << c;
    EXPECT_TRUE(choice && timedBlack && delayedSe);
    const Json after = Json::parse(std::ifstream(resources_ / "data/json/Love/AfterStory.json"));
    std::set<std::string> heroes;
    for (const Json& row : after) {
        heroes.insert(row["Code"].get<std::string>());
        EXPECT_TRUE(fs::exists(resources_ / "data/Chapter" /
                               (std::to_string(row["ChapterId"].get<int>()) + ".bytes")));
    }
    EXPECT_EQ(heroes, (std::set<std::string>{"org", "mio", "ren"}));
}

TEST_F(Content, CheckReportsExactlyWhatChanged) {
    const fs::path out =
        fs::temp_directory_path() / ("tarvel-content-test-" + std::to_string(::getpid()));
    fs::remove_all(out);
    EXPECT_EQ(Tarvel::Content::WriteContent(*built_, out), built_->files.size());
    EXPECT_TRUE(Tarvel::Content::CheckContent(*built_, out).empty());
    EXPECT_EQ(Tarvel::Content::WriteContent(*built_, out), 0u);
    std::ofstream(out / "tables/shop.bytes") << "changed";
    std::ofstream(out / "assets/stale") << "old";
    fs::remove(out / "banner/banners.bin");
    const auto problems = Tarvel::Content::CheckContent(*built_, out);
    EXPECT_EQ(std::set<std::string>(problems.begin(), problems.end()),
              (std::set<std::string>{"out of date: tables/shop.bytes",
                                     "missing: banner/banners.bin", "left over: assets/stale"}));
    EXPECT_EQ(Tarvel::Content::WriteContent(*built_, out), 2u);
    EXPECT_FALSE(fs::exists(out / "assets/stale"));
    EXPECT_TRUE(Tarvel::Content::CheckContent(*built_, out).empty());
    fs::remove_all(out);
}

// The farm's buildings, boards, obstacles, locked land and decorations: each
// item has its template, and the skeleton data of its bundle knows every
// animation its template's skeletons are asked to play.
TEST_F(Content, MapObjectTemplatesAndTheirAnimations) {
    struct Case {
        const char* code;
        const char* component;
        std::set<std::string> animations;
    };
    const Case cases[] = {
        {"silo", "Silo", {"1wait", "2dev"}},
        {"warehouse", "Warehouse", {"1wait", "2dev"}},
        {"home", "Home", {"1wait", "challenge"}},
        {"mailbox", "Mailbox", {"1wait"}},
        {"bell", "Bell", {"1wait"}},
        {"wagon", "Wagon", {"1wait"}},
        {"wish_board", "QuestBoard", {"1wait", "2transport", "3reward", "4happy"}},
        {"multi_board",
         "MissionBoard",
         {"1wait", "2transport", "3reward", "1koujichu4", "2complete4", "3open4"}},
        {"smallrock_a", "Obstacle", {"1wait", "2remove"}},
        {"tree_a", "Obstacle", {"1wait", "2remove"}},
        {"mushroom_a", "Obstacle", {"1wait", "2remove"}},
        {"grass_land", "Tuple", {"1wait", "2remove"}},
        {"bench", "Deco", {"1wait"}},
        {"flower_bed", "Deco", {"1wait"}},
        {"deco_sweets_cake", "Deco", {"1wait"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const Json t = Json::parse(
            std::ifstream(resources_ / "templates/map" / (std::string(c.code) + ".json")));
        EXPECT_EQ(t.at("components").at(0).at("type"), c.component);
        const std::string name = std::string("Map/") + c.code + ".spriteatlas";
        const auto it = built_->files.find("assets/" + Tarvel::AssetManager::SignText(name));
        ASSERT_NE(it, built_->files.end());
        const auto bundle = platform::engine::Bundle::FromBytes(it->second, name);
        ASSERT_NE(bundle, nullptr);
        const auto skeleton = bundle->Load<platform::skeleton::SkeletonData>(c.code);
        ASSERT_NE(skeleton, nullptr);
        for (const auto& a : c.animations) EXPECT_NE(skeleton->FindAnimation(a), nullptr) << a;
        if (std::string(c.code) == "home") {
            EXPECT_NE(skeleton->FindSkin("normal"), nullptr);
            EXPECT_NE(skeleton->FindSkin("event"), nullptr);
        }
        for (const Json& child : t.at("children")) {
            for (const Json& comp : child.at("components")) {
                if (comp.at("type") != "SkeletonAnimation" || !comp.contains("skeletonData"))
                    continue;
                EXPECT_EQ(comp.at("skeletonData"), std::string("Map/") + c.code);
                if (comp.contains("animation")) {
                    EXPECT_NE(skeleton->FindAnimation(comp.at("animation").get<std::string>()),
                              nullptr);
                }
            }
        }
    }
}

// Every skeleton a map template names decodes from its bundle with the
// template's animation, and shows a picture of its own in that animation.
TEST_F(Content, EveryTemplateSkeletonDecodesAndDrawsAPicture) {
    std::size_t named = 0;
    for (const auto& file : fs::directory_iterator(resources_ / "templates/map")) {
        const Json t = Json::parse(std::ifstream(file.path()));
        std::vector<const Json*> stack = {&t};
        while (!stack.empty()) {
            const Json& node = *stack.back();
            stack.pop_back();
            if (node.contains("children"))
                for (const Json& c : node.at("children")) stack.push_back(&c);
            for (const Json& comp : node.value("components", Json::array())) {
                if (comp.at("type") != "SkeletonAnimation" || !comp.contains("skeletonData"))
                    continue;
                const std::string name = comp.at("skeletonData");
                SCOPED_TRACE(file.path().filename().string() + ": " + name);
                ++named;
                const auto it = built_->files.find(
                    "assets/" + Tarvel::AssetManager::SignText(name + ".spriteatlas"));
                ASSERT_NE(it, built_->files.end());
                const auto bundle = platform::engine::Bundle::FromBytes(it->second, name);
                ASSERT_NE(bundle, nullptr);
                const auto data = bundle->Load<platform::skeleton::SkeletonData>(
                    platform::engine::AssetNames::LastSegment(name));
                ASSERT_NE(data, nullptr);
                platform::skeleton::Skeleton skeleton(data);
                if (comp.contains("animation")) {
                    const auto* anim = data->FindAnimation(comp.at("animation").get<std::string>());
                    ASSERT_NE(anim, nullptr);
                    platform::skeleton::AnimationState state(data);
                    state.SetAnimation(anim->name, true);
                    state.Apply(skeleton);
                }
                const auto* body = skeleton.FindSlot("body");
                ASSERT_NE(body, nullptr);
                ASSERT_NE(body->attachment, nullptr);
                EXPECT_NE(body->attachment->texture, nullptr);
                EXPECT_GT(body->attachment->width, 0.5f);
            }
        }
    }
    EXPECT_GT(named, 40u);
}

// Fruit and product pictures for the product places.
// The title's built-in atlas is what the tool draws today (run
// `tarvel-content --title-art` after changing its art), and names the
// sprites the title layout uses.
TEST_F(Content, TheShippedTitleArtIsTheDrawnOne) {
    const auto art = Tarvel::Content::BuildTitleArt(resources_);
    for (const char* rel : {"ui/title.png", "ui/title.json"}) {
        std::ifstream in(resources_ / "atlases" / rel, std::ios::binary);
        const std::vector<std::uint8_t> shipped((std::istreambuf_iterator<char>(in)),
                                                std::istreambuf_iterator<char>());
        EXPECT_TRUE(shipped == art.files.at(rel)) << rel << " is out of date";
    }
    const Json atlas = Json::parse(std::ifstream(resources_ / "atlases/ui/title.json"));
    std::vector<std::string> names;
    for (const Json& sprite : atlas.at("sprites")) names.push_back(sprite.at("name"));
    EXPECT_EQ(names, (std::vector<std::string>{"keyart", "logo", "sparkle"}));
}

TEST_F(Content, SlotAtlasHoldsProductAndFruitPictures) {
    const auto& bytes =
        built_->files.at("assets/" + Tarvel::AssetManager::SignText("Slot/Atlas.spriteatlas"));
    const auto bundle = platform::engine::Bundle::FromBytes(bytes, "Slot/Atlas");
    ASSERT_NE(bundle, nullptr);
    const auto atlas = bundle->Load<platform::skeleton::AtlasAsset>("Atlas");
    ASSERT_NE(atlas, nullptr);
    for (const char* region : {"apple", "img_tree_apple", "egg", "milk"})
        EXPECT_NE(atlas->GetAtlas().FindRegion(region), nullptr) << region;
    const auto& page = *atlas->Materials().at(0).mainTexture;
    const auto* apple = atlas->GetAtlas().FindRegion("apple");
    ASSERT_NE(apple, nullptr);
    // The picture is drawn: its centre is not transparent.
    EXPECT_GT(page.GetPixel32(apple->x + apple->width / 2,
                              page.Height() - 1 - (apple->y + apple->height / 2))
                  .a,
              0);
}

}  // namespace
}  // namespace contenttest

namespace contenttest {
namespace {

// The animation names and product places of a map object's skeleton.
std::pair<std::set<std::string>, std::vector<std::string>> SkeletonList(
    const Tarvel::Content::BuiltContent& built, const std::string& code) {
    const auto& bytes =
        built.files.at("assets/" + Tarvel::AssetManager::SignText("Map/" + code + ".spriteatlas"));
    const auto bundle = platform::engine::Bundle::FromBytes(bytes, code);
    const auto data = bundle ? bundle->Load<platform::skeleton::SkeletonData>(code) : nullptr;
    EXPECT_NE(data, nullptr) << code;
    std::set<std::string> names;
    std::vector<std::string> slots;
    if (!data) return {names, slots};
    for (const auto& a : data->Animations()) names.insert(a.name);
    for (const auto& s : data->Slots())
        if (s.name.rfind("empty", 0) == 0) slots.push_back(s.name);
    return {names, slots};
}

TEST_F(Content, ProductionObjectsListTheirAnimationsAndProductPlaces) {
    const auto has = [](const std::set<std::string>& names,
                        std::initializer_list<const char*> want) {
        for (const char* n : want) EXPECT_TRUE(names.count(n)) << n;
    };
    const auto [field, fieldSlots] = SkeletonList(*built_, "field");
    has(field,
        {"null", "seed", "wheat1bud", "wheat2grow", "wheat3young", "wheat4aging", "wheat5harvest"});
    const auto [tree, treeSlots] = SkeletonList(*built_, "apple_tree");
    has(tree, {"0null", "1plant", "2bud", "3grow", "4harvest", "5wither", "6none", "7remove"});
    EXPECT_EQ(treeSlots, (std::vector<std::string>{"empty1", "empty2", "empty3", "empty4"}));
    const auto [cow, cowSlots] = SkeletonList(*built_, "cow");
    has(cow, {"1wait", "2making", "3harvest"});
    const auto [barn, barnSlots] = SkeletonList(*built_, "cow_house");
    has(barn, {"1wait", "1koujichu3", "2complete3", "3open3"});
    const auto [bakery, bakerySlots] = SkeletonList(*built_, "bakery_house");
    has(bakery, {"1wait", "2making", "1koujichu3", "2complete3", "3open3"});
    EXPECT_EQ(bakerySlots.size(), 5u);
    // A one-per-farm producer builds with the same names whatever its size.
    const auto [beach, beachSlots] = SkeletonList(*built_, "beach");
    has(beach, {"0nouse", "1wait", "2making", "3reward", "1koujichu4", "2complete4", "3open4"});
    EXPECT_FALSE(beach.count("1koujichu5"));
    EXPECT_EQ(beachSlots.size(), 4u);
}

}  // namespace
}  // namespace contenttest
