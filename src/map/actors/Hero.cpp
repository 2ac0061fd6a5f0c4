/*
 * Drives a story character's walks and its answer to a tap. Moved sets the goal and the callback,
 * OnUpdate advances the walk with walkStep, and the callback runs once BaseActor has emptied
 * goalData. Meetings between characters are settled through the shared step counter moveActionCnt,
 * not by stopping anyone directly.
 */
#include "map/actors/Hero.h"

#include <cstdlib>
#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "core/audio/AudioManager.h"
#include "map/MapScreen.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/SceneObject.h"
#include "platform/widgets/JsonRead.h"

namespace MapObjects {

using platform::engine::Vector3;

void Hero::Init(const Tarvel::Map::MapData& cell) {
    set_state(State::wait);
    set_data(cell);
    GetTransform().SetPosition(cell.Position());
    MapObject::CheckOrderLayer();
}

void Hero::Moved(const Tarvel::Map::MapData& cell, std::function<void()> completed) {
    // State and callback are set before checkTarget, which may end the walk at once and then puts
    // the state back to wait. A callback still pending from an earlier walk is replaced without
    // being run.
    set_state(State::walk);
    onCompleted = std::move(completed);
    goalData = cell;
    checkTarget(false, true);
}

void Hero::OnUpdate() {
    if (goalData && targetData) {
        // The corner is worked out anew at each arrival; no detour can be lost by it, as nothing
        // blocks a story character.
        walkStep(speed, true);
        MapObject::CheckOrderLayer();
    }
    if (!goalData && onCompleted) {
        // Taken out of the member before the call, so that the callback may start another walk
        // with Moved without its new callback being wiped afterwards.
        auto completed = std::move(onCompleted);
        onCompleted = nullptr;
        completed();
    }
}

void Hero::OnTriggerEnter2D(platform::physics2d::Collider2D& self,
                            platform::physics2d::Collider2D& other) {
    (void)self;
    auto* hero = other.Object().GetComponent<Hero>();
    if (!hero || hero == this) return;
    const auto mine = CellHere();
    const auto theirs = hero->CellHere();
    if (std::abs(theirs.X - mine.X) > 1 || std::abs(theirs.Y - mine.Y) > 1) return;
    // A counter at kMaxSteps makes the next request number 61, which checkTarget turns into a
    // give-up. On equal counts the character handling this call gives way.
    if (moveActionCnt > hero->moveActionCnt) {
        moveActionCnt = 0;
        hero->moveActionCnt = kMaxSteps;
    } else {
        moveActionCnt = kMaxSteps;
        hero->moveActionCnt = 0;
    }
}

bool Hero::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    if (event.state != Tarvel::Map::EventState::Clicked) {
        if (action) action();
        return false;
    }
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    ::Data::UserHero met;
    const bool known =
        owner && owner->Characters() && owner->Characters()->TryGetValue(heroCode, met);
    if (known) {
        // The voice is a nicety: a missing affection table leaves it out and
        // the dialog still opens.
        try {
            if (const auto love = met.NextStory()) {
                if (const auto voice = love->GetRandomVoice())
                    Tarvel::AudioManager::Instance()
                        .PlayVoice(std::string(voice->Audio))
                        .Subscribe();
            }
        } catch (const std::exception& e) {
            platform::engine::Log::Warning("voice of " + heroCode + ": " + e.what());
        }
        // The character "lun" has a voice line at most, and no dialog opens before the tutorial is
        // complete.
        if (heroCode != "lun" && owner->TutorialCode() == ::Data::TutorialCode::Complete) {
            auto& screen = Tarvel::Map::Screen();
            if (platform::engine::Prefs::GetInt("TargetHeroDialog", 0) != 0) {
                screen.Request(Ask::OpenDialog{"TargetHeroDialog", met});
            } else {
                // The first time, an introduction is requested and the favourite dialog follows
                // through its callback. met is captured by value because the local is gone once
                // this method returns.
                screen.Request(Ask::OpenDialog{
                    "TutorialDialog41", {}, [met] {
                        Tarvel::Map::Screen().Request(Ask::OpenDialog{"TargetHeroDialog", met});
                    }});
                platform::engine::Prefs::SetInt("TargetHeroDialog", 1);
                platform::engine::Prefs::Save();
            }
        }
    }
    if (action) action();
    return true;
}

void Hero::ReadProperties(const nlohmann::json& properties) {
    MapObject::ReadProperties(properties);
    platform::widgets::json::Read(properties, "heroCode", heroCode);
    platform::widgets::json::Read(properties, "speed", speed);
}

}  // namespace MapObjects
