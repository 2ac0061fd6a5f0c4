/*
 * Takes a barn from construction through opening to housing animals. SetState writes the building
 * state to the owner's record and switches the init skeleton and the fix object to match it.
 * Construction ends in the frame step when the countdown reaches 0, a tap opens the finished barn,
 * and the end of the opening animation leads to wait. From then on a tap offers the animal menu
 * while there is room. Adding an animal adds a production slot to the record and reveals one of
 * the animal objects already present below the barn.
 */
#include "map/objects/Barn.h"

#include <stdexcept>

#include "core/DataManager.h"
#include "map/Map.h"
#include "map/objects/Animal.h"
#include "map/objects/ObjectKit.h"
#include "map/objects/ObjectParts.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"

namespace MapObjects {

using Tarvel::Map::EventState;
using Tarvel::Map::FlyTarget;
using Tarvel::Map::Screen;
using Tutorial = ::Data::TutorialCode;

// The x of the item's size, which ends the animation names. Without a shop, item or size no name
// can be formed, so it throws.
std::int32_t Barn::size() const {
    const auto shop = Shop();
    const auto item = shop ? shop->Item() : std::nullopt;
    const auto s = item ? item->Size() : std::nullopt;
    if (!s) throw std::runtime_error("barn not code:" + Object().Name());
    return s->x;
}

// The kind of animal is the first crafting of the shop's item. Dragged animals are matched against
// this code; an item without craftings gives an empty string.
std::string Barn::AnimalCode() const {
    const auto shop = Shop();
    const auto item = shop ? shop->Item() : std::nullopt;
    if (!item || Tarvel::Length(item->Craftings) == 0) return {};
    return item->Craftings->front().Code.str();
}

// For a size of 3, complete gives "2complete3". The states none and wait have no animation here
// and throw, so SetState does not ask for their names.
std::string Barn::animationName(State value) const {
    switch (value) {
        case State::koujichu:
            return "1koujichu" + std::to_string(size());
        case State::complete:
            return "2complete" + std::to_string(size());
        case State::open:
            return "3open" + std::to_string(size());
        default:
            throw Tarvel::NotStateException();
    }
}

// Can be repeated, as a part already found is not searched again. Inactive animals are included
// because OnEnter hides them, and their order in the list decides which slot they show.
void Barn::collect() {
    if (animal.empty()) animal = Object().GetComponentsInChildren<Animal>(true);
    if (!init) init = Parts::FindSkeleton(*this, "init");
    if (!fix)
        for (auto* o : Object().Children())
            if (o->Name() == "fix") fix = o;
}

void Barn::OnCreate() {
    MapObject::OnCreate();
    collect();
}

void Barn::SetState(State value) {
    if (auto owner = kit::Owner()) owner->UpdateShop(Index, static_cast<std::int32_t>(value));
    collect();
    const auto showFix = [this](bool shown) {
        if (fix) fix->SetActive(shown);
    };
    switch (value) {
        case State::none:
        case State::wait:
            Parts::Show(init, false);
            showFix(true);
            break;
        case State::koujichu:
        case State::complete:
            Parts::Show(init, true);
            showFix(false);
            SkeletonEx::SetAnimation(init, animationName(value), true);
            break;
        case State::open:
            // fix is shown while init still plays the opening. The animation is not looped, so its
            // end can take the state on to wait in onComplete.
            showFix(true);
            SkeletonEx::SetAnimation(init, animationName(value), false);
            break;
    }
    stateSave = value;
}

std::size_t Barn::slotCount() const {
    const auto shop = Shop();
    return shop ? Tarvel::Length(shop->Craftings) : 0;
}

// Slot i belongs to animal i: 3 slots and 4 animal objects show the first three with Index 0 to 2.
// Index and Item are set before activation, so an animal knows its slot when it becomes active.
void Barn::showAnimals(const std::optional<::Data::Item>& item) {
    const std::size_t n = std::min(slotCount(), animal.size());
    for (std::size_t i = 0; i < n; ++i) {
        animal[i]->Index = static_cast<std::int32_t>(i);
        animal[i]->Item = item;
        animal[i]->Object().SetActive(true);
    }
}

void Barn::OnEnter() {
    MapObject::OnEnter();
    collect();
    for (const char* layer : {"back", "front"}) {
        auto* s = Parts::FindSkeleton(*this, layer);
        if (s && s->Object().ActiveInHierarchy()) SkeletonEx::SetAnimation(s, "1wait", true);
    }
    // Everything starts hidden; showAnimals later turns on just the animals that have a slot.
    for (auto* a : animal) a->Object().SetActive(false);
    if (init) {
        Parts::Show(init, true);
        Parts::OnComplete(init, *this, [this] { onComplete(); });
        Parts::Show(init, false);
    }
    const auto shop = Shop();
    // Without a shop the barn keeps this bare look, with the animals and init hidden.
    if (!shop) return;
    kit::RestoreBuildingState(*this, *shop);
    showAnimals(Tarvel::DataManager::GetItem(AnimalCode()));
}

void Barn::OnUpdate() {
    // Completion is recorded from the player's own farm only. The state check also makes it happen
    // once, since SetState ends koujichu.
    if (!kit::IsOwner() || Index == -1 || stateSave != State::koujichu) return;
    const auto shop = Shop();
    if (shop && shop->Countdown() == 0) SetState(State::complete);
}

void Barn::onComplete() {
    // Only the end of the opening counts: the construction animations loop
    // on the same skeleton and complete at every pass.
    if (stateSave != State::open) return;
    SetState(State::wait);
    auto owner = kit::Owner();
    if (!owner) return;
    // Opening moves the tutorial to step 5 or 23, the two steps in which AddAnimal guides the
    // player to fill the barn.
    if (owner->TutorialCode() == Tutorial::Tutorial4)
        owner->SetTutorialCode(Tutorial::Tutorial5);
    else if (owner->TutorialCode() == Tutorial::Tutorial22)
        owner->SetTutorialCode(Tutorial::Tutorial23);
}

void Barn::SetMapState(MapState mapState, const ::Data::Item& item) {
    MapObject::SetMapState(mapState, item);
    collect();
    if (mapState == MapState::Map2Drag) {
        SetState(State::none);
        // Lifts the dragged barn to the 10000 range and keeps its front one step above its back.
        kit::SetOrder(Parts::FindSkeleton(*this, "back"), 10000);
        kit::SetOrder(Parts::FindSkeleton(*this, "front"), 10001);
    } else if (mapState == MapState::Map2Put) {
        Parts::Show(init, true);
        SetState(State::koujichu);
        kit::SetOrder(init, kit::OrderOf(init) + 1);
    }
}

void Barn::CheckOrderLayer() {
    MapObject::CheckOrderLayer();
    collect();
    auto* back = Parts::FindSkeleton(*this, "back");
    if (!back) return;
    // The layers are stacked from the back's order. With 20 there, the animals get 21, the front
    // 23 and init 24, so the animals stand between back and front. Placed animals skip their own
    // ordering and rely on this one.
    const std::int32_t b = back->SortingOrder();
    for (auto* a : animal)
        if (auto* r = a->Object().GetComponentInChildren<platform::render::Renderer>(true))
            r->SetSortingOrder(b + 1);
    kit::SetOrder(Parts::FindSkeleton(*this, "front"), b + 3);
    kit::SetOrder(init, b + 4);
}

bool Barn::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    platform::engine::Log::Info("Barn OnEvent:" + std::to_string(static_cast<int>(event.state)) +
                                "@" + std::to_string(static_cast<int>(stateSave)));
    const auto accept = [&action] {
        if (action) action();
        return true;
    };
    const auto decline = [&action] {
        if (action) action();
        return false;
    };
    if (event.state == EventState::Dragged || event.state == EventState::LongTaped)
        return Parts::MoveGesture(*this, event, action);
    if (event.state != EventState::Clicked) return decline();

