#pragma once
// Small pieces shared by the farm's production objects (fields, trees, barns,
// animals, producers): the own record, skeleton look-ups, the drag picture of
// a trigger, the common moving gestures and the farm screen's error display.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/player/User.h"
#include "foundation/Exceptions.h"
#include "map/MapEvent.h"
#include "map/MapScreen.h"
#include "platform/skeleton/Atlas.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace platform::physics2d {
class Collider2D;
}
namespace Tarvel::Map {
class Sprite;
}

namespace MapObjects {

class MapObject;

namespace kit {

using platform::skeleton::SkeletonAnimation;

// The own player record (DataManager.Owner); may be null.
std::shared_ptr<::Data::User> Owner();
// The own farm is shown: the own record is displayed and the map's objects
// were built from it. A scene change heading home displays the own record
// before the map is rebuilt; the visited farm's objects, still running until
// then, must not act on the own record.
bool IsOwner();

// A copy of a slot list that may be absent.
inline std::vector<::Data::UserCrafting> Slots(const Tarvel::Array<::Data::UserCrafting>& slots) {
    return slots ? *slots : std::vector<::Data::UserCrafting>{};
}

// A copy of a recipe's material lines.
inline std::vector<::Data::Material> Materials(const ::Data::Crafting& recipe) {
    return recipe.Materials ? *recipe.Materials : std::vector<::Data::Material>{};
}

// The state an object stored in its placed entry; `fallback` when the entry's
// State is outside TState.
template <class TState>
TState StoredState(const ::Data::UserItem& entry, TState fallback) {
    try {
        return entry.ToState<TState>();
    } catch (const Tarvel::NotStateException&) {
        return fallback;
    }
}

// A building's state when its farm is shown (barns and producers): the stored
// one; one never stored is under construction while its build time runs and
// waiting after it; one left while opening waits.
template <class TBuilding>
void RestoreBuildingState(TBuilding& building, const ::Data::UserItem& entry) {
    using State = typename TBuilding::State;
    building.SetState(StoredState(entry, State::none));
    if (building.stateSave == State::none)
        building.SetState(entry.Countdown() > 0 ? State::koujichu : State::wait);
    else if (building.stateSave == State::open)
        building.SetState(State::wait);
}

// The product code of a slot's recipe; empty when the recipe does not read.
std::string ProductOf(const ::Data::UserCrafting& slot);
// The flying icons of a harvest at a map object: the experience, the product
// into the warehouse and the bonus item when one came.
void FlyHarvest(const MapObject& object, const std::string& product,
                const ::Data::HarvestResult& result);

// The renderer order of a skeleton (0 without one).
std::int32_t OrderOf(const SkeletonAnimation* skeleton);
void SetOrder(SkeletonAnimation* skeleton, std::int32_t order);

// The map's drag picture carried by a collider's object; null when none.
Tarvel::Map::Sprite* DragSprite(const platform::physics2d::Collider2D& other);

// Shows a game error on the farm screen's error display (with a retry when
// given); any other error is thrown on.
void ShowGameError(std::exception_ptr error, std::function<void()> retry = {});

// The atlas of fruit and product pictures ("Slot/Atlas"); null when it cannot
// be loaded (its pictures are then reported missing).
std::shared_ptr<platform::skeleton::AtlasAsset> LoadSlotAtlas();
// Attaches the atlas picture to the skeleton slot under a name. A missing
// picture logs "not item atlas:" and the name; a failed attach is ignored.
void AttachPicture(SkeletonAnimation* skeleton,
                   const std::shared_ptr<platform::skeleton::AtlasAsset>& atlas,
                   const std::string& picture, const std::string& slot, const std::string& name);

// A 1 x 1 blank picture named "dummy" with its pivot at the corner: it hides a
// product place.
const platform::render::SpriteFrame& DummySprite();
// Puts the blank picture into the places "empty{n + 1}" for n from `from` up
// to `to` (excluded).
void Blank(SkeletonAnimation* skeleton, std::int32_t from, std::int32_t to);

}  // namespace kit
}  // namespace MapObjects
