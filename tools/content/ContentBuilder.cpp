/*
 * Turns the resources tree into the downloadable sample content and keeps an output directory in
 * step with it. One Builder holds a run's state: story references and the item table are gathered
 * first, then the drawing steps turn them into bundles that Asset registers in the manifest. Some
 * files for the server side go straight into the output map without a manifest entry. The content
 * is complete in memory before WriteContent stores the differences or CheckContent reports them.
 * RunContentTool reads the options, picks the mode and maps the outcome to an exit code.
 */
#include "tools/content/ContentBuilder.h"

#include <cairo.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/assets/AssetManager.h"
#include "data/DataExAvatar.h"
#include "data/records/Item.h"
#include "data/records/ServerPayload.h"
#include "foundation/Config.h"
#include "platform/base/Files.h"
#include "platform/base/Format.h"
#include "platform/engine/Bundle.h"
#include "serialization/Json.h"
#include "serialization/Serializer.h"
#include "serialization/layouts/RowLayouts.h"
#include "serialization/layouts/StateLayouts.h"
#include "tools/content/Art.h"
#include "tools/content/MapArt.h"
#include "tools/content/ScreenArt.h"
#include "tools/content/Sound.h"
#include "tools/content/TutorialArt.h"

namespace Tarvel::Content {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

namespace {

// The bundle kinds (2, the prefabs, ships nothing).
constexpr int kData = 0, kAudio = 1, kAtlas = 3, kTexture = 4, kScene = 5;

// Sound names the game plays by itself (screens, map objects, the curtain).
const char* const kEffects[] = {"se_ballon",
                                "se_book_turn",
                                "se_book_turn_strong",
                                "se_build_ng",
                                "se_build_put",
                                "se_coin_use",
                                "se_collect",
                                "se_collect_goods",
                                "se_crystal_use",
                                "se_curtain_close",
                                "se_curtain_open",
                                "se_field_tap",
                                "se_gacha_tap",
                                "se_gatcha_result",
                                "se_joro",
                                "se_kirakira",
                                "se_login_stump",
                                "se_mainlevelup",
                                "se_medicine",
                                "se_multi_board_tap",
                                "se_open",
                                "se_plant",
                                "se_sairo_up",
                                "se_spray",
                                "se_suck_exp",
                                "se_tap",
                                "se_title_tap",
                                "se_wishboard_get",
                                "se_wishboard_request"};
// The story characters who visit the farm (their templates "map/{code}").
const char* const kHeroes[] = {"lun", "mio", "ren", "org"};
// Sounds builds these whether or not a chapter names them, and gives them chapter 0 even when just
// one chapter does.
const char* const kMusic[] = {"bg_daily", "bg_garden", "bg_main", "bg_gatcha", "bg_story"};

// Throws with the path when the file cannot be opened, which ends the whole run in RunContentTool.
// An empty file is valid and gives an empty vector.
Bytes ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Comments and trailing commas are not accepted, as parse runs with its default settings. A
// missing file throws, so callers with optional input test for the file first.
Json ReadJson(const fs::path& p) {
    std::ifstream in(p);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    try {
        return Json::parse(in);
    } catch (const std::exception& e) {
        // The parser's message gives a position but no file, so the path is put in front of it.
        throw std::runtime_error(p.string() + ": " + e.what());
    }
}

// A lenient read for optional fields: a value that is no object, a missing key and a value that is
// no string all give an empty string. Ref drops empty names, so callers can pass the result on
// untested. The contains test has to come before j[key], because reading an absent key of a const
// JSON object is undefined.
std::string Text(const Json& j, const char* key) {
    if (!j.is_object() || !j.contains(key) || !j[key].is_string()) return {};
    return j[key].get<std::string>();
}

// The first n characters of a UTF-8 text.
std::string Prefix(const std::string& s, std::size_t n) {
    // i counts bytes and count counts characters; the loop moves i by a whole character at a time,
    // so the cut never falls inside a complete one.
    std::size_t i = 0, count = 0;
    while (i < s.size() && count < n) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the length of the character. For 0xE5, as in many kanji, 0xE5 >> 4
        // is 14, so 3 bytes are skipped; 0xC3 >> 5 is 6, so 2 bytes; below 0x80 it is 1, and the
        // rest count as 4.
        i += c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        ++count;
    }
    // When the text stops in the middle of its last character, i has passed the end; the min
    // brings it back to the size.
    return s.substr(0, std::min(i, s.size()));
}

// The version is derived from the content alone: the same bytes give the same number on each run,
// and changed bytes give, but for a rare collision, another one. No counter has to be stored
// between builds.
std::int32_t VersionOf(const Bytes& b) {
    unsigned char d[SHA_DIGEST_LENGTH];
    SHA1(b.data(), b.size(), d);
    // The first four digest bytes are joined with the highest byte first. The casts come before
    // the shifts because a plain unsigned char is promoted to int, where a shift by 24 could reach
    // the sign bit. The mask clears the top bit so that the value fits an int32: FF 00 00 01
    // becomes 0x7F000001, which is 2130706433.
    const std::uint32_t v =
        (std::uint32_t(d[0]) << 24 | std::uint32_t(d[1]) << 16 | std::uint32_t(d[2]) << 8 | d[3]) &
        0x7fffffffu;
    // A hash whose 31 bits are all zero becomes 1, so the result is at least 1.
    return static_cast<std::int32_t>(std::max<std::uint32_t>(v, 1));
}

// The one-per-farm buildings with looks of their own, by item code.
struct UniqueLooks {
    // Compared for equality with the item's code in AnimationsOf.
    const char* code;
    std::vector<std::string> animations;
};
// The list is built on the first call and shared afterwards, so returning a reference is fine for
// the whole run. Each entry needs at least one animation, since IconStateOf and SkeletonOf take
// the front of the list.
const std::vector<UniqueLooks>& OwnLooks() {
    static const std::vector<UniqueLooks> looks = {
        {"silo", {"1wait", "2dev"}},
        {"warehouse", {"1wait", "2dev"}},
        {"home", {"1wait", "challenge"}},
        {"mailbox", {"1wait"}},
        {"bell", {"1wait"}},
        {"wagon", {"1wait"}},
        {"wish_board", {"1wait", "2transport", "3reward", "4happy"}},
        {"multi_board", {"1wait", "2transport", "3reward", "1koujichu4", "2complete4", "3open4"}},
    };
    return looks;
}

// The animations a map object of an item category plays.
std::vector<std::string> AnimationsOf(const ::Data::Item& item) {
    using C = ::Data::ItemCategory;
    // Listed codes are looked up before the category rules and bypass them. The silo therefore has
    // just "1wait" and "2dev", whatever category bits and size its table row has.
    for (const UniqueLooks& l : OwnLooks())
        if (item.Code == l.code) return l.animations;
    // Tests that all bits of c are set, not just one of them, which matters for a category value
    // made of several bits.
    const auto has = [&](C c) { return (item.Category & c) == c; };
    const auto size = item.Size();
    const std::string n = std::to_string(size ? size->x : 2);
    // A field has two states of its own and five for each thing it can grow, named by the crop's
    // code and the step. With wheat and one more crop that makes 2 + 2 * 5 = 12 names, among them
    // "wheat1bud" and "wheat5harvest". IconStateOf relies on that last ending.
    if (has(C::Field)) {
        std::vector<std::string> a = {"null", "seed"};
        if (item.Craftings)
            for (const auto& c : *item.Craftings)
                for (const char* step : {"1bud", "2grow", "3young", "4aging", "5harvest"})
                    a.push_back(c.Code.str() + step);
        return a;
    }
    // These tests run from top to bottom and the first match returns, so an item with the bits of
    // two categories gets the states of the earlier one.
    if (has(C::Tree))
        return {"0null", "1plant", "2bud", "3grow", "4harvest", "5wither", "6none", "7remove"};
    if (has(C::Animal)) return {"1wait", "2making", "3harvest"};
    // One-per-farm producers build with the same animations whatever their size.
    if (has(C::Unique) && Tarvel::Length(item.Craftings) > 0)
        return {"0nouse", "1wait", "2making", "3reward", "1koujichu4", "2complete4", "3open4"};
    // A Unique item gets this far only when it has no craftings. The building states end in the
    // item's width here: a width of 3 gives "1koujichu3", "2complete3" and "3open3", and an item
    // without a size counts as 2 wide.
    if (has(C::Barn) || has(C::Incubator) || has(C::Unique))
        return {"0nouse",     "1wait",         "2making",       "3reward",
                "2transport", "1koujichu" + n, "2complete" + n, "3open" + n};
    if (has(C::Obstacle) || has(C::Tuple)) return {"1wait", "2remove"};
    return {"1wait"};
}

// The state an item's icon shows: standing idle, or ripe for crops and trees.
std::string IconStateOf(const std::vector<std::string>& animations) {
    // The wanted names form the outer loop, so "1wait" wins over "4harvest" wherever the two stand
    // in the list. A tree has no "1wait" and therefore shows "4harvest".
    for (const char* wanted : {"1wait", "4harvest"})
        for (const std::string& a : animations)
            if (a == wanted) return a;
    // Field states start with the crop's code, so only the ending can be compared. The field is
    // shown with its first crop ripe.
    for (const std::string& a : animations)
        if (a.ends_with("5harvest")) return a;
    // Reached for instance by a field without crops, which then shows "null". The list must not be
    // empty; the lists made by AnimationsOf never are.
    return animations.front();
}

// The skeleton slots "empty1".. of a map object that shows its products.
int ProductPlacesOf(const ::Data::Item& item) {
    using C = ::Data::ItemCategory;
    // The count decides how many "emptyN" bones and slots SkeletonOf creates. The order of the
    // tests matters for an item with several bits: one that is both Incubator and Unique gets 5
    // places, not 4.
    const auto has = [&](C c) { return (item.Category & c) == c; };
    if (has(C::Tree)) return 4;
    if (has(C::Incubator)) return 5;
    if (has(C::Unique) && Tarvel::Length(item.Craftings) > 0) return 4;
    return 0;
}

// Splits the item table in two. Items for which this holds get a skeleton in MapObjects and an
// icon made from their map picture; the others get sprites in SlotAtlas and need a goods drawing.
// A new map category has to be added to the mask, or its items land on the goods side.
bool IsMapObject(const ::Data::Item& item) {
    using C = ::Data::ItemCategory;
    const auto bits = static_cast<std::uint32_t>(item.Category);
    const std::uint32_t map = static_cast<std::uint32_t>(
        C::Field | C::Tree | C::Animal | C::Barn | C::Incubator | C::Deco_Default | C::Obstacle |
        C::Unique | C::Tuple | C::Deco_Tarvel | C::Deco_Heart | C::Deco_Gorgeous | C::Deco_Yume |
        C::Deco_Gothic | C::Deco_Sweets | C::Deco_Snow | C::Deco_Gacha | C::Deco_Event);
    // One common bit is enough here, unlike the "has" helpers in the neighbouring functions, which
    // ask for all bits of a category.
    return (bits & map) != 0;
}

// How a map object is drawn, by its category (and for the farm's own
// buildings, by its code).
MapKind MapKindOf(const ::Data::Item& item) {
    using C = ::Data::ItemCategory;
    // The first match decides for an item with several category bits. Deco is the fallback, so the
    // result means something only for items that IsMapObject accepts.
    const auto has = [&](C c) { return (item.Category & c) == c; };
    if (has(C::Field)) return MapKind::Field;
    if (has(C::Tree)) return MapKind::Tree;
    if (has(C::Animal)) return MapKind::Animal;
    if (has(C::Barn)) return MapKind::Pen;
    if (has(C::Incubator)) return MapKind::Workshop;
    if (has(C::Unique)) return MapKind::Building;
    if (has(C::Obstacle) || has(C::Tuple)) return MapKind::Obstacle;
    return MapKind::Deco;
}

// The footprint of a map object in cells (one cell when the table gives none).
std::pair<int, int> CellsOf(const ::Data::Item& item) {
    // Sizes below one are raised to one for each axis, so 0 x 3 becomes 1 x 3. AnimationsOf treats
    // a missing size differently: it takes a width of 2 for its state names.
    const auto size = item.Size();
    if (!size) return {1, 1};
    return {std::max(1, static_cast<int>(size->x)), std::max(1, static_cast<int>(size->y))};
}

// The skeleton of a map object: one "body" slot showing the picture of the
// current animation, standing on the object's footprint with its bottom edge
// on the footprint's front corner, and the product places "empty1".. spread
// over the picture.
Json SkeletonOf(const ::Data::Item& item, const std::string& code,
                const std::vector<std::string>& anims) {
    // The picture frame and the product places are both derived from the same kind and footprint,
    // so the places keep their position relative to the picture. LookOf passes the same kind and
    // cells to MapPicture, which draws the frames that fill this box.
    const auto [cellsX, cellsY] = CellsOf(item);
    const MapFrame frame = FrameOf(MapKindOf(item), cellsX, cellsY);
    const double w = frame.width, h = frame.height, y = frame.y;
    Json bones = Json::array({{{"name", "root"}}});
    Json slots = Json::array({{{"name", "body"}, {"bone", "root"}, {"attachment", anims.front()}}});
    const auto places = ProductPlaces(MapKindOf(item), cellsX, cellsY, ProductPlacesOf(item));
    // Place 0 becomes bone and slot "empty1", place 1 "empty2" and so on. Each bone hangs on the
    // root, which is why the root is listed first. The slots name no attachment, so they start out
    // without a picture.
    for (std::size_t i = 0; i < places.size(); ++i) {
        const std::string name = "empty" + std::to_string(i + 1);
        bones.push_back(
            {{"name", name}, {"parent", "root"}, {"x", places[i].first}, {"y", places[i].second}});
        slots.push_back({{"name", name}, {"bone", name}});
    }
    Json body = Json::object();
    Json animations = Json::object();
    // One name serves as animation, attachment and atlas region. MapObjects packs its frames under
    // the same list of names; a name changed on one side alone would leave an attachment without
    // its region.
    for (const std::string& a : anims) {
        // All states share one box, so switching from one picture to another neither moves nor
        // resizes the object.
        body[a] = {{"region", a}, {"x", 0}, {"y", y}, {"width", w}, {"height", h}};
        animations[a] = {
            {"length", 1.0},
            {"slots", {{"body", {{"attachment", Json::array({{{"time", 0}, {"name", a}}})}}}}}};
    }
    Json skins = {{"default", {{"body", body}}}};
    // The house dresses for events.
    if (code == "home") {
        // These two skins exist by name but hold no attachments; the house's pictures stay in the
        // default skin with those of its states.
        skins["normal"] = Json::object();
        skins["event"] = Json::object();
    }
    return {{"pixelsPerUnit", 100}, {"atlases", Json::array({code})},
            {"bones", bones},       {"slots", slots},
            {"skins", skins},       {"animations", animations}};
}

// The text a banner picture shows: what it announces, never its file name.
std::string BannerTitle(const std::string& stem) {
    static const std::map<std::string, std::string> titles = {
        {"home_event", "収穫祭 開催中！"},
        {"home_gacha", "デコガチャ 登場！"},
        {"event_ev01", "収穫祭"},
    };
    const auto it = titles.find(stem);
    return it != titles.end() ? it->second : "おしらせ";
}

// An instance serves a single build: Build moves out_ away at its end, and the manifest and the
// reference sets only ever grow. BuildContent and BuildTitleArt therefore each make a fresh one.
class Builder {
  public:
    explicit Builder(fs::path resources) : res_(std::move(resources)) {}

