/*
 * Sets up the house when it enters the map and keeps its challenge marker in step with the owner's
 * badges. The marker is checked once on entry and again whenever the owner reports a change of
 * Badges. A tap goes through the shared helper to request the Home building.
 */
#include "map/objects/Home.h"

#include "core/DataManager.h"
#include "foundation/Exceptions.h"
#include "map/MapScreen.h"
#include "map/objects/ObjectParts.h"
#include "platform/engine/Engine.h"
#include "platform/render/Renderer.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

std::string Home::animationName(State state) {
    if (state == State::wait) return "1wait";
    throw Tarvel::NotStateException();
}

// The animation name is worked out before the state is stored, so a state without one throws and
// leaves stateSave_ unchanged.
void Home::set_state(State value) {
    if (!skeleton_) skeleton_ = Parts::FindSkeleton(*this, "torso");
    SkeletonEx::SetAnimation(skeleton_, animationName(value), value == State::wait);
    stateSave_ = value;
}

void Home::OnEnter() {
    MapObject::OnEnter();
    skeleton_ = Parts::FindSkeleton(*this, "torso");
    challenge_ = Parts::FindSkeleton(*this, "challenge");
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    if (skeleton_) skeleton_->SetSkin(owner && owner->Event() ? "event" : "normal");
    particle_ = Parts::FirstParticle(*this);
    Parts::Show(challenge_, false);
    Parts::Show(particle_, false);
    checkChallenge();
    if (owner && owner->ObserveProperty()) {
        // The handler captures this, so AddTo ties the subscription to the object.
        platform::engine::AddTo(
            owner->ObserveProperty()->Subscribe([this](const ::Data::User::Target& t) {
                if (t == ::Data::User::Target::Badges) checkChallenge();
            }),
            *this);
    }
    set_state(State::wait);
}

// Stops at the first goal that is reached but not received; the marker and particles are hidden
// only when the search finds none. With progress 12, a received goal of 10 and an open goal of 20
// show nothing; at 20 the marker appears.
void Home::checkChallenge() {
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    const auto badges = owner ? owner->Badges() : nullptr;
    if (badges) {
        for (std::int32_t i = 0; i < badges->Count(); ++i) {
            const auto badge = badges->Get(i);
            if (!badge.Goal) continue;
            for (const auto& goal : *badge.Goal) {
                if (badge.Progress >= goal.Value && !goal.IsReceived) {
                    SkeletonEx::SetAnimation(challenge_, "challenge", true);
                    Parts::Show(challenge_, true);
                    Parts::Show(particle_, true);
                    return;
                }
            }
        }
    }
    Parts::Show(challenge_, false);
    Parts::Show(particle_, false);
}

bool Home::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    return Parts::TapOpens(*this, event, std::move(action), true, [this] {
        Tarvel::Map::Screen().Request(Ask::OpenBuilding{Ask::Building::Home, WorldPoint(), Index});
    });
}

}  // namespace MapObjects
