/*
 * Takes a tree from planting through its fruit cycles to its removal. Putting it on the map starts
 * the first cycle, which queues recipe slots in the placed entry; the per-frame step then watches
 * the first slot until the tree is ripe. The basket harvests it, and once the slots are used up
 * the next cycle starts, until the counter gives no more fruit and the tree waits for the clearing
 * tool. The state is not stored: on entering the map it is worked out again from the counter and
 * the slots.
 */
#include "map/objects/FarmTree.h"

#include "core/DataManager.h"
#include "core/assets/AssetManager.h"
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

namespace {

// Fruits a cycle bears, by the cycle counter after it started; 0 for none.
int FruitsOfCycle(std::int64_t counter) {
    // Counters 1 to 4 give 2 + 3 + 4 + 4 = 13 fruits in all; startTree takes 0 as the end of
    // bearing.
    switch (counter) {
        case 1:
            return 2;
        case 2:
            return 3;
        case 3:
        case 4:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

std::string FarmTree::animationName(State value) {
    switch (value) {
        case State::nil:
            return "0null";
        case State::plant:
            return "1plant";
        case State::bud:
            return "2bud";
        case State::grow:
            return "3grow";
        case State::wait:
        case State::harvest:
            return "4harvest";
        case State::wither:
            return "5wither";
        case State::none:
            return "6none";
        case State::remove:
            return "7remove";
    }
    throw Tarvel::NotStateException();
}

platform::skeleton::SkeletonAnimation* FarmTree::lookUp() {
    if (!skeleton) skeleton = Parts::FirstSkeleton(*this);
    return skeleton;
}

void FarmTree::SetState(State value) {
    SkeletonEx::SetAnimation(lookUp(), animationName(value), value == State::harvest);
    stateSave = value;
}

void FarmTree::OnEnter() {
    MapObject::OnEnter();
    atlas = kit::LoadSlotAtlas();
    if (lookUp() && skeleton->State()) {
        // Complete fires for other animations too, so the state check lets only the end of the
        // remove animation destroy the object.
        platform::engine::AddTo(skeleton->State()->Complete.Add([this](auto&) {
            if (stateSave == State::remove) platform::engine::Engine::Destroy(&Object());
        }),
                                *this);
    }
    const auto shop = Shop();
    if (!shop) return;
    const std::int64_t counter = shop->OperationCount;
    // Counter 0 is a tree whose first cycle has not started, 1 to 4 a running cycle, 5 or more a
    // tree that is done.
    SetState(counter == 0 ? State::plant
                          : (counter >= 1 && counter <= 4 ? State::wait : State::none));
    if (Tarvel::Length(shop->Craftings) > 0 && shop->Craftings->front().Countdown() == 0)
        createSprite();
}

void FarmTree::SetMapState(MapState mapState, const ::Data::Item& item) {
    MapObject::SetMapState(mapState, item);
    if (mapState == MapState::Map2Drag) {
        SetState(State::plant);
    } else if (mapState == MapState::Map2Put) {
        SetState(State::plant);
        startTree();
    }
}

// Reads the recipe, calls ShopOperation, then reads the entry afresh, because the number of fruits
// depends on the counter after that call. Counter 2 queues the same recipe three times; counter 5
// queues nothing and leaves the tree in none.
void FarmTree::startTree() {
    auto owner = kit::Owner();
    const auto shop = Shop();
    if (!owner || !shop) return;
    const auto item = shop->Item();
    ::Data::Crafting recipe;
    if (item && Tarvel::Length(item->Craftings) > 0) recipe = item->Craftings->front();
    owner->ShopOperation(Index);
    const auto after = Shop();
    const int fruits = FruitsOfCycle(after ? after->OperationCount : 0);
    if (fruits == 0) {
        SetState(State::none);
        return;
    }
    for (int i = 0; i < fruits; ++i) owner->AddCrafting(Index, recipe, false);
}

void FarmTree::OnUpdate() {
    Grow();
}

// Takes at most one step per frame, and enters bud and grow only from a lower state number. From
// plant, a countdown of 0.5 gives bud; 0.3 gives bud and, on the next frame, grow. A tree in wait,
// numbered above both, goes straight to harvest when the first slot runs out.
void FarmTree::Grow() {
    if (!kit::IsOwner() || stateSave == State::harvest) return;
    const auto slots = Craftings();
    if (slots.empty()) return;
    const double c = slots.front().Countdown();
    if (c < 0.6 && stateSave < State::bud) {
        SetState(State::bud);
    } else if (c < 0.4 && stateSave < State::grow) {
        SetState(State::grow);
    } else if (c <= 0) {
        SetState(State::harvest);
        createSprite();
    }
}

// Finished slots fill the places from "empty1" on, without gaps for those still counting; one
// whose picture fails still uses up its place. An empty list would also end in harvest, so callers
// check for slots first.
void FarmTree::createSprite() {
    const auto slots = Craftings();
    bool counting = false;
    std::int32_t n = 0;
    for (const auto& slot : slots) {
        const double c = slot.Countdown();
        if (c > 0) {
            counting = true;
            continue;
        }
        try {
            createSprite(slot.Crafting(), n);
        } catch (const std::exception&) {
        }
        ++n;
    }
    if (!counting) SetState(State::harvest);
}

void FarmTree::createSprite(const ::Data::Crafting& recipe, std::int32_t position) {
    const std::string code = recipe.Code.str();
    kit::AttachPicture(lookUp(), atlas, "img_tree_" + code, "empty" + std::to_string(position + 1),
                       code);
}

bool FarmTree::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    if (event.state != EventState::Clicked) return Parts::MoveGesture(*this, event, action);
    Tarvel::Map::PlaySE("se_field_tap");
    Parts::GlideThenOpen(*this, action, [this] {
        if (stateSave == State::none) {
            Screen().Request(Ask::OpenBalloon{WorldPoint(), Index, [](const auto&) {}});
        } else if (stateSave == State::harvest) {
            Screen().Request(Ask::OpenHarvest{WorldPoint(), Index, [](const auto&) {}});
        } else {
            // An error while asking for the slot status puts the tree in none, so the next tap
            // opens the balloon.
            try {
                Screen().Request(Ask::ShowSlotStatus{WorldPoint(), Index, 0, true});
            } catch (const std::exception&) {
                SetState(State::none);
            }
        }
    });
    return true;
}

void FarmTree::OnTriggerEnter2D(platform::physics2d::Collider2D&,
                                platform::physics2d::Collider2D& other) {
    auto* sprite = kit::DragSprite(other);
    if (!sprite) return;
    Parts::Guard([&] {
        const auto shop = Shop();
        const auto item = shop ? shop->Item() : std::nullopt;
        if (stateSave == State::none && item) {
            const auto tools = Tarvel::DataEx::GetHelperCode(*item);
            if (!tools.empty() && sprite->Code() == tools.front().str()) {
                // Copied before Destroy, so the sound name does not depend on the dragged object.
                const std::string tool = sprite->Code();
                platform::engine::Engine::Destroy(&other.Object());
                Tarvel::Map::PlaySE("se_" + tool);
                remove();
                return;
            }
        }
        auto* map = Tarvel::Map::Map::Instance();
        if (sprite->Code() == "basket" && stateSave == State::harvest && map &&
            map->SelectedBalloon == ::Data::ItemCategory::Tree)
            harvest();
    });
}

// RemoveShop comes first because it can throw, and then the lock field and the look must stay as
// they are. The handler set in OnEnter destroys the object when the remove animation ends.
void FarmTree::removeFromRecord() {
    if (auto owner = kit::Owner()) owner->RemoveShop(Index);
    if (auto* map = Tarvel::Map::Map::Instance()) map->RemoveLockField(&Object());
    SetState(State::remove);
}

// A NotItemException is shown with a callback that tries the removal again if the tree still
// exists; other exceptions pass on to the Guard in OnTriggerEnter2D.
void FarmTree::remove() {
    try {
        removeFromRecord();
    } catch (const Tarvel::NotItemException&) {
        kit::ShowGameError(std::current_exception(),
                           [self = platform::engine::Ref<FarmTree>(this)] {
                               if (auto* t = self.Get())
                                   Parts::Guard([&] { t->removeFromRecord(); });
                           });
    }
}

void FarmTree::harvest() {
    auto owner = kit::Owner();
    if (!owner) return;
    std::lock_guard lock(thisLock);
    // The slot count and the product are read before Harvest, which takes finished slots out of
    // the entry.
    const auto slots = Craftings();
    const std::size_t before = slots.size();
    std::string product;
    if (before > 0) {
        try {
            product = slots.front().Crafting().Code.str();
        } catch (const std::exception&) {
        }
    }
    const std::size_t results = owner->Harvest(Index).size();
    owner->BadgeUpdate("get_fruittree", static_cast<std::int32_t>(results));
    if (results == 0) return;
    Tarvel::Map::PlaySE("se_collect");
    Screen().Request(Ask::FlyIcon{FlyTarget::EXP, "", WorldPoint()});
    Screen().Request(Ask::FlyIcon{FlyTarget::SILO, product, WorldPoint()});
    // Redraw: the remaining ripe fruits from the first place on, blanks after.
    std::int32_t n = 0;
    for (const auto& slot : Craftings()) {
        if (slot.Countdown() != 0) continue;
        try {
            createSprite(slot.Crafting(), n);
        } catch (const std::exception&) {
        }
        ++n;
    }
    kit::Blank(lookUp(), n, 4);
    // With 4 slots and 4 results the cycle is over; with 3 results the tree stays in harvest for
    // the last one. SetState comes first, because startTree may end in none and that must stand.
    if (results >= before) {
        SetState(State::wait);
        startTree();
    }
}

}  // namespace MapObjects
