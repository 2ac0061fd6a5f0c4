/*
 * Shows one production slot of a barn as an animal that waits, produces or is ready for harvest,
 * and lets the owner feed it or gather from it by dragging sprites over it. The barn's slot
 * decides the state on entering and while producing; feeding and harvesting change the record
 * first and the look afterwards. The same class serves a bought animal under the finger. With no
 * barn above it, trigger contacts pick a target barn, CheckMap tests that choice, and the drop
 * asks the barn for a new slot.
 */
#include "map/objects/Animal.h"

#include "data/DataEx.h"
#include "map/Map.h"
#include "map/Sprite.h"
#include "map/objects/Barn.h"
#include "map/objects/Field.h"
#include "map/objects/ObjectKit.h"
#include "map/objects/ObjectParts.h"
#include "platform/base/Log.h"
#include "platform/engine/Ref.h"

namespace MapObjects {

using Tarvel::Map::EventState;
using Tarvel::Map::FlyTarget;
using Tarvel::Map::Screen;

std::string Animal::animationName(State value) {
    switch (value) {
        case State::wait:
            return "1wait";
        case State::making:
            return "2making";
        case State::harvest:
            return "3harvest";
    }
    platform::engine::Log::Error("animal state:" + std::to_string(static_cast<int>(value)));
    throw Tarvel::NotStateException();
}

// An unknown value throws while the name is looked up, so neither the animation nor stateSave has
// changed by then.
void Animal::SetState(State value) {
    SkeletonEx::SetAnimation(skeleton, animationName(value), true);
    stateSave = value;
}

// The search starts at the parent and a barn is cached once found. A miss is not cached, so an
// animal attached to a barn later still finds it.
Barn* Animal::barn() {
    if (!parentBarn && Object().Parent())
        parentBarn = Object().Parent()->GetComponentInParent<Barn>();
    return parentBarn;
}

// An error while reading the barn's slots counts as having no slot. OnEnter and Produce then leave
// the animal as it is instead of failing.
std::optional<::Data::UserCrafting> Animal::userCrafting() {
    Barn* b = barn();
    if (!b || Index < 0) return std::nullopt;
    try {
        const auto slots = b->Craftings();
        if (static_cast<std::size_t>(Index) >= slots.size()) return std::nullopt;
        return slots[static_cast<std::size_t>(Index)];
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void Animal::OnEnter() {
    MapObject::OnEnter();
    if (!skeleton) skeleton = Parts::FirstSkeleton(*this);
    const auto slot = userCrafting();
    if (!slot) return;
    // An empty slot means wait. A filled one with a countdown of 30 gives making, and with 0 left
    // it gives harvest.
    if (slot->Serialize.IsNullOrEmpty())
        SetState(State::wait);
    else
        SetState(slot->Countdown() > 0 ? State::making : State::harvest);
}

void Animal::OnUpdate() {
    Produce();
}

void Animal::Produce() {
    // Only making needs watching here, since wait and harvest end through feed and collect. A
    // making animal whose slot is empty falls back to wait, so the slot must be filled before the
    // state is set.
    if (stateSave != State::making) return;
    const auto slot = userCrafting();
    if (!slot) return;
    if (slot->Serialize.IsNullOrEmpty())
        SetState(State::wait);
    else if (slot->Countdown() == 0)
        SetState(State::harvest);
}

void Animal::CheckOrderLayer() {
    // A placed animal keeps the order its barn gives it.
    if (Index != -1) return;
    MapObject::CheckOrderLayer();
    std::int32_t i = 0;
    // A dragged animal is lifted to 10000 and up, one step per skeleton: two skeletons get 10000
    // and 10001.
    for (auto* s : skeletonAnimations()) s->SetSortingOrder(10000 + i++);
}

void Animal::CheckMap(const std::vector<Tarvel::Map::MapData>*,
                      const std::optional<::Data::Item>& item) {
    // Returning normally allows the drop; every other outcome throws. The barn under the finger
    // must keep this kind of animal and have fewer than 4 slots: with 3 the drop is allowed, with
    // 4 it is refused.
    if (selectedBarn && item && selectedBarn->AnimalCode() == item->Code.str()) {
        const auto shop = selectedBarn->Shop();
        if (!shop || Tarvel::Length(shop->Craftings) < 4) return;
    }
    throw Tarvel::PutAreaException();
}

void Animal::SetMapState(MapState mapState, const ::Data::Item& item) {
    MapObject::SetMapState(mapState, item);
    if (!skeleton) skeleton = Parts::FirstSkeleton(*this);
    if (mapState == MapState::Map2Drag) {
        SkeletonEx::SetAnimation(skeleton, "2making", false);
    } else if (mapState == MapState::Map2Put) {
        // Throwing here stops the drop before anything is recorded. Otherwise the slot is added to
        // the target barn, whose own animal object then shows it.
        if (!selectedBarn) throw Tarvel::PutAreaException();
        selectedBarn->AddAnimal(item);
        SetState(State::wait);
    }
}

bool Animal::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    Barn* b = barn();
    std::size_t shown = 0;
    if (b)
        for (auto* a : b->animal)
            if (a->Object().ActiveSelf()) ++shown;
    auto owner = kit::Owner();
    // Until the tutorial is complete a tap counts only if the barn shows more than 3 animals; with
    // 2 shown it just runs the action. A missing owner counts as an unfinished tutorial. The
    // result is false on every path, even where a window is requested.
    const bool complete = owner && owner->TutorialCode() == ::Data::TutorialCode::Complete;
    if (event.state != EventState::Clicked || !b || !(complete || shown > 3)) {
        if (action) action();
        return false;
    }
    Screen().Request(Ask::HintsOff{});
    const std::int32_t barnIndex = b->Index;
    switch (stateSave) {
        case State::harvest:
            Parts::GlideThenOpen(*this, action, [this, barnIndex] {
                Screen().Request(Ask::OpenHarvest{WorldPoint(), barnIndex, [](const auto&) {}});
            });
            break;
        case State::wait:
            Tarvel::Map::PlaySE("se_" + b->AnimalCode());
            Parts::GlideThenOpen(*this, action, [this, barnIndex] {
                Screen().Request(Ask::OpenBalloon{WorldPoint(), barnIndex, [](const auto&) {}});
            });
            break;
        // A busy animal reports on its own slot, so Index is passed along; the other two cases
        // name just the barn.
        case State::making:
            if (action) action();
            Screen().Request(Ask::ShowSlotStatus{WorldPoint(), barnIndex, Index, false});
            break;
    }
    return false;
}

// Spends the first material of the recipe. That call can throw, and it comes before the slot and
// the look are touched, so a refused feeding leaves both as they were.
void Animal::feed(const ::Data::Crafting& recipe, bool lastItemCheck) {
    auto owner = kit::Owner();
    Barn* b = barn();
    if (!owner || !b || Tarvel::Length(recipe.Materials) == 0) return;
    const ::Data::Material material = recipe.Materials->front();
    owner->ExecuteItemUse(material.Code, material.Count, lastItemCheck);
    PlantAnimation::StartAnimation(material.Code.str(), UIPoint());
    // The look changes only once the slot holds the recipe.
    owner->UpdateCrafting(b->Index, Index, recipe);
    SetState(State::making);
}

void Animal::collect() {
    auto owner = kit::Owner();
    Barn* b = barn();
    if (!owner || !b) return;
    Screen().Request(Ask::HintsOff{});
    std::optional<::Data::HarvestResult> result;
    std::string product;
    {
        std::lock_guard lock(thisLock);
        // The product is read before Harvest is called, so the name comes from the slot as it was
        // while ripe.
        if (const auto slot = userCrafting()) product = kit::ProductOf(*slot);
        result = owner->Harvest(b->Index, Index);
    }
    // Without a result nothing flies and the animal stays ready for harvest.
    if (!result) return;
    kit::FlyHarvest(*this, product, *result);
    SetState(State::wait);
}

void Animal::OnTriggerEnter2D(platform::physics2d::Collider2D&,
                              platform::physics2d::Collider2D& other) {
    Barn* b = barn();
    if (!b) {
        // A bought animal being dragged: remember the barn of its kind.
        if (auto* over = other.Object().GetComponent<Barn>();
            over && over->AnimalCode() == Object().Name())
            selectedBarn = over;
        return;
    }
    // From here on the animal sits in a barn and is the target of the drag. Contacts count only on
    // the player's own farm, with a drag sprite and while the selected balloon is the barn's.
    auto* sprite = kit::DragSprite(other);
    auto* map = Tarvel::Map::Map::Instance();
    if (!kit::IsOwner() || !sprite || !Item || !map ||
        map->SelectedBalloon != ::Data::ItemCategory::Barn)
        return;
    Parts::Guard([&] {
        if (stateSave == State::wait) {
            const auto recipes = Tarvel::DataEx::GetCraftingMaterialCode(*Item, sprite->Code());
            if (recipes.empty()) return;
            // When the dragged material fits several recipes, the first one is used.
            const ::Data::Crafting recipe = recipes.front();
            try {
                std::lock_guard lock(thisLock);
                feed(recipe, true);
            } catch (const Tarvel::LastItemException&) {
                // The refusal came before the slot was filled, so the follow-up can run feed from
                // its beginning, now without the last-item check. It holds a Ref because the
                // animal may be gone by then.
                kit::ShowGameError(std::current_exception(),
                                   [self = platform::engine::Ref<Animal>(this), recipe] {
                                       if (auto* a = self.Get())
                                           Parts::Guard([&] { a->feed(recipe, false); });
                                   });
            } catch (const Tarvel::NotItemException&) {
                kit::ShowGameError(std::current_exception(),
                                   [self = platform::engine::Ref<Animal>(this), recipe] {
                                       if (auto* a = self.Get())
                                           Parts::Guard([&] { a->feed(recipe, false); });
                                   });
            }
        } else if (stateSave == State::harvest && sprite->Code() == "basket") {
            collect();
        }
    });
}

void Animal::OnTriggerExit2D(platform::physics2d::Collider2D&,
                             platform::physics2d::Collider2D& other) {
    if (!kit::IsOwner() || !selectedBarn) return;
    // The next barn may be entered before the last one is left. If B was selected while A still
    // overlapped, leaving A must not clear B.
    if (other.Object().GetComponent<Barn>() == selectedBarn) selectedBarn = nullptr;
}

}  // namespace MapObjects