    // The order carries dependencies. ReadStoryReferences fills the sets that Sounds, Textures,
    // Characters and SpecialScenes read; Tables loads items_ and shopBytes_ for the steps after
    // it; GroundAtlas has to precede Scenes, whose map scene cuts its tiles out of groundLayout_.
    // The remaining order shows in the output too, because the manifest lists assets as they were
    // added.
    BuiltContent Build() {
        ReadStoryReferences();
        Tables();
        ServerTables();
        Sounds();
        Textures();
        GachaThumbnails();
        AlbumPictures();
        Characters();
        ItemAtlas();
        UiAtlas();
        TutorialPictures();
        MapObjects();
        WateringEffects();
        GroundAtlas();
        Walkers();
        SlotAtlas();
        Banners();
        Scenes();
        SpecialScenes();
        Json entries = Json::array();
        for (const Json& e : manifest_) entries.push_back(e);
        // Written with an indent of one space and a final newline, so a changed asset shows up as
        // a small difference in the text file.
        const std::string text = Json{{"entries", entries}}.dump(1) + "\n";
        out_.files["manifest.json"] = Bytes(text.begin(), text.end());
        // Leaves out_ in a moved-from state, so nothing may use this builder's output afterwards.
        return std::move(out_);
    }

    // The title screen's built-in atlas (TitleArt.h), as files under
    // resources/atlases/: the farm's own buildings on the key art.
    BuiltContent BuildTitle() {
        // Called for the sake of items_. The table assets it registers go to out_, while this
        // method returns a separate local result, so they do not appear among the title files.
        Tables();
        std::vector<Picture> buildings;
        // The codes form the outer loop, so the buildings come in this order and not in table
        // order. A code without an item adds nothing and raises no error, unlike the icon lookup
        // in UiAtlas.
        for (const char* code :
             {"home", "chicken_house", "bakery_house", "apple_tree", "cow_house", "orange_tree"})
            for (const ::Data::Item& item : items_)
                if (item.Code.str() == code) buildings.push_back(ItemIcon(item, 256));
        const TitleAtlas atlas = DrawTitleAtlas(buildings, "Dovo;Tarvel");
        BuiltContent out;
        out.files["atlases/ui/title.png"] = atlas.page;
        out.files["atlases/ui/title.json"] = Bytes(atlas.json.begin(), atlas.json.end());
        // The page dots of the download dialog, the home banner and the
        // balloon, beside the frame and the white of the built-in atlases.
        for (const char* name : {"frame", "white"}) {
            // Input and output share a path: the atlas is read from the resources, and in title
            // mode RunContentTool writes the extended one back over it. Both page dots are added
            // to both atlases.
            const fs::path base = res_ / "atlases/ui" / name;
            const Bytes json = ReadFile(base.string() + ".json");
            const TitleAtlas dots = ExtendBuiltInAtlas(
                ReadFile(base.string() + ".png"), std::string(json.begin(), json.end()),
                {"img_dotP", "img_dotN"}, {PageDotPicture(true), PageDotPicture(false)});
            out.files["atlases/ui/" + std::string(name) + ".png"] = dots.page;
            out.files["atlases/ui/" + std::string(name) + ".json"] =
                Bytes(dots.json.begin(), dots.json.end());
        }
        // The picture of a player whose own has not arrived: the avatar's
        // outline on a pale ground (friend cells, the wagon's shortcuts).
        out.files["textures/Avatar/img_avatar_none.png"] = DrawPng(NoAvatarPicture(128));
        // The particle of the farm's and the screens' effects.
        out.files["textures/Particle/Sparkle.png"] = DrawPng(ParticlePicture(32));
        return out;
    }

  private:
    // One download: the file "assets/{Sign(name)}".
    void Asset(const std::string& bundleName, int category, Bytes bytes, std::int64_t chapter = 0) {
        // The signed name is both the manifest key and the file name, so the signing key has to be
        // configured before a build starts. RunContentTool loads the configuration for that
        // reason.
        const std::string key = AssetManager::SignText(bundleName);
        const std::string file = "assets/" + key;
        // Two assets with the same name would overwrite each other in the map, so the second one
        // stops the build. The test comes before the manifest entry is made and reports the
        // readable name, as the key would not help in finding the cause.
        if (out_.files.count(file)) throw std::runtime_error("two assets named " + bundleName);
        // The version is computed here while bytes is still intact; moving the bytes into the map
        // first would hash an empty vector.
        manifest_.push_back(Json{{"name", bundleName},
                                 {"chapter", chapter},
                                 {"version", VersionOf(bytes)},
                                 {"category", category},
                                 {"key", key},
                                 {"file", file}});
        out_.files[file] = std::move(bytes);
    }

    // The chapter of an asset used only by one chapter's documents, else 0.
    std::int64_t ChapterOf(const std::string& ref) const {
        // The result depends on how many different chapters use the asset. A set of {3} gives 3
        // and {3, 4} gives 0. A use outside the chapters is stored as chapter 0, so {0, 3} also
        // has two members and gives 0, which keeps the asset common.
        const auto it = refChapters_.find(ref);
        return it != refChapters_.end() && it->second.size() == 1 ? *it->second.begin() : 0;
    }

    // Records one use in both maps: refs_ answers which names of a kind are needed, refChapters_
    // which chapters need them. For kind "bg" and name "bg_meadow" the second key is
    // "bg:bg_meadow", the form ChapterOf is asked with. Repeated uses change nothing, as both hold
    // sets.
    void Ref(const std::string& kind, const std::string& name, std::int64_t chapter) {
        if (name.empty()) return;
        refChapters_[kind + ":" + name].insert(chapter);
        refs_[kind].insert(name);
    }

    // Collects the names of sounds, pictures, scenes and character parts that the story, the
    // affection data and the login bonus mention. The directories and the bonus file are optional.
    // Directory iteration has no fixed order, but the names end up in sorted sets, so the result
    // does not depend on it.
    void ReadStoryReferences() {
        const fs::path chapters = res_ / "data/json/Chapter";
        if (fs::is_directory(chapters))
            for (const auto& f : fs::directory_iterator(chapters)) {
                if (f.path().extension() != ".json") continue;
                const Json c = ReadJson(f.path());
                const std::int64_t id = c.value("Id", std::int64_t{0});
                for (const Json& d : c.value("Documents", Json::array())) {
                    const std::string bg = Text(d, "Background");
                    // Names that begin with "black" are left out, so Textures draws no picture for
                    // them.
                    if (bg.rfind("black", 0) != 0) Ref("bg", bg, id);
                    Ref("still", Text(d, "Still"), id);
                    Ref("bgm", Text(d, "Bgm"), id);
                    // The field may carry more after a bar; only the part in front is the clip's
                    // name. "se_open|2" gives "se_open", and without a bar find returns npos, so
                    // the whole text is kept.
                    std::string se = Text(d, "Se");
                    Ref("se", se.substr(0, se.find('|')), id);
                    const std::string popup = Text(d, "PopupName");
                    // The prefix is cut off, so "pop_apple" is recorded as "apple" and drawn by
                    // Textures as "Story/ItemPopUp/apple". "book" and names starting with "drug"
                    // stand for whole scenes instead and are looked up in SpecialScenes.
                    if (popup.rfind("pop_", 0) == 0) Ref("pop", popup.substr(4), id);
                    if (popup == "book") Ref("scene", "BookOpen", id);
                    if (popup.rfind("drug", 0) == 0) Ref("scene", "DrugAnimation", id);
                    for (const Json& m : d.value("CharMotions", Json::array())) {
                        if (!m.is_object()) continue;
                        // Recorded with chapter 0 because a character's bundle is not tied to a
                        // chapter: Characters makes one model per code and gives it each motion
                        // and face collected here.
                        Ref("chara", Text(m, "Char"), 0);
                        Ref("motion", Text(m, "Motion"), 0);
                        Ref("face", Text(m, "Face"), 0);
                    }
                }
            }
        const fs::path loves = res_ / "data/json/Love";
        if (fs::is_directory(loves))
            for (const auto& f : fs::directory_iterator(loves)) {
                // Chapter 0 marks these as used outside the story. A clip or still that also
                // occurs in a chapter document then has two entries in its set, and ChapterOf
                // keeps it common.
                for (const Json& row : ReadJson(f.path())) {
                    Ref("still", Text(row, "Still"), 0);
                    if (row.contains("Profile")) Ref("se", Text(row["Profile"], "Audio"), 0);
                    for (const Json& v : row.value("Voices", Json::array()))
                        Ref("se", Text(v, "Audio"), 0);
                }
            }
        const fs::path bonus = res_ / "server/loginbonus.json";
        if (fs::exists(bonus))
            for (const Json& day : ReadJson(bonus)) {
                // The login bonus can appear without a chapter having been loaded, so its
                // background, voice and hostess are recorded as common too.
                Ref("bg", Text(day, "Background"), 0);
                Ref("se", Text(day, "Voice"), 0);
                if (day.contains("Hero") && day["Hero"].is_object()) {
                    Ref("chara", Text(day["Hero"], "Char"), 0);
                    Ref("motion", Text(day["Hero"], "Motion"), 0);
                    Ref("face", Text(day["Hero"], "Face"), 0);
                }
            }
    }

