#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/assets/AssetManager.h"
#include "data/DataExAvatar.h"
#include "data/player/User.h"
#include "foundation/Define.h"
#include "platform/base/Log.h"
#include "platform/engine/Bundle.h"
#include "platform/skeleton/Atlas.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

using platform::engine::Color32;
using platform::engine::Texture;
using C = Data::ItemCategory;

constexpr std::int32_t kPage = 32;
constexpr Color32 kBackground{10, 20, 30, 255};
constexpr Color32 kClear{0, 0, 0, 0};

// A distinct opaque colour for each pixel of a picture, by its column and its
// row counted from the top.
Color32 PictureColor(std::int32_t seed, std::int32_t col, std::int32_t rowTop) {
    return {static_cast<std::uint8_t>(seed * 7 + 1), static_cast<std::uint8_t>(col * 16 + 3),
            static_cast<std::uint8_t>(rowTop * 16 + 5), 255};
}

// Every region name of the parts table, in table order.
std::vector<std::string> AllRegions() {
    std::vector<std::string> out;
    for (const auto& pair : Tarvel::DataEx::parts())
        for (const auto& e : *pair.Value) out.push_back(e.RegionName.str());
    return out;
}

class AvatarTest : public UserTest {
  protected:
    void SetUp() override {
        UserTest::SetUp();
        // Every region 3 wide and 2 high as drawn, one per 4x4 cell; every
        // third lies rotated (2 columns, 3 rows).
        std::string json = R"({"pages": [{"name": "avatar.png", "width": 32, "height": 32,
                                          "regions": [)";
        const auto names = AllRegions();
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k) json += ",";
            json += platform::Format(
                R"({{"name": "{0}", "x": {1}, "y": {2}, "width": 3, "height": 2, "rotate": {3}}})",
                names[k], (k % 8) * 4, (k / 8) * 4, k % 3 == 1 ? "true" : "false");
        }
        json += "]}]}";
        atlas = platform::skeleton::AtlasAsset::FromJson(json);
        page().Fill(kBackground);
    }

    Texture& page() { return atlas->PageTexture(); }
    const platform::skeleton::AtlasRegion& Region(const std::string& name) {
        const auto* r = atlas->GetAtlas().FindRegion(name);
        EXPECT_NE(r, nullptr) << name;
        return *r;
    }
    // The page pixel at a column and a row counted from the top.
    Color32 At(std::int32_t col, std::int32_t rowTop) {
        return page().GetPixel32(col, page().Height() - 1 - rowTop);
    }

    // A picture of the size with each pixel's colour from the seed, as PNG.
    static std::vector<std::uint8_t> PicturePng(std::int32_t w, std::int32_t h, std::int32_t seed) {
        Texture t(w, h);
        for (std::int32_t rowTop = 0; rowTop < h; ++rowTop)
            for (std::int32_t col = 0; col < w; ++col)
                t.SetPixel32(col, h - 1 - rowTop, PictureColor(seed, col, rowTop));
        return t.EncodeToPNG();
    }
    // Ships the picture "avatar/{name}" as the content server does: a texture
    // asset in its downloaded bundle, named by the signed "avatar/{name}.png".
    static void Picture(const std::string& name, std::int32_t seed, std::int32_t w = 3,
                        std::int32_t h = 2) {
        platform::engine::BundleWriter bundle;
        bundle.Add("texture", name.substr(name.rfind('/') + 1), PicturePng(w, h, seed));
        bundle.Write((fs::path(platform::engine::Application::TemporaryCacheFolder()) /
                      Tarvel::AssetManager::Sign("avatar/" + name + ".png"))
                         .string());
    }

    // The region shows the picture of that seed, turned as the region lies.
    void ExpectPainted(const std::string& regionName, std::int32_t seed) {
        SCOPED_TRACE(regionName);
        const auto& r = Region(regionName);
        for (std::int32_t rowTop = 0; rowTop < r.height; ++rowTop)
            for (std::int32_t col = 0; col < r.width; ++col) {
                // Rotated a quarter turn counter-clockwise: the picture's top
                // row runs up the region's left column.
                const Color32 got = r.rotate ? At(r.x + rowTop, r.y + r.width - 1 - col)
                                             : At(r.x + col, r.y + rowTop);
                EXPECT_EQ(got, PictureColor(seed, col, rowTop)) << col << "," << rowTop;
            }
    }
    void ExpectFilled(const std::string& regionName, Color32 c) {
        SCOPED_TRACE(regionName);
        const auto& r = Region(regionName);
        for (std::int32_t dy = 0; dy < r.PackedHeight(); ++dy)
            for (std::int32_t dx = 0; dx < r.PackedWidth(); ++dx)
                EXPECT_EQ(At(r.x + dx, r.y + dy), c) << dx << "," << dy;
    }
    // Pixels outside every region keep the background.
    void ExpectBackgroundOutsideRegions() {
        std::vector<bool> inside(kPage * kPage, false);
        for (const auto& r : atlas->GetAtlas().Regions())
            for (std::int32_t dy = 0; dy < r.PackedHeight(); ++dy)
                for (std::int32_t dx = 0; dx < r.PackedWidth(); ++dx)
                    inside[(r.y + dy) * kPage + r.x + dx] = true;
        for (std::int32_t y = 0; y < kPage; ++y)
            for (std::int32_t x = 0; x < kPage; ++x)
                if (!inside[y * kPage + x]) {
                    ASSERT_EQ(At(x, y), kBackground) << x << "," << y;
                }
    }

    std::shared_ptr<platform::skeleton::AtlasAsset> atlas;
};

