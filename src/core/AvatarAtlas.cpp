/*
 * Repaints atlas pages in place, one region at a time, from a list that pairs region names with
 * picture names. A picture of the right size is copied into its region; without one the region is
 * cleared, so its earlier content does not show through. Pages are noted as they are touched and
 * applied once each at the end.
 */
#include "core/AvatarAtlas.h"

#include <set>

#include "core/assets/AssetManager.h"
#include "foundation/EngineEx.h"
#include "platform/base/Log.h"
#include "platform/engine/Texture.h"
#include "platform/skeleton/Atlas.h"

namespace Tarvel {

namespace {

using platform::engine::Texture;

std::shared_ptr<Texture> LoadPicture(const std::string& name) {
    return AssetManager::Load<Texture>(name, ::Data::AssetCategory::Texture, false);
}

}  // namespace

void PaintAtlas(platform::skeleton::AtlasAsset& atlas, const std::vector<AtlasPaint>& regions) {
    std::set<std::int32_t> touched;
    for (const auto& paint : regions) {
        const auto* region = atlas.GetAtlas().FindRegion(paint.region);
        if (!region) {
            platform::engine::Log::Warning("ChangeParts: the atlas has no region " + paint.region);
            continue;
        }
        // A page number outside the materials makes at() throw, which ends the call before any
        // page is applied.
        Texture& page = *atlas.Materials().at(static_cast<std::size_t>(region->page)).mainTexture;
        touched.insert(region->page);
        if (!paint.picture.empty()) {
            const auto picture = LoadPicture(paint.picture);
            if (picture && picture->Width() == region->width &&
                picture->Height() == region->height) {
                EngineEx::UpdateWithData(page, picture.get(), region->x, region->y, region->rotate);
                continue;
            }
            if (picture)
                platform::engine::Log::Warning("ChangeParts: the picture for " + paint.region +
                                               " is not its size");
        }
        EngineEx::ClearWithData(page, region->PackedWidth(), region->PackedHeight(), region->x,
                                region->y);
    }
    // When none of the regions was found, page 0 is applied all the same.
    if (touched.empty()) touched.insert(0);
    for (const std::int32_t p : touched)
        atlas.Materials().at(static_cast<std::size_t>(p)).mainTexture->Apply();
}

}  // namespace Tarvel
