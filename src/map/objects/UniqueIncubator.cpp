/*
 * Drives a building that is first unlocked and built, then makes products in batches. Unlocking
 * leads from nouse through koujichu, complete and open to wait; a dragged material then starts a
 * batch in making, a timer turns it to reward, and taps collect the products until wait returns.
 * SetState is the common path for these changes: it updates the owner's record and chooses which
 * of two skeletons to show. The slots in the record, not local fields, hold the batch, so pictures
 * and timer are rebuilt from them on entry and after each collection.
 */
#include "map/objects/UniqueIncubator.h"

#include "core/DataManager.h"
#include "core/assets/AssetManager.h"
#include "data/DataEx.h"
#include "foundation/CoreEx.h"
#include "map/Map.h"
#include "map/Sprite.h"
#include "map/objects/Field.h"
#include "map/objects/ObjectKit.h"
#include "map/objects/ObjectParts.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/Ref.h"
#include "platform/rx/Time.h"

namespace MapObjects {

using Tarvel::Map::EventState;
using Tarvel::Map::FlyTarget;
using Tarvel::Map::Screen;

std::string UniqueIncubator::animationName(State value) {
    switch (value) {
        case State::nouse:
            return "0nouse";
        case State::koujichu:
            return "1koujichu4";
        case State::complete:
            return "2complete4";
        case State::open:
            return "3open4";
        case State::wait:
            return "1wait";
        case State::making:
            return "2making";
        case State::reward:
            return "3reward";
    }
    throw Tarvel::NotStateException();
}

std::string UniqueIncubator::code() const {
    const auto shop = Shop();
    return shop ? shop->Code.str() : std::string();
}

// Fills only pointers that are still null, so it can be called repeatedly. The first skeleton
// becomes skeleton and the last becomes init; if there is just one, both point to it.
void UniqueIncubator::lookUp() {
    const auto all = skeletonAnimations();
    if (!skeleton && !all.empty()) skeleton = all.front();
    if (!init && !all.empty()) init = all.back();
}

void UniqueIncubator::OnCreate() {
    Unique::OnCreate();
    lookUp();
    // Takes the first component that is a HopEffect. If none is found, craftingTimer shows the
    // reward without an effect.
    for (auto* c : Object().GetComponentsInChildren<platform::engine::Component>(true))
        if (auto* hop = dynamic_cast<HopEffect*>(c)) {
            specialAnimation = hop;
            break;
        }
}

void UniqueIncubator::SetState(State value) {
    if (auto owner = kit::Owner()) owner->UpdateShop(Index, static_cast<std::int32_t>(value));
    lookUp();
    // In koujichu and complete only init is visible, in open both are, and in the other states
    // only skeleton. The animation goes to init in those three states and to skeleton otherwise.
    const bool onInit =
        value == State::koujichu || value == State::complete || value == State::open;
    Parts::Show(skeleton, !(value == State::koujichu || value == State::complete));
    Parts::Show(init, onInit);
    SkeletonEx::SetAnimation(onInit ? init : skeleton, animationName(value), true);
    if (value == State::open) {
        // The preference makes the dialog appear once per building code: "beach" gives the key
        // "beach_open" and page 20, and later openings find 1 and skip it. A code without a page
        // is marked too, but opens no dialog.
        const std::string key = code() + "_open";
        if (platform::engine::Prefs::GetInt(key) == 0) {
            const std::string c = code();
            const std::int32_t page = c == "beach"      ? 20
                                      : c == "mountain" ? 21
                                      : c == "fishing"  ? 22
                                                        : 0;
            if (page != 0)
                Screen().Request(Ask::OpenDialog{"TutorialDialog" + std::to_string(page), {}});
            platform::engine::Prefs::SetInt(key, 1);
            platform::engine::Prefs::Save();
        }
    }
    // Stored last, so a throw from the animation step leaves the old state here although the
    // record has already been updated.
    stateSave = value;
}

void UniqueIncubator::OnEnter() {
    Unique::OnEnter();
    atlas = kit::LoadSlotAtlas();
    lookUp();
    if (init) {
        Parts::Show(init, true);
        // The open animation is started as a loop, so this callback ends it at its first
        // completion. It also sees init's other animations, which the state test ignores.
        Parts::OnComplete(init, *this, [this] {
            if (stateSave == State::open) SetState(State::wait);
        });
    }
    const auto shop = Shop();
    if (!shop) return;
    SetState(kit::StoredState(*shop, State::nouse));
    // A building restored in open goes straight to wait instead of playing the opening again. This
    // comes after SetState, so the dialog that belongs to open still gets its chance.
    if (stateSave == State::open) SetState(State::wait);
    // Sets the timer again from the stored slots, for a batch that was started before this object
    // entered.
    craftingTimer();
}

void UniqueIncubator::OnUpdate() {
    // The countdown is polled only during construction, and the change to complete ends the
    // polling.
    if (!kit::IsOwner() || stateSave != State::koujichu) return;
    const auto shop = Shop();
    if (shop && shop->Countdown() == 0) SetState(State::complete);
}

void UniqueIncubator::craftingTimer() {
    const auto slots = Craftings();
    if (slots.empty()) return;
    // The front slot's FixTime decides for the whole batch: one timer reveals all products
    // together. Without slots no timer is set.
    const auto due = Tarvel::CoreEx::DateTime(slots.front().FixTime).time_point();
    // The subscription is tied to this object by AddTo, since its callback uses this directly.
    platform::engine::AddTo(
        platform::rx::TimerAt(std::chrono::time_point_cast<platform::Clock::Duration>(due))
            .Subscribe([this](std::int64_t) {
                Tarvel::Map::PlaySE("se_" + code() + "_magic");
                // A hop effect may call this after the timer callback has returned, so the Ref is
                // tested before any member is used.
                const auto show = [this, self = platform::engine::Ref<UniqueIncubator>(this)] {
                    if (!self.Get()) return;
                    SetState(State::reward);
                    std::int32_t n = 0;
                    for (const auto& slot : Craftings()) {
                        // A picture that fails is skipped on its own, and n still advances, so
                        // later products keep the place that matches their slot.
                        try {
                            createSprite(slot.Crafting(), n);
                        } catch (const std::exception&) {
                        }
                        ++n;
                    }
                };
                if (specialAnimation)
                    specialAnimation->Play(show);
                else
                    show();
            }),
        *this);
}

void UniqueIncubator::createSprite(const ::Data::Crafting& recipe, std::int32_t position) {
    const std::string product = recipe.Code.str();
    // Positions count from 0 but the places are named from 1: position 0 fills "empty1".
    kit::AttachPicture(skeleton, atlas, product, "empty" + std::to_string(position + 1), product);
}

bool UniqueIncubator::unlock() {
    try {
        // StartUnique can throw, so it comes before the state change: on failure the building
        // stays as it was, the error is shown, and false goes back to the confirm dialog.
        if (auto owner = kit::Owner())
            owner->StartUnique(Index, static_cast<std::int32_t>(State::koujichu));
        SetState(State::koujichu);
        return true;
    } catch (const std::exception&) {
        Screen().Request(Ask::ShowError{std::current_exception()});
        return false;
    }
}

void UniqueIncubator::collect() {
    auto owner = kit::Owner();
    if (!owner) return;
    // The same lock is held while a dragged material is spent and its batch added, so the two
    // cannot change the slots at the same time.
    std::lock_guard lock(thisLock);
    const auto slots = Craftings();
    if (!slots.empty()) {
        const ::Data::UserCrafting first = slots.front();
        // One tap takes one product, the front one. Sound and flight follow only if Harvest
        // returns a result.
        if (const auto result = owner->Harvest(Index, first, 1)) {
            Tarvel::Map::PlaySE("se_collect_goods");
            kit::FlyHarvest(*this, kit::ProductOf(first), *result);
        }
    }
    // Read again after the harvest and redrawn from the first place, so the remaining products
    // move up. With three products before, two are drawn in "empty1" and "empty2", and n ends at
    // 2, the first place without a product.
    const auto remaining = Craftings();
    std::int32_t n = 0;
    for (const auto& slot : remaining) {
        try {
            createSprite(slot.Crafting(), n);
        } catch (const std::exception&) {
        }
        ++n;
    }
    if (remaining.size() <= 3) kit::Blank(skeleton, n, 4);
    // While products remain the state stays reward, so the next tap collects the next one.
    if (remaining.empty()) SetState(State::wait);
}

bool UniqueIncubator::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    // Holds action by reference, which is enough because it is called only before OnEvent returns.
    const auto decline = [&action] {
        if (action) action();
        return false;
    };
    if (event.state != EventState::Clicked) return decline();
    ScaleAnimation();
    switch (stateSave) {
        case State::nouse:
            Parts::GlideThenOpen(*this, action, [this] {
                // If this returns false the tap ends here, before any dialog is requested.
                if (!Screen().IsShopUse(WorldPoint(), Index)) return;
                Screen().Request(Ask::HintsOff{});
                const auto shop = Shop();
                const auto item = shop ? shop->Item() : std::nullopt;
                const std::string name = item ? item->Name.str() : std::string();
                const std::string coin = std::to_string(item ? item->Coin : 0);
                Screen().Request(Ask::OpenConfirm{
                    platform::Format("{0}の解放", name),
                    platform::Format("{0}を解放するには、\n{1}コイン必要です。\n解放しますか？ ",
                                     name, coin),
                    [self = platform::engine::Ref<UniqueIncubator>(this)] {
                        auto* u = self.Get();
                        // A building that has gone answers true without unlocking anything;
                        // otherwise the dialog gets unlock's own result.
                        return !u || u->unlock();
                    }});
            });
            return true;
        case State::koujichu:
            // The glide gets an empty action because the step itself calls the real one, just
            // before it requests the status display.
            Parts::GlideThenOpen(*this, {}, [this, action] {
                if (action) action();
                Screen().Request(Ask::ShowStatus{WorldPoint(), Index});
            });
            return true;
        case State::complete:
            Parts::GlideThenOpen(*this, action, [this] {
                Tarvel::Map::PlaySE("se_open");
                // OpenShop comes first inside the guard: if it throws, neither the icon nor the
                // change to open follows, and the building can be tapped again.
                Parts::Guard([&] {
                    if (auto owner = kit::Owner()) owner->OpenShop(Index);
                    Screen().Request(Ask::FlyIcon{FlyTarget::EXP, "", WorldPoint()});
                    SetState(State::open);
                });
            });
            return true;
        case State::wait:
            Tarvel::Map::PlaySE("se_" + code() + "_tap");
            Parts::GlideThenOpen(*this, action, [this] {
                Screen().Request(Ask::OpenBalloon{WorldPoint(), Index, [](const auto&) {}});
            });
            return true;
        case State::reward:
            Parts::GlideThenOpen(*this, action, [this] { Parts::Guard([&] { collect(); }); });
            return true;
        // Covers open and making, where a tap does nothing beyond the scale animation.
        default:
            return decline();
    }
}