    // Game tables: every built table file, raw, named by its logical name.
    void Tables() {
        const fs::path data = res_ / "data";
        std::vector<fs::path> files;
        for (const auto& f : fs::recursive_directory_iterator(data))
            if (f.is_regular_file() && f.path().extension() == ".bytes") files.push_back(f.path());
        // Directory iteration has no guaranteed order. Sorting gives the tables the same order in
        // the manifest on each run and machine.
        std::sort(files.begin(), files.end());
        // The name is the path below the data directory with forward slashes on each platform:
        // data/shop.bytes becomes "shop.bytes". The signed key depends on that spelling.
        for (const fs::path& f : files)
            Asset(fs::relative(f, data).generic_string(), kData, ReadFile(f));
        // The raw bytes are kept because ServerTables ships the same table once more for the
        // server. Without this file the build stops here.
        shopBytes_ = ReadFile(data / "shop.bytes");
        const auto items = LZ4MessagePackSerializer::Deserialize<Array<::Data::Item>>(shopBytes_);
        // A table that decodes to null leaves items_ empty. A full build then ends in UiAtlas,
        // whose first icon lookup throws.
        if (items) items_ = *items;
    }

    template <class T>
    Bytes EncodeJsonTable(const fs::path& file, bool lz4) {
        // The JSON is first turned into typed rows and only then serialized, so the bytes follow
        // the formatters of T rather than the shape of the JSON text. The flag picks the LZ4 form:
        // the gacha and login bonus tables use it, the banner list does not.
        const Json j = ReadJson(file);
        const auto rows = Formatters::FromJson<Array<T>>(j);
        return lz4 ? LZ4MessagePackSerializer::Serialize(rows)
                   : MessagePackSerializer::Serialize(rows);
    }

    // These files go into out_.files directly and not through Asset, so they get neither a signed
    // name nor a manifest entry. The files under server/ are optional and a missing one is
    // skipped. The gacha tables keep the stem of their source: server/gacha/a.json becomes
    // tables/gacha/a.bytes.
    void ServerTables() {
        out_.files["tables/shop.bytes"] = shopBytes_;
        const fs::path gacha = res_ / "server/gacha";
        if (fs::is_directory(gacha))
            for (const auto& f : fs::directory_iterator(gacha))
                if (f.path().extension() == ".json")
                    out_.files["tables/gacha/" + f.path().stem().string() + ".bytes"] =
                        EncodeJsonTable<::Data::Gacha>(f.path(), true);
        if (fs::exists(res_ / "server/loginbonus.json"))
            out_.files["tables/loginbonus.bytes"] =
                EncodeJsonTable<::Data::Bonus>(res_ / "server/loginbonus.json", true);
        if (fs::exists(res_ / "server/starter.json"))
            out_.files["tables/starter.json"] = ReadFile(res_ / "server/starter.json");
    }

    void Sounds() {
        // Fixed names and story references are merged in a set. A clip that appears in both is
        // made once; made twice, it would stop the build as a duplicate asset.
        std::set<std::string> music(std::begin(kMusic), std::end(kMusic));
        for (const std::string& m : refs_["bgm"]) music.insert(m);
        std::set<std::string> effects(std::begin(kEffects), std::end(kEffects));
        // Each animal gets a sound named after its code: an animal "chicken" adds "se_chicken".
        for (const ::Data::Item& item : items_)
            if ((item.Category & ::Data::ItemCategory::Animal) == ::Data::ItemCategory::Animal)
                effects.insert("se_" + item.Code.str());
        for (const std::string& s : refs_["se"]) effects.insert(s);
        // Clips the game plays by itself are common to every chapter.
        const std::set<std::string> common(std::begin(kMusic), std::end(kMusic));
        for (const std::string& name : music)
            Clip(name, "bgm/" + name + ".mp3", ClipKind::Music,
                 common.count(name) ? 0 : ChapterOf("bgm:" + name));
        for (const std::string& name : effects) {
            // A voice line: "voice_..." or a character's "{code}_v{n}".
            const bool voice = name.rfind("voice", 0) == 0 || name.find("_v") != std::string::npos;
            // An effect the game plays by itself stays common even if one single chapter mentions
            // it. With "se_tap" referenced by chapter 5 alone, ChapterOf would answer 5 and the
            // clip would be missing for players without that chapter.
            const bool fixed =
                std::find(std::begin(kEffects), std::end(kEffects), name) != std::end(kEffects);
            Clip(name, name + ".mp3", voice ? ClipKind::Voice : ClipKind::Effect,
                 fixed ? 0 : ChapterOf("se:" + name));
        }
    }

    void Clip(const std::string& name, const std::string& bundleName, ClipKind kind,
              std::int64_t chapter) {
        // The type needs its namespace here because this member function has the same name and
        // hides it. The clip's length in seconds travels beside the audio as a small JSON text.
        const Content::Clip clip = MakeClip(name, kind);
        platform::engine::BundleWriter w;
        w.Add("audio", name, clip.wav, Json{{"length", clip.seconds}}.dump());
        Asset(bundleName, kAudio, w.Bytes(), chapter);
    }

    void Texture(const std::string& path, Bytes png, std::int64_t chapter) {
        platform::engine::BundleWriter w;
        // The entry inside the bundle is named by the last part of the path: "Album/mainstory1_jp"
        // holds "mainstory1_jp". Without a slash rfind gives npos, npos + 1 wraps to 0, and the
        // whole path is taken.
        const std::string name = path.substr(path.rfind('/') + 1);
        w.Add("texture", name, std::move(png));
        Asset(path + ".png", kTexture, w.Bytes(), chapter);
    }

    void Textures() {
        std::set<std::string> backgrounds = refs_["bg"];
        // Added to a copy of the referenced set, so this background is built even when nothing
        // mentions it; ChapterOf then finds no entry and makes it common.
        backgrounds.insert("bg_meadow");
        for (const std::string& b : backgrounds) {
            // The colour follows from the name, so a background looks the same in each build. The
            // sky is a paler form of it: a channel of 0.5 becomes 0.5 * 0.6 + 0.4 = 0.7, and 0
            // becomes 0.4. Stills below go the other way and darken the lower colour to 40
            // percent.
            const Rgb c = ColourOf(b);
            Texture("BackGround/" + b,
                    DrawStoryScene(1334, 750, {c.r * 0.6 + 0.4, c.g * 0.6 + 0.4, c.b * 0.6 + 0.4},
                                   c, b),
                    ChapterOf("bg:" + b));
        }
        for (const std::string& s : refs_["still"]) {
            const Rgb c = ColourOf(s);
            Texture("Still/" + s,
                    DrawStoryScene(1334, 750, c, {c.r * 0.4, c.g * 0.4, c.b * 0.4}, s),
                    ChapterOf("still:" + s));
        }
        for (const std::string& p : refs_["pop"])
            Texture("Story/ItemPopUp/" + p, DrawItemPopUp(256, p), ChapterOf("pop:" + p));
    }

    // The story draw's result picture of each chapter a gacha row names
    // ("Thumbnail/img_gachast_<chapter>"): its character close up, common to
    // every chapter's content.
    void GachaThumbnails() {
        const fs::path gacha = res_ / "server/gacha";
        if (!fs::is_directory(gacha)) return;
        // Several gacha rows can name the same chapter; the set keeps one of each, since a second
        // texture of the same name would throw in Asset. Rows whose ChapterId is absent, no
        // integer or not positive are passed over.
        std::set<std::int64_t> chapters;
        for (const auto& f : fs::directory_iterator(gacha))
            if (f.path().extension() == ".json")
                for (const Json& row : ReadJson(f.path()))
                    if (row.contains("ChapterId") && row["ChapterId"].is_number_integer() &&
                        row["ChapterId"].get<std::int64_t>() > 0)
                        chapters.insert(row["ChapterId"].get<std::int64_t>());
        for (const std::int64_t id : chapters) {
            const fs::path file = res_ / "data/json/Chapter" / (std::to_string(id) + ".json");
            // A gacha row may name a chapter that has no document. It gets no thumbnail and the
            // build goes on.
            if (!fs::is_regular_file(file)) continue;
            const Json c = ReadJson(file);
            const std::string actor = c.value("ImageActor", std::string());
            // The same "chara/" key is used for the character's model and portraits, so the
            // thumbnail shows the character in its usual colour. The name in the form
            // "still_<actor>_0" below is what makes DrawStoryScene draw a close-up.
            const Rgb colour = ColourOf("chara/" + actor);
            Texture(
                "Thumbnail/img_gachast_" + std::to_string(id),
                DrawStoryScene(500, 280, {0.98, 0.9, 0.92},
                               {colour.r * 0.5 + 0.4, colour.g * 0.5 + 0.4, colour.b * 0.5 + 0.4},
                               "still_" + actor + "_0"),
                0);
        }
    }

    // The album's pictures: a main-story section's ("Album/mainstory{id}_jp",
    // the section's first character in an orchard morning) and an event's
    // ("Album/{code}_jp", a banner with its title), common to every chapter;
    // and the atlas of the character cards ("UI/Album/chara", one portrait
    // per character code).
    void AlbumPictures() {
        const fs::path main = res_ / "data/json/Story/MainStory.json";
        if (fs::is_regular_file(main))
            for (const Json& section : ReadJson(main).value("Sections", Json::array())) {
                // The loop runs through the section's chapters but assigns only while the name is
                // empty, so the first chapter with an ImageActor decides.
                std::string actor;
                for (const Json& c : section.value("Chapters", Json::array()))
                    if (actor.empty()) actor = c.value("ImageActor", std::string());
                // The id is part of the texture's name, so it must be unique: two sections without
                // an Id would both become "Album/mainstory0_jp", and the second would stop the
                // build.
                const std::int64_t id = section.value("Id", std::int64_t{0});
                const Rgb c = ColourOf(platform::Format("album/section{0}", id));
                Texture(platform::Format("Album/mainstory{0}_jp", id),
                        DrawStoryScene(400, 240, {c.r * 0.3 + 0.7, c.g * 0.3 + 0.7, 0.98},
                                       {0.55, 0.78, 0.45}, "still_" + actor + "_0"),
                        0);
            }
        const fs::path events = res_ / "data/json/events.json";
        if (fs::is_regular_file(events))
            for (const Json& e : ReadJson(events)) {
                const std::string code = Text(e, "Code");
                // The code forms the asset name, so an event without one has nothing to be stored
                // under and is skipped.
                if (code.empty()) continue;
                Texture("Album/" + code + "_jp",
                        DrawEventBanner(680, 140, ColourOf("event/" + code), Text(e, "Title")), 0);
            }
        // Two parallel lists: names[i] is the sprite name of pictures[i]. PackAtlas receives them
        // in this form, so each push to one needs a push to the other; the other atlas steps
        // follow the same rule.
        std::vector<std::string> names;
        std::vector<Picture> pictures;
        for (const char* hero : kHeroes) {
            names.push_back(hero);
            pictures.push_back(PortraitPicture(220, 340, ColourOf(std::string("chara/") + hero)));
        }
        // The character profile's cards ("charadet_{code}").
        for (const char* hero : kHeroes) {
            names.push_back(std::string("charadet_") + hero);
            pictures.push_back(
                CharacterCardPicture(260, 520, ColourOf(std::string("chara/") + hero)));
        }
        AtlasBundle("UI/Album/chara.prefab", "chara", names, pictures, kAtlas);
    }

