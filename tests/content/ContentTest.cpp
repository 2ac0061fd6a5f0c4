// The sample content builds into a folder the server can serve: every manifest
// entry names its file by Sign, every bundle opens, the story scripts use every
// command, and --check sees exactly what changed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/assets/AssetManager.h"
#include "data/DataExRows.h"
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

// Builds the whole content once for the suite and keeps it in memory. The tests share the one
// result, so a test must read it and not change it.
class Content : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        resources_ = fs::path(TARVEL_SOURCE_DIR) / "resources";
        // The configuration and the skeleton asset types are set up before the build; the tests
        // below decode skeletons and atlases from the built bundles.
        Tarvel::Config::Instance().LoadFile(resources_ / "config/default.json");
        platform::skeleton::RegisterAssetTypes();
        // The fixture owns this pointer: it is created once here and deleted in TearDownTestSuite.
        built_ = new Tarvel::Content::BuiltContent(Tarvel::Content::BuildContent(resources_));
    }
    static void TearDownTestSuite() {
        delete built_;
        built_ = nullptr;
        Tarvel::Content::ReleaseArt();
    }
    // Parses the manifest anew on each call. A build without one makes at() throw, which fails the
    // calling test.
    static Json Manifest() {
        const auto& b = built_->files.at("manifest.json");
        return Json::parse(std::string(b.begin(), b.end()));
    }
    static inline fs::path resources_;
    static inline Tarvel::Content::BuiltContent* built_ = nullptr;
};

TEST_F(Content, EveryManifestEntryIsItsSignedFileAndEveryBundleOpens) {
    // Copies the entries out, because at() returns a reference into the temporary that Manifest()
    // gives back.
    const Json entries = Manifest().at("entries");
    // A lower bound, so that an empty or badly shortened manifest cannot pass by giving the loop
    // nothing to check.
    ASSERT_GT(entries.size(), 50u);
    std::set<int> categories;
    for (const Json& e : entries) {
        const std::string name = e.at("name");
        SCOPED_TRACE(name);
        // The name determines the rest: its signature is the key, and "assets/" plus the key is
        // the file.
        EXPECT_EQ(e.at("key"), Tarvel::AssetManager::SignText(name));
        EXPECT_EQ(e.at("file"), "assets/" + e.at("key").get<std::string>());
        EXPECT_GT(e.at("version").get<int>(), 0);
        // A manifest entry whose file was not built makes at() throw, and the trace above names
        // the entry.
        const auto& bytes = built_->files.at(e.at("file"));
        // Recorded before the skip below, otherwise category 0 would be missing from the
        // comparison after the loop.
        categories.insert(e.at("category").get<int>());
        if (e.at("category") == 0) continue;  // game tables are raw bytes
        const auto bundle = platform::engine::Bundle::FromBytes(bytes, name);
        ASSERT_NE(bundle, nullptr);
    }
    // An exact comparison: a category that disappears fails, and so does a new one, such as 2,
    // until it is added here.
    EXPECT_EQ(categories, (std::set<int>{0, 1, 3, 4, 5}));
    // One sample each of several asset kinds, looked up by signed name without going through the
    // manifest.
    for (const char* name :
         {"se_tap.mp3", "bgm/bg_daily.mp3", "shop.bytes", "Item/ItemShopAvatar.prefab",
          "Map/apple_tree.spriteatlas", "BackGround/bg_login.png"})
        EXPECT_TRUE(built_->files.count("assets/" + Tarvel::AssetManager::SignText(name))) << name;
}

