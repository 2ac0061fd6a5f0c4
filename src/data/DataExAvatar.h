#pragma once
// The avatar's wardrobe parts as pixels of its atlas: which atlas regions each
// wardrobe category covers, repainting one category's regions with the chosen
// item's pictures, and the address of a player's avatar picture.
#include <string>

#include "data/Handles.h"
#include "data/records/Item.h"
#include "foundation/Selectable.h"
#include "foundation/Types.h"

namespace Data {
class User;
}

namespace Tarvel::DataEx {

// One region a wardrobe category covers: the picture "avatar/{code}{Name}" is
// painted into the atlas region RegionName.
struct AvatarParts {
    Tarvel::String Name;
    Tarvel::String RegionName;

    bool operator==(const AvatarParts&) const = default;
};

using AvatarPartsTable = Tarvel::Dictionary<::Data::ItemCategory, Tarvel::Array<AvatarParts>>;

// The parts table of the default avatar's atlas, built once on first use: ten
// wardrobe categories with 31 regions (Cape has none).
const AvatarPartsTable& parts();

// Repaints the regions of one wardrobe category in the atlas: each region gets
// the item's picture, or is cleared when the code is empty, contains "_remove",
// or has no picture of the region's size. The touched page is uploaded once.
// Codes come from other players' records too: only codes of letters, digits,
// '_' and '-' are looked up, any other shows nothing. A category without
// regions, or a region the atlas lacks, is skipped with a warning. The
// painting itself is the application core's (CoreServices::PaintAtlas).
void ChangeParts(::Data::ItemCategory category, const Tarvel::String& code,
                 Tarvel::AtlasHandle atlas);

// The address of the player's avatar picture on the content host:
// CDN_URL + "/avatar/{Sign(key)}.png", the key being the partner character's
// code for a demo player, else "tarvel_icon_{Id}".
std::string CaptureUrl(const ::Data::User& user);

}  // namespace Tarvel::DataEx