    // The widget toolkit's form of a packed atlas: its texture and its sprites
    // (same corners, counted from the top-left; widget sprites never rotate).
    static Json WidgetLayout(const Json& packed) {
        // Only the first page is read, which suffices because PackAtlas places everything on one.
        // The rotate field is dropped, and at() throws if a region lacks one of the copied fields.
        const Json& page = packed.at("pages").at(0);
        Json sprites = Json::array();
        for (const Json& r : page.at("regions"))
            sprites.push_back({{"name", r.at("name")},
                               {"x", r.at("x")},
                               {"y", r.at("y")},
                               {"width", r.at("width")},
                               {"height", r.at("height")}});
        return {{"texture", page.at("name")}, {"sprites", sprites}};
    }

    // An atlas bundle: the layout and its page. Widget atlases (".prefab")
    // carry the toolkit's layout, skeleton atlases (".spriteatlas") their own.
    void AtlasBundle(const std::string& bundleName, const std::string& name,
                     const std::vector<std::string>& names, const std::vector<Picture>& pictures,
                     int category, const std::string& skeletonName = {},
                     const Json& skeleton = {}) {
        const PackedAtlas atlas = PackAtlas(name + ".png", names, pictures);
        // The ending of the bundle name alone selects the layout format, so renaming a bundle from
        // ".prefab" to ".spriteatlas" also changes what is stored in it.
        const bool widgetAtlas = bundleName.ends_with(".prefab");
        const std::string layout = (widgetAtlas ? WidgetLayout(atlas.layout) : atlas.layout).dump();
        platform::engine::BundleWriter w;
        w.Add("atlas", name, Bytes(layout.begin(), layout.end()));
        w.Add("texture", name + ".png", atlas.page);
        // The skeleton is optional and comes after the layout and its page. Widget atlases and the
        // slot atlas leave the name empty and carry none.
        if (!skeletonName.empty()) {
            const std::string text = skeleton.dump();
            w.Add("bytes", skeletonName, Bytes(text.begin(), text.end()));
        }
        Asset(bundleName, category, w.Bytes());
    }

    // Item pictures, one sprite per item code, in the item atlas.
    void ItemAtlas() {
        std::vector<std::string> names;
        std::vector<Picture> pictures;
        // Covers the whole item table, map objects included. ItemIcon throws for goods without a
        // drawing, so a new item in the table needs one before the content can be built at all.
        for (const ::Data::Item& item : items_) {
            names.push_back(item.Code.str());
            pictures.push_back(ItemIcon(item, 64));
        }
        for (const char* currency :
             {"coin", "gem", "exp", "ticket_a", "ticket_b", "ticket_c", "ticket_d"}) {
            names.push_back(currency);
            pictures.push_back(CurrencyPicture(currency, 64));
        }
        // A sold wagon slot of the own wagon: the coins waiting to be taken.
        names.push_back("btn_wagonsold");
        // The same drawing as the "coin" sprite, packed a second time under the name the wagon
        // cell asks for.
        pictures.push_back(CurrencyPicture("coin", 64));
        // Who asks on a wish board card: the character standing, in its colour.
        for (const char* hero : kHeroes) {
            // The same figure as the visitors on the story banner in UiAtlas: pose "wait", 64 x
            // 90, in the character's own colour.
            Picture p;
            p.width = 64;
            p.height = 90;
            p.shape = Shape::Figure;
            p.fill = ColourOf(std::string("chara/") + hero);
            p.style = "wait";
            names.push_back(std::string("img_wish_") + hero);
            pictures.push_back(p);
            // The header's affection area: the character's face.
            names.push_back(std::string("img_albam_") + hero);
            pictures.push_back(PortraitPicture(64, 64, ColourOf(std::string("chara/") + hero)));
        }
        // The decoration draw's rarity marks, the header's event points and
        // an empty wagon slot.
        for (int stars = 1; stars <= 3; ++stars) {
            names.push_back("img_rarity" + std::to_string(stars));
            pictures.push_back(RarityPicture(stars));
        }
        names.push_back("img_event_point");
        pictures.push_back(EventPointPicture(64));
        names.push_back("btn_wagon_add");
        pictures.push_back(AddSlotPicture(64));
        AtlasBundle("Item/ItemShopAvatar.prefab", "ItemShopAvatar", names, pictures, kAtlas);
        // The flying icons of rewards and the cost icons ("UI/NewUI").
        const std::pair<const char*, const char*> flying[] = {
            {"icon_money", "coin"}, {"icon_jem", "gem"},        {"icon_ticket", "ticket_a"},
            {"img_anm_exp", "exp"}, {"img_anm_heart", "heart"},
        };
        std::vector<std::string> icons;
        std::vector<Picture> iconPictures;
        // The left name is the sprite's name in the atlas, the right one selects the drawing:
        // "icon_jem" shows the picture of "gem". The sprite names are what layouts refer to and
        // have to keep their spelling.
        for (const auto& [name, code] : flying) {
            icons.push_back(name);
            iconPictures.push_back(CurrencyPicture(code, 64));
        }
        AtlasBundle("UI/NewUI.prefab", "NewUI", icons, iconPictures, kAtlas);
    }

    // Common screen parts: buttons, frames, badges and currency marks.
    void UiAtlas() {
        struct Part {
            const char* name;
            int w, h;
            Shape shape;
            const char* label;
        };
        const Part parts[] = {
            {"btn_ok", 200, 72, Shape::RoundedSquare, "OK"},
            {"btn_cancel", 200, 72, Shape::RoundedSquare, "キャンセル"},
            {"btn_close", 64, 64, Shape::Circle, "×"},
            {"btn_yellow", 200, 72, Shape::RoundedSquare, ""},
            {"frame_dialog", 128, 128, Shape::RoundedSquare, ""},
            {"frame_cell", 96, 96, Shape::RoundedSquare, ""},
            {"badge_new", 48, 48, Shape::Circle, "!"},
            {"icon_coin", 48, 48, Shape::Circle, "C"},
            {"icon_gem", 48, 48, Shape::Diamond, "G"},
            {"icon_ticket", 48, 48, Shape::RoundedSquare, "T"},
            {"icon_level", 48, 48, Shape::Circle, "Lv"},
            {"icon_silo", 48, 48, Shape::House, "S"},
            {"icon_warehouse", 48, 48, Shape::House, "W"},
            {"stamp", 96, 96, Shape::Circle, "済"},
            {"tab_on", 160, 56, Shape::RoundedSquare, ""},
            {"tab_off", 160, 56, Shape::RoundedSquare, ""},
        };
        std::vector<std::string> names;
        std::vector<Picture> pictures;
        // The fill is derived from the part's name, so renaming a part also changes its colour. An
        // empty label leaves the shape bare, for buttons and frames that get their text elsewhere.
        for (const Part& part : parts) {
            Picture p;
            p.width = part.w;
            p.height = part.h;
            p.shape = part.shape;
            p.fill = ColourOf(part.name);
            p.label = part.label;
            names.push_back(part.name);
            pictures.push_back(p);
        }
        names.push_back("stamp_get");
        pictures.push_back(LoginStamp());
        // The shop hub's tiles, the gacha banners and the gacha tabs' marks.
        const auto icon = [this](const char* code, int px) {
            // Searches the item table by code and throws when the code is absent. The decorations
            // named below therefore have to stay in the shop table, or the build stops with the
            // missing code in its message.
            for (const ::Data::Item& item : items_)
                if (item.Code.str() == code) return ItemIcon(item, px);
            throw std::runtime_error(std::string("content: no item ") + code);
        };
        const Rgb pink{0.96, 0.45, 0.58}, orange{0.97, 0.66, 0.34}, sky{0.5, 0.78, 0.9},
            gold{0.97, 0.8, 0.33}, green{0.6, 0.82, 0.52};
        const std::pair<const char*, Picture> tiles[] = {
            {"hub_gacha", TilePicture(280, 160, pink, GachaMachinePicture(100))},
            {"hub_afterstory", TilePicture(280, 160, orange, StoryBookPicture(100))},
            {"hub_deco", TilePicture(280, 160, sky, icon("deco_tarvel_fountain", 128))},
            {"hub_coin", TilePicture(280, 120, gold, CurrencyPicture("coin", 96))},
            {"hub_ticket", TilePicture(280, 120, green, CurrencyPicture("ticket_a", 96))},
        };
        for (const auto& [name, picture] : tiles) {
            names.push_back(name);
            pictures.push_back(picture);
        }
        // One standing figure per visiting character, in the order of kHeroes, lined up on the
        // story banner.
        std::vector<Picture> visitors;
        for (const char* hero : kHeroes) {
            Picture f;
            f.width = 64;
            f.height = 90;
            f.shape = Shape::Figure;
            f.fill = ColourOf(std::string("chara/") + hero);
            f.style = "wait";
            visitors.push_back(f);
        }
        names.push_back("banner_story");
        pictures.push_back(BannerPicture(900, 260, {1, 0.86, 0.9}, {0.93, 0.5, 0.62}, visitors));
        names.push_back("banner_deco");
        pictures.push_back(
            BannerPicture(900, 260, {0.85, 0.95, 1}, {0.45, 0.7, 0.9},
                          {icon("deco_tarvel_fountain", 128), icon("deco_heart_arch", 128),
                           icon("deco_gothic_lamp", 128), icon("deco_sweets_cake", 128)}));
        names.push_back("banner_limit");
        pictures.push_back(BannerPicture(900, 260, {1, 0.93, 0.75}, {0.93, 0.62, 0.3},
                                         {icon("deco_snow_man", 128), icon("deco_ev01_tower", 128),
                                          icon("deco_gacha_carousel", 128)}));
        names.push_back("tab_story");
        pictures.push_back(StoryBookPicture(40));
        AtlasBundle("UI/Common.prefab", "Common", names, pictures, kAtlas);
    }

    // The login bonus's stamp: a ring pressed over the day's cell, its middle
    // open so the gift and its count stay readable, with a band at the top
    // for its caption.
    static Picture LoginStamp() {
        Picture p;
        p.width = p.height = 112;
        // The lambda captures nothing and works from x and y alone, so it stays valid after this
        // function has returned and the Picture has been copied.
        p.paint = [](cairo_t* cr, double x, double y) {
            const double c = 56;
            cairo_set_source_rgba(cr, 0.96, 0.31, 0.46, 0.95);
            cairo_set_line_width(cr, 8);
            cairo_arc(cr, x + c, y + c, 50, 0, 2 * M_PI);
            cairo_stroke(cr);
            cairo_set_line_width(cr, 2.5);
            cairo_arc(cr, x + c, y + c, 41, 0, 2 * M_PI);
            cairo_stroke(cr);
            // The caption's band across the top of the ring.
            const double w = 64, h = 24, bx = x + c - w / 2, by = y + 6;
            // A pill made of two half circles of radius 12. The first arc runs from the bottom
            // over the left side to the top; cairo joins the second arc to it with a straight
            // line, which is the upper edge, and closing the path adds the lower edge. It spans x
            // + 24 to x + 88 and y + 6 to y + 30 and is filled in the ring's colour, which is
            // still set.
            cairo_new_sub_path(cr);
            cairo_arc(cr, bx + h / 2, by + h / 2, h / 2, M_PI / 2, 3 * M_PI / 2);
            cairo_arc(cr, bx + w - h / 2, by + h / 2, h / 2, -M_PI / 2, M_PI / 2);
            cairo_close_path(cr);
            cairo_fill(cr);
            for (int s : {-1, 1}) {
                // The two dots lie 45 to the side and 18 below the centre. That is about 48.5 away
                // from it, so they sit on the outer ring. The fill before has cleared the path, so
                // no line runs from the band to the first dot.
                const double sx = x + c + s * 45, sy = y + c + 18;
                cairo_arc(cr, sx, sy, 5, 0, 2 * M_PI);
                cairo_set_source_rgb(cr, 1, 0.85, 0.3);
                cairo_fill(cr);
            }
        };
        return p;
    }

