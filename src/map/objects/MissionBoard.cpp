/*
 * Runs the mission board as a state machine whose current value is stateSave_. Transitions go
 * through set_state, which also writes the value to the owner's record, so OnEnter can restore the
 * board from its placed entry after a reload. Taps reach OnEvent, which picks a pop-up or a
 * transition by state, while OnUpdate polls the countdowns and moves the balloon along
 * FlightPosition using counter_. A delivery, started from the pop-up or by the mission's timeout,
 * leads through transport, progress and restart back to wait.
 */
#include "map/objects/MissionBoard.h"

#include <cmath>
#include <exception>
#include <numbers>

#include "core/DataManager.h"
#include "foundation/Define.h"
#include "foundation/Exceptions.h"
#include "map/MapScreen.h"
#include "map/objects/ObjectKit.h"
#include "map/objects/ObjectParts.h"
#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/Ref.h"
#include "platform/render/Renderer.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

using Tarvel::Map::IconTarget;
using Tarvel::Map::Screen;

namespace {
constexpr const char* kOpenedPref = "missionboard_open";
}

// Traces a circle of radius 80 around (80, 1.8), starting at home for c = 0. The takeoff ends at c
// = 0.2 near (15.3, 48.8), the return starts at c = 0.05 near (1.0, 14.3), and the reload value
// 1.8 gives about (15.3, -45.2), below home level.
platform::engine::Vector3 MissionBoard::FlightPosition(float c) {
    const float pi = std::numbers::pi_v<float>;
    return {80 - 80 * std::cos(pi * c), 80 * std::sin(pi * c) + 1.8f, 0};
}

// progress and restart have no animation and end in the exception, so set_state must not call play
// for them.
std::string MissionBoard::animationName(State state) {
    switch (state) {
        case State::nouse:
        case State::wait:
            return "1wait";
        case State::koujichu:
            return "1koujichu4";
        case State::complete:
            return "2complete4";
        case State::open:
            return "3open4";
        case State::transport:
            return "2transport";
        case State::reward:
            return "3reward";
        default:
            throw Tarvel::NotStateException();
    }
}

// Stores the value in the record first, then updates the parts, and sets stateSave_ last. Setting
// the current state again is not filtered out: the record is written and the animation set once
// more.
void MissionBoard::set_state(State value) {
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    if (owner) owner->UpdateShop(Index, static_cast<std::int32_t>(value));
    // Parts that are still null are looked up here as well, so a call made before OnEnter also
    // finds them.
    if (!torso_) torso_ = Parts::FindSkeleton(*this, "torso");
    if (!busket_) busket_ = Parts::FindSkeleton(*this, "busket");
    if (!init_) init_ = Parts::FindSkeleton(*this, "init");
    const auto play = [&](platform::skeleton::SkeletonAnimation* on) {
        SkeletonEx::SetAnimation(on, animationName(value), true);
    };
    switch (value) {
        case State::nouse:
            Parts::Show(init_, false);
            Parts::Show(busket_, false);
            play(torso_);
            break;
        case State::koujichu:
        case State::complete:
            Parts::Show(init_, true);
            Parts::Show(busket_, false);
            Parts::Show(torso_, false);
            play(init_);
            break;
        case State::open:
            Parts::Show(init_, true);
            Parts::Show(busket_, true);
            Parts::Show(torso_, true);
            // busket_ gets its animation by name because animationName(open) belongs to init_,
            // whose completion ends this state.
            SkeletonEx::SetAnimation(busket_, "1wait", true);
            play(init_);
            break;
        case State::wait:
            Parts::Show(init_, false);
            Parts::Show(busket_, true);
            Parts::Show(torso_, true);
            play(torso_);
            play(busket_);
            break;
        case State::transport:
        case State::reward:
            Parts::Show(init_, false);
            Parts::Show(busket_, true);
            Parts::Show(torso_, true);
            play(busket_);
            if (value == State::transport && busket_) busket_->SetSortingOrder(12767);
            break;
        // Nothing is played, so an animation set by transport stays in place. The order is set
        // again because a reload can enter these states without passing through transport.
        case State::progress:
        case State::restart:
            Parts::Show(init_, false);
            if (busket_) busket_->SetSortingOrder(12767);
            break;
    }
    // The flag is saved in the preferences, so later openings, even in another session, do not
    // request the tutorial again.
    if (value == State::open && platform::engine::Prefs::GetInt(kOpenedPref, 0) == 0) {
        Screen().Request(Ask::OpenDialog{"TutorialDialog19", {}});
        platform::engine::Prefs::SetInt(kOpenedPref, 1);
        platform::engine::Prefs::Save();
    }
    Parts::Show(particle_, value == State::reward);
    stateSave_ = value;
}

