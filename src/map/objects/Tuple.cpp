/*
 * Carries a locked patch from its template data to its disappearance. readTupleProperties fills
 * the unlock rule and the blocked cells, and OnEvent compares the player's level with that rule to
 * choose between a toast and the dialog. The dialog's callback starts executeRemove, whose path
 * callback starts executeRemoveCallBack, so the clearing is a chain of delayed steps. Each step
 * holds a Ref and goes on only if the patch still exists.
 */
#include "map/objects/Tuple.h"

#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"
#include "platform/widgets/JsonRead.h"

namespace MapObjects {

void Tuple::readTupleProperties(const nlohmann::json& properties) {
    if (!properties.is_object()) return;
    // A missing or null LevelData keeps the present values; any other non-object is rejected with
    // an exception. LockField is replaced in either accepted case.
    if (const auto it = properties.find("LevelData"); it != properties.end() && !it->is_null()) {
        if (!it->is_object())
            throw platform::FormatException("property 'LevelData' must be an object");
        platform::widgets::json::Read(*it, "Lv", LevelData.Lv);
        platform::widgets::json::Read(*it, "Index", LevelData.Index);
        platform::widgets::json::Read(*it, "ItemCount", LevelData.ItemCount);
    }
    LockField = Tarvel::Map::ReadCells(properties, "LockField");
}

}  // namespace MapObjects

#include "core/CameraFade.h"
#include "core/DataManager.h"
#include "foundation/Exceptions.h"
#include "map/Map.h"
#include "map/MapScreen.h"
#include "map/objects/ObjectParts.h"
#include "platform/base/Format.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/skeleton/SkeletonAnimation.h"

namespace MapObjects {

using platform::skeleton::SkeletonAnimation;

std::string Tuple::animationName(State state) {
    switch (state) {
        case State::wait:
            return "1wait";
        case State::delete_:
            return "2remove";
    }
    throw Tarvel::NotStateException();
}

void Tuple::set_state(State value) {
    for (auto* skeleton : Object().GetComponentsInChildren<SkeletonAnimation>(true)) {
        // The try sits inside the loop so that one skeleton's failure does not keep the rest from
        // being set.
        try {
            SkeletonEx::SetAnimation(skeleton, animationName(value), true);
        } catch (const std::exception&) {
            // A skeleton without the animation keeps its own.
        }
    }
    stateSave_ = value;
}

void Tuple::OnEnter() {
    MapObject::OnEnter();
    // Replaces the index read from the template with the one the patch has on the map, because the
    // dialog is given LevelData.Index.
    LevelData.Index = Index;
    set_state(State::wait);
    joro_ = Parts::FindSkeleton(*this, "joro");
    spray_ = Parts::FindSkeleton(*this, "spray");
    // Either effect may be missing from a patch. Those found are hidden until executeRemove shows
    // them.
    for (auto* effect : {joro_, spray_}) {
        if (!effect) continue;
        effect->SetSortingOrder(32767);
        Parts::Show(effect, false);
    }
}

bool Tuple::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    if (event.state != Tarvel::Map::EventState::Clicked || stateSave_ != State::wait || !owner ||
        owner->TutorialCode() != ::Data::TutorialCode::Complete) {
        if (action) action();
        return false;
    }
    auto& screen = Tarvel::Map::Screen();
    screen.Request(Ask::HintsOff{});
    // The unlock level itself is enough: with LevelData.Lv at 8, a level 7 player gets the toast
    // and a level 8 player the dialog.
    if (owner->Lv().Lv < LevelData.Lv) {
        Parts::GlideThenOpen(*this, std::move(action), [this] {
            Tarvel::Map::Screen().Request(Ask::Toast{
                platform::Format("レベル{0}で解放できるよ", LevelData.Lv), WorldPoint()});
        });
    } else {
        platform::engine::Ref<Tuple> self(this);
        Parts::GlideThenOpen(*this, std::move(action), [this, self] {
            Tarvel::Map::Screen().Request(
                Ask::OpenTuple{LevelData.Lv, LevelData.Index, LevelData.ItemCount, [self] {
                                   if (auto* t = self.Get()) t->executeRemove();
                               }});
        });
    }
    return true;
}

void Tuple::executeRemove() {
    // The cells are released at once, before the effects have run. The state change that follows
    // makes OnEvent decline further taps during the clearing.
    if (auto* map = Tarvel::Map::Map::Instance()) map->RemoveLockField(&Object());
    set_state(State::delete_);
    if (joro_) {
        joro_->GetTransform().SetLocalPosition({0, 15, 0});
        Parts::Show(joro_, true);
    }
    Parts::Show(spray_, true);
    Tarvel::Map::PlaySE("se_spray");
    if (!spray_) return;
    // The spray's path ends the watering: its sound, then the closing fade.
    platform::engine::Ref<Tuple> self(this);
    // The sound plays even if the patch has gone meanwhile; only the fade needs it alive.
    Tarvel::Map::Screen().Request(Ask::PlayPath{&spray_->Object(), [self] {
                                                    Tarvel::Map::PlaySE("se_joro");
                                                    if (auto* t = self.Get())
                                                        t->executeRemoveCallBack();
                                                }});
}

void Tuple::executeRemoveCallBack() {
    platform::engine::Ref<Tuple> self(this);
    Tarvel::CameraFade::StartAlphaFade(
        platform::engine::Color::White(), false, 1.5f, 0, 0.5f,
        [self](Tarvel::CameraFade::FadeState fade) {
            auto* t = self.Get();
            if (!t) return;
            // Keep and Finish are handled separately: only skeleton objects named "grass" go in
            // the first, so the rest of the patch stays until the second.
            if (fade == Tarvel::CameraFade::FadeState::Keep) {
                for (auto* s : t->Object().GetComponentsInChildren<SkeletonAnimation>(true))
                    if (s->Object().Name() == "grass")
                        platform::engine::Engine::Destroy(&s->Object());
            } else if (fade == Tarvel::CameraFade::FadeState::Finish) {
                // The patch is switched off, not destroyed, so the object itself still exists
                // after the fade.
                t->Object().SetActive(false);
                Tarvel::Map::PlaySE("se_kirakira");
                Tarvel::Map::Screen().Request(Ask::GrassRemoved{});
            }
        });
}

}  // namespace MapObjects
