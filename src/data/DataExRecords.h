#pragma once
// DataEx functions over the server payloads and the player-state records.
#include "data/records/Crafting.h"
#include "data/records/Item.h"
#include "data/records/ServerPayload.h"
#include "foundation/CoreEx.h"
#include "foundation/Types.h"

namespace Tarvel::DataEx {

// Display name of a gacha kind; the empty text for any other value.
Tarvel::String Name(::Data::GachaCategory category);

// Now (UTC) plus the recipe's production time. A finish moment is stored as
// CoreEx::UnixTime of it: the current Unix time truncated to whole seconds plus
// the duration.
Tarvel::DateTime FixTime(const ::Data::Crafting& crafting);
// Now (UTC) plus the item's construction time.
Tarvel::DateTime FixTime(const ::Data::Item& item);
// The item's full construction time: 0 hours, 0 minutes, FixSecond seconds.
Tarvel::TimeSpan TimeLimit(const ::Data::Item& item);

}  // namespace Tarvel::DataEx
