#pragma once
// The atlas of a skeletal-animation character: one or more page textures and
// named regions on them. The layout is read from JSON:
//
//   {"pages": [{"name": "avatar.png", "width": 256, "height": 256,
//               "regions": [{"name": "skin/skin_normal_head", "x": 0, "y": 0,
//                            "width": 40, "height": 32, "rotate": false}]}]}
//
// A region's x and y are its top-left corner counted from the page's left and
// top edges; width and height are its size as drawn. A rotated region lies in
// the page turned a quarter turn and occupies height columns and width rows.
// Each page becomes one material whose main texture is the page; the pages'
// pixels live in main memory and can be read and written.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/Texture.h"

namespace platform::skeleton {

struct AtlasRegion {
    std::string name;
    std::int32_t page = 0;    // index of the page (and material) holding it
    std::int32_t x = 0;       // left edge in the page
    std::int32_t y = 0;       // top edge in the page, counted from the top
    std::int32_t width = 0;   // as drawn
    std::int32_t height = 0;  // as drawn
    bool rotate = false;

    // The extent the region takes in its page.
    std::int32_t PackedWidth() const { return rotate ? height : width; }
    std::int32_t PackedHeight() const { return rotate ? width : height; }

    bool operator==(const AtlasRegion&) const = default;
};

// A material of the atlas; its main texture is one page.
struct Material {
    std::string name;
    std::shared_ptr<engine::Texture> mainTexture;
};

// The regions of the pages, found by name.
class Atlas {
  public:
    const std::vector<AtlasRegion>& Regions() const { return regions_; }
    // The region of that name; null when the atlas has none.
    const AtlasRegion* FindRegion(std::string_view name) const;

  private:
    friend class AtlasAsset;
    std::vector<AtlasRegion> regions_;
    std::unordered_map<std::string, std::size_t> index_;
};

class AtlasAsset {
  public:
    // The texture of a page by its name; null for none.
    using PageLoader = std::function<std::shared_ptr<engine::Texture>(const std::string& page)>;

    // Reads the layout. Every page takes its texture from the loader, which must
    // give one of exactly the declared size; without a loader each page starts
    // as a transparent texture of its size. A layout that is not valid JSON, a
    // value of the wrong kind, a region outside its page, a repeated region name
    // or a missing or mis-sized page texture is a FormatException.
    static std::shared_ptr<AtlasAsset> FromJson(std::string_view text,
                                                const PageLoader& loader = {});

    // One material per page, in layout order.
    const std::vector<Material>& Materials() const { return materials_; }
    const Atlas& GetAtlas() const { return atlas_; }
    // The main texture of the first material.
    engine::Texture& PageTexture() const { return *materials_.front().mainTexture; }

  private:
    AtlasAsset() = default;

    std::vector<Material> materials_;
    Atlas atlas_;
};

}  // namespace platform::skeleton
