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

// Repaints the regions in this order: each gets its picture (a texture asset
// read anew through the asset manager, not kept in its cache) when the picture
// has the region's size, and is cleared otherwise. A region the atlas lacks is
// skipped and a picture of another size logged, both as warnings. Every page
// touched (the first page when none was) is uploaded once.
void PaintAtlas(platform::skeleton::AtlasAsset& atlas, const std::vector<AtlasPaint>& regions);

}  // namespace Tarvel