    // What a map object hands out, as its pictures show it: its first
    // product, and for an animal house the animal's own product.
    std::string ProductOf(const ::Data::Item& item) const {
        // An item without craftings has no product, and the look then carries an empty name.
        if (!item.Craftings || item.Craftings->empty()) return {};
        const std::string first = item.Craftings->front().Code.str();
        // What a pen makes first is an animal, and the picture should show what that animal gives.
        // If a pen's first crafting is "chicken" and the chicken's first is "egg", the answer is
        // "egg". When the animal is not in the table or makes nothing, the animal's own code is
        // returned.
        if (MapKindOf(item) != MapKind::Pen) return first;
        for (const ::Data::Item& animal : items_)
            if (animal.Code.str() == first && animal.Craftings && !animal.Craftings->empty())
                return animal.Craftings->front().Code.str();
        return first;
    }

    // How a map object looks, but for its state.
    MapLook LookOf(const ::Data::Item& item) const {
        // Leaves the state unset on purpose: MapObjects fills it in for each animation and
        // ItemIcon for the single state it shows. The cells come from CellsOf as in SkeletonOf, so
        // picture and skeleton agree on the footprint.
        const auto [cellsX, cellsY] = CellsOf(item);
        MapLook look;
        look.kind = MapKindOf(item);
        look.code = item.Code.str();
        look.cellsX = cellsX;
        look.cellsY = cellsY;
        // Buildings carry their name on a small sign.
        if (look.kind == MapKind::Pen || look.kind == MapKind::Workshop ||
            look.kind == MapKind::Building)
            look.name = item.Name.str();
        look.product = ProductOf(item);
        return look;
    }

    // An item's icon: map objects as they stand on the farm, everything else
    // with a drawing of its own. An item without one stops the build: a
    // shipped item never shows a stand-in.
    Picture ItemIcon(const ::Data::Item& item, int px) const {
        // A map object's icon is its farm picture in one representative state, scaled by IconOf,
        // so icon and building cannot drift apart. Everything else takes the second path and gets
        // its own drawing with the first two characters of its name.
        if (IsMapObject(item)) {
            MapLook look = LookOf(item);
            look.state = IconStateOf(AnimationsOf(item));
            return IconOf(MapPicture(look), px);
        }
        if (!HasGoodsDrawing(item.Code.str()))
            throw std::runtime_error("content: no picture for item " + item.Code.str());
        return ProductPicture(item.Code.str(), Prefix(item.Name.str(), 2), px);
    }

    // The picture of every tutorial page ("UI/Tutorial/page{N}", sprite
    // "page"): what the page explains, drawn as the player meets it on the farm
    // and in the screens (item pictures, a visiting character), with a hand.
    void TutorialPictures() {
        // Each page lists its subjects as short codes, and the loop below decides what a code
        // means: a "chara:" prefix gives a standing figure, a code found in the item table its
        // icon, and the rest goes to CurrencyPicture. Repeating a code is allowed and draws it
        // again, as page 46 does with three fields.
        static const std::vector<std::pair<int, std::vector<std::string>>> kPages = {
            {1, {"field", "wheat", "basket"}},
            {2, {"field", "wheat"}},
            {3, {"chicken_house", "chicken"}},
            {4, {"chicken", "egg", "gem"}},
            {5, {"egg", "basket"}},
            {6, {"bakery_house"}},
            {7, {"bakery_house", "gem"}},
            {8, {"bakery_house"}},
            {9, {"bakery_house", "wheat", "bread"}},
            {10, {"bread", "basket"}},
            {11, {"bench", "flower_bed"}},
            {12, {"chara:org"}},
            {13, {"cow_house", "cow"}},
            {14, {"mixer_house", "milk", "egg"}},
            {15, {"wish_board", "wheat"}},
            {16, {"wagon", "chara:mio"}},
            {17, {"dress_overall", "dress_apron"}},
            {18, {"grass_land"}},
            {19, {"multi_board", "apple"}},
            {20, {"beach", "shell"}},
            {21, {"smallrock_a", "tree_a"}},
            {22, {"beach", "shell"}},
            {23, {"field", "wheat"}},
            {24, {"home", "field", "chicken_house"}},
            {25, {"chicken_house"}},
            {26, {"chicken", "chicken_feed"}},
            {27, {"gem", "bread"}},
            {28, {"wish_board", "basket"}},
            {29, {"wish_board", "coin", "exp"}},
            {30, {"chara:ren", "wagon"}},
            {31, {"wagon", "wheat", "coin"}},
            {32, {"wagon", "coin"}},
            {33, {"multi_board"}},
            {34, {"beach"}},
            {35, {"smallrock_a"}},
            {36, {"shell"}},
            {37, {"silo", "wheat"}},
            {38, {"dress_apron", "hat_straw"}},
            {39, {"deco_tarvel_fountain", "gem"}},
            {40, {"bell", "bench"}},
            {41, {"chara:mio", "chara:ren"}},
            {42, {"mailbox"}},
            {43, {"home", "mailbox"}},
            {44, {"chara:org", "chara:mio", "chara:ren"}},
            {45, {"chara:mio", "exp"}},
            {46, {"field", "field", "field"}},
            {47, {"dress_overall"}},
            {48, {"tree_a", "mushroom_a"}},
            {49, {"home"}},
        };
        // Holds pointers into items_, which stay valid because nothing changes that vector while
        // the pages are drawn.
        std::map<std::string, const ::Data::Item*> byCode;
        for (const ::Data::Item& item : items_) byCode[item.Code.str()] = &item;
        for (const auto& [page, codes] : kPages) {
            std::vector<Picture> subjects;
            for (const std::string& code : codes) {
                Picture p;
                p.width = p.height = 96;
                if (code.rfind("chara:", 0) == 0) {
                    p.width = 80;
                    p.height = 120;
                    p.shape = Shape::Figure;
                    p.style = "wait";
                    p.fill = ColourOf(code.substr(6));
                } else if (const auto it = byCode.find(code); it != byCode.end()) {
                    // Replaces the whole picture, including the size set above, with the finished
                    // icon.
                    p = ItemIcon(*it->second, 96);
                } else {
                    // Currencies and experience, as the header shows them.
                    p = CurrencyPicture(code, 96);
                }
                subjects.push_back(p);
            }
            constexpr int kWidth = 360, kHeight = 250;
            const std::string name = platform::Format("page{0}", page);
            // The page consists of one sprite that covers the whole texture, so nothing has to be
            // packed. The layout is written by hand in the form that WidgetLayout produces for
            // packed atlases.
            const Json layout = {{"texture", name + ".png"},
                                 {"sprites", Json::array({{{"name", "page"},
                                                           {"x", 0},
                                                           {"y", 0},
                                                           {"width", kWidth},
                                                           {"height", kHeight}}})}};
            const std::string text = layout.dump();
            platform::engine::BundleWriter w;
            w.Add("atlas", name, Bytes(text.begin(), text.end()));
            w.Add("texture", name + ".png", DrawTutorialPicture(kWidth, kHeight, subjects));
            Asset("UI/Tutorial/" + name + ".prefab", kAtlas, w.Bytes());
        }
    }

    // Each map object: one frame per animation it plays, and the list of its
    // animations (the input of the skeleton data).
    void MapObjects() {
        for (const ::Data::Item& item : items_) {
            if (!IsMapObject(item)) continue;
            const std::string code = item.Code.str();
            // The look is computed once per item; the loop changes only its state, so the frames
            // differ in nothing but the animation they show.
            MapLook look = LookOf(item);
            std::vector<std::string> anims = AnimationsOf(item);
            std::vector<Picture> frames;
            for (const std::string& a : anims) {
                look.state = a;
                frames.push_back(MapPicture(look));
            }
            const Json skeleton = SkeletonOf(item, code, anims);
            // The frames are packed under the animation names, the region names SkeletonOf refers
            // to. The code is passed twice: it names the atlas that the skeleton lists and the
            // skeleton entry itself.
            AtlasBundle("Map/" + code + ".spriteatlas", code, anims, frames, kAtlas, code,
                        skeleton);
        }
    }

    // The watering that opens the locked grass patch, the skeletons of its
    // "joro" and "spray" parts: the can, which the clearing effect lifts 15
    // units above the patch (its picture hangs back down over the patch), and
    // the water over the patch's 3x3 tiles.
    void WateringEffects() {
        const std::vector<std::string> anims = {"1wait", "2remove"};
        // Width, height and vertical offset in units. The can's offset is -15 + 2.4 = -12.6: with
        // its part lifted 15 units, the picture ends up 2.4 above the patch. Changing the lift in
        // the clearing effect would need the same change here.
        const struct {
            const char* name;
            const char* part;
            double width, height, y;
        } effects[] = {{"watering_can", "can", 1.6, 1.4, -15 + 2.4},
                       {"water_spray", "spray", 5.2, 2.2, 1.0}};
        for (const auto& e : effects) {
            std::vector<Picture> frames;
            Json body = Json::object(), animations = Json::object();
            // Builds the same kind of data as SkeletonOf, one held picture per animation, but
            // without product places and with the box taken from the table above instead of a
            // footprint.
            for (const std::string& a : anims) {
                frames.push_back(WateringPicture(e.part, a, e.width, e.height));
                body[a] = {
                    {"region", a}, {"x", 0}, {"y", e.y}, {"width", e.width}, {"height", e.height}};
                animations[a] = {
                    {"length", 1.0},
                    {"slots",
                     {{"body", {{"attachment", Json::array({{{"time", 0}, {"name", a}}})}}}}}};
            }
            const Json skeleton = {
                {"pixelsPerUnit", 100},
                {"atlases", Json::array({e.name})},
                {"bones", Json::array({{{"name", "root"}}})},
                {"slots",
                 Json::array(
                     {{{"name", "body"}, {"bone", "root"}, {"attachment", anims.front()}}})},
                {"skins", {{"default", {{"body", body}}}}},
                {"animations", animations}};
            AtlasBundle(std::string("Map/") + e.name + ".spriteatlas", e.name, anims, frames,
                        kAtlas, e.name, skeleton);
        }
    }

    // The farm's ground pictures ("Map/Ground"): a few grass tiles.
    void GroundAtlas() {
        std::vector<std::string> names;
        std::vector<Picture> pictures;
        // Three slightly different greens, so that neighbouring tiles do not look uniform.
        // GroundPieces picks a region with a remainder of 3, so the number of tiles here and that
        // divisor belong together.
        const Rgb greens[] = {{0.47, 0.72, 0.33}, {0.44, 0.69, 0.31}, {0.50, 0.74, 0.36}};
        for (int i = 0; i < 3; ++i) {
            Picture p;
            p.width = p.height = 64;
            p.shape = Shape::Ground;
            p.fill = greens[i];
            // The index becomes a letter: 0, 1 and 2 give grass_a, grass_b and grass_c.
            names.push_back("grass_" + std::string(1, static_cast<char>('a' + i)));
            pictures.push_back(p);
        }
        // The pieces read the page's regions; the map reads the atlas in the
        // UI toolkit's layout (one texture and its sprites).
        const PackedAtlas atlas = PackAtlas("Ground.png", names, pictures);
        // Kept for GroundPieces, which needs the page size and the pixel rectangles to compute
        // texture coordinates. The bundle below stores only the widget form, which has no page
        // size.
        groundLayout_ = atlas.layout;
        Json sprites = Json::array();
        for (const Json& r : atlas.layout.at("pages").at(0).at("regions"))
            sprites.push_back({{"name", r.at("name")},
                               {"x", r.at("x")},
                               {"y", r.at("y")},
                               {"width", r.at("width")},
                               {"height", r.at("height")}});
        const std::string layout =
            Json{{"texture", "Ground.png"}, {"pixelSize", 1}, {"sprites", sprites}}.dump();
        platform::engine::BundleWriter w;
        w.Add("atlas", "Ground", Bytes(layout.begin(), layout.end()));
        w.Add("texture", "Ground.png", atlas.page);
        Asset("Map/Ground.prefab", kAtlas, w.Bytes());
    }

