/*
 * Provides helpers for owner checks, harvest icons, skeleton orders and slot pictures. Pictures go
 * from LoadSlotAtlas through AttachPicture to a skeleton slot, and Blank covers numbered slots
 * with a shared blank picture, the one object kept here between calls. Failures while loading or
 * attaching pictures are absorbed, so a missing picture does not stop the caller, while
 * ShowGameError passes on errors that are not game errors.
 */
#include "map/objects/ObjectKit.h"

#include "core/DataManager.h"
#include "core/assets/AssetManager.h"
#include "map/Map.h"
#include "map/Sprite.h"
#include "map/objects/MapObject.h"
#include "platform/base/Log.h"
#include "platform/physics2d/Collider2D.h"

namespace MapObjects::kit {

std::shared_ptr<::Data::User> Owner() {
    return Tarvel::DataManager::Instance().Owner;
}

bool IsOwner() {
    // The record flag is required in any case. Without a map it decides alone; with one, the map
    // must also show the own farm.
    if (!Tarvel::DataManager::IsOwner) return false;
    const auto* map = Tarvel::Map::Map::Instance();
    return !map || map->ShowsOwnFarm();
}

std::string ProductOf(const ::Data::UserCrafting& slot) {
    try {
        return slot.Crafting().Code.str();
    } catch (const std::exception&) {
        return {};
    }
}

void FlyHarvest(const MapObject& object, const std::string& product,
                const ::Data::HarvestResult& result) {
    using Tarvel::Map::FlyTarget;
    auto& screen = Tarvel::Map::Screen();
    screen.Request(Ask::FlyIcon{FlyTarget::EXP, "", object.WorldPoint()});
    screen.Request(Ask::FlyIcon{FlyTarget::WAREHOUSE, product, object.WorldPoint()});
    if (!result.bonusItem.IsNullOrEmpty())
        screen.Request(
            Ask::FlyIcon{FlyTarget::WAREHOUSE, result.bonusItem.str(), object.WorldPoint()});
}

std::int32_t OrderOf(const SkeletonAnimation* skeleton) {
    return skeleton ? skeleton->SortingOrder() : 0;
}

void SetOrder(SkeletonAnimation* skeleton, std::int32_t order) {
    if (skeleton) skeleton->SetSortingOrder(order);
}

Tarvel::Map::Sprite* DragSprite(const platform::physics2d::Collider2D& other) {
    return other.Object().GetComponent<Tarvel::Map::Sprite>();
}

// Rethrowing gives access to the type of the stored exception. error must not be null, since
// rethrowing a null pointer is undefined behaviour.
void ShowGameError(std::exception_ptr error, std::function<void()> retry) {
    try {
        std::rethrow_exception(error);
    } catch (const Tarvel::BaseException&) {
        Tarvel::Map::Screen().Request(Ask::ShowError{error, std::move(retry)});
    }
}

std::shared_ptr<platform::skeleton::AtlasAsset> LoadSlotAtlas() {
    try {
        return Tarvel::AssetManager::Load<platform::skeleton::AtlasAsset>(
            "Slot/Atlas", ::Data::AssetCategory::Atlas, false);
    } catch (const std::exception& e) {
        platform::engine::Log::Error(std::string("Slot/Atlas: ") + e.what());
        return nullptr;
    }
}

void AttachPicture(SkeletonAnimation* skeleton,
                   const std::shared_ptr<platform::skeleton::AtlasAsset>& atlas,
                   const std::string& picture, const std::string& slot, const std::string& name) {
    // A null atlas and an unknown picture take the same path: the name is logged and the slot
    // keeps what it had.
    const auto* region = atlas ? atlas->GetAtlas().FindRegion(picture) : nullptr;
    if (!region) {
        platform::engine::Log::Error("not item atlas:" + name);
        return;
    }
    try {
        platform::render::SpriteFrame frame;
        // The region's page selects the material that holds its texture. An index out of range
        // makes at() throw, and the catch below then leaves the slot unchanged.
        frame.texture = atlas->Materials().at(static_cast<std::size_t>(region->page)).mainTexture;
        frame.source = {static_cast<float>(region->x), static_cast<float>(region->y),
                        static_cast<float>(region->PackedWidth()),
                        static_cast<float>(region->PackedHeight())};
        if (skeleton) skeleton->AttachSprite(slot, frame, name);
    } catch (const std::exception&) {
    }
}

const platform::render::SpriteFrame& DummySprite() {
    // Built on the first call and shared afterwards, so the returned reference stays valid while
    // the program runs.
    static const platform::render::SpriteFrame frame = [] {
        platform::render::SpriteFrame f;
        f.texture = std::make_shared<platform::engine::Texture>(1, 1);
        f.source = {0, 0, 1, 1};
        f.pivot = {0, 0};
        return f;
    }();
    return frame;
}

void Blank(SkeletonAnimation* skeleton, std::int32_t from, std::int32_t to) {
    if (!skeleton) return;
    // Slot names count from 1: from = 0 and to = 3 cover empty1, empty2 and empty3. Nothing
    // happens when from is not below to.
    for (std::int32_t n = from; n < to; ++n) {
        // The try sits inside the loop so that one failing slot does not keep the rest from being
        // covered.
        try {
            skeleton->AttachSprite("empty" + std::to_string(n + 1), DummySprite(), "dummy");
        } catch (const std::exception&) {
        }
    }
}

}  // namespace MapObjects::kit
