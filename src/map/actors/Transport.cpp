/*
 * Fills the farm's character spots at a map load and keeps characters coming and going on the
 * owner's farm. The controller collects the active spots, and a spot instantiates the template
 * named by its code as its own child. The child list and the hero reference together tell whether
 * a spot is taken. Characters walk between the cell of their spot and the cell of a random tagged
 * gateway. A one-shot timer drives the swaps and is armed again after each one.
 */
#include "map/actors/Transport.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "data/CoreServices.h"
#include "data/DataExMap.h"
#include "foundation/CoreEx.h"
#include "map/actors/Hero.h"
#include "platform/base/Log.h"
#include "platform/base/Random.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/rx/Time.h"
#include "platform/widgets/JsonRead.h"

namespace MapObjects {

using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Vector3;
using Tarvel::Map::MapData;

namespace {

TransportController* controller = nullptr;

MapData CellOf(const SceneObject& object) {
    const Vector3 p = object.GetTransform().Position();
    return MapData(p.x, p.y, -1, platform::engine::Vector2::One());
}

// A random gateway of the scene; null when there is none.
SceneObject* RandomGateway() {
    std::vector<SceneObject*> gateways;
    for (auto* o : Engine::FindObjectsWithTag("Gateway"))
        if (o->GetComponent<Gateway>()) gateways.push_back(o);
    // Without a gateway Entrance and Exit do nothing, while Pop still works.
    if (gateways.empty()) return nullptr;
    return Tarvel::CoreEx::RandomElementAt(gateways);
}

}  // namespace

MapObjects::Hero* Transport::Hero() const {
    return hero_.Get();
}

// Goes by the children, so it also removes an instance that has no hero reference. The reference
// is reset at once, so that a Pop in the same load passes the check in createHero.
void Transport::Clear() {
    for (auto* child : Object().Children()) Engine::Destroy(child);
    hero_.Reset();
}

bool Transport::Occupied() const {
    return !Object().Children().empty();
}

void Transport::ReadProperties(const nlohmann::json& properties) {
    Component::ReadProperties(properties);
    platform::widgets::json::Read(properties, "heroCode", heroCode);
}

// Returns null when the spot already has a hero, the template gives no object, or the instance has
// no Hero component. In the last case the instance stays as a child, which Occupied sees and
// Hero() does not.
MapObjects::Hero* Transport::createHero() {
    if (Hero()) return nullptr;
    SceneObject* object = nullptr;
    try {
        const auto tmpl =
            Tarvel::CoreServices::Get()
                ->LoadTemplate(std::string(Tarvel::DataEx::MapTemplateFolder) + "/" + heroCode)
                .Share<const platform::engine::Template>();
        if (tmpl) object = tmpl->Instantiate(&Object());
    } catch (const std::exception& e) {
        // The spot stays empty.
        platform::engine::Log::Error("character " + heroCode + ": " + e.what());
    }
    if (!object) return nullptr;
    auto& t = object->GetTransform();
    // Drops any offset, rotation or scale of the instance, so it stands exactly on the spot.
    t.SetLocalPosition(Vector3::Zero());
    t.SetLocalEulerAngles(Vector3::Zero());
    t.SetLocalScale(Vector3::One());
    object->SetLayer(Object().Layer());
    for (auto* child : object->Children()) child->SetLayer(object->Layer());
    hero_ = object->GetComponent<MapObjects::Hero>();
    return hero_.Get();
}

void Transport::Pop() {
    if (auto* hero = createHero()) hero->Init(CellOf(Object()));
}

void Transport::Entrance() {
    // The gateway is chosen before the hero is created; in the other order a scene without
    // gateways would be left with a character that never got Init.
    auto* gateway = RandomGateway();
    if (!gateway) return;
    if (auto* hero = createHero()) {
        hero->Init(CellOf(*gateway));
        hero->Moved(CellOf(Object()));
    }
}

// hero_ is kept during the walk, so the spot does not count as free before the object is destroyed
// at the gateway.
void Transport::Exit() {
    auto* hero = Hero();
    if (!hero) return;
    auto* gateway = RandomGateway();
    if (!gateway) return;
    // The callback runs on arrival, when the object may already have been destroyed by Clear, so
    // it holds a Ref and checks it.
    platform::engine::Ref<SceneObject> leaving(&hero->Object());
    hero->Moved(CellOf(*gateway), [leaving] {
        if (auto* o = leaving.Get()) Engine::Destroy(o);
    });
}

void Gateway::OnCreate() {
    Object().SetTag("Gateway");
}

void Gateway::OnStart() {
    GetTransform().SetPosition(CellOf(Object()).Position());
}

TransportController* TransportController::Instance() {
    return controller;
}

void TransportController::OnCreate() {
    controller = this;
}

void TransportController::OnDestroy() {
    if (timer_) timer_->Dispose();
    timer_ = nullptr;
    if (controller == this) controller = nullptr;
}

std::vector<Transport*> TransportController::Spots() const {
    std::vector<Transport*> spots;
    for (auto* t : Object().GetComponentsInChildren<Transport>(false))
        if (t->IsActiveAndEnabled()) spots.push_back(t);
    return spots;
}

void TransportController::Load() {
    // One swap timer at a time, and none on a visited farm: a load ends the
    // chain of the previous one.
    if (timer_) timer_->Dispose();
    timer_ = nullptr;
    const auto spots = Spots();
    for (auto* spot : spots) spot->Clear();
    for (auto* spot : spots) {
        // The first player spot gets its avatar on a visited farm too, because the owner check
        // comes later.
        if (spot->heroCode == Transport::kPlayer) {
            spot->Pop();
            break;
        }
    }
    if (!Tarvel::DataManager::IsOwner) return;
    std::vector<Transport*> others;
    for (auto* spot : spots)
        if (spot->heroCode != Transport::kPlayer) others.push_back(spot);
    const auto shuffled = Tarvel::CoreEx::Shuffle(others);
    // With 8 other spots five are filled and three stay free for later entrances; with 3 spots all
    // three are filled.
    for (std::size_t i = 0; i < shuffled.size() && i < kCharacters; ++i) shuffled[i]->Pop();
    timer();
}

void TransportController::timer() {
    const int seconds = platform::Random::Instance().Next(2, 16);
    timer_ = platform::engine::AddTo(
        platform::rx::Timer(seconds).Subscribe([this](std::int64_t) { swapHeroes(); }), *this);
}

// Both lists are built before anyone moves, so the spot being left is not refilled in the same
// swap. When no spot is free there is an exit without an entrance. The timer is armed again even
// if nothing moved.
void TransportController::swapHeroes() {
    const auto spots = Spots();
    std::vector<Transport*> occupied, free;
    for (auto* spot : spots) {
        if (spot->Hero())
            occupied.push_back(spot);
        else if (spot->heroCode != Transport::kPlayer && !spot->Occupied())
            free.push_back(spot);
    }
    if (!occupied.empty()) Tarvel::CoreEx::RandomElementAt(occupied)->Exit();
    if (!free.empty()) Tarvel::CoreEx::RandomElementAt(free)->Entrance();
    timer();
}

}  // namespace MapObjects