    // The walkers' skeletons "Map/{code}": the avatar ("player") with a body
    // of its own under the wardrobe's part regions, which the player's worn
    // items repaint, and one figure per story character. Each plays the
    // walkers' animations.
    void Walkers() {
        static const char* const kStates[] = {"wait", "walk",     "dash", "happy",
                                              "nobi", "tanedash", "tane"};
        Json animations = Json::object();
        // The animations have a length but no keys of their own, so a walker shows the attachments
        // from its slots in each of them. All walkers share this one object.
        for (const char* a : kStates) animations[a] = {{"length", 1.0}};
        struct Part {
            std::string region;
            double x, y, w, h;
        };
        const auto skeleton = [&](const std::string& code, const std::vector<Part>& parts) {
            Json bones = Json::array({{{"name", "root"}}});
            Json slots = Json::array();
            Json skin = Json::object();
            std::vector<std::string> names;
            std::vector<Picture> pictures;
            // The order of the parts becomes the order of the slots, and the avatar's list below
            // is arranged from back to front accordingly. Inserting a part in the list changes
            // what it covers.
            for (const Part& part : parts) {
                // The walker's own figure stands in the slot "body", as every
                // map skeleton's picture does; the wardrobe's parts keep their
                // region names as slot names.
                const bool figure = part.region == "base" || part.region == code + "_body";
                // Either test can mark the figure: "base" is the avatar's own body and
                // "{code}_body" that of a story character. Its region keeps its name; only the
                // slot is called "body".
                const std::string slot = figure ? "body" : part.region;
                slots.push_back({{"name", slot}, {"bone", "root"}, {"attachment", part.region}});
                skin[slot][part.region] = {{"region", part.region},
                                           {"x", part.x},
                                           {"y", part.y},
                                           {"width", part.w},
                                           {"height", part.h}};
                Picture p;
                // The pixel size matches the skeleton's 100 pixels per unit: a part 0.5 wide
                // becomes 50 pixels. The cast cuts off fractions, and very small parts are raised
                // to 4 pixels. AvatarPartPictures repeats this formula and has to stay equal to
                // it, or a worn item's picture no longer fits its region.
                p.width = std::max(4, static_cast<int>(part.w * 100));
                p.height = std::max(4, static_cast<int>(part.h * 100));
                p.shape = part.region == "shadow" ? Shape::Circle
                          : figure                ? Shape::Figure
                                                  : Shape::RoundedSquare;
                p.fill = part.region == "shadow" ? Rgb{0.25, 0.3, 0.2}
                         : part.region == "base" ? Rgb{0.98, 0.84, 0.72}
                                                 : ColourOf(part.region);
                if (figure && part.region != "base") p.label = code;
                names.push_back(part.region);
                pictures.push_back(p);
            }
            const Json data = {{"pixelsPerUnit", 100},
                               {"atlases", Json::array({code})},
                               {"bones", bones},
                               {"slots", slots},
                               {"skins", {{"default", skin}}},
                               {"animations", animations}};
            AtlasBundle("Map/" + code + ".spriteatlas", code, names, pictures, kAtlas, code, data);
        };
        // The avatar: shadow and body, then the wardrobe's regions back to
        // front (each category's regions as the wardrobe names them).
        std::vector<Part> avatar = {{"shadow", 0, 0.02, 0.5, 0.16}, {"base", 0, 0.55, 0.6, 1.1}};
        // Adds nine regions for one prefix: two legs, two feet, the hip, two arms and two hands.
        // It is called once for the skin and once for the dress with the same positions, so the
        // clothes lie exactly over the limbs.
        const auto limbs = [&](const std::string& prefix) {
            avatar.push_back({prefix + "_leg_l", -0.08, 0.2, 0.1, 0.24});
            avatar.push_back({prefix + "_leg_r", 0.08, 0.2, 0.1, 0.24});
            avatar.push_back({prefix + "_foot_l", -0.09, 0.05, 0.12, 0.08});
            avatar.push_back({prefix + "_foot_r", 0.09, 0.05, 0.12, 0.08});
            avatar.push_back({prefix + "_hip", 0, 0.36, 0.3, 0.14});
            avatar.push_back({prefix + "_arm_l", -0.22, 0.56, 0.1, 0.24});
            avatar.push_back({prefix + "_arm_r", 0.22, 0.56, 0.1, 0.24});
            avatar.push_back({prefix + "_hand_l", -0.24, 0.42, 0.1, 0.1});
            avatar.push_back({prefix + "_hand_r", 0.24, 0.42, 0.1, 0.1});
        };
        // The back hair is the first wardrobe part, so the skin, the dress and the head are drawn
        // over it; the front hair and the hat come last.
        avatar.push_back({"hair/back/hair_sideamikomi_default_back", 0, 0.96, 0.56, 0.56});
        limbs("skin/skin_normal");
        avatar.push_back({"skin/skin_normal_top", 0, 0.6, 0.34, 0.3});
        avatar.push_back({"skin/skin_normal_head", 0, 0.95, 0.46, 0.46});
        avatar.push_back({"dress/dress_mad_cape", 0, 0.6, 0.5, 0.5});
        limbs("dress/dress_mad");
        avatar.push_back({"dress/dress_mad_body", 0, 0.56, 0.4, 0.36});
        avatar.push_back({"accessory/necklace/necklace_muffler_orange", 0, 0.74, 0.26, 0.08});
        avatar.push_back({"accessory/bag/bag_biscuits", 0.28, 0.46, 0.2, 0.2});
        avatar.push_back({"accessory/hand/hand_doll", -0.3, 0.42, 0.15, 0.15});
        avatar.push_back({"face/face_normal_green", 0, 0.93, 0.36, 0.3});
        avatar.push_back({"accessory/glasses/glasses_noframe", 0, 0.97, 0.32, 0.1});
        avatar.push_back({"accessory/earling/earling_heart", 0.21, 0.9, 0.06, 0.08});
        avatar.push_back({"hair/front/hair_sideamikomi_default_front", 0, 1.08, 0.52, 0.3});
        avatar.push_back({"accessory/hat/hat_mad", 0, 1.26, 0.5, 0.25});
        skeleton("player", avatar);
        // Gets the same list the skeleton was made from, which is how the wardrobe pictures learn
        // the size of each region.
        AvatarPartPictures(avatar);
        for (const char* hero : kHeroes) {
            // The name has to be the code followed by "_body", because the skeleton helper
            // recognizes the figure by it and puts it in the slot "body".
            const std::string body = std::string(hero) + "_body";
            skeleton(hero, {{"shadow", 0, 0.02, 0.5, 0.16}, {body, 0, 0.55, 0.64, 1.1}});
        }
    }

    // The wardrobe's part pictures "avatar/{code}{suffix}": for every wardrobe
    // item, one texture asset per atlas region its category covers, exactly the
    // size of that region in the avatar's atlas, as the avatar is dressed.
    template <class TPart>
    void AvatarPartPictures(const std::vector<TPart>& avatar) {
        // A template because the part type is local to Walkers and cannot be named here; it needs
        // only the members region, w and h.
        std::map<std::string, std::pair<int, int>> sizes;
        for (const TPart& part : avatar)
            sizes[part.region] = {std::max(4, static_cast<int>(part.w * 100)),
                                  std::max(4, static_cast<int>(part.h * 100))};
        for (const ::Data::Item& item : items_) {
            // Both levels can be null: a category may have no entry, and an entry may hold no
            // list. Items that cannot be worn leave here.
            const auto* entries = Tarvel::DataEx::parts().Find(item.Category);
            if (!entries || !*entries) continue;
            for (const auto& entry : **entries) {
                const auto size = sizes.find(entry.RegionName.str());
                // A region the wardrobe names but the avatar does not have has no size to draw at,
                // so it gets no texture.
                if (size == sizes.end()) continue;
                Picture p;
                p.width = size->second.first;
                p.height = size->second.second;
                p.shape = Shape::RoundedSquare;
                p.fill = ColourOf(item.Code.str());
                // The entry's name is the suffix: an item "dress_apron" with an entry "_body"
                // would give "avatar/dress_apron_body". The textures are common to all chapters.
                Texture("avatar/" + item.Code.str() + entry.Name.str(), DrawPng(p), 0);
            }
        }
    }

    // The pictures shown in the product places of map objects ("Slot/Atlas"):
    // every product by its code, and as fruit on a tree by "img_tree_{code}".
    void SlotAtlas() {
        std::vector<std::string> names;
        std::vector<Picture> pictures;
        for (const ::Data::Item& item : items_) {
            // Map objects are never shown as a product in a slot, so only goods get sprites here.
            if (IsMapObject(item)) continue;
            const std::string code = item.Code.str();
            // Each product is packed twice: 48 pixels under its own code and 40 pixels under the
            // "img_tree_" name, so that fruit on a tree appears a little smaller.
            for (const bool fruit : {false, true}) {
                names.push_back(fruit ? "img_tree_" + code : code);
                pictures.push_back(
                    ProductPicture(code, Prefix(item.Name.str(), 2), fruit ? 40 : 48));
            }
        }
        AtlasBundle("Slot/Atlas.spriteatlas", "Atlas", names, pictures, kAtlas);
    }

    // The scenes whose screen has a layout: a bundle "{Scene}.scene" holding
    // the layout as the scene's object tree.
    void Scenes() {
        static const std::pair<const char*, const char*> kScenes[] = {
            {"Gacha", "Screens/GachaUI.json"}, {"GachaAnimation", "Screens/GachaAnimation.json"},
            {"Shop", "Screens/ShopUI.json"},   {"LoginBonus", "Screens/LoginBonusUI.json"},
            {"Album", "Screens/AlbumUI.json"}, {"Dress", "Screens/DressUI.json"},
            {"Home", "Screens/Home.json"},     {"Profile", "Screens/Profile.json"},
        };
        for (const auto& [scene, layout] : kScenes) {
            const fs::path file = res_ / "layouts/ui" / layout;
            // A scene whose layout file is absent is left out of the content without an error.
            if (!fs::is_regular_file(file)) continue;
            // The table holds C strings, so they are turned into std::string for the comparison;
            // comparing the pointers would not compare the text. These two scenes need an avatar
            // and a camera beside their layout.
            if (std::string(scene) == "Dress" || std::string(scene) == "Home") {
                AvatarScene(scene, file);
                continue;
            }
            if (std::string(scene) == "LoginBonus") {
                LoginBonusScene(file);
                continue;
            }
            platform::engine::BundleWriter w;
            w.AddSceneFile("Scenes/" + std::string(scene) + ".scene", file);
            Asset(std::string(scene) + ".scene", kScene, w.Bytes());
        }
        MapScene();
        StoryScene();
    }

    // The story scene: its screen and the stage of the character models.
    void StoryScene() {
        const fs::path story = res_ / "layouts/ui/Story";
        Json scene = Json::array();
        // The screen and the character stage are separate roots of one scene, and each is added
        // only if its file is present.
        for (const char* layout : {"StoryScreen.json", "StoryChara.json"})
            if (fs::is_regular_file(story / layout)) scene.push_back(ReadJson(story / layout));
        // With neither file present the scene still gets one object with the StoryScreen
        // component, so a "Story.scene" bundle is made in each full build.
        if (scene.empty())
            scene.push_back(Json{{"name", "StoryUI"}, {"components", {{{"type", "StoryScreen"}}}}});
        const std::string text = scene.dump();
        platform::engine::BundleWriter w;
        w.AddScene("Scenes/Story.scene", Bytes(text.begin(), text.end()));
        Asset("Story.scene", kScene, w.Bytes());
    }

