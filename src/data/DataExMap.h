#pragma once
// DataEx functions of the farm map: the cells an object covers, which kinds the
// build shop offers, and the map-object template of an item.
#include <memory>
#include <string_view>
#include <vector>

#include "data/Handles.h"
#include "data/MapData.h"
#include "data/records/Item.h"

namespace Tarvel::Map {
class MapPiece;
}

namespace Tarvel::DataEx {

// The grid cells an object of this item covers where its map object now stands
// (its world x and y; z is ignored), each carrying the map object's Index and
// the item's size, with a zero offset. A new list on every call. Kinds that
// cover no ground (animals, components, mixes, backgrounds, wardrobe parts, a
// value with several kind bits) give an empty list. A covering kind without a
// readable size is an InvalidOperationException; a missing map object an
// ArgumentNullException.
std::vector<Tarvel::Map::MapData> GetLockField(const ::Data::Item& item,
                                               const Tarvel::Map::MapPiece* mapObject);

// The kinds the build shop sells and places: Field, Tree, Animal, Barn,
// Incubator, Deco_Default, Unique and every decoration kind from Deco_Tarvel to
// Deco_Event.
bool IsMapShop(::Data::ItemCategory category);

// The folder of the map-object templates among the assets: the downloaded
// bundle "map", or the built-in "Prefabs/map" (resources/templates/map).
inline constexpr std::string_view MapTemplateFolder = "map";

// The map-object template of the item, the asset "{MapTemplateFolder}/{Code}"
// loaded through the application core's assets (downloaded bundle first).
// None when there is no such template, or when the code is not a plain name
// (letters, digits, '_' and '-' only; codes may come from another player's
// record, so they never reach a path otherwise). A template that exists but
// cannot be read fails with the engine's error. The handle opens as the
// engine's const Template.
Tarvel::TemplateHandle CreateObject(const ::Data::Item& item);

}  // namespace Tarvel::DataEx