void MissionBoard::OnEnter() {
    MapObject::OnEnter();
    torso_ = Parts::FindSkeleton(*this, "torso");
    busket_ = Parts::FindSkeleton(*this, "busket");
    init_ = Parts::FindSkeleton(*this, "init");
    particle_ = Parts::FirstParticle(*this);
    Parts::Show(init_, true);
    // init_ also plays the construction animations, so the handler must ignore completions outside
    // open. Its own set_state(wait) changes stateSave_, which makes later completions return
    // early.
    Parts::OnComplete(init_, *this, [this] {
        if (stateSave_ != State::open) return;
        Parts::Show(init_, false);
        set_state(State::wait);
    });
    const auto shop = Shop();
    if (!shop) return;
    try {
        // ToState throws before set_state is entered, so an unreadable value writes nothing to the
        // record and leaves a fresh board at nouse.
        set_state(shop->ToState<State>());
    } catch (const Tarvel::NotStateException&) {
        // A stored state without meaning: the board stays locked-looking.
    }
    if (stateSave_ == State::nouse) Parts::Show(busket_, false);
    // A board reloaded mid-flight does not resume its path. If the away time has run out it goes
    // straight to wait. Otherwise counter_ starts at 1.8, already past kAway, so a board stored in
    // transport moves to progress on its first owner update.
    if (stateSave_ == State::transport || stateSave_ == State::progress ||
        stateSave_ == State::restart) {
        if (shop->Countdown() <= 0) {
            set_state(State::wait);
        } else {
            counter_ = kReloadAway;
            if (busket_) busket_->GetTransform().SetLocalPosition(FlightPosition(kReloadAway));
        }
    }
}

// Called from transport as well as progress, so an away time shorter than the takeoff cuts it off
// and jumps to the return path. restart must not call it, because counter_ would be put back to
// 0.05 on each update.
void MissionBoard::returnWhenBack() {
    const auto shop = Shop();
    if (shop && shop->Countdown() <= 0) {
        counter_ = kReturnFrom;
        set_state(State::restart);
    }
}

void MissionBoard::OnUpdate() {
    MapObject::OnUpdate();
    if (!kit::IsOwner()) return;
    // Converts frame time to counter units: a frame of 0.02 s gives 0.0001, so the return from
    // 0.05 to 0 takes 10 s.
    const float step = platform::engine::Engine::DeltaTime() / kSecondsPerUnit;
    switch (stateSave_) {
        case State::koujichu:
            if (const auto shop = Shop(); shop && shop->Countdown() == 0)
                set_state(State::complete);
            break;
        case State::wait:
            // The mission is sent once its countdown is down to one second. delivery changes the
            // state to transport, so the next update does not send it again.
            if (const auto shop = Shop(); shop && shop->Craftings && !shop->Craftings->empty() &&
                                          shop->Craftings->front().Countdown() <= 1)
                delivery();
            break;
        case State::transport:
            if (busket_) busket_->GetTransform().SetLocalPosition(FlightPosition(counter_));
            counter_ += step;
            if (counter_ >= kAway) set_state(State::progress);
            returnWhenBack();
            break;
        case State::progress:
            returnWhenBack();
            break;
        case State::restart:
            if (busket_) busket_->GetTransform().SetLocalPosition(FlightPosition(counter_));
            counter_ -= step;
            // The last step can overshoot zero, so the counter and the position are set to the
            // exact home values. The next takeoff continues from this counter_.
            if (counter_ <= 0) {
                counter_ = 0;
                if (busket_) busket_->GetTransform().SetLocalPosition({0, 1.8f, 0});
                CheckOrderLayer();
                set_state(State::wait);
            }
            break;
        default:
            break;
    }
}

