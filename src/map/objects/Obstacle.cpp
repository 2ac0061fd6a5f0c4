/*
 * Moves an obstacle from waiting to removal and lets the end of an animation decide when the
 * object goes away. A tap passes through OnEvent, which moves the isClicked mark to this obstacle;
 * OnTriggerEnter2D then compares a dragged sprite with the tool the record asks for, and remove
 * charges the owner's record before touching the map. Destruction comes last, in the callback that
 * OnEnter registers on the skeleton, and depends on set_state having stored the remove state.
 */
#include "map/objects/Obstacle.h"

#include <exception>

#include "core/DataManager.h"
#include "data/DataExRows.h"
#include "foundation/Exceptions.h"
#include "map/Map.h"
#include "map/MapScreen.h"
#include "map/Sprite.h"
#include "map/objects/ObjectKit.h"
#include "map/objects/ObjectParts.h"
#include "map/objects/Tuple.h"
#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

std::string Obstacle::animationName(State state) {
    switch (state) {
        case State::wait:
            return "1wait";
        case State::remove:
            return "2remove";
    }
    throw Tarvel::NotStateException();
}

void Obstacle::set_state(State value) {
    if (!skeleton_) skeleton_ = Parts::FirstSkeleton(*this);
    // Testing the value first keeps animationName from throwing here. The last argument is true
    // only for wait, so the idle animation loops while the removal plays once and can complete.
    if (value == State::wait || value == State::remove)
        SkeletonEx::SetAnimation(skeleton_, animationName(value), value == State::wait);
    stateSave_ = value;
}

void Obstacle::OnEnter() {
    MapObject::OnEnter();
    if (!skeleton_) skeleton_ = Parts::FirstSkeleton(*this);
    // The callback stays on the skeleton for every animation it plays, so it checks the state: a
    // completed wait animation must not destroy the object.
    Parts::OnComplete(skeleton_, *this, [this] {
        if (stateSave_ == State::remove) platform::engine::Engine::Destroy(&Object());
    });
    set_state(State::wait);
}

bool Obstacle::onLockedLand() const {
    auto* map = Tarvel::Map::Map::Instance();
    if (!map) return false;
    // Compares only the obstacle's own X and Y with each patch's blocked cells. With no map there
    // is nothing to compare and the land counts as unlocked.
    for (auto* patch : map->Object().GetComponentsInChildren<Tuple>()) {
        for (const auto& cell : patch->LockField)
            if (cell.X == X && cell.Y == Y) return true;
    }
    return false;
}

bool Obstacle::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    // The owner test has to precede TutorialCode, and the patch scan stands last so that it runs
    // only when the cheaper conditions hold.
    const bool accepted =
        event.state == Tarvel::Map::EventState::Clicked && stateSave_ == State::wait && owner &&
        owner->TutorialCode() == ::Data::TutorialCode::Complete && !onLockedLand();
    if (!accepted) {
        if (action) action();
        return false;
    }
    // Marks are cleared before this one is set, because the loop may reach this obstacle too.
    if (auto* map = Tarvel::Map::Map::Instance()) {
        for (auto* other : map->Object().GetComponentsInChildren<Obstacle>())
            other->isClicked = false;
    }
    ScaleAnimation();
    isClicked = true;
    Parts::GlideThenOpen(*this, std::move(action), [this] {
        Tarvel::Map::Screen().Request(
            Ask::OpenBalloon{WorldPoint(), Index, [](const std::optional<::Data::Item>&) {}});
    });
    return true;
}

void Obstacle::OnTriggerEnter2D(platform::physics2d::Collider2D&,
                                platform::physics2d::Collider2D& other) {
    // Only a waiting obstacle takes a tool: one that is already being removed
    // must not spend a second one.
    if (!kit::IsOwner() || !isClicked || stateSave_ != State::wait) return;
    auto* sprite = other.Object().GetComponent<Tarvel::Map::Sprite>();
    if (!sprite) return;
    const auto shop = Shop();
    const auto item = shop ? shop->Item() : std::nullopt;
    if (!item) return;
    const auto tools = Tarvel::DataEx::GetHelperCode(*item);
    // Only the first helper code counts, even if the list holds more.
    if (tools.empty() || tools.front().str() != sprite->Code()) return;
    remove(platform::engine::Ref<Tarvel::Map::Sprite>(sprite));
}

void Obstacle::remove(platform::engine::Ref<Tarvel::Map::Sprite> sprite) {
    try {
        // The charge comes first because it can throw: on NotItemException the state, the cells
        // and the sprite are still untouched, and the retry can simply call remove again if the
        // obstacle is alive and waiting.
        Tarvel::DataManager::Instance().Owner->RemoveShop(Index);
    } catch (const Tarvel::NotItemException&) {
        platform::engine::Ref<Obstacle> self(this);
        Tarvel::Map::Screen().Request(Ask::ShowError{std::current_exception(),
                                                     [self, sprite] {
                                                         if (auto* o = self.Get();
                                                             o && o->stateSave_ == State::wait)
                                                             o->remove(sprite);
                                                     },
                                                     nullptr});
        return;
    }
    set_state(State::remove);
    if (auto* map = Tarvel::Map::Map::Instance()) map->RemoveLockField(&Object());
    if (auto* s = sprite.Get()) {
        // The code is copied before the sprite is destroyed, since the sound name still needs it:
        // "axe" would give "se_axe".
        const std::string code = s->Code();
        platform::engine::Engine::Destroy(&s->Object());
        Tarvel::Map::PlaySE(platform::Format("se_{0}", code));
    }
}

}  // namespace MapObjects
