/*
 * Runs the board through wait, transport, reward and happy, and writes each change to the owner's
 * record through set_state. A quest chosen on the board reaches deliver, which either sends the
 * basket at once or collects the waiting reward first and parks the key in nextKey_. OnUpdate
 * flies the basket and ends the flight in reward; doReward moves on to happy. The completion
 * callback from OnEnter then closes the cycle, returning to wait or sending the parked quest.
 */
#include "map/objects/QuestBoard.h"

#include <cmath>
#include <exception>
#include <numbers>

#include "core/DataManager.h"
#include "foundation/Exceptions.h"
#include "map/MapScreen.h"
#include "map/objects/ObjectKit.h"
#include "map/objects/ObjectParts.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/render/Renderer.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

using Tarvel::Map::IconTarget;
using Tarvel::Map::Screen;

// Traces a closed ellipse that starts and ends at kBasketHome. For c = 0 it gives (1, -0.5), for
// 0.5 (-14, 39.5), for 1 the top at (1, 79.5), for 1.5 (16, 39.5), and for 2 it is home again.
platform::engine::Vector3 QuestBoard::FlightPosition(float c) {
    const float pi = std::numbers::pi_v<float>;
    return {1 - 15 * std::sin(pi * c), 39.5f - 40 * std::cos(pi * c), 0};
}

std::string QuestBoard::animationName(State state) {
    switch (state) {
        case State::wait:
            return "1wait";
        case State::transport:
            return "2transport";
        case State::reward:
            return "3reward";
        case State::happy:
            return "4happy";
    }
    throw Tarvel::NotStateException();
}

void QuestBoard::set_state(State value) {
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    // Without an owner the state is shown but not recorded.
    if (owner) owner->UpdateShop(Index, static_cast<std::int32_t>(value));
    if (!torso_) torso_ = Parts::FindSkeleton(*this, "torso");
    if (!busket_) busket_ = Parts::FindSkeleton(*this, "busket");
    // False whenever there is no owner, so the owner call in the happy branch below is reached
    // only with one.
    const bool tutorial18 = owner && owner->TutorialCode() == ::Data::TutorialCode::Tutorial18;
    switch (value) {
        case State::wait:
            SkeletonEx::SetAnimation(torso_, animationName(value), true);
            SkeletonEx::SetAnimation(busket_, animationName(value), true);
            break;
        case State::transport:
            SkeletonEx::SetAnimation(busket_, animationName(value), true);
            if (busket_) busket_->SetSortingOrder(12767);
            break;
        case State::reward:
        case State::happy:
            // Both play once. The end of happy matters most, because the callback set in OnEnter
            // waits for it to leave that state.
            SkeletonEx::SetAnimation(busket_, animationName(value), false);
            break;
    }
    // The steps are nested callbacks so that they follow one another: centre the camera, open the
    // dialog, then ask for the tap.
    if (value == State::reward && tutorial18) {
        mapCameraCenter([] {
            Screen().Request(
                Ask::OpenDialog{"TutorialDialog29", {}, [] {
                                    Screen().Request(Ask::TapPlease{{0, 0, 0}, {0, -140, 0}});
                                }});
        });
    }
    if (value == State::happy && tutorial18) {
        Screen().Request(Ask::HintsOff{});
        owner->SetTutorialCode(::Data::TutorialCode::Tutorial19);
    }
    Parts::Show(particle_, value == State::reward);
    // Stored last, so everything above still sees the previous state in stateSave_.
    stateSave_ = value;
}

void QuestBoard::OnEnter() {
    MapObject::OnEnter();
    torso_ = Parts::FindSkeleton(*this, "torso");
    busket_ = Parts::FindSkeleton(*this, "busket");
    // Fires for other basket animations as well, hence the state test. A nextKey_ of -1 means no
    // quest is queued.
    Parts::OnComplete(busket_, *this, [this] {
        if (stateSave_ != State::happy) return;
        if (nextKey_ == -1)
            set_state(State::wait);
        else
            doTransport(nextKey_);
    });
    particle_ = Parts::FirstParticle(*this);
    const auto shop = Shop();
    if (!shop) return;
    try {
        set_state(shop->ToState<State>());
        if (shop->Craftings) {
            for (const auto& slot : *shop->Craftings) {
                // One slot with State 1 is enough to show the reward, whatever state was stored,
                // and the search stops there.
                if (slot.State == 1) {
                    set_state(State::reward);
                    break;
                }
            }
        }
    } catch (const Tarvel::NotStateException&) {
        // A stored value that is no valid state is shown as reward, not left to stop the board
        // from entering the map.
        set_state(State::reward);
    }
    // A basket that was away when the farm was left is back with the reward.
    if (stateSave_ == State::transport) set_state(State::reward);
}