    auto owner = kit::Owner();
    switch (stateSave) {
        case State::koujichu:
            Screen().Request(Ask::ShowStatus{WorldPoint(), Index});
            return accept();
        case State::complete: {
            // Without an owner the tutorial counts as complete, so the refusal below is limited to
            // its first three steps.
            const auto code = owner ? owner->TutorialCode() : Tutorial::Complete;
            if (code == Tutorial::Tutorial1 || code == Tutorial::Tutorial2 ||
                code == Tutorial::Tutorial3) {
                Screen().Request(Ask::Toast{"まだ触れないよ", WorldPoint()});
                return accept();
            }
            platform::engine::Log::Info("click open:" +
                                        std::to_string(static_cast<int>(stateSave)));
            Screen().Request(Ask::HintsOff{});
            Tarvel::Map::PlaySE("se_open");
            // A game error of the record is shown and the barn stays shut.
            bool opened = false;
            // A throwing OpenShop skips the assignment after it, so opened tells whether the
            // record took the opening. Without an owner there is nothing to record and the barn
            // opens anyway.
            Parts::Guard([&] {
                if (owner) owner->OpenShop(Index);
                opened = true;
            });
            if (!opened) return accept();
            Screen().Request(Ask::FlyIcon{FlyTarget::EXP, "", WorldPoint()});
            if (action) action();
            // This comes after the record has accepted the opening; onComplete takes over when the
            // animation ends.
            SetState(State::open);
            return true;
        }
        // Covers none, wait and open. With 4 slots the tap is declined; with 3 or fewer it opens
        // the menu of animals.
        default:
            if (slotCount() > 3) return decline();
            Screen().Request(Ask::HintsOff{});
            Screen().Request(Ask::OpenBuildMenu{::Data::ItemCategory::Animal});
            return accept();
    }
}

void Barn::AddAnimal(const ::Data::Item& item) {
    collect();
    // When every animal object already has a slot, the call returns without touching the record.
    if (slotCount() >= animal.size()) return;
    auto owner = kit::Owner();
    if (!owner) return;
    owner->AddCrafting(Index);
    const auto code = owner->TutorialCode();
    if (code == Tutorial::Tutorial5 || code == Tutorial::Tutorial23) {
        // The count is taken again after AddCrafting, to judge by the new total. With 4 animal
        // objects, reaching 3 slots points the finger at the barn once more, and reaching 4 moves
        // the tutorial from step 5 to 6 or from 23 to 24.
        if (slotCount() < animal.size())
            Screen().Request(Ask::BarnFinger{this});
        else
            owner->SetTutorialCode(code == Tutorial::Tutorial5 ? Tutorial::Tutorial6
                                                               : Tutorial::Tutorial24);
    }
    // Runs after the slot was added, so the new animal is among those shown. The item is handed to
    // all the shown animals, not just the new one.
    showAnimals(item);
}

}  // namespace MapObjects