// The pop-up callback and the timeout in OnUpdate both end here. The callback does not pass
// OnUpdate's owner check, so the check is repeated.
void MissionBoard::delivery() {
    if (!kit::IsOwner()) return;
    Tarvel::Map::PlaySE("se_ballon");
    set_state(State::transport);
    const auto result = Tarvel::DataManager::Instance().Owner->DeliveryMission(
        Index, Tarvel::Define::MissionBackSecond);
    Screen().Request(Ask::CloseBoard{::Data::MissionCategory::Multi});
    if (result) {
        const auto at = WorldPoint();
        if (result->exp > 0) Screen().Request(Ask::FlyIcon{IconTarget::EXP, "", at});
        if (result->coin > 0) Screen().Request(Ask::FlyIcon{IconTarget::COIN, "", at});
    }
}

void MissionBoard::offerUnlock() {
    auto& screen = Screen();
    if (!screen.IsShopUse(WorldPoint(), Index)) return;
    screen.Request(Ask::HintsOff{});
    const auto shop = Shop();
    const auto item = shop ? shop->Item() : std::nullopt;
    const std::string name = item ? item->Name.str() : std::string();
    // The price is used for the text only; StartUnique is not given it.
    const std::int64_t coin = item ? item->Coin : 0;
    // The confirmation can be answered after the board is gone, so the callback holds a Ref and
    // gives up when it is empty.
    platform::engine::Ref<MissionBoard> self(this);
    screen.Request(Ask::OpenConfirm{
        platform::Format("{0}の解放", name),
        platform::Format("{0}を解放するには、\n{1}コイン必要です。\n解放しますか？ ", name, coin),
        [self] {
            auto* board = self.Get();
            if (!board) return true;
            try {
                // StartUnique comes before set_state, so when it throws a game error the board
                // stays locked and the callback returns false.
                Tarvel::DataManager::Instance().Owner->StartUnique(
                    board->Index, static_cast<std::int32_t>(State::koujichu));
                board->set_state(State::koujichu);
            } catch (const Tarvel::BaseException&) {
                Screen().Request(Ask::ShowError{std::current_exception()});
                return false;
            }
            return true;
        }});
}

// Returns true when the tap is taken; action then goes to GlideThenOpen, otherwise it runs at
// once. The open callbacks may capture this directly because GlideThenOpen checks that the object
// still exists before running them.
bool MissionBoard::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    if (event.state != Tarvel::Map::EventState::Clicked) {
        if (action) action();
        return false;
    }
    switch (stateSave_) {
        case State::nouse:
            Parts::GlideThenOpen(*this, std::move(action), [this] { offerUnlock(); });
            return true;
        case State::koujichu:
            Parts::GlideThenOpen(*this, std::move(action), [this] {
                Screen().Request(Ask::ShowStatus{WorldPoint(), Index});
            });
            return true;
        case State::complete:
            Parts::GlideThenOpen(*this, std::move(action), [this] {
                // If this throws a game error, the guard in GlideThenOpen shows it and the board
                // stays complete, so another tap can try again.
                Tarvel::DataManager::Instance().Owner->OpenMission(Index);
                Screen().Request(Ask::FlyIcon{IconTarget::EXP, "", WorldPoint()});
                set_state(State::open);
            });
            return true;
        case State::wait: {
            Tarvel::Map::PlaySE("se_multi_board_tap");
            // The pop-up calls back after the glide's existence check and guard have ended, so the
            // inner callback needs its own Ref and Guard.
            platform::engine::Ref<MissionBoard> self(this);
            Parts::GlideThenOpen(*this, std::move(action), [this, self] {
                Screen().Request(Ask::OpenBoard{
                    WorldPoint(), Index, ::Data::MissionCategory::Multi, [self](std::int32_t) {
                        if (auto* board = self.Get()) Parts::Guard([board] { board->delivery(); });
                    }});
            });
            return true;
        }
        case State::transport:
        case State::progress:
            Tarvel::Map::PlaySE("se_multi_board_tap");
            Parts::GlideThenOpen(*this, std::move(action), [this] {
                Screen().Request(Ask::OpenDialog{"MissionWarningDialog", Index});
            });
            return true;
        // open, reward and restart do not react to taps.
        default:
            if (action) action();
            return false;
    }
}

}  // namespace MapObjects
