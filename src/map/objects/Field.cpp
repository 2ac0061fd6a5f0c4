/*
 * Grows one crop per field and derives the look from the countdown of its first slot. Dragging a
 * seed over an empty field uses up the material and adds the slot; the per-frame step then turns
 * the countdown into a state until the crop is ripe, and the basket harvests it and empties the
 * field again. Taps only open the matching balloon or status. Sowing by drag and harvesting change
 * the record under the same lock, and SetState is the one place that changes the state.
 */
#include "map/objects/Field.h"

#include <cmath>

#include "data/DataEx.h"
#include "map/Map.h"
#include "map/Sprite.h"
#include "map/objects/ObjectKit.h"
#include "map/objects/ObjectParts.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"

namespace MapObjects {

using Tarvel::Map::EventState;
using Tarvel::Map::FlyTarget;
using Tarvel::Map::Screen;

void PlantAnimation::StartAnimation(const std::string& code, platform::engine::Vector3 position) {
    Screen().Request(Ask::PlantAnimation{code, position});
}

std::optional<::Data::UserCrafting> Field::userCrafting() const {
    try {
        const auto slots = Craftings();
        if (slots.empty()) return std::nullopt;
        return slots.front();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string Field::itemCode() const {
    const auto slot = userCrafting();
    if (!slot) return {};
    try {
        return slot->Crafting().Code.str();
    } catch (const std::exception&) {
        return {};
    }
}

std::string Field::animationName(State value) const {
    const std::string code = itemCode();
    switch (value) {
        case State::none:
            return "null";
        case State::seed:
            return code.empty() ? "null" : "seed";
        case State::bud:
            return code.empty() ? "null" : code + "1bud";
        case State::young:
            return code.empty() ? "null" : code + "3young";
        case State::harvest:
            return code.empty() ? "null" : code + "5harvest";
    }
    throw Tarvel::NotStateException();
}

// Can be called repeatedly until the skeleton has an animation state; subscribed_ keeps the
// completion handler from being added twice.
void Field::lookUpInit() {
    if (!init) init = Parts::FirstSkeleton(*this);
    if (init && !subscribed_ && init->State()) {
        subscribed_ = true;
        Parts::OnComplete(init, *this, [this] { onComplete(); });
    }
}

// Returns early on an unchanged state, since Grow calls this every frame and would restart the
// animation. For young and harvest it plays "2grow" or "4aging" once; onComplete then switches to
// the resting animation, which loops for harvest.
void Field::SetState(State value) {
    if (value == stateSave) return;
    stateSave = value;
    lookUpInit();
    const std::string code = itemCode();
    if (value == State::young || value == State::harvest) {
        const char* first = value == State::young ? "2grow" : "4aging";
        SkeletonEx::SetAnimation(init, code.empty() ? "null" : code + first, false);
    } else {
        SkeletonEx::SetAnimation(init, animationName(value), false);
    }
}

void Field::onComplete() {
    if (stateSave == State::young || stateSave == State::harvest)
        SkeletonEx::SetAnimation(init, animationName(stateSave), stateSave == State::harvest);
}

void Field::OnEnter() {
    MapObject::OnEnter();
    lookUpInit();
    if (!Shop()) return;
    // A placed field without a readable crop is treated as empty, and its slots are cleared from
    // the record.
    if (itemCode().empty()) {
        if (auto owner = kit::Owner()) owner->CraftingClear(Index);
        SetState(State::none);
    } else {
        Grow();
    }
}

void Field::OnUpdate() {
    Grow();
}

void Field::Grow() {
    if (!kit::IsOwner()) return;
    try {
        const auto slot = userCrafting();
        if (!slot || stateSave == State::harvest) return;
        // A countdown of 1 gives 1 (seed), 0.5 gives 2.5 and so 2 (bud), 0.3 gives 3.1 and so 3
        // (young), and 0 gives 4 (harvest). The cast below relies on this numbering of State.
        const double v = 4.0 - 3.0 * slot->Countdown();
        // A countdown above 1 (the clock set back) or a slot without a
        // duration still shows a sown field, never an empty one.
        const double clamped = std::isfinite(v) ? std::clamp(std::trunc(v), 1.0, 4.0) : 1.0;
        SetState(static_cast<State>(static_cast<std::int32_t>(clamped)));
    } catch (const std::exception&) {
        // A slot whose countdown cannot be worked out counts as ripe instead of growing without
        // end.
        SetState(State::harvest);
    }
}

bool Field::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    const auto done = [&action] {
        if (action) action();
    };
    if (event.state != EventState::Clicked) return Parts::MoveGesture(*this, event, action);
    Tarvel::Map::PlaySE("se_field_tap");
    if (stateSave == State::harvest) {
        Parts::GlideThenOpen(*this, action, [this] {
            Screen().Request(Ask::OpenHarvest{WorldPoint(), Index, [](const auto&) {}});
        });
        return true;
    }
    if (stateSave == State::none) {
        Screen().Request(Ask::HintsOff{});
        Parts::GlideThenOpen(*this, action, [this] {
            Screen().Request(Ask::OpenBalloon{WorldPoint(), Index, [](const auto&) {}});
        });
        return true;
    }
    try {
        Screen().Request(Ask::ShowSlotStatus{WorldPoint(), Index, 0, false});
    } catch (const std::exception&) {
        SetState(State::none);
    }
    // No helper was given the action on this path, so it is run here.
    done();
    return true;
}

void Field::OnTriggerEnter2D(platform::physics2d::Collider2D&,
                             platform::physics2d::Collider2D& other) {
    auto* sprite = kit::DragSprite(other);
    auto* map = Tarvel::Map::Map::Instance();
    if (!sprite || !map || map->SelectedBalloon != ::Data::ItemCategory::Field) return;
    Parts::Guard([&] {
        if (stateSave == State::none) {
            Screen().Request(Ask::HintsOff{});
            const auto shop = Shop();
            const auto item = shop ? shop->Item() : std::nullopt;
            if (!item) return;
            // The dragged code is looked up as a recipe material; without a match the drag has no
            // effect, and of several matches the first is grown.
            const auto recipes = Tarvel::DataEx::GetCraftingMaterialCode(*item, sprite->Code());
            if (recipes.empty()) return;
            const ::Data::Crafting recipe = recipes.front();
            try {
                std::lock_guard lock(thisLock);
                sow(recipe);
                map->FirstDrag = false;
            } catch (const Tarvel::NotItemException&) {
                // A successful sowing clears FirstDrag, so running out of seeds after that ends
                // quietly; the error is shown only while the flag is still set.
                if (!map->FirstDrag) return;
                kit::ShowGameError(std::current_exception(),
                                   [self = platform::engine::Ref<Field>(this), recipe] {
                                       if (auto* f = self.Get())
                                           Parts::Guard([&] { f->sow(recipe); });
                                   });
            }
        } else if (stateSave == State::harvest && sprite->Code() == "basket") {
            harvest();
        }
    });
}

// Uses only the recipe's first material. ExecuteItemUse comes before AddCrafting, so that its
// exception on a shortage leaves no slot behind. SetState comes after it, because "seed" is chosen
// only when a slot names a crop; without one the field would show "null".
void Field::sow(const ::Data::Crafting& recipe) {
    auto owner = kit::Owner();
    if (!owner || Tarvel::Length(recipe.Materials) == 0) return;
    const ::Data::Material material = recipe.Materials->front();
    platform::engine::Log::Info("material:" + std::to_string(material.Count));
    owner->ExecuteItemUse(material.Code, material.Count, false);
    owner->AddCrafting(Index, recipe, false);
    PlantAnimation::StartAnimation(material.Code.str(), UIPoint());
    Tarvel::Map::PlaySE("se_plant");
    SetState(State::seed);
}

void Field::harvest() {
    Screen().Request(Ask::HintsOff{});
    // Read before Harvest empties the slot, because the flying icon needs the code afterwards.
    const std::string crop = itemCode();
    std::size_t results = 0;
    {
        // The lock covers the record and the state change; the sound and the icons follow outside
        // it.
        std::lock_guard lock(thisLock);
        auto owner = kit::Owner();
        if (!owner) return;
        results = owner->Harvest(Index).size();
        if (results > 0) {
            owner->BadgeUpdate("get_fielditem", static_cast<std::int32_t>(results));
            SetState(State::none);
        }
    }
    if (results == 0) return;
    Tarvel::Map::PlaySE("se_collect");
    Screen().Request(Ask::FlyIcon{FlyTarget::EXP, "", WorldPoint()});
    Screen().Request(Ask::FlyIcon{FlyTarget::SILO, crop, WorldPoint()});
}

}  // namespace MapObjects
