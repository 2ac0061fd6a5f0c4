/*
 * Checks how a JSON atlas layout becomes an AtlasAsset: pages turn into materials with textures,
 * and regions are found by name across the pages. One two-page layout serves the accepted cases,
 * first without a page loader and then with loaders that supply, withhold or mis-size the
 * textures. The refusals use small layouts that are wrong in one respect and expect
 * FormatException.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/base/Errors.h"
#include "platform/skeleton/Atlas.h"

namespace platform::skeleton {
namespace {

// The rotated region packs as 2 columns and 5 rows: from x 4, y 1 it ends at column 6 and row 6,
// inside 16 x 8. The face ends exactly on the edge of its 4 x 4 page (1 + 3 = 4), which must be
// accepted.
constexpr const char* kLayout = R"({
  "pages": [
    {"name": "avatar.png", "width": 16, "height": 8, "regions": [
      {"name": "hat", "x": 0, "y": 0, "width": 4, "height": 3},
      {"name": "dress/dress_mad_body", "x": 4, "y": 1, "width": 5, "height": 2, "rotate": true}
    ]},
    {"name": "avatar2.png", "width": 4, "height": 4, "regions": [
      {"name": "face", "x": 1, "y": 1, "width": 3, "height": 3, "rotate": false}
    ]}
  ]
})";

TEST(AtlasTest, ReadsPagesAndRegionsFoundByName) {
    const auto asset = AtlasAsset::FromJson(kLayout);
    ASSERT_EQ(asset->Materials().size(), 2u);
    EXPECT_EQ(asset->Materials()[0].name, "avatar.png");
    EXPECT_EQ(&asset->PageTexture(), asset->Materials()[0].mainTexture.get());
    EXPECT_EQ(asset->PageTexture().Width(), 16);
    EXPECT_EQ(asset->PageTexture().Height(), 8);
    // With no loader the asset makes its own page texture at the declared size, and the pixel read
    // here is fully transparent.
    EXPECT_EQ(asset->PageTexture().GetPixel32(3, 3), (engine::Color32{0, 0, 0, 0}));

    const AtlasRegion* body = asset->GetAtlas().FindRegion("dress/dress_mad_body");
    ASSERT_NE(body, nullptr);
    // Width and height stay as drawn; the packed pair below swaps them for a rotated region. The 0
    // is the page index.
    EXPECT_EQ(*body, (AtlasRegion{"dress/dress_mad_body", 0, 4, 1, 5, 2, true}));
    EXPECT_EQ(body->PackedWidth(), 2);
    EXPECT_EQ(body->PackedHeight(), 5);
    const AtlasRegion* face = asset->GetAtlas().FindRegion("face");
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->page, 1);
    EXPECT_FALSE(face->rotate);
    EXPECT_EQ(asset->GetAtlas().FindRegion("hat")->rotate, false);
    // Lookup is case-sensitive, and a missing name gives null, not an exception.
    EXPECT_EQ(asset->GetAtlas().FindRegion("Hat"), nullptr);
    EXPECT_EQ(asset->GetAtlas().Regions().size(), 3u);
}

TEST(AtlasTest, PagesComeFromTheLoaderAtTheirDeclaredSize) {
    std::vector<std::string> asked;
    auto page = std::make_shared<engine::Texture>(16, 8);
    auto second = std::make_shared<engine::Texture>(4, 4);
    const auto asset = AtlasAsset::FromJson(kLayout, [&](const std::string& name) {
        asked.push_back(name);
        return name == "avatar.png" ? page : second;
    });
    EXPECT_EQ(asked, (std::vector<std::string>{"avatar.png", "avatar2.png"}));
    EXPECT_EQ(asset->Materials()[0].mainTexture, page);

    EXPECT_THROW(AtlasAsset::FromJson(kLayout, [](const std::string&) { return nullptr; }),
                 FormatException);
    // The first page declares 16 x 8, so 16 x 16 is refused although it is large enough.
    EXPECT_THROW(
        AtlasAsset::FromJson(
            kLayout, [](const std::string&) { return std::make_shared<engine::Texture>(16, 16); }),
        FormatException);
}

TEST(AtlasTest, RefusesBadLayouts) {
    // Wraps the regions in one 8 x 4 page, against which the bounds cases below are measured.
    auto page = [](const std::string& regions) {
        return R"({"pages": [{"name": "p", "width": 8, "height": 4, "regions": [)" + regions +
               "]}]}";
    };
    // The last x is the largest unsigned 64-bit number: cast to a signed type it would be -1, so
    // its range must be checked before any narrowing.
    const std::string cases[] = {
        "not json",
        "[]",
        R"({"pages": []})",
        R"({"pages": [{"name": "p", "width": 0, "height": 4}]})",
        R"({"pages": [{"name": "p", "width": 8.5, "height": 4}]})",
        R"({"pages": [{"name": "p", "width": 9000, "height": 4}]})",
        R"({"pages": [{"width": 8, "height": 4}]})",
        page(R"({"name": "a", "x": 0, "y": 0, "width": 9, "height": 1})"),
        // Rotated, 2 wide and 5 high as drawn: 5 columns and 2 rows would fit,
        // but the region stands 1 row too low.
        page(R"({"name": "a", "x": 3, "y": 3, "width": 2, "height": 5, "rotate": true})"),
        page(R"({"name": "a", "x": 0, "y": 0, "width": 2, "height": 5})"),
        page(R"({"name": "a", "x": -1, "y": 0, "width": 1, "height": 1})"),
        page(R"({"name": "a", "x": 0, "y": 0, "width": 1, "height": 1, "rotate": 1})"),
        page(R"({"name": "", "x": 0, "y": 0, "width": 1, "height": 1})"),
        page(R"({"name": "a", "x": 0, "y": 0, "width": 1, "height": 1},
                {"name": "a", "x": 1, "y": 0, "width": 1, "height": 1})"),
        page(R"({"name": "a", "x": 18446744073709551615, "y": 0, "width": 1, "height": 1})"),
    };
    for (const auto& c : cases) EXPECT_THROW(AtlasAsset::FromJson(c), FormatException) << c;

    // The same rotated region one row higher fits: 5 columns, 2 rows.
    EXPECT_NO_THROW(AtlasAsset::FromJson(
        page(R"({"name": "a", "x": 3, "y": 2, "width": 2, "height": 5, "rotate": true})")));
}

}  // namespace
}  // namespace platform::skeleton