// Decodes the tables as a client would and checks that their cross-references lead somewhere: draw
// and bonus codes to items, story draws to chapter files, and banners to built files.
TEST_F(Content, ServerTablesDecodeAndNameKnownItems) {
    const auto items = Tarvel::LZ4MessagePackSerializer::Deserialize<Tarvel::Array<Data::Item>>(
        built_->files.at("tables/shop.bytes"));
    // These seven codes are accepted without a row in the shop table; the other known codes come
    // from its rows.
    std::set<std::string> codes = {"coin",     "gem",      "exp",     "ticket_a",
                                   "ticket_b", "ticket_c", "ticket_d"};
    for (const auto& i : *items) codes.insert(i.Code.str());
    const auto deco = Tarvel::LZ4MessagePackSerializer::Deserialize<Tarvel::Array<Data::Gacha>>(
        built_->files.at("tables/gacha/Deco.bytes"));
    ASSERT_FALSE(deco->empty());
    for (const auto& g : *deco) EXPECT_TRUE(codes.count(g.Code.str())) << g.Code;
    const auto story = Tarvel::LZ4MessagePackSerializer::Deserialize<Tarvel::Array<Data::Gacha>>(
        built_->files.at("tables/gacha/Story.bytes"));
    // A story draw refers to a chapter by number: ChapterId 12 would need data/Chapter/12.bytes.
    for (const auto& g : *story)
        EXPECT_TRUE(
            fs::exists(resources_ / "data/Chapter" / (std::to_string(g.ChapterId) + ".bytes")));
    const auto bonus = Tarvel::LZ4MessagePackSerializer::Deserialize<Tarvel::Array<Data::Bonus>>(
        built_->files.at("tables/loginbonus.bytes"));
    ASSERT_EQ(bonus->size(), 12u);  // the beginner series (5 days) and the daily one (7)
    // Looks at the first present of each day, so the list must not be empty and further presents
    // are not checked.
    for (const auto& d : *bonus) EXPECT_TRUE(codes.count(d.Present->front().Code.str()));
    // Banners are read with the plain serializer, not the LZ4 one used for the tables above.
    const auto banners = Tarvel::MessagePackSerializer::Deserialize<Tarvel::Array<Data::Banner>>(
        built_->files.at("banner/banners.bin"));
    // The banner's Url is itself the path of a file in the build, so it is looked up without
    // signing.
    for (const auto& b : *banners) EXPECT_TRUE(built_->files.count(b.Url.str())) << b.Url;
}

// The album's section and event pictures and its character cards' atlas, and
// the login bonus scene with its hostess, ship with the content.
TEST_F(Content, TheAlbumPicturesAndTheLoginBonusHostessShip) {
    // Returns null for a file that was not built, so the expectation can name the picture instead
    // of ending in an exception from at(). The return type is written out because the two returns
    // differ in type.
    const auto bundle = [](const std::string& name) -> std::shared_ptr<platform::engine::Bundle> {
        auto it = built_->files.find("assets/" + Tarvel::AssetManager::SignText(name));
        if (it == built_->files.end()) return nullptr;
        return platform::engine::Bundle::FromBytes(it->second, name);
    };
    // A failed read is reported with its name first; parsing the bytes left empty then throws and
    // ends the test.
    const auto read = [](platform::engine::Bundle& b, const std::string& name) {
        platform::engine::AssetBytes bytes;
        EXPECT_TRUE(b.ReadBytes(name, bytes)) << name;
        return Json::parse(std::string(bytes.begin(), bytes.end()));
    };
    // Kept in a variable because the loop runs over a reference into it; at() on a temporary would
    // leave that reference dangling.
    const Json main = Json::parse(std::ifstream(resources_ / "data/json/Story/MainStory.json"));
    // Section Id 1 must ship as "Album/mainstory1_jp.png", the form of name that SetPicture takes
    // without its extension.
    for (const Json& section : main.at("Sections")) {
        const std::string name =
            "Album/mainstory" + std::to_string(section.at("Id").get<int>()) + "_jp.png";
        EXPECT_NE(bundle(name), nullptr) << name;
    }
    for (const Json& e : Json::parse(std::ifstream(resources_ / "data/json/events.json"))) {
        const std::string name = "Album/" + e.at("Code").get<std::string>() + "_jp.png";
        EXPECT_NE(bundle(name), nullptr) << name;
    }
    // Every character card of the album's layout finds its portrait.
    auto chara = bundle("UI/Album/chara.prefab");
    ASSERT_NE(chara, nullptr);
    std::set<std::string> portraits;
    const Json layout = read(*chara, "chara");
    for (const Json& sprite : layout.at("sprites"))
        portraits.insert(sprite.at("name").get<std::string>());
    const Json album = Json::parse(std::ifstream(resources_ / "layouts/ui/Screens/AlbumUI.json"));
    int cards = 0;
    // Walks the layout tree depth first. It is a std::function captured by reference, because a
    // lambda held in auto could not call itself by name.
    std::function<void(const Json&)> walk = [&](const Json& node) {
        // Missing "components" or "children" read as empty arrays, so leaves and plain nodes need
        // no special case.
        for (const Json& c : node.value("components", Json::array()))
            if (c.value("atlas", std::string()) == "UI/Album/chara") {
                ++cards;
                EXPECT_TRUE(portraits.count(c.at("sprite").get<std::string>())) << c.at("sprite");
            }
        for (const Json& child : node.value("children", Json::array())) walk(child);
    };
    walk(album);
    // The exact count also proves that the walk found the cards; with none found, the portrait
    // checks would pass without having run.
    EXPECT_EQ(cards, 6);
    // The hostess: a character model in "CharaA", under its own camera.
    auto scene = bundle("LoginBonus.scene");
    ASSERT_NE(scene, nullptr);
    const Json roots = read(*scene, "Scenes/LoginBonus.scene");
    // Points into roots, which therefore has to stay alive until the checks below are done.
    const Json* hostess = nullptr;
    for (const Json& r : roots)
        if (r.value("name", std::string()) == "CharaA") hostess = &r;
    ASSERT_NE(hostess, nullptr);
    // Positions matter here: the camera must be the root's first component, and the model the
    // first component of its first child.
    EXPECT_EQ(hostess->at("components").at(0).at("type"), "Camera");
    EXPECT_EQ(hostess->at("children").at(0).at("components").at(0).at("type"), "CharacterModel");
}

