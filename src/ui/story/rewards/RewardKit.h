#pragma once
// Small steps shared by the reward screens and dialogs: the dialogs' mask
// fade, pictures by name, the cell template of an item category and the day
// or reward cell of one gift. Parts are reached (and tab panels tied to their
// toggles) through ui/framework/Find.h and lists rebuilt through
// ui/framework/Lists.h.
#include <cstdint>
#include <string>

#include "data/records/Item.h"
#include "data/records/Property.h"
#include "data/records/Quest.h"
#include "platform/engine/SceneObject.h"

namespace Tarvel::UI::Rewards {

using platform::engine::SceneObject;

// Fades the widget of the child "Mask" to alpha over the seconds (0: at once).
void FadeMask(SceneObject& dialog, float alpha, float seconds);

// Shows the texture of that logical name ("Album/mainstory1_jp") on the
// texture widget at path, from a downloaded bundle or the built-in resources;
// a missing picture leaves the widget empty.
void SetPicture(SceneObject& root, const std::string& path, const std::string& picture);

// The template of a gift cell: prefix "Components/login_" or
// "Components/getitem_" with the suffix of the item category (hair and hat
// share one, every other category takes "default").
std::string CellTemplate(const std::string& prefix, ::Data::ItemCategory category);

// A day or reward cell of one gift under the parent: icon, "x{0}" count, the
// day label ("{0}日目", hidden when day is 0) with its frame, and the stamp.
// The item decides the template (the default one when it is unknown).
SceneObject* GiftCell(SceneObject* parent, const ::Data::Gift& gift, int day, bool stamped);

// The whole amount of a balance.
std::int64_t Total(const ::Data::Property& p);

}  // namespace Tarvel::UI::Rewards
