#pragma once
// DataEx lookups over the game-table rows: item categories, prices, recipes,
// clearing tools, character colours and story sounds.
#include <cstdint>
#include <memory>
#include <vector>

#include "data/records/Crafting.h"
#include "data/records/Item.h"
#include "data/records/Story.h"
#include "foundation/Types.h"
#include "platform/base/Math.h"

namespace platform::audio {
class AudioClip;
}

namespace Tarvel::DataEx {

// A wardrobe category (Hat to Cape), compared as a whole value.
bool IsAvatar(::Data::ItemCategory category);
// Deco_Gacha and Deco_Event: cells show the owned count instead of a price.
bool IsCraftDisplay(::Data::ItemCategory category);
// List-cell template that shows an item of this category among rewards.
Tarvel::String CellName(::Data::ItemCategory category);

// First of Coin, TicketA..TicketD, Gem that is above 0; 0 when none is.
std::int64_t GetPrice(const ::Data::Item& item);
// Distinct material lines of the item's recipes, first occurrence kept.
std::vector<::Data::Material> GetCraftingMaterials(const ::Data::Item& item);
// First recipe making `code`, or the empty recipe.
::Data::Crafting GetCrafting(const ::Data::Item& item, const Tarvel::String& code);
// Recipes that use the material `code`, once per matching line.
std::vector<::Data::Crafting> GetCraftingMaterialCode(const ::Data::Item& item,
                                                      const Tarvel::String& code);
// Tools that clear an object of the category (Tuple, Tree); otherwise
// NotItemCodeException.
std::vector<Tarvel::String> GetHelperCode(::Data::ItemCategory category);
// Tools that clear this obstacle or tree; otherwise logs and throws
// NotItemCodeException.
std::vector<Tarvel::String> GetHelperCode(const ::Data::Item& item);

// Theme colour of a character; all components 0 for an unknown code.
platform::engine::Color Color(const ::Data::Hero& hero);
// Darker tint colour of a character; all components 0 for an unknown code.
platform::engine::Color TintColor(const ::Data::Hero& hero);

// VOICE when the first "_"-separated part of Se is exactly "voice".
Tarvel::SeType getSeType(const ::Data::Document& document);
Tarvel::String getSePath(const ::Data::Document& document);
// The clip of a character's voice line: the audio asset named voice.Audio,
// loaded through the asset manager without keeping it in the asset cache;
// null when no such asset exists (logged by the asset manager).
std::shared_ptr<platform::audio::AudioClip> AudioClip(const ::Data::Voice& voice);

}  // namespace Tarvel::DataEx
