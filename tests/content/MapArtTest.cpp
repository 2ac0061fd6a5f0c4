// The sample content's map objects drawn from their templates and skeletons:
// every kind stands on its own footprint with a picture of its own. Only the
// drawing parts of the templates are stood up (the objects' game components
// need a loaded farm).
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "core/assets/AssetManager.h"
#include "data/records/Item.h"
#include "foundation/Config.h"
#include "platform/engine/Application.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Template.h"
#include "platform/render/Canvas.h"
#include "platform/render/RenderList.h"
#include "platform/skeleton/SkeletonAnimation.h"
#include "platform/skeleton/SkeletonAssets.h"
#include "platform/skeleton/SkeletonData.h"
#include "tests/platform/render/Golden.h"
#include "tools/content/Art.h"
#include "tools/content/ContentBuilder.h"

namespace contenttest {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using platform::engine::Engine;

// The template without game components: scene objects, transforms and
// skeletons only.
Json DrawingPart(const Json& node) {
    // The copy is built from a short list of kept keys, so anything else on a node is dropped
    // without being named here.
    Json out = Json::object();
    for (const char* key : {"name", "transform", "active"})
        if (node.contains(key)) out[key] = node.at(key);
    Json comps = Json::array();
    // A node without components is treated as having an empty list. A component without a type
    // throws, which fails the test.
    for (const Json& c : node.value("components", Json::array()))
        if (c.at("type") == "SkeletonAnimation") comps.push_back(c);
    out["components"] = comps;
    if (node.contains("children")) {
        Json children = Json::array();
        // Children are kept even when no component is left on them, because their transforms still
        // place the skeletons further down.
        for (const Json& c : node.at("children")) children.push_back(DrawingPart(c));
        out["children"] = children;
    }
    return out;
}

TEST(MapArt, EveryKindOfObjectDrawsItsOwnPicture) {
    const fs::path resources = fs::path(TARVEL_SOURCE_DIR) / "resources";
    Tarvel::Config::Instance().LoadFile(resources / "config/default.json");
    const auto built = Tarvel::Content::BuildContent(resources);
    Engine::Reset();
    platform::render::RenderServer::Reset();
    platform::render::RenderServer::Install();
    platform::engine::Application::SetScreenSize(640, 360);
    platform::skeleton::SkeletonAnimation::RegisterComponents();
    std::map<std::string, std::shared_ptr<platform::engine::Bundle>> bundles;
    // The lambda holds references to built and bundles, both locals of this test, so it must be
    // taken out again before they go out of scope.
    platform::skeleton::SkeletonAnimation::SetDataResolver([&](const std::string& name) {
        // Indexing inserts an empty pointer the first time a name is asked for. The block below
        // fills it, and later requests for that name reuse the bundle.
        auto& b = bundles[name];
        if (!b) {
            const auto& bytes =
                built.files.at("assets/" + Tarvel::AssetManager::SignText(name + ".spriteatlas"));
            b = platform::engine::Bundle::FromBytes(bytes, name);
        }
        return std::shared_ptr<const platform::skeleton::SkeletonData>(
            b->Load<platform::skeleton::SkeletonData>(
                platform::engine::AssetNames::LastSegment(name)));
    });

    auto* camera = Engine::CreateObject("Camera")->AddComponent<platform::engine::Camera>();
    camera->SetBackgroundColor({0.45f, 0.7f, 0.95f, 1});
    camera->SetOrthographicSize(10);
    // The position in this list decides where an object stands in the picture, so reordering or
    // inserting codes changes the golden image as well.
    const char* codes[] = {"field",        "apple_tree",  "cow_house",  "chicken_house",
                           "silo",         "warehouse",   "home",       "mailbox",
                           "bell",         "wagon",       "wish_board", "multi_board",
                           "bakery_house", "smallrock_a", "grass_land", "deco_snow_man"};
    int i = 0;
    for (const char* code : codes) {
        SCOPED_TRACE(code);
        const Json t =
            Json::parse(std::ifstream(resources / "templates/map" / (std::string(code) + ".json")));
        const auto tmpl = platform::engine::Template::FromJson(DrawingPart(t), code);
        ASSERT_NE(tmpl, nullptr);
        auto* object = tmpl->Instantiate();
        ASSERT_NE(object, nullptr);
        // The grid has four columns 9 units apart and rows 5.2 units apart, filled from the top
        // left. Index 5 falls in column 1 of row 1, at x = -13.5 + 9 = -4.5 and y = 5.5 - 5.2 =
        // 0.3. The row relies on integer division.
        object->GetTransform().SetPosition(
            {-13.5f + static_cast<float>(i % 4) * 9, 5.5f - static_cast<float>(i / 4) * 5.2f, 0});
        const auto skeletons =
            object->GetComponentsInChildren<platform::skeleton::SkeletonAnimation>(true);
        // This has to stop the test, since front() on an empty list is undefined.
        ASSERT_FALSE(skeletons.empty());
        EXPECT_NE(skeletons.front()->GetSkeletonData(), nullptr);
        ++i;
    }
    Engine::Frame();
    Engine::Frame();
    const auto picture = platform::render::Capture::Screen();
    EXPECT_TRUE(tarvel_test::MatchesGolden(*picture, "map_objects_content"));
    platform::skeleton::SkeletonAnimation::SetDataResolver(nullptr);
    Engine::Reset();
    platform::render::RenderServer::Reset();
    platform::engine::Application::ResetSettings();
    Tarvel::Content::ReleaseArt();
}

// The shipped map objects against what the map plays: every state the map
// code asks for of an object in the tables has a picture, each picture stays
// on its footprint (nothing drawn in front of the footprint's front edges,
// where the neighbour in front stands, nor higher than the footprint is
// wide), and no label drawn into the art spells a state's name.
class ShippedMapArt : public ::testing::Test {
  protected:
    // The content is built once and shared by all tests of the fixture, while the engine and
    // renderer are reset around each one.
    static void SetUpTestSuite() {
        const fs::path resources = fs::path(TARVEL_SOURCE_DIR) / "resources";
        Tarvel::Config::Instance().LoadFile(resources / "config/default.json");
        // The observer goes in before the build, because labels are reported while the art is
        // drawn, and comes out right after it. The set therefore holds the labels of the whole
        // build, not of one object.
        Tarvel::Content::ObserveLabels([](const std::string& t) { Labels().insert(t); });
        Built() = Tarvel::Content::BuildContent(resources);
        Tarvel::Content::ObserveLabels({});
        Items() = Json::parse(std::ifstream(resources / "data/json/shop.json"));
    }
    static void TearDownTestSuite() {
        Built() = {};
        Tarvel::Content::ReleaseArt();
    }
    void SetUp() override {
        Engine::Reset();
        platform::render::RenderServer::Reset();
        platform::render::RenderServer::Install();
        platform::skeleton::SkeletonAnimation::RegisterComponents();
    }
    void TearDown() override {
        // Test bodies receive references into this cache, which end here.
        bundles_.clear();
        Engine::Reset();
        platform::render::RenderServer::Reset();
    }