TEST_F(AvatarTest, PartsTableCoversTenCategories) {
    const auto& t = Tarvel::DataEx::parts();
    EXPECT_EQ(&t, &Tarvel::DataEx::parts());
    EXPECT_EQ(t.Count(), 10);
    EXPECT_EQ(AllRegions().size(), 31u);
    EXPECT_EQ(t.Find(C::Cape), nullptr);
    const auto& dress = **t.Find(C::Dress);
    ASSERT_EQ(dress.size(), 11u);
    EXPECT_EQ(dress[3], (Tarvel::DataEx::AvatarParts{"_cape", "dress/dress_mad_cape"}));
    const auto& skin = **t.Find(C::Skin);
    EXPECT_EQ(skin[6], (Tarvel::DataEx::AvatarParts{"_head", "skin/skin_normal_head"}));
    EXPECT_EQ(skin[10], (Tarvel::DataEx::AvatarParts{"_top", "skin/skin_normal_top"}));
    const auto& hair = **t.Find(C::Hair);
    EXPECT_EQ(hair[0],
              (Tarvel::DataEx::AvatarParts{"_back", "hair/back/hair_sideamikomi_default_back"}));
    EXPECT_EQ((**t.Find(C::Earring))[0],
              (Tarvel::DataEx::AvatarParts{"", "accessory/earling/earling_heart"}));
}

TEST_F(AvatarTest, AnEmptyAvatarClearsEveryRegion) {
    Data::Avatar empty;
    empty.Hat = "hat_remove";
    platform::engine::LogCapture log;
    empty.Load(*atlas);
    for (const auto& name : AllRegions()) ExpectFilled(name, kClear);
    ExpectBackgroundOutsideRegions();
    EXPECT_EQ(page().UploadCount(), 10);
    EXPECT_FALSE(log.Contains(platform::engine::LogLevel::Error, "該当asset"));  // nothing loaded
}

TEST_F(AvatarTest, AWholeAvatarIsPaintedPixelByPixelAndWrittenAsPng) {
    const auto& dress = **Tarvel::DataEx::parts().Find(C::Dress);
    for (std::size_t i = 0; i < dress.size(); ++i)
        if (dress[i].Name != "_cape") Picture("dress_b" + dress[i].Name.str(), int(i));
    Picture("hat_a", 20);
    Picture("hair_x_back", 21);
    Picture("hair_x_front", 22);
    Picture("skin_n_head", 23, 2, 3);  // not the region's size: shows nothing

    Data::Avatar a;
    a.Dress = "dress_b";
    a.Hat = "hat_a";
    a.Hair = "hair_x";
    a.Skin = "skin_n";
    platform::engine::LogCapture log;
    a.Load(*atlas);

    for (std::size_t i = 0; i < dress.size(); ++i)
        if (dress[i].Name != "_cape") ExpectPainted(dress[i].RegionName.str(), int(i));
    // The dress has no cape picture: that one region shows nothing.
    ExpectFilled("dress/dress_mad_cape", kClear);
    ExpectPainted("accessory/hat/hat_mad", 20);
    ExpectPainted("hair/back/hair_sideamikomi_default_back", 21);
    ExpectPainted("hair/front/hair_sideamikomi_default_front", 22);
    ExpectFilled("skin/skin_normal_head", kClear);
    ExpectFilled("face/face_normal_green", kClear);
    ExpectBackgroundOutsideRegions();
    std::int32_t rotatedPainted = 0;
    for (const auto& e : dress)
        if (e.Name != "_cape" && Region(e.RegionName.str()).rotate) ++rotatedPainted;
    EXPECT_GE(rotatedPainted, 3);

    // The repainted page survives PNG encoding pixel for pixel.
    const fs::path file = folder.path() / "avatar.png";
    {
        const auto png = page().EncodeToPNG();
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
    }
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    const auto back = Texture::FromPNG(bytes);
    EXPECT_EQ(back->GetPixels32(), page().GetPixels32());
}