// Gathers the commands used across all chapter scripts and compares them with the ones the game
// has to show, so one script need not use them all.
TEST_F(Content, StoryScriptsUseEveryCommandAndEveryAfterStoryHasItsChapter) {
    std::set<std::string> commands;
    bool choice = false, timedBlack = false, delayedSe = false;
    // The files come in no fixed order, so results are collected in a set and in flags that once
    // set stay set.
    for (const auto& f : fs::directory_iterator(resources_ / "data/json/Chapter")) {
        const Json c = Json::parse(std::ifstream(f.path()));
        for (const Json& d : c.at("Documents")) {
            // A document must carry this key even when it is unused, with null as its value:
            // operator[] on a const object does not allow a missing key.
            if (d["PopupName"].is_string()) {
                const std::string p = d["PopupName"];
                // Reduces a popup name to its command. "book_1" becomes "book" and "pop" stays
                // "pop", while for particles the rest is put back, so "par_smoke" remains
                // "par_smoke" and the effects can be told apart.
                commands.insert(p.substr(0, p.find('_')) +
                                (p.rfind("par_", 0) == 0 ? p.substr(3) : ""));
            }
            // A choice is a text containing ":" in a document whose SelectNo is 0.
            choice |=
                d["Text"].get<std::string>().find(":") != std::string::npos && d["SelectNo"] == 0;
            // A timed black screen starts with "black|"; plain "black" does not count.
            timedBlack |= d["Background"].is_string() &&
                          d["Background"].get<std::string>().rfind("black|", 0) == 0;
            // For sounds the bar may stand anywhere in the value, since a name comes before it.
            delayedSe |=
                d["Se"].is_string() && d["Se"].get<std::string>().find('|') != std::string::npos;
        }
    }
    // A minimum, not an exact list: scripts may use further commands without failing here.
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
    // Several rows of one character collapse into one entry. ShopUI looks for a cell named
    // "afterstory_" plus this code, so a character added here needs such a cell as well.
    EXPECT_EQ(heroes, (std::set<std::string>{"org", "mio", "ren"}));
}