void QuestBoard::OnUpdate() {
    MapObject::OnUpdate();
    if (!kit::IsOwner() || stateSave_ != State::transport) return;
    if (busket_) busket_->GetTransform().SetLocalPosition(FlightPosition(counter_));
    // Progress runs from 0 to 2, so half the flight time, 7.5 seconds, adds 1. A frame of 0.75
    // seconds adds 0.1, and twenty of them make the full 15 seconds.
    counter_ += platform::engine::Engine::DeltaTime() / (kFlightSeconds / 2);
    // A frame can overshoot 2, so the basket is put exactly on its home position. The counter is
    // cleared for the next flight.
    if (counter_ >= 2) {
        counter_ = 0;
        if (busket_) busket_->GetTransform().SetLocalPosition(kBasketHome);
        CheckOrderLayer();
        set_state(State::reward);
        Screen().Request(Ask::BoardReward{});
    }
}

void QuestBoard::departed() {
    set_state(State::transport);
    // Must follow set_state, which has just given the basket 12767; in the other order that value
    // would replace this one.
    if (busket_) busket_->SetSortingOrder(10000);
}

void QuestBoard::doTransport(std::int32_t key) {
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    try {
        // The call with false can fail its check, and it then leaves through a handler before the
        // call with true hands the items in. The basket departs only when both have returned.
        owner->DeliveryQuest(Index, key, false);
        owner->DeliveryQuest(Index, key, true);
    } catch (const Tarvel::LastItemException&) {
        // Has to be called inside the handler, because showDeliveryError reads
        // std::current_exception, which is null once the handler has ended.
        showDeliveryError(key);
        return;
    } catch (const Tarvel::NotItemException&) {
        showDeliveryError(key);
        return;
    }
    departed();
}

// The hand-in failed its check: the error display's retry hands the items
// in without the check.
void QuestBoard::showDeliveryError(std::int32_t key) {
    platform::engine::Ref<QuestBoard> self(this);
    Screen().Request(Ask::ShowError{std::current_exception(),
                                    [self, key] {
                                        // The retry runs when the player answers, by which time
                                        // the board may be gone. It needs its own Guard, since the
                                        // one around the first attempt has long returned.
                                        auto* board = self.Get();
                                        if (!board) return;
                                        Parts::Guard([board, key] {
                                            Tarvel::DataManager::Instance().Owner->DeliveryQuest(
                                                board->Index, key, true);
                                            board->departed();
                                        });
                                    },
                                    nullptr});
}

void QuestBoard::deliver(std::int32_t key) {
    if (stateSave_ != State::reward) {
        Tarvel::Map::PlaySE("se_wishboard_request");
        doTransport(key);
    } else {
        // Collecting first means a throw from doReward leaves nextKey_ as it was. Otherwise the
        // key waits for the happy animation to complete.
        doReward();
        nextKey_ = key;
    }
}

void QuestBoard::doReward() {
    // Each quest sends one icon per kind of reward above zero, whatever the amount: two quests
    // with 50 and 80 coins send two coin icons, and a quest with 0 coins sends none.
    const auto quests = Tarvel::DataManager::Instance().Owner->CompleteQuest(Index);
    const auto at = WorldPoint();
    for (const auto& quest : quests) {
        if (quest.Exp > 0) Screen().Request(Ask::FlyIcon{IconTarget::EXP, "", at});
        if (quest.Coin > 0) Screen().Request(Ask::FlyIcon{IconTarget::COIN, "", at});
        if (quest.Ticket() > 0) Screen().Request(Ask::FlyIcon{IconTarget::TICKET, "", at});
        if (quest.Love > 0)
            Screen().Request(Ask::FlyIcon{IconTarget::LOVE, quest.Client.str(), at});
    }
    set_state(State::happy);
}

bool QuestBoard::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    // Every event drops a queued key. Without this, a plain collection later on would send the
    // previous quest again when its happy animation ends.
    nextKey_ = -1;
    if (event.state != Tarvel::Map::EventState::Clicked) {
        if (action) action();
        return false;
    }
    // A waiting reward is collected directly, without gliding or opening the board, and the action
    // still runs if the guarded collection fails.
    if (stateSave_ == State::reward) {
        Parts::Guard([this] { doReward(); });
        if (action) action();
        return true;
    }
    platform::engine::Ref<QuestBoard> self(this);
    Parts::GlideThenOpen(*this, std::move(action), [this, self] {
        Screen().Request(Ask::OpenBoard{WorldPoint(), Index, ::Data::MissionCategory::Solo,
                                        [self](std::int32_t key) {
                                            if (auto* board = self.Get())
                                                Parts::Guard([board, key] { board->deliver(key); });
                                        }});
    });
    return true;
}

}  // namespace MapObjects