    // A static inside a function lets the static suite setup and the tests share one object,
    // created on first use.
    static Tarvel::Content::BuiltContent& Built() {
        static Tarvel::Content::BuiltContent built;
        return built;
    }
    static std::set<std::string>& Labels() {
        static std::set<std::string> labels;
        return labels;
    }
    static Json& Items() {
        static Json items;
        return items;
    }

    // Loads the bundle on first request and keeps it. The returned reference is owned by bundles_
    // and holds until TearDown. A code with no built bundle makes at() throw, which fails the
    // test.
    platform::engine::Bundle& BundleOf(const std::string& code) {
        auto& b = bundles_[code];
        if (!b) {
            const std::string name = "Map/" + code;
            b = platform::engine::Bundle::FromBytes(
                Built().files.at("assets/" + Tarvel::AssetManager::SignText(name + ".spriteatlas")),
                name);
        }
        return *b;
    }

    // Keyed by the bare code, such as "silo", without the "Map/" that the bundle's own name
    // carries.
    std::map<std::string, std::shared_ptr<platform::engine::Bundle>> bundles_;
};

// The animation names the map's objects play, by the object's category.
std::vector<std::string> StatesOf(const Json& item) {
    using C = ::Data::ItemCategory;
    // The category is a set of bits, so one item can satisfy several of the tests below. The first
    // match returns, which makes their order part of the rule.
    const auto category = item.at("Category").get<std::uint32_t>();
    const auto has = [&](C c) { return (category & static_cast<std::uint32_t>(c)) != 0; };
    const std::string code = item.at("Code");
    // The leading digit of the dimension becomes a suffix: "3x3" gives "3", and so "1koujichu3".
    const std::string n = item.at("Dimension").get<std::string>().substr(0, 1);
    std::vector<std::string> crafts;
    for (const Json& c : item.value("Craftings", Json::array())) crafts.push_back(c.at("Code"));
    // A field has two states of its own and five for each crafting, the crafting's code coming
    // first. With "wheat" alone that makes seven, from "null" and "seed" to "wheat1bud" and on to
    // "wheat5harvest".
    if (has(C::Field)) {
        std::vector<std::string> s = {"null", "seed"};
        for (const std::string& c : crafts)
            for (const char* step : {"1bud", "2grow", "3young", "4aging", "5harvest"})
                s.push_back(c + step);
        return s;
    }
    if (has(C::Tree))
        return {"0null", "1plant", "2bud", "3grow", "4harvest", "5wither", "6none", "7remove"};
    if (has(C::Animal)) return {"1wait", "2making", "3harvest"};
    if (has(C::Barn) || has(C::Incubator))
        return {"1koujichu" + n, "2complete" + n, "3open" + n, "1wait", "2making"};
    if (has(C::Obstacle) || has(C::Tuple)) return {"1wait", "2remove"};
    // The tests by code come before the Unique one, so an object listed here keeps its own states
    // even if it is also Unique and has craftings.
    if (code == "silo" || code == "warehouse") return {"1wait", "2dev"};
    if (code == "home") return {"1wait", "challenge"};
    if (code == "wish_board") return {"1wait", "2transport", "3reward", "4happy"};
    if (code == "multi_board")
        return {"1wait", "1koujichu4", "2complete4", "3open4", "2transport", "3reward"};
    // The suffix is always 4 here, whatever the item's dimension. A Unique item without craftings
    // falls through to the single waiting state.
    if (has(C::Unique) && !crafts.empty())
        return {"0nouse", "1koujichu4", "2complete4", "3open4", "1wait", "2making", "3reward"};
    return {"1wait"};
}

// The atlas page of an object as pixels (ARGB, premultiplied).
struct Page {
    // Rows follow one another without padding, so pixel (x, y) is at y * width + x. On a page 4
    // wide, (1, 2) is entry 9.
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    // Alpha is the top byte of the word. Nothing checks the range, so callers must stay inside the
    // page.
    std::uint8_t Alpha(int x, int y) const {
        return static_cast<std::uint8_t>(pixels[static_cast<std::size_t>(y * width + x)] >> 24);
    }
};

// Cairo pulls the PNG from memory through a callback. If decoding fails, the page comes back empty
// with width 0, and the caller has to test for that.
Page Decode(const platform::engine::AssetBytes& png) {
    struct Reader {
        const platform::engine::AssetBytes* bytes;
        std::size_t at = 0;
    } reader{&png};
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* data, unsigned int length) {
            auto* r = static_cast<Reader*>(closure);
            // A request past the end is refused before anything is copied. Cairo then returns a
            // surface in an error state, which leads to the empty page.
            if (r->at + length > r->bytes->size()) return CAIRO_STATUS_READ_ERROR;
            std::memcpy(data, r->bytes->data() + r->at, length);
            r->at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader);
    Page page;
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        // Cairo requires a flush before its pixel memory is read directly.
        cairo_surface_flush(s);
        page.width = cairo_image_surface_get_width(s);
        page.height = cairo_image_surface_get_height(s);
        // A row in cairo's memory can be longer than width * 4 bytes, so rows are found by stride
        // and packed tightly into the page.
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        for (int y = 0; y < page.height; ++y)
            for (int x = 0; x < page.width; ++x) {
                std::uint32_t v;
                // Copying four bytes into a word keeps the machine's own byte order, in which
                // cairo stores its pixels, so alpha is at the top on any platform.
                std::memcpy(&v, data + y * stride + x * 4, 4);
                page.pixels.push_back(v);
            }
    }
    // Cairo hands back a surface object even on failure, so it is released on both paths.
    cairo_surface_destroy(s);
    return page;
}