    // The two scenes the story's commands open over it, with their pictures:
    // the book (its layout, seven backgrounds) and the medicine (its layout,
    // the frames of the liquid's surface). They download with the chapter
    // that uses them (with every chapter when several do).
    void SpecialScenes() {
        // ReadStoryReferences recorded these scenes by the popups that open them. A scene that is
        // used by one chapter downloads with it; one used by several chapters, or by none, gets 0.
        const std::int64_t book = ChapterOf("scene:BookOpen");
        const std::int64_t drug = ChapterOf("scene:DrugAnimation");
        const auto scene = [this](const std::string& name, const std::string& layout,
                                  std::int64_t chapter) {
            // Returns false when the layout is missing. The callers then skip the pictures too,
            // since nothing would show them.
            const fs::path file = res_ / "layouts/ui/Story" / layout;
            if (!fs::is_regular_file(file)) return false;
            platform::engine::BundleWriter w;
            w.AddSceneFile("Scenes/" + name + ".scene", file);
            Asset(name + ".scene", kScene, w.Bytes(), chapter);
            return true;
        };
        if (scene("BookOpen", "BookScreen.json", book)) {
            // Morning meadow to night and a new morning, page by page.
            static const Rgb kSky[7][2] = {
                {{0.98, 0.93, 0.78}, {0.80, 0.90, 0.62}}, {{0.80, 0.92, 0.98}, {0.62, 0.82, 0.52}},
                {{0.70, 0.85, 0.98}, {0.45, 0.66, 0.86}}, {{0.98, 0.78, 0.58}, {0.70, 0.48, 0.40}},
                {{0.28, 0.30, 0.52}, {0.14, 0.16, 0.30}}, {{0.50, 0.70, 0.50}, {0.24, 0.42, 0.26}},
                {{0.99, 0.88, 0.90}, {0.86, 0.94, 0.70}}};
            // The pictures are numbered from 1 and the colours are indexed from 0, so page 1 takes
            // kSky[0] and page 7 takes kSky[6].
            for (int n = 1; n <= 7; ++n)
                Texture(platform::Format("BookPage/BookBack/book_background_{0}", n),
                        DrawBackground(1334, 750, kSky[n - 1][0], kSky[n - 1][1], ""), book);
        }
        if (scene("DrugAnimation", "DrugScreen.json", drug))
            for (int i = 0; i < 4; ++i) {
                // A light band whose bright crest moves along the surface.
                Picture p;
                p.width = 260;
                p.height = 60;
                p.shape = Shape::Cloud;
                // Frame by frame the red falls from 0.92 over 0.87 and 0.82 to 0.77, and the label
                // grows from one tilde to four, so the four pictures differ.
                p.fill = {0.92 - 0.05 * i, 0.95, 1.0};
                p.label = std::string(static_cast<std::size_t>(i + 1), '~');
                Texture(platform::Format("DrugAnimation/wave_{0}", i), DrawPng(p), drug);
            }
    }

    // One model per story character ("Chara/{code}"): the model data first,
    // then its atlas and page, all named by the code. Every character gets
    // every pose and expression the sample content uses.
    void Characters() {
        // "wait" and "normal" are always included because each model names them as its default
        // motion and face. Without them a content set whose story never uses them would have
        // defaults that point to nothing.
        std::set<std::string> motions{"wait"}, faces{"normal"};
        for (const std::string& m : refs_["motion"]) motions.insert(m);
        for (const std::string& f : refs_["face"]) faces.insert(f);
        for (const std::string& code : refs_["chara"]) {
            const Rgb colour = ColourOf("chara/" + code);
            std::vector<std::string> names;
            std::vector<Picture> pictures;
            // Puts the character's code in front of the region name. The model data below refers
            // to regions with the same prefix, so both sides have to be changed together.
            const auto add = [&](const std::string& name, Shape shape, int w, int h,
                                 const std::string& style, const std::string& label = {}) {
                Picture p;
                p.width = w;
                p.height = h;
                p.shape = shape;
                p.fill = colour;
                p.style = style;
                p.label = label;
                names.push_back(code + "/" + name);
                pictures.push_back(p);
            };
            Json model = {{"pixelsPerUnit", 100},
                          {"defaultMotion", "wait"},
                          {"defaultFace", "normal"},
                          {"face", {{"x", 0}, {"y", 5.62}}},
                          {"mouth", {{"x", 0}, {"y", 5.12}}}};
            // Adds a body picture and the motion that shows it in one step. "wait" lasts 3 seconds
            // and the other motions 1.2; "laugh" bobs by 0.12 instead of 0.04.
            for (const std::string& m : motions) {
                add("body_" + m, Shape::Figure, 380, 700, m);
                model["motions"][m] = {{"body", code + "/body_" + m},
                                       {"length", m == "wait" ? 3.0 : 1.2},
                                       {"bob", m == "laugh" ? 0.12 : 0.04}};
            }
            // The two mouths are drawn once per character and shared by all faces, which differ
            // only in their eyes.
            add("mouth_0", Shape::Mouth, 60, 30, "closed");
            add("mouth_1", Shape::Mouth, 60, 30, "open");
            for (const std::string& f : faces) {
                add("eyes_" + f, Shape::Eyes, 160, 50, f);
                model["faces"][f] = {{"eyes", code + "/eyes_" + f},
                                     {"mouthClosed", code + "/mouth_0"},
                                     {"mouthOpen", code + "/mouth_1"}};
            }
            const PackedAtlas atlas = PackAtlas(code + ".png", names, pictures);
            const std::string text = model.dump(), layout = atlas.layout.dump();
            platform::engine::BundleWriter w;
            w.Add("bytes", code, Bytes(text.begin(), text.end()));
            w.Add("atlas", code, Bytes(layout.begin(), layout.end()));
            w.Add("texture", code + ".png", atlas.page);
            Asset("Chara/" + code + ".spriteatlas", kAtlas, w.Bytes());
        }
    }

    // The farm scene: the map (camera, ground and object areas, the walkers'
    // spots with the avatar, a gateway) and the farm screen over it. The map
    // fills its own areas from the player's record when the screen starts.
    void MapScene() {
        const fs::path screen = res_ / "layouts/ui/Screen/MapUI.json";
        // Without the farm screen's layout there is no map scene at all, and none of the areas,
        // spots and gates is built.
        if (!fs::is_regular_file(screen)) return;
        // Puts each map object on the layer "Map", the one the camera's culling mask lets through.
        // Children are written only when they are given, so a leaf has no "children" key.
        const auto node = [](const std::string& name, Json components, Json children = nullptr) {
            Json n = {{"name", name}, {"layer", "Map"}, {"components", std::move(components)}};
            if (!children.is_null()) n["children"] = std::move(children);
            return n;
        };
        const Json camera = node("Camera", {{{"type", "Camera"},
                                             {"orthographicSize", 5},
                                             {"depth", -1},
                                             {"cullingMask", {"Map"}},
                                             {"backgroundColor", {0.42, 0.68, 0.36, 1}}}});
        // The helper makes just name, layer, components and children, so the tag and the position
        // are added to a copy. The camera stands at z = -10, in front of the map at 0.
        Json cameraNode = camera;
        cameraNode["tag"] = "MapCamera";
        cameraNode["transform"] = {{"position", {0, 0, -10}}};
        const Json map = node(
            "Map", {{{"type", "Map"}, {"atlas", "Map/Ground"}}},
            {cameraNode,
             node("Background", {{{"type", "Area"}, {"category", "Background"}}}, GroundPieces()),
             node("Foreground", {{{"type", "Area"}, {"category", "Foreground"}}}),
             node("Spots", {{{"type", "TransportController"}}}, Spots()), Gate("Gate", 24, 0),
             Gate("Gate2", -16, -10)});
        // The scene has two roots, the map and the screen's layout, which is taken over unchanged.
        const Json scene = Json::array({map, ReadJson(screen)});
        const std::string text = scene.dump();
        platform::engine::BundleWriter w;
        w.AddScene("Scenes/Map.scene", Bytes(text.begin(), text.end()));
        Asset("Map.scene", kScene, w.Bytes());
    }

    // The wardrobe dresses the avatar it photographs: the avatar is a Player,
    // whose tried-on parts the snapshot camera draws for the screen.
    static void DressableAvatar(Json& avatar) {
        // Expects the "components" array that AvatarScene has already filled and adds to it; the
        // skeleton component stays first.
        avatar["components"].push_back({{"type", "Player"}});
    }

    // A scene that shows or uploads the avatar's picture: its layout and the
    // snapshot camera, which draws the dressed avatar below it into a
    // 256 x 256 render texture, apart from everything else.
    void AvatarScene(const std::string& scene, const fs::path& layout) {
        // A child of the snapshot camera, so its z of 10 cancels the camera's -10. It shows the
        // skeleton "Map/player" that Walkers builds.
        Json avatar = {{"name", "avatar"},
                       {"transform", {{"position", {0, -0.7, 10}}}},
                       {"components",
                        {{{"type", "SkeletonAnimation"},
                          {"skeletonData", "Map/player"},
                          {"animation", "wait"}}}}};
        if (scene == "Dress") DressableAvatar(avatar);
        // The object is both camera and snapshot. It stands at x = 1000, away from other content,
        // sees only its own layer, and clears with alpha 0, so the avatar's picture has a
        // transparent background.
        const Json snapshot = {{"name", "Snapshot"},
                               {"layer", "Snapshot"},
                               {"transform", {{"position", {1000, 0, -10}}}},
                               {"components",
                                {{{"type", "Camera"},
                                  {"orthographicSize", 0.8},
                                  {"depth", -2},
                                  {"cullingMask", {"Snapshot"}},
                                  {"backgroundColor", {0, 0, 0, 0}}},
                                 {{"type", "Snapshot"}, {"texture", {256, 256}}}}},
                               {"children", Json::array({avatar})}};
        const std::string text = Json::array({ReadJson(layout), snapshot}).dump();
        platform::engine::BundleWriter w;
        w.AddScene("Scenes/" + scene + ".scene", Bytes(text.begin(), text.end()));
        Asset(scene + ".scene", kScene, w.Bytes());
    }

    // The login bonus: its screen and the hostess, a character model in the
    // group "CharaA" drawn by its own camera (far from the story's stage, on
    // the story characters' layer), whose picture the screen shows.
    void LoginBonusScene(const fs::path& layout) {
        // The offset undoes the camera's position: 3.6 - 3.6 gives y = 0 and -10 + 10 gives z = 0.
        // The group at x = 40000 keeps the model out of the view of the story stage's camera,
        // which shares its layer.
        const Json model = {{"name", "Char"},
                            {"layer", "StoryChara"},
                            {"transform", {{"position", {0, -3.6, 10}}}},
                            {"components", {{{"type", "CharacterModel"}}}}};
        const Json hostess = {{"name", "CharaA"},
                              {"layer", "StoryChara"},
                              {"transform", {{"position", {40000, 3.6, -10}}}},
                              {"components",
                               {{{"type", "Camera"},
                                 {"orthographicSize", 3.6},
                                 {"depth", -20},
                                 {"cullingMask", {"StoryChara"}},
                                 {"backgroundColor", {0, 0, 0, 0}}}}},
                              {"children", Json::array({model})}};
        const std::string text = Json::array({ReadJson(layout), hostess}).dump();
        platform::engine::BundleWriter w;
        w.AddScene("Scenes/LoginBonus.scene", Bytes(text.begin(), text.end()));
        Asset("LoginBonus.scene", kScene, w.Bytes());
    }

    // The world point of a grid cell (X, Y).
    static Json CellPoint(int x, int y) {
        // The cell coordinates relate to the tiles of GroundPieces as X = x + y and Y = y - x,
        // with the same cell size. The avatar's spot (4, 14) is thus the centre of tile (-5, 9). A
        // point lies on a tile's centre only if X + Y is even, which holds for the spots and gates
        // used here; an odd sum falls on a tile's corner.
        constexpr double kCellX = 0.9247, kCellY = 0.4759;
        return Json::array({x * kCellX, y * kCellY, 0});
    }

    // The walkers' spots: the avatar's ("player") and one per story character.
    static Json Spots() {
        struct Spot {
            const char* code;
            int x, y;
        };
        // "player" is the avatar; the other codes are those of kHeroes, and each has a skeleton
        // "Map/{code}" from Walkers. A new visitor needs an entry in both lists.
        static const Spot kSpots[] = {
            {"player", 4, 14}, {"lun", 6, 6}, {"mio", -4, 10}, {"ren", 14, 4}, {"org", 8, -2}};
        Json spots = Json::array();
        for (const Spot& s : kSpots)
            spots.push_back({{"name", std::string("spot_") + s.code},
                             {"layer", "Map"},
                             {"transform", {{"position", CellPoint(s.x, s.y)}}},
                             {"components", {{{"type", "Transport"}, {"heroCode", s.code}}}}});
        return spots;
    }