// Takes a folder through its life: a first write, a repeated write, three kinds of damage, a
// report and a repair.
TEST_F(Content, CheckReportsExactlyWhatChanged) {
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path out =
        fs::temp_directory_path() / ("tarvel-content-test-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, as the first write below must
    // count every file.
    fs::remove_all(out);
    EXPECT_EQ(Tarvel::Content::WriteContent(*built_, out), built_->files.size());
    EXPECT_TRUE(Tarvel::Content::CheckContent(*built_, out).empty());
    // A repeated write touches nothing, because files that already match are not written again.
    EXPECT_EQ(Tarvel::Content::WriteContent(*built_, out), 0u);
    // Three kinds of difference: altered bytes, an extra file and a missing one. The temporary
    // streams close at the end of their statements, so the changes are on disk before the check
    // reads them.
    std::ofstream(out / "tables/shop.bytes") << "changed";
    std::ofstream(out / "assets/stale") << "old";
    fs::remove(out / "banner/banners.bin");
    const auto problems = Tarvel::Content::CheckContent(*built_, out);
    // Compared as sets, because the order of the reports does not matter.
    EXPECT_EQ(std::set<std::string>(problems.begin(), problems.end()),
              (std::set<std::string>{"out of date: tables/shop.bytes",
                                     "missing: banner/banners.bin", "left over: assets/stale"}));
    // Two files are written, the altered table and the missing banner list. Removing the stale
    // file is not counted but is checked on the next line.
    EXPECT_EQ(Tarvel::Content::WriteContent(*built_, out), 2u);
    EXPECT_FALSE(fs::exists(out / "assets/stale"));
    EXPECT_TRUE(Tarvel::Content::CheckContent(*built_, out).empty());
    fs::remove_all(out);
}

// The farm's buildings, boards, obstacles, locked land and decorations: each
// item has its template, and the skeleton data of its bundle knows every
// animation its template's skeletons are asked to play.
TEST_F(Content, MapObjectTemplatesAndTheirAnimations) {
    // One expected map object. The code serves as template file name, bundle name and skeleton
    // name; component is the type of the template's first component, and animations is the least
    // the skeleton must offer.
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
        // For "bell" this reads templates/map/bell.json, and the bundle below is
        // "Map/bell.spriteatlas".
        const Json t = Json::parse(
            std::ifstream(resources_ / "templates/map" / (std::string(c.code) + ".json")));
        EXPECT_EQ(t.at("components").at(0).at("type"), c.component);
        const std::string name = std::string("Map/") + c.code + ".spriteatlas";
        const auto it = built_->files.find("assets/" + Tarvel::AssetManager::SignText(name));
        // An ASSERT ends the whole test, not just this case, because the next line dereferences
        // the iterator. The trace names the case that stopped it.
        ASSERT_NE(it, built_->files.end());
        const auto bundle = platform::engine::Bundle::FromBytes(it->second, name);
        ASSERT_NE(bundle, nullptr);
        const auto skeleton = bundle->Load<platform::skeleton::SkeletonData>(c.code);
        ASSERT_NE(skeleton, nullptr);
        for (const auto& a : c.animations) EXPECT_NE(skeleton->FindAnimation(a), nullptr) << a;
        // The home is the one case that also needs two skins.
        if (std::string(c.code) == "home") {
            EXPECT_NE(skeleton->FindSkin("normal"), nullptr);
            EXPECT_NE(skeleton->FindSkin("event"), nullptr);
        }
        // Looks at the direct children only; the next test descends through the whole template.
        for (const Json& child : t.at("children")) {
            for (const Json& comp : child.at("components")) {
                if (comp.at("type") != "SkeletonAnimation" || !comp.contains("skeletonData"))
                    continue;
                // The patch's watering parts have skeletons of their own.
                static const std::map<std::string, std::string> effects = {
                    {"joro", "Map/watering_can"}, {"spray", "Map/water_spray"}};
                const auto effect = effects.find(child.at("name").get<std::string>());
                // The exception holds for the grass patch alone. Its effect parts are checked
                // against their own skeleton and then skipped, since their animations are not in
                // the patch's skeleton.
                if (std::string(c.code) == "grass_land" && effect != effects.end()) {
                    EXPECT_EQ(comp.at("skeletonData"), effect->second);
                    continue;
                }
                EXPECT_EQ(comp.at("skeletonData"), std::string("Map/") + c.code);
                // The animation is optional in a template, but one that is named must exist in the
                // skeleton.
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
    // Counts the skeletons visited, so the test can tell at its end that the walk found something.
    std::size_t named = 0;
    for (const auto& file : fs::directory_iterator(resources_ / "templates/map")) {
        const Json t = Json::parse(std::ifstream(file.path()));
        // An explicit stack of nodes still to visit. The pointers lead into t, which outlives the
        // loop.
        std::vector<const Json*> stack = {&t};
        while (!stack.empty()) {
            // The reference stays valid after pop_back, because it names the node inside t and not
            // the stack's element.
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
                // The bundle is found by the full name but the skeleton by its last part:
                // "Map/watering_can" loads "watering_can".
                const auto data = bundle->Load<platform::skeleton::SkeletonData>(
                    platform::engine::AssetNames::LastSegment(name));
                ASSERT_NE(data, nullptr);
                platform::skeleton::Skeleton skeleton(data);
                // With an animation named, the skeleton is posed by it with no time advanced;
                // without one, the newly built skeleton is checked as it stands.
                if (comp.contains("animation")) {
                    const auto* anim = data->FindAnimation(comp.at("animation").get<std::string>());
                    ASSERT_NE(anim, nullptr);
                    platform::skeleton::AnimationState state(data);
                    state.SetAnimation(anim->name, true);
                    state.Apply(skeleton);
                }
                // Each skeleton named by a map template needs a slot called "body", and it must
                // still hold an attachment after the animation is applied, as an animation can
                // clear it.
                const auto* body = skeleton.FindSlot("body");
                ASSERT_NE(body, nullptr);
                ASSERT_NE(body->attachment, nullptr);
                EXPECT_NE(body->attachment->texture, nullptr);
                // Keeps an attachment of almost no width from counting as a picture.
                EXPECT_GT(body->attachment->width, 0.5f);
            }
        }
    }
    // Fails if the templates move or their keys change, when the loops would otherwise find
    // nothing and pass.
    EXPECT_GT(named, 40u);
}

// Fruit and product pictures for the product places.
// The built-in art is what the tool draws today (run `tarvel-content
// --title-art` after changing its art), and the title's atlas names the
// sprites the title layout uses.
TEST_F(Content, TheShippedTitleArtIsTheDrawnOne) {
    const auto art = Tarvel::Content::BuildTitleArt(resources_);
    // Named explicitly because the loop below compares only what was drawn, and would not notice a
    // picture that is no longer drawn.
    EXPECT_TRUE(art.files.count("atlases/ui/frame.png") && art.files.count("atlases/ui/white.png"));
    for (const auto& [rel, drawn] : art.files) {
        // Opened as binary to compare exact bytes. A missing file reads as empty and so is
        // reported as out of date too.
        std::ifstream in(resources_ / rel, std::ios::binary);
        const std::vector<std::uint8_t> shipped((std::istreambuf_iterator<char>(in)),
                                                std::istreambuf_iterator<char>());
        // Compared inside EXPECT_TRUE, which reports the file name; EXPECT_EQ would print the
        // bytes of both pictures.
        EXPECT_TRUE(shipped == drawn) << rel << " is out of date";
    }
    const Json atlas = Json::parse(std::ifstream(resources_ / "atlases/ui/title.json"));
    std::vector<std::string> names;
    for (const Json& sprite : atlas.at("sprites")) names.push_back(sprite.at("name"));
    // The order counts as well as the names, since these are vectors.
    EXPECT_EQ(names, (std::vector<std::string>{"keyart", "logo", "sparkle"}));
}

// Checks that the regions can be found by name and that one of them has visible pixels, since an
// atlas can list a region whose picture is blank.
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
    // An EXPECT, because ASSERT can only be used in functions that return void. The failure is
    // recorded here and the empty lists returned below keep the caller running.
    EXPECT_NE(data, nullptr) << code;
    std::set<std::string> names;
    std::vector<std::string> slots;
    if (!data) return {names, slots};
    for (const auto& a : data->Animations()) names.insert(a.name);
    // Product places are the slots whose names start with "empty", kept in the skeleton's own
    // order.
    for (const auto& s : data->Slots())
        if (s.name.rfind("empty", 0) == 0) slots.push_back(s.name);
    return {names, slots};
}

TEST_F(Content, ProductionObjectsListTheirAnimationsAndProductPlaces) {
    // Checks that the wanted names are present and lets further animations pass.
    const auto has = [](const std::set<std::string>& names,
                        std::initializer_list<const char*> want) {
        for (const char* n : want) EXPECT_TRUE(names.count(n)) << n;
    };
    const auto [field, fieldSlots] = SkeletonList(*built_, "field");
    has(field,
        {"null", "seed", "wheat1bud", "wheat2grow", "wheat3young", "wheat4aging", "wheat5harvest"});
    const auto [tree, treeSlots] = SkeletonList(*built_, "apple_tree");
    has(tree, {"0null", "1plant", "2bud", "3grow", "4harvest", "5wither", "6none", "7remove"});
    // Compared as a list, so the number of places, their names and their order are all fixed.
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
    // The names keep their ending 4; a variant ending in 5 would mean that the naming had changed.
    EXPECT_FALSE(beach.count("1koujichu5"));
    EXPECT_EQ(beachSlots.size(), 4u);
}

// The shipped starter farm: a new player finds obstacles, each cleared with a
// tool that can be dragged from its balloon and bought, a locked grass patch
// whose blocked cells are the 3x3 tiles it stands on and whose level comes
// after the first level with the watering tools it asks for granted by then,
// and the beach placed locked. Obstacles and the producer come only from
// here: a level-up grants neither.
TEST_F(Content, TheStarterFarmHoldsObstaclesALockedPatchAndTheLockedBeach) {
    const auto& bytes = built_->files.at("tables/starter.json");
    const Json starter = Json::parse(std::string(bytes.begin(), bytes.end()));
    const auto items = Tarvel::LZ4MessagePackSerializer::Deserialize<Tarvel::Array<Data::Item>>(
        built_->files.at("tables/shop.bytes"));
    std::map<std::string, Data::Item> byCode;
    // Indexed by code for the lookups below; of two rows with the same code, the later one would
    // remain.
    for (const auto& i : *items) byCode[i.Code.str()] = i;
    const Json levels = Json::parse(std::ifstream(resources_ / "data/json/levels.json"));
    // Counts what a player has been given by a level: the initial stock plus the grants up to and
    // including it. With an initial 1 and grants of 2 at level 3 and 4 at level 6, level 5 gives
    // 3.
    auto grantedBy = [&](const std::string& code, std::int64_t lv) {
        std::int64_t n = byCode.at(code).InitCount;
        for (const auto& l : *byCode.at(code).Levels)
            if (l.Lv <= lv) n += l.Grant;
        return n;
    };
    auto templateOf = [&](const std::string& code) {
        return Json::parse(std::ifstream(resources_ / "templates/map" / (code + ".json")));
    };

    int obstacles = 0, patches = 0, producers = 0;
    for (const Json& o : starter.at("Objects")) {
        const std::string code = o.at("Code");
        SCOPED_TRACE(code);
        ASSERT_TRUE(byCode.count(code));
        const Data::Item& item = byCode.at(code);
        const int x = o.at("Tile").at(0).get<int>(), y = o.at("Tile").at(1).get<int>();
        // Turns a tile into the cell grid, which is rotated against it: tile (5, 3) is cell (8,
        // -2). A step in x moves the cell by (1, -1) and a step in y by (1, 1).
        const int cellX = x + y, cellY = y - x;
        if (item.Category == Data::ItemCategory::Obstacle) {
            ++obstacles;
            const auto tools = Tarvel::DataEx::GetHelperCode(item);
            // Exactly one tool, because the lines below check the first one alone.
            ASSERT_EQ(tools.size(), 1u);
            const std::string tool = tools.front().str();
            EXPECT_TRUE(fs::exists(resources_ / "templates/map" / (tool + ".json"))) << tool;
            EXPECT_GT(byCode.at(tool).Gem, 0) << tool;  // the shortage dialog sells it
        } else if (item.Category == Data::ItemCategory::Tuple) {
            ++patches;
            const Json tuple = templateOf(code).at("components").at(0);
            ASSERT_EQ(tuple.at("type"), "Tuple");
            std::set<std::pair<int, int>> cells, tiles;
            for (const Json& c : tuple.at("LockField"))
                cells.insert({c.at("X").get<int>(), c.at("Y").get<int>()});
            // Applies the same conversion to the tile and its eight neighbours. From tile (5, 3),
            // dx 1 and dy -1 give tile (6, 2), and the formula yields its cell (8, -4).
            for (int dx = -1; dx <= 1; ++dx)
                for (int dy = -1; dy <= 1; ++dy) tiles.insert({cellX + dx + dy, cellY + dy - dx});
            // Set equality catches a blocked cell that is missing as well as one too many.
            EXPECT_EQ(cells, tiles);
            const std::int64_t lv = tuple.at("LevelData").at("Lv");
            const std::int64_t count = tuple.at("LevelData").at("ItemCount");
            // The patch must open after level 1 and no later than the last entry in levels.json,
            // which is taken to be the highest level.
            EXPECT_GT(lv, 1);
            EXPECT_LE(lv, levels.back().at("Lv").get<std::int64_t>());
            // Each tool is checked separately: the grants up to the unlock level must cover the
            // count the patch asks for, without buying more.
            for (const auto& tool : Tarvel::DataEx::GetHelperCode(Data::ItemCategory::Tuple))
                EXPECT_GE(grantedBy(tool.str(), lv), count) << tool;
        } else if (item.Category == Data::ItemCategory::Unique && item.Craftings) {
            // Counts a unique item only if it has craftings; other unique items on the farm pass
            // without a check.
            ++producers;
            EXPECT_FALSE(o.contains("Building"));  // placed locked, not under construction
            EXPECT_GT(item.Coin, 0);               // the unlock asks a price
        }
    }
    // These counts also show that the branches above ran. Obstacles may be added freely, while a
    // second patch or producer needs a change here.
    EXPECT_GE(obstacles, 3);
    EXPECT_EQ(patches, 1);
    EXPECT_EQ(producers, 1);
}

}  // namespace
}  // namespace contenttest