// For each object, the test goes from state to animation, from animation to the picture shown in
// the body slot, and from there to that picture's pixels on the atlas page.
TEST_F(ShippedMapArt, EveryStateHasAPictureThatStaysOnItsFootprint) {
    constexpr double kCellX = 0.9247, kCellY = 0.4759, kTolerance = 0.06;
    const fs::path templates = fs::path(TARVEL_SOURCE_DIR) / "resources/templates/map";
    int checked = 0;
    for (const Json& item : Items()) {
        const std::string code = item.at("Code");
        // Items with no dimension or no map template are passed over, as there is no footprint or
        // map object to compare.
        if (!item.contains("Dimension") || !fs::exists(templates / (code + ".json"))) continue;
        SCOPED_TRACE(code);
        const std::string dim = item.at("Dimension");
        const int cx = std::stoi(dim.substr(0, dim.find('x')));
        const int cy = std::stoi(dim.substr(dim.find('x') + 1));
        // The footprint is treated as a diamond with half width W and half height H, sized by the
        // mean of its two sides. A "3x2" item gives n = 2.5, W = 2.31 and H = 1.19.
        const double n = (cx + cy) / 2.0, W = n * kCellX, H = n * kCellY;
        auto& bundle = BundleOf(code);
        const auto data = bundle.Load<platform::skeleton::SkeletonData>(code);
        ASSERT_NE(data, nullptr);
        const auto png = bundle.Load<platform::engine::TextAsset>(code + ".png");
        ASSERT_NE(png, nullptr);
        const Page page = Decode(png->bytes);
        ASSERT_GT(page.width, 0);
        // The index stays -1 when no slot is called "body". The assertion after the loop stops the
        // test before that value could be turned into a huge unsigned index.
        std::int32_t body = -1;
        for (std::size_t i = 0; i < data->Slots().size(); ++i)
            if (data->Slots()[i].name == "body") body = static_cast<std::int32_t>(i);
        ASSERT_GE(body, 0);
        for (const std::string& state : StatesOf(item)) {
            SCOPED_TRACE(state);
            const auto* anim = data->FindAnimation(state);
            ASSERT_NE(anim, nullptr) << "no picture for the state";
            // Only the first key of the body slot's attachment timeline is taken, so a state that
            // swaps pictures later is judged by its opening one.
            std::string shown;
            for (const auto& t : anim->slots)
                if (t.slot == body && !t.attachment.empty())
                    shown = t.attachment.front().name.value_or("");
            const auto& pictures =
                data->DefaultSkin().attachments.at(static_cast<std::size_t>(body));
            const auto found = pictures.find(shown);
            ASSERT_NE(found, pictures.end());
            const auto& a = *found->second;
            // Every visible pixel, placed in world units on the footprint.
            int outside = 0;
            for (int py = 0; py < static_cast<int>(a.source.height); ++py)
                for (int px = 0; px < static_cast<int>(a.source.width); ++px) {
                    // Pixels with alpha below 96 of 255 are ignored, so faint edges do not count
                    // as drawn.
                    if (page.Alpha(static_cast<int>(a.source.x) + px,
                                   static_cast<int>(a.source.y) + py) < 96)
                        continue;
                    // The half pixel measures from pixel centres, and a.x and a.y are the middle
                    // of the picture. With a.x = 0, a width of 2 and 100 source pixels, the first
                    // column is at -1 + 0.01 = -0.99. In the next line the sign is reversed,
                    // because page rows run downwards while y runs up.
                    const double x = a.x - a.width / 2 + (px + 0.5) / a.source.width * a.width;
                    const double y = a.y + a.height / 2 - (py + 0.5) / a.source.height * a.height;
                    // The front edges run from (-W, 0) down to (0, -H) and up to (W, 0). For a 1x1
                    // item, H is 0.4759: a pixel at x = 0 is in front below -0.536, and one
                    // halfway to the side already below -0.298.
                    const bool inFront = y < -H * (1 - std::abs(x) / W) - kTolerance;
                    // The height limit is the footprint's back corner plus its full width. For a
                    // 1x1 item that is 0.4759 + 1.8494 = 2.3253.
                    if (std::abs(x) > W + kTolerance || inFront || y > H + 2 * W) ++outside;
                }
            EXPECT_EQ(outside, 0) << "pixels off the footprint";
            ++checked;
        }
        // The product places lie over the picture's own footprint too.
        for (const auto& bone : data->Bones()) {
            // Bones are held to the side and top limits without the tolerance, and no lower limit
            // is tested for them.
            EXPECT_LE(std::abs(bone.x), W) << bone.name;
            EXPECT_LE(bone.y, H + 2 * W) << bone.name;
        }
        for (const auto& anim : data->Animations())
            EXPECT_FALSE(Labels().contains(anim.name)) << "state drawn as text: " << anim.name;
    }
    // Objects can be skipped above, so this minimum keeps the test from passing when little or
    // nothing was compared. The count is of states, not of objects.
    EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace contenttest