    static Json Gate(const std::string& name, int x, int y) {
        return {{"name", name},
                {"layer", "Map"},
                {"transform", {{"position", CellPoint(x, y)}}},
                {"components", {{{"type", "Gateway"}}}}};
    }

    // The ground: tiles (x, y) with |x|, |y| up to 40 in four pieces (bands of
    // rows), each tile one of the ground atlas's grass pictures, as the lists a
    // piece stores (the diamond tile form of the map's ground).
    Json GroundPieces() const {
        // A radius of 40 gives 81 x 81 = 6561 tiles, each with its own four vertices.
        constexpr int kRadius = 40;
        constexpr double kCellX = 0.9247, kCellY = 0.4759;
        // Empty until GroundAtlas has run, in which case at() throws rather than building a map
        // without tiles.
        const Json& page = groundLayout_.at("pages").at(0);
        const int W = page.at("width").get<int>(), H = page.at("height").get<int>();
        const Json& regions = page.at("regions");
        // Four decimals keep the long number lists short and free of floating-point tails in the
        // JSON text. The cell constants have four decimals themselves, so neighbouring tiles still
        // meet exactly.
        const auto round = [](double v) { return std::round(v * 10000) / 10000; };
        Json pieces = Json::array();
        for (int band = 0; band < 4; ++band) {
            Json uv = Json::array(), vertices = Json::array(), triangles = Json::array();
            // Integer division splits the 81 rows: the bands start at -40, -20, 0 and 20. Each
            // ends where the next begins, so no row is missing or doubled, and the last one runs
            // to 40 and has 21 rows.
            const int y0 = -kRadius + band * (2 * kRadius + 1) / 4;
            const int y1 = band == 3 ? kRadius + 1 : -kRadius + (band + 1) * (2 * kRadius + 1) / 4;
            for (int y = y0; y < y1; ++y)
                for (int x = -kRadius; x <= kRadius; ++x) {
                    // Mixes the coordinates into a fixed pattern, the same in each build. The
                    // lowest sum is -280 - 520 + 1000 = 200, so the remainder is never negative
                    // and always picks one of the three regions. Tile (0, 0) gives 1000 % 3 = 1,
                    // the second one.
                    const Json& r =
                        regions.at(static_cast<std::size_t>((x * 7 + y * 13 + 1000) % 3));
                    const int sx = r.at("x").get<int>(), sy = r.at("y").get<int>();
                    const int sw = r.at("width").get<int>(), sh = r.at("height").get<int>();
                    // Turns the tile grid into diamonds: one step in x moves right and down, one
                    // step in y right and up. Tile (1, 0) has its centre at (0.9247, -0.4759).
                    const double cx = kCellX * (x + y), cy = kCellY * (y - x);
                    // Has to be read before the four vertices are added, as it is the index of the
                    // first. They follow in the order left, right, bottom, top, and the triangles
                    // left-right-bottom and left-top-right fill the diamond with the same winding.
                    const int n = static_cast<int>(vertices.size());
                    for (int i : {n, n + 1, n + 2, n, n + 3, n + 1}) triangles.push_back(i);
                    vertices.push_back({round(cx - kCellX), round(cy), 0});
                    vertices.push_back({round(cx + kCellX), round(cy), 0});
                    vertices.push_back({round(cx), round(cy - kCellY), 0});
                    vertices.push_back({round(cx), round(cy + kCellY), 0});
                    const auto u = [&](int px) { return round(static_cast<double>(px) / W); };
                    // The atlas counts y from the top, while v grows from the bottom, hence the H
                    // - sy terms below. A 64-pixel region at the top of a page 128 high spans v
                    // from 0.5 to 1.
                    const auto v = [&](int px) { return round(static_cast<double>(px) / H); };
                    // The four coordinates follow the order of the vertices: the picture's lower
                    // left corner goes to the tile's left, the upper right to its right, the lower
                    // right to its bottom and the upper left to its top. The square picture is
                    // thus turned onto the diamond.
                    uv.push_back({u(sx), v(H - sy - sh)});
                    uv.push_back({u(sx + sw), v(H - sy)});
                    uv.push_back({u(sx + sw), v(H - sy - sh)});
                    uv.push_back({u(sx), v(H - sy)});
                }
            pieces.push_back({{"name", "piece" + std::to_string(band)},
                              {"layer", "Map"},
                              {"components",
                               {{{"type", "MeshRenderer"}},
                                {{"type", "Piece"},
                                 {"uv", uv},
                                 {"vertices", vertices},
                                 {"triangles", triangles}}}}});
        }
        return pieces;
    }

    void Banners() {
        const fs::path file = res_ / "server/banners.json";
        if (!fs::exists(file)) return;
        // Stored beside the pictures without LZ4 and without a manifest entry; the pictures
        // themselves are plain PNG files, not bundles.
        out_.files["banner/banners.bin"] = EncodeJsonTable<::Data::Banner>(file, false);
        for (const Json& b : ReadJson(file)) {
            const std::string url = Text(b, "Url");
            // The address doubles as the output path, so a picture is drawn only for rows whose
            // path stays under "banner/". That is also one of the folders Existing looks through,
            // so a banner removed from the list is later deleted from the output.
            if (url.rfind("banner/", 0) != 0 || url.find("..") != std::string::npos) continue;
            Picture p;
            p.width = 600;
            p.height = 200;
            p.fill = ColourOf(url);
            p.label = BannerTitle(fs::path(url).stem().string());
            out_.files[url] = DrawPng(p);
        }
    }

    fs::path res_;
    // Output bytes by path relative to the output directory, with forward slashes.
    BuiltContent out_;
    // One entry per call of Asset, in call order; Build writes them out as manifest.json.
    std::vector<Json> manifest_;
    // The shop table as read from disk, still serialized; set by Tables and shipped again by
    // ServerTables.
    Bytes shopBytes_;
    std::vector<::Data::Item> items_;
    // The packed layout of the grass tiles, set by GroundAtlas and read by GroundPieces.
    Json groundLayout_;
    // Keyed by "kind:name", as in "se:se_open"; the value holds the chapters that use the asset,
    // with 0 for a use outside the chapters.
    std::map<std::string, std::set<std::int64_t>> refChapters_;
    // Names by kind, such as "bg", "still" or "chara". Reading an unknown kind with [] adds an
    // empty set, so steps can loop over it without a test. The sets are sorted, which keeps the
    // order of the assets stable.
    std::map<std::string, std::set<std::string>> refs_;
};

// Every file under out's generated folders, relative.
std::set<std::string> Existing(const fs::path& out) {
    // Only the three generated folders and the manifest are listed. WriteContent deletes from this
    // list, so other files in the output directory are left alone; a folder added to the output
    // needs to be added here as well. The names use forward slashes to match the keys of the
    // content map.
    std::set<std::string> names;
    for (const char* folder : {"assets", "tables", "banner"}) {
        if (!fs::is_directory(out / folder)) continue;
        for (const auto& f : fs::recursive_directory_iterator(out / folder))
            if (f.is_regular_file()) names.insert(fs::relative(f.path(), out).generic_string());
    }
    if (fs::exists(out / "manifest.json")) names.insert("manifest.json");
    return names;
}

// Compares the size first, so that a file is read only when it could be equal. For a missing file
// file_size reports an error through ec instead of throwing, and the file counts as different.
bool Same(const fs::path& file, const Bytes& bytes) {
    std::error_code ec;
    if (fs::file_size(file, ec) != bytes.size() || ec) return false;
    return ReadFile(file) == bytes;
}

}  // namespace

BuiltContent BuildContent(const fs::path& resources) {
    return Builder(resources).Build();
}

BuiltContent BuildTitleArt(const fs::path& resources) {
    return Builder(resources).BuildTitle();
}

// Brings the directory to the state of the content: first the new and changed files are written,
// then the files the content no longer has are removed. The result counts the written files, not
// the removed ones.
std::size_t WriteContent(const BuiltContent& content, const fs::path& out) {
    std::size_t written = 0;
    for (const auto& [rel, bytes] : content.files) {
        const fs::path file = out / rel;
        // An unchanged file is not touched and keeps its modification time, so a second run over
        // the same resources writes nothing.
        if (Same(file, bytes)) continue;
        fs::create_directories(file.parent_path());
        platform::engine::Files::WriteAtomically(file.string(), bytes);
        ++written;
    }
    for (const std::string& rel : Existing(out))
        if (!content.files.count(rel)) fs::remove(out / rel);
    return written;
}

// Changes nothing on disk. It uses the same comparison and the same file list as WriteContent, so
// an empty result means that a write would neither store nor delete a file.
std::vector<std::string> CheckContent(const BuiltContent& content, const fs::path& out) {
    std::vector<std::string> problems;
    for (const auto& [rel, bytes] : content.files) {
        if (!fs::exists(out / rel))
            problems.push_back("missing: " + rel);
        else if (!Same(out / rel, bytes))
            problems.push_back("out of date: " + rel);
    }
    for (const std::string& rel : Existing(out))
        if (!content.files.count(rel)) problems.push_back("left over: " + rel);
    return problems;
}

int RunContentTool(const std::vector<std::string>& args) {
    // The default resources are those of the source tree the tool was built from, while the
    // default output directory is relative to where the tool is started.
    fs::path resources = fs::path(TARVEL_SOURCE_DIR) / "resources";
    fs::path out = "content";
    bool check = false, title = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--check") {
            check = true;
        } else if (args[i] == "--title-art") {
            title = true;
        } else if ((args[i] == "--resources" || args[i] == "--out") && i + 1 < args.size()) {
            (args[i] == "--out" ? out : resources) = args[i + 1];
            // Steps over the value that was just used. An option that comes last without a value
            // fails the test above and ends in the usage text.
            ++i;
        } else {
            std::cerr << "usage: tarvel-content [--resources DIR] [--out DIR] [--check] "
                         "[--title-art]\n";
            // Bad arguments return 2, to tell them apart from 1, which stands for a failed build
            // or a check that found differences.
            return 2;
        }
    }
    try {
        // Names are signed with the hash key of the client's configuration.
        if (!std::getenv("TARVEL_CONFIG"))
            Config::Instance().LoadFile(resources / "config/default.json");
        // Tested before the check mode, so with both options given the title art is written and no
        // check takes place. The output directory plays no part here.
        if (title) {
            // The built-in title atlas, written into the resources it ships in.
            const BuiltContent art = BuildTitleArt(resources);
            // Written without a comparison: each run replaces the files, whether or not they
            // changed.
            for (const auto& [rel, bytes] : art.files) {
                fs::create_directories((resources / rel).parent_path());
                platform::engine::Files::WriteAtomically((resources / rel).string(), bytes);
            }
            std::cout << "tarvel-content: built-in art in " << resources.string() << '\n';
            ReleaseArt();
            return 0;
        }
        const BuiltContent content = BuildContent(resources);
        if (check) {
            const auto problems = CheckContent(content, out);
            for (const std::string& p : problems) std::cout << p << '\n';
            if (problems.empty())
                std::cout << "tarvel-content: " << content.files.size() << " files up to date\n";
            ReleaseArt();
            // An outdated directory makes the tool fail, so a script can use the check as a test.
            return problems.empty() ? 0 : 1;
        }
        const std::size_t n = WriteContent(content, out);
        std::cout << "tarvel-content: " << content.files.size() << " files in " << out.string()
                  << " (" << n << " written)\n";
        ReleaseArt();
        return 0;
    } catch (const std::exception& e) {
        // Reached for instance by a missing input file, a duplicate asset name or an item without
        // a drawing. BuildContent finishes in memory before anything is written, so an error there
        // leaves the output directory as it was.
        std::cerr << "tarvel-content: " << e.what() << '\n';
        ReleaseArt();
        return 1;
    }
}

}  // namespace Tarvel::Content
