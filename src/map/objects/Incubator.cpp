/*
 * Runs a production building from construction through opening to making goods in slots. The
 * per-frame step ends construction when the entry's countdown runs out, and later attaches a
 * picture for each newly finished slot and switches between wait and making. A tap does what the
 * state calls for: it shows the construction status, opens the building, collects one finished
 * product, or offers a balloon whose choice comes back to Reserve. SetState writes each state to
 * the owner's record and chooses which of the two skeletons is seen, so state changes must go
 * through it.
 */
#include "map/objects/Incubator.h"

#include <stdexcept>

#include "core/DataManager.h"
#include "core/assets/AssetManager.h"
#include "data/DataEx.h"
#include "map/Map.h"
#include "map/objects/Field.h"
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

// A slot whose countdown throws counts as unfinished, so it is neither drawn nor collected.
bool Finished(const ::Data::UserCrafting& slot) {
    try {
        return slot.Countdown() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::int32_t Incubator::size() const {
    const auto shop = Shop();
    const auto item = shop ? shop->Item() : std::nullopt;
    const auto s = item ? item->Size() : std::nullopt;
    if (!s) throw std::runtime_error("incubator not code:" + Object().Name());
    return s->x;
}

// Only the three building animations carry the width, so width 2 gives "1koujichu2", and only they
// fail when size() finds no item.
std::string Incubator::animationName(State value) const {
    switch (value) {
        case State::koujichu:
            return "1koujichu" + std::to_string(size());
        case State::complete:
            return "2complete" + std::to_string(size());
        case State::open:
            return "3open" + std::to_string(size());
        case State::wait:
            return "1wait";
        case State::making:
            return "2making";
        default:
            throw Tarvel::NotStateException();
    }
}

void Incubator::lookUp() {
    if (!init) init = Parts::FindSkeleton(*this, "init");
    if (!fix) fix = Parts::FindSkeleton(*this, "fix");
}

void Incubator::OnCreate() {
    MapObject::OnCreate();
    lookUp();
}

// Writes the state to the record before changing the look. Construction shows init, the working
// states show fix. For open, fix is shown too while init's visibility is left alone, so the
// opening can play in front of the finished building; CheckOrderLayer sorts init higher.
void Incubator::SetState(State value) {
    if (auto owner = kit::Owner()) owner->UpdateShop(Index, static_cast<std::int32_t>(value));
    lookUp();
    switch (value) {
        case State::none:
            Parts::Show(init, false);
            Parts::Show(fix, true);
            break;
        case State::koujichu:
        case State::complete:
            Parts::Show(init, true);
            Parts::Show(fix, false);
            SkeletonEx::SetAnimation(init, animationName(value), true);
            break;
        case State::open:
            Parts::Show(fix, true);
            SkeletonEx::SetAnimation(init, animationName(value), false);
            break;
        case State::wait:
        case State::making:
            Parts::Show(init, false);
            Parts::Show(fix, true);
            SkeletonEx::SetAnimation(fix, animationName(value), true);
            break;
    }
    stateSave = value;
}

void Incubator::OnEnter() {
    MapObject::OnEnter();
    atlas = kit::LoadSlotAtlas();
    lookUp();
    SkeletonEx::SetAnimation(fix, "1wait", true);
    if (init) {
        // init is shown only while the handler is attached, and hidden again before the stored
        // state is restored.
        Parts::Show(init, true);
        Parts::OnComplete(init, *this, [this] { onComplete(); });
        Parts::Show(init, false);
    }
    const auto shop = Shop();
    if (!shop) return;
    // Must come before the slot check below, which relies on stateSave.
    kit::RestoreBuildingState(*this, *shop);
    if (Tarvel::Length(shop->Craftings) > 0) {
        std::int32_t k = 0;
        for (const auto& slot : kit::Slots(shop->Craftings)) {
            std::optional<::Data::Crafting> recipe;
            try {
                if (!slot.Serialize.IsNullOrEmpty()) recipe = slot.Crafting();
            } catch (const std::exception&) {
                continue;  // unreadable: left alone
            }
            if (!recipe || recipe->Code.IsNullOrEmpty()) {
                if (auto owner = kit::Owner()) owner->CraftingRemove(Index, slot);
                continue;
            }
            // k counts each slot with a readable recipe, finished or not: for finished, counting,
            // finished the pictures go to "empty1" and "empty3".
            if (Finished(slot)) createSprite(*recipe, k);
            ++k;
        }
    } else if (stateSave == State::making) {
        // No slot is left to work on, so a restored making state no longer holds.
        SetState(State::wait);
    }
}

void Incubator::onComplete() {
    // Only the end of "3open" counts: the construction animations loop on
    // the same skeleton and complete at every pass.
    if (stateSave != State::open) return;
    SetState(State::wait);
    auto owner = kit::Owner();
    if (owner && owner->TutorialCode() == ::Data::TutorialCode::Tutorial10)
        owner->SetTutorialCode(::Data::TutorialCode::Tutorial11);
}

void Incubator::OnUpdate() {
    Work();
}

// While under construction only the building's own countdown matters. After that, a finished slot
// gets its picture once, when its State goes from 0 to 1. A slot with an unreadable countdown is
// passed over and does not keep the building in making.
void Incubator::Work() {
    if (!kit::IsOwner()) return;
    const auto shop = Shop();
    if (!shop) return;
    if (stateSave == State::koujichu) {
        if (shop->Countdown() == 0) SetState(State::complete);
        return;
    }
    const auto slots = shop->Craftings;
    if (Tarvel::Length(slots) == 0) return;
    bool counting = false;
    for (std::size_t i = 0; i < slots->size(); ++i) {
        auto& slot = (*slots)[i];
        double c = 0;
        try {
            c = slot.Countdown();
        } catch (const std::exception&) {
            continue;
        }
        if (c > 0) counting = true;
        if (slot.State == 0 && c == 0) {
            // Marked in place: the slot list is the record's own.
            slot.State = 1;
            try {
                createSprite(slot.Crafting(), static_cast<std::int32_t>(i));
            } catch (const std::exception&) {
            }
        }
    }
    SetState(counting ? State::making : State::wait);
}

void Incubator::createSprite(const ::Data::Crafting& recipe, std::int32_t position) {
    const std::string code = recipe.Code.str();
    kit::AttachPicture(fix, atlas, code, "empty" + std::to_string(position + 1), code);
}

void Incubator::CheckOrderLayer() {
    MapObject::CheckOrderLayer();
    lookUp();
    if (init && fix) init->SetSortingOrder(fix->SortingOrder() + 2);
}

void Incubator::SetMapState(MapState mapState, const ::Data::Item& item) {
    MapObject::SetMapState(mapState, item);
    lookUp();
    if (mapState == MapState::Map2Drag) {
        // The none state shows the finished building, so that is what the player sees while
        // dragging; construction begins only when it is put down.
        SetState(State::none);
        kit::SetOrder(fix, 10000);
    } else if (mapState == MapState::Map2Put) {
        SetState(State::koujichu);
        kit::SetOrder(init, kit::OrderOf(init) + 1);
    }
}

// Takes at most one product per call: the first finished slot for which Harvest gives a result.
// Finished slots without a result are passed over.
bool Incubator::collectOne() {
    auto owner = kit::Owner();
    if (!owner) return false;
    for (const auto& slot : Craftings()) {
        if (!Finished(slot)) continue;
        const auto result = owner->Harvest(Index, slot, 0);
        if (!result) continue;
        Tarvel::Map::PlaySE("se_collect_goods");
        kit::FlyHarvest(*this, kit::ProductOf(slot), *result);
        return true;
    }
    return false;
}

bool Incubator::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    const auto finish = [&action](bool taken) {
        if (action) action();
        return taken;
    };
    if (event.state == EventState::LongTaped || event.state == EventState::Dragged)
        return Parts::MoveGesture(*this, event, action);
    if (event.state != EventState::Clicked) return finish(false);

    ScaleAnimation();
    Screen().Request(Ask::HintsOff{});
    auto owner = kit::Owner();
    switch (stateSave) {
        case State::koujichu:
            Screen().Request(Ask::ShowStatus{WorldPoint(), Index});
            return finish(true);
        case State::complete: {
            // A game error of the record is shown and the building stays shut.
            bool opened = false;
            Parts::Guard([&] {
                if (owner) owner->OpenShop(Index);
                opened = true;
            });
            if (!opened) return finish(true);
            Tarvel::Map::PlaySE("se_open");
            Screen().Request(Ask::FlyIcon{FlyTarget::EXP, "", WorldPoint()});
            SetState(State::open);
            return finish(true);
        }
        case State::wait:
        case State::making: {
            bool collected = false;
            Parts::Guard([&] { collected = collectOne(); });
            if (collected) {
                // Remaining finished slots close up from "empty1", and slots still counting take
                // no place. With two finished slots left, n ends at 2 and Blank is called with 2
                // and 5.
                std::int32_t n = 0;
                for (const auto& slot : Craftings()) {
                    if (!Finished(slot)) continue;
                    try {
                        createSprite(slot.Crafting(), n);
                    } catch (const std::exception&) {
                    }
                    ++n;
                }
                kit::Blank(fix, n, 5);
                return finish(true);
            }
            const auto shop = Shop();
            Tarvel::Map::PlaySE("se_" + (shop ? shop->Code.str() : std::string()));
            // The action is handed to GlideThenOpen, so this path returns true directly; going
            // through finish would run the action here as well.
            Parts::GlideThenOpen(*this, action, [this] {
                Screen().Request(Ask::OpenBalloon{
                    WorldPoint(), Index,
                    [self = platform::engine::Ref<Incubator>(this)](const auto& product) {
                        // Ref is asked when the choice arrives, because the incubator may be gone
                        // by then.
                        if (auto* b = self.Get()) Parts::Guard([&] { b->Reserve(product); });
                    }});
            });
            return true;
        }
        // The none and open states decline the tap, though the scale animation and the hint
        // request have already run.
        default:
            return finish(false);
    }
}

void Incubator::Reserve(const std::optional<::Data::Item>& product) {
    auto owner = kit::Owner();
    const auto shop = Shop();
    const auto item = shop ? shop->Item() : std::nullopt;
    if (!owner || !product || !item) return;
    const ::Data::Crafting recipe = Tarvel::DataEx::GetCrafting(*item, product->Code);
    // A recipe without a positive making time ends here, before any material is used.
    if (!(recipe.FixSecond > 0)) return;
    // Every line is checked before any is taken, so a shortage takes nothing.
    owner->ExecuteItemUse(recipe.Materials, false);
    for (const auto& line : kit::Materials(recipe))
        PlantAnimation::StartAnimation(line.Code.str(), UIPoint());
    const std::int64_t t = Tarvel::CoreEx::UnixTime(Tarvel::DateTime::UtcNow()) + recipe.FixSecond;
    // FixTime only ever moves later: at time 1000 a recipe of 300 seconds gives 1300, which
    // replaces a FixTime of 1200 but not one of 1500.
    if (t > shop->FixTime) owner->UpdateShop(Index, Tarvel::CoreEx::DateTime(t));
    // The slot is added before the state changes to making, and the position it returns tells the
    // screen which slot to add.
    const std::int32_t position = owner->AddCrafting(Index, recipe, true);
    SetState(State::making);
    Screen().Request(Ask::AddSlot{Index, position});
}

}  // namespace MapObjects