TEST_F(AvatarTest, ALaterPartReplacesTheEarlierOneAndKeepsOtherCategories) {
    Picture("hat_a", 1);
    Picture("hat_b", 2);
    Picture("bag_a", 3);
    Tarvel::DataEx::ChangeParts(C::Bag, "bag_a", *atlas);
    Tarvel::DataEx::ChangeParts(C::Hat, "hat_a", *atlas);
    EXPECT_EQ(page().UploadCount(), 2);
    Tarvel::DataEx::ChangeParts(C::Hat, "hat_b", *atlas);
    ExpectPainted("accessory/hat/hat_mad", 2);
    ExpectPainted("accessory/bag/bag_biscuits", 3);
    Tarvel::DataEx::ChangeParts(C::Hat, "hat_b_remove", *atlas);
    ExpectFilled("accessory/hat/hat_mad", kClear);
    ExpectPainted("accessory/bag/bag_biscuits", 3);

    // A category without regions changes nothing.
    platform::engine::LogCapture log;
    const auto before = page().GetPixels32();
    Tarvel::DataEx::ChangeParts(C::Cape, "cape_c", *atlas);
    EXPECT_EQ(page().GetPixels32(), before);
}

TEST_F(AvatarTest, CodesFromOtherRecordsNeverReachAnAssetName) {
    // A cached picture named by the signed raw name: a code that is not a
    // plain name must never be looked up, even where such a file exists.
    Picture("../evil", 9);
    Picture("hat_ok", 4);

    platform::engine::LogCapture log;
    for (const char* code : {"../evil", "a/../../evil", "hat\\x", "hat x", "..", "hat\n"}) {
        page().Fill(kBackground);
        Tarvel::DataEx::ChangeParts(C::Hat, code, *atlas);
        ExpectFilled("accessory/hat/hat_mad", kClear);
    }
    EXPECT_FALSE(log.Contains(platform::engine::LogLevel::Error, "該当asset"));

    // A plain code still finds its picture.
    Tarvel::DataEx::ChangeParts(C::Hat, "hat_ok", *atlas);
    ExpectPainted("accessory/hat/hat_mad", 4);
}

// A bare PNG at a picture's cache name is not a texture asset: the part shows
// nothing rather than being read in a second format.
TEST_F(AvatarTest, APictureMustBeATextureAsset) {
    const auto png = PicturePng(3, 2, 5);
    const fs::path path = fs::path(platform::engine::Application::TemporaryCacheFolder()) /
                          Tarvel::AssetManager::Sign("avatar/hat_png.png");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    Tarvel::DataEx::ChangeParts(C::Hat, "hat_png", *atlas);
    ExpectFilled("accessory/hat/hat_mad", kClear);
}

TEST_F(AvatarTest, CaptureUrlNamesThePictureBySignedKey) {
    User bot1, bot2, player;
    bot1.SetIsBot(true);
    bot1.SetId(1);
    bot1.SetTargetHeroCode("c01");
    bot2.SetIsBot(true);
    bot2.SetId(2);
    bot2.SetTargetHeroCode("c01");
    player.SetId(1234567890123);
    player.SetTargetHeroCode("c01");

    const std::string cdn = Tarvel::Define::CDN_URL();
    EXPECT_EQ(Tarvel::DataEx::CaptureUrl(bot1),
              cdn + "/avatar/" + Tarvel::AssetManager::Sign(std::string("c01")) + ".png");
    EXPECT_EQ(Tarvel::DataEx::CaptureUrl(bot1), Tarvel::DataEx::CaptureUrl(bot2));
    EXPECT_EQ(Tarvel::DataEx::CaptureUrl(player),
              cdn + "/avatar/" +
                  Tarvel::AssetManager::Sign(std::string("tarvel_icon_1234567890123")) + ".png");
    EXPECT_EQ(Tarvel::AssetManager::Sign(std::string("c01")).size(), 40u);
}

}  // namespace
}  // namespace TarvelTest
