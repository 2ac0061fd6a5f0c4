/*
 * The flag is set once on entry and again after each notice that the owner's presents changed,
 * while a tap becomes a request to the farm screen. Both flag paths rescan the present list, so
 * nothing is remembered between them.
 */
#include "map/objects/Mailbox.h"

#include "core/DataManager.h"
#include "map/MapScreen.h"
#include "map/objects/ObjectParts.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Ref.h"
#include "platform/render/Renderer.h"

namespace MapObjects {

namespace {

// A missing owner or list counts as nothing waiting. State 0 marks an unreceived present, and the
// first one ends the scan.
bool HasUnreceivedPresent() {
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    const auto presents = owner ? owner->Present() : nullptr;
    if (!presents) return false;
    for (std::int32_t i = 0; i < presents->Count(); ++i)
        if (presents->Get(i).State == 0) return true;
    return false;
}

}  // namespace

void Mailbox::OnEnter() {
    MapObject::OnEnter();
    auto* flag = Parts::FirstParticle(*this);
    if (!flag) return;
    Parts::Show(flag, HasUnreceivedPresent());
    const auto& owner = Tarvel::DataManager::Instance().Owner;
    if (!owner || !owner->ObserveProperty()) return;
    platform::engine::Ref<platform::render::ParticleSystem> ref(flag);
    // Binding the subscription to the mailbox ends the notices with it.
    platform::engine::AddTo(
        owner->ObserveProperty()->Subscribe([ref](const ::Data::User::Target& t) {
            if (t == ::Data::User::Target::Present) Parts::Show(ref.Get(), HasUnreceivedPresent());
        }),
        *this);
}

bool Mailbox::OnEvent(const Tarvel::Map::MapEvent& event, std::function<void()> action) {
    return Parts::TapOpens(*this, event, std::move(action), false, [this] {
        Tarvel::Map::Screen().Request(
            Ask::OpenBuilding{Ask::Building::Mailbox, WorldPoint(), Index});
    });
}

}  // namespace MapObjects