void UniqueIncubator::startBatch(const ::Data::Material& line,
                                 const std::vector<::Data::Crafting>& recipes) {
    auto owner = kit::Owner();
    if (!owner) return;
    PlantAnimation::StartAnimation(line.Code.str(), UIPoint());
    // Each round draws its recipe independently, so repeats are possible: a CraftingCount of 3
    // with two recipes must repeat one. The list must not be empty, which the trigger checks
    // before coming here.
    for (std::int32_t i = 0; i < line.CraftingCount; ++i)
        owner->AddCrafting(Index, Tarvel::CoreEx::RandomElementAt(recipes), false);
    SetState(State::making);
    owner->BadgeUpdate("get_" + Object().Name(), 1);
    // Must come after the slots are added, because the timer takes its due time from the first of
    // them.
    craftingTimer();
}

void UniqueIncubator::OnTriggerEnter2D(platform::physics2d::Collider2D&,
                                       platform::physics2d::Collider2D& other) {
    auto* sprite = kit::DragSprite(other);
    if (!kit::IsOwner() || !sprite) return;
    Parts::Guard([&] {
        const auto shop = Shop();
        const auto item = shop ? shop->Item() : std::nullopt;
        if (!item) return;
        const auto recipes = Tarvel::DataEx::GetCraftingMaterialCode(*item, sprite->Code());
        if (recipes.empty()) return;
        std::optional<::Data::Material> line;
        // The material line comes from the first matching recipe alone, and its Count and
        // CraftingCount apply to the whole batch, whichever recipes are drawn.
        for (const auto& m : kit::Materials(recipes.front()))
            if (m.Code.str() == sprite->Code()) {
                line = m;
                break;
            }
        if (!line) return;
        auto owner = kit::Owner();
        if (!owner) return;
        // Holds copies of the line and the recipes, because the error display can call it after
        // this method's locals are gone.
        const auto retry = [self = platform::engine::Ref<UniqueIncubator>(this), line = *line,
                            recipes] {
            auto* u = self.Get();
            if (!u) return;
            Parts::Guard([&] {
                // Passes false where the first attempt passes true, then starts the same batch.
                if (auto o = kit::Owner()) o->ExecuteItemUse(line.Code, line.Count, false);
                u->startBatch(line, recipes);
            });
        };
        // Spending precedes the batch, so a shortage starts nothing. Only the two item exceptions
        // offer the retry; others are left to the surrounding Guard.
        try {
            std::lock_guard lock(thisLock);
            owner->ExecuteItemUse(line->Code, line->Count, true);
            startBatch(*line, recipes);
        } catch (const Tarvel::LastItemException&) {
            kit::ShowGameError(std::current_exception(), retry);
        } catch (const Tarvel::NotItemException&) {
            kit::ShowGameError(std::current_exception(), retry);
        }
    });
}

}  // namespace MapObjects
