#pragma once
// Repainting the avatar's atlas from the wardrobe: the scene side of
// DataEx::ChangeParts (data/DataExAvatar.h), which decides what each region
// shows.
#include <vector>

#include "data/CoreServices.h"

namespace platform::skeleton {
class AtlasAsset;
}

namespace Tarvel {

// Repaints the regions of the atlas as CoreServices::PaintAtlas describes,
// loading each picture through the asset manager.
void PaintAtlas(platform::skeleton::AtlasAsset& atlas, const std::vector<AtlasPaint>& regions);

}  // namespace Tarvel
