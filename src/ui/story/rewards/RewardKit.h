#pragma once
// Small steps shared by the reward screens and dialogs: clearing and revealing
// a list grid, the dialogs' mask fade, sprites and pictures by name, the cell
// template of an item category and the day or reward cell of one gift.
#include <cstdint>
#include <functional>
#include <string>

#include "data/records/Item.h"
#include "data/records/Property.h"
#include "data/records/Quest.h"
#include "platform/engine/SceneObject.h"

namespace Tarvel::UI::Rewards {

using platform::engine::SceneObject;

// The grid object under a scroll view (its first child with a grid layout).
SceneObject* GridUnder(SceneObject* scrollView);
// Deactivates the grid, enables its layout and removes its children at the
// end of the frame.
void ClearGrid(SceneObject* grid);
// On the next frame activates the grid and lays it out again; the scroll view,
// when given, returns to its start then, or resetFrames frames later.
void RevealGrid(SceneObject* grid, SceneObject* scrollView = nullptr, int resetFrames = 0);
// Returns a scroll view to its start (nothing for null).
void ResetScroll(SceneObject* scrollView);

// Fades the widget of the child "Mask" to alpha over the seconds (0: at once).
void FadeMask(SceneObject& dialog, float alpha, float seconds);

// A toggle cannot show its own panel: the panel at `panel` is shown exactly
// while the toggle at `toggle` is on, from now on and for every change.
void ShowWhileOn(SceneObject& root, const std::string& toggle, const std::string& panel);

// Names the sprite of the child; a name its atlas lacks is looked up in the
// item atlas (item and currency pictures).
void SetSprite(SceneObject& root, const std::string& path, const std::string& sprite,
               bool pixelPerfect = false);
// Shows the texture of that logical name ("Album/mainstory1_jp") on the
// texture widget at path, from a downloaded bundle or the built-in resources;
// a missing picture leaves the widget empty.
void SetPicture(SceneObject& root, const std::string& path, const std::string& picture);
void SetActive(SceneObject& root, const std::string& path, bool on);
// Runs an action on a button's click, replacing any earlier one.
void OnClick(SceneObject& root, const std::string& path, std::function<void()> action);
// Enables or disables the button at path.
void SetInteractable(SceneObject& root, const std::string& path, bool on);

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
