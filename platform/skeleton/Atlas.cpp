/*
 * Turns the JSON layout of an atlas into page materials and a lookup of regions by name.
 * AtlasAsset::FromJson walks the pages and their regions in layout order, while small helpers
 * fetch typed members and throw a FormatException saying where the trouble is. Regions of all
 * pages share one list, and a map from name to list position serves FindRegion. A failure part way
 * throws, so the caller gets a complete asset or none.
 */
#include "platform/skeleton/Atlas.h"
#include "platform/engine/JsonParse.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"
#include "platform/skeleton/Json.h"

namespace platform::skeleton {

namespace {

using json = nlohmann::json;
namespace jsonread = platform::skeleton::jsonio;

[[noreturn]] void Fail(const std::string& what) {
    throw FormatException("atlas layout: " + what);
}

// The result refers into object, so it is good only while that value lives unchanged.
const json& Member(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) Fail(where + " has no \"" + key + "\"");
    return *it;
}

// Both bounds are inclusive and must fit 32 bits for the final cast to lose nothing. A number
// written as 40.0 is a float to the parser and is refused.
std::int32_t Int(const json& object, const char* key, const std::string& where, std::int64_t min,
                 std::int64_t max) {
    const json& v = Member(object, key, where);
    if (!v.is_number_integer()) Fail(where + ": \"" + key + "\" is not an integer");
    std::int64_t n = 0;
    // Non-negative integers are parsed as unsigned. One above the signed 64-bit maximum would turn
    // negative if read as signed, so it is caught first.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            Fail(where + ": \"" + key + "\" is out of range");
        n = static_cast<std::int64_t>(u);
    } else {
        n = v.get<std::int64_t>();
    }
    if (n < min || n > max) Fail(where + ": \"" + key + "\" is out of range");
    return static_cast<std::int32_t>(n);
}

std::string Text(const json& object, const char* key, const std::string& where) {
    const json& v = Member(object, key, where);
    if (!v.is_string()) Fail(where + ": \"" + key + "\" is not a text");
    return v.get<std::string>();
}

// Only an absent member means false; a null or a 0 is refused.
bool Flag(const json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end()) return false;
    if (!it->is_boolean()) Fail(where + ": \"" + key + "\" is not a boolean");
    return it->get<bool>();
}

}  // namespace

// The pointer leads into regions_ and lasts as long as the atlas lives unchanged.
const AtlasRegion* Atlas::FindRegion(std::string_view name) const {
    const auto it = index_.find(std::string(name));
    return it == index_.end() ? nullptr : &regions_[it->second];
}

std::shared_ptr<AtlasAsset> AtlasAsset::FromJson(std::string_view text, const PageLoader& loader) {
    json root;
    try {
        root = platform::engine::ParseJson(text, "the atlas layout");
    } catch (const json::exception& e) {
        Fail(std::string("not valid JSON: ") + e.what());
    }
    if (!root.is_object()) Fail("the layout is not an object");
    const json& pages = Member(root, "pages", "the layout");
    // PageTexture dereferences the first material, so at least one page has to exist.
    if (!pages.is_array() || pages.empty()) Fail("\"pages\" is not a non-empty list");

    // std::make_shared cannot reach the private constructor.
    std::shared_ptr<AtlasAsset> asset(new AtlasAsset());
    constexpr std::int64_t kMax = engine::Texture::kMaxSize;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const json& page = pages[p];
        const std::string where = "page " + std::to_string(p);
        if (!page.is_object()) Fail(where + " is not an object");
        Material material;
        material.name = Text(page, "name", where);
        const std::int32_t width = Int(page, "width", where, 1, kMax);
        const std::int32_t height = Int(page, "height", where, 1, kMax);
        if (loader) {
            material.mainTexture = loader(material.name);
            if (!material.mainTexture) Fail(where + ": no texture \"" + material.name + "\"");
            // Regions are checked against the declared size below, so the texture has to have
            // exactly that size.
            if (material.mainTexture->Width() != width || material.mainTexture->Height() != height)
                Fail(where + ": the texture \"" + material.name + "\" is not " +
                     std::to_string(width) + "x" + std::to_string(height));
        } else {
            material.mainTexture = std::make_shared<engine::Texture>(width, height);
            material.mainTexture->SetName(material.name);
        }

        const auto regions = page.find("regions");
        if (regions != page.end()) {
            if (!regions->is_array()) Fail(where + ": \"regions\" is not a list");
            for (std::size_t r = 0; r < regions->size(); ++r) {
                const json& entry = (*regions)[r];
                const std::string at = where + " region " + std::to_string(r);
                if (!entry.is_object()) Fail(at + " is not an object");
                AtlasRegion region;
                region.name = Text(entry, "name", at);
                region.page = static_cast<std::int32_t>(p);
                region.x = Int(entry, "x", at, 0, kMax);
                region.y = Int(entry, "y", at, 0, kMax);
                region.width = Int(entry, "width", at, 1, kMax);
                region.height = Int(entry, "height", at, 1, kMax);
                region.rotate = Flag(entry, "rotate", at);
                if (region.name.empty()) Fail(at + " has an empty name");
                // The packed extent counts here, not the drawn one. On a page 256 wide, a 40x32
                // region at x = 224 fits when rotated (224 + 32 = 256) but not upright (224 + 40 =
                // 264).
                if (region.x + region.PackedWidth() > width ||
                    region.y + region.PackedHeight() > height)
                    Fail("region \"" + region.name + "\" lies outside its page");
                auto& atlas = asset->atlas_;
                // The stored position is the list size before the push below, so the two steps
                // must stay in this order. The map covers the whole asset, so a name may not recur
                // on another page either.
                if (!atlas.index_.emplace(region.name, atlas.regions_.size()).second)
                    Fail("region \"" + region.name + "\" appears twice");
                atlas.regions_.push_back(std::move(region));
            }
        }
        // One push per page keeps the material's index equal to the page number stored in its
        // regions.
        asset->materials_.push_back(std::move(material));
    }
    return asset;
}

}  // namespace platform::skeleton
