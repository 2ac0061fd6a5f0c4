// Placing new objects and moving placed ones: one selection held by the map.
#include <nlohmann/json.hpp>

#include "core/DataManager.h"
#include "data/DataExMap.h"
#include "foundation/Exceptions.h"
#include "map/Area.h"
#include "map/Map.h"
#include "map/objects/MapObject.h"
#include "platform/base/Log.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Layers.h"
#include "platform/engine/SceneObject.h"
#include "platform/engine/Template.h"
#include "platform/physics2d/Collider2D.h"

namespace Tarvel::Map {

using platform::engine::Engine;
using platform::engine::SceneObject;
using platform::engine::Vector3;

namespace {

// A null object gives null, so OnDrag can test the result alone.
MapObjects::MapObject* FirstMapObject(SceneObject* object) {
    return object ? object->GetComponentInChildren<MapObjects::MapObject>(true) : nullptr;
}

// An exception_ptr can't be read directly, so it is thrown again and caught by type. The pointer
// must not be null; anything not derived from std::exception gets the fixed text.
std::string Describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// Items of these categories don't keep their dragged object: confirmPut destroys it when it
// finishes. For other categories the dragged object itself stays on the map.
bool Consumed(const ::Data::Item& item) {
    return item.Category == ::Data::ItemCategory::Animal ||
           item.Category == ::Data::ItemCategory::Component;
}

}  // namespace

// Goes by the lifted state of the map objects, not by selectedObject, so a lifted object is still
// found after the selection has been cleared.
MapObjects::MapObject* Map::MovedObject() {
    for (auto* o : Object().GetComponentsInChildren<MapObjects::MapObject>(true))
        if (o->IsSelected() && !o->IsDestroyed()) return o;
    return nullptr;
}

namespace {
// A dragged object's areas move with the finger: only moving areas meet the
// standing ones (a barn, a field) in the trigger pass.
void SetAreasMoving(SceneObject* object, bool moving) {
    if (!object || object->IsDestroyed()) return;
    for (auto* c : object->GetComponentsInChildren<platform::physics2d::Collider2D>(true))
        c->SetMoving(moving);
}
}  // namespace

void Map::clearSelection() {
    // Must come before the reset below, since afterwards the object can't be reached and its
    // colliders would stay marked as moving. The object itself is left alive.
    SetAreasMoving(selectedObject.Get(), false);
    isStopDraging_ = false;
    selectedItem.reset();
    selectedObject.Reset();
}

void Map::destroySelected() {
    if (auto* object = selectedObject.Get()) Engine::Destroy(object);
    clearSelection();
}

void Map::StartDragging(SceneObject* object, const ::Data::Item& item) {
    // An unplaced preview left from an earlier drag is destroyed when another object takes its
    // place. A lifted object is already part of the farm and survives, and so does the same object
    // when its drag starts again.
    if (auto* previous = selectedObject.Get(); previous && previous != object) {
        auto* mo = previous->GetComponent<MapObjects::MapObject>();
        if (!mo || !mo->IsSelected()) Engine::Destroy(previous);
    }
    FirstDrag = true;
    selectedObject = object;
    SetAreasMoving(object, true);
    auto* mo = object ? object->GetComponent<MapObjects::MapObject>() : nullptr;
    isDragSmooth = mo ? mo->IsDragSmooth() : true;
    selectedItem = item;
    isStopDraging_ = true;
    Screen().Request(Ask::CloseBuildMenu{});
    Screen().Request(Ask::CloseBalloon{});
}

void Map::StartDragging(const ::Data::Item& item) {
    auto* area = foreground();
    const auto tmpl = DataEx::CreateObject(item).Share<const platform::engine::Template>();
    // Leaves before the selection is touched, so an item without a template doesn't disturb a drag
    // already held.
    if (!tmpl || !area) return;
    SceneObject* object = tmpl->Instantiate(&area->Object());
    if (!object) return;
    StartDragging(object, item);
    PutOnMapLayer(object);
    if (auto* mo = object->GetComponent<MapObjects::MapObject>()) {
        isDragSmooth = mo->IsDragSmooth();
        // The object has no placed index yet; -1 stands until confirmPut writes the index that
        // PutShop returns.
        mo->Index = -1;
        mo->CreateMask(item);
        mo->CheckOrderLayer();
        mo->SetMapState(MapObjects::MapObject::MapState::Map2Drag, item);
    }
}

void Map::OnDrag() {
    auto* object = selectedObject.Get();
    if (!object || !selectedItem) {
        isStopDraging_ = true;
        return;
    }
    auto* camera = MapCamera();
    if (!camera) return;
    // The offset is added in screen space, before the conversion: a touch at (100, 200) is
    // converted as (100, 250), so the gap to the finger is the same on screen at every zoom.
    Vector3 target = camera->ScreenToWorldPoint(TouchPosition() + offsetPosition);
    if (isDragSmooth) {
        target.z = 0;
        object->GetTransform().SetLocalPosition(target);
        return;
    }
    const auto size = selectedItem->Size();
    // An item without a size is treated as one cell by one cell.
    const platform::engine::Vector2 cells =
        size ? platform::engine::Vector2{static_cast<float>(size->x), static_cast<float>(size->y)}
             : platform::engine::Vector2::One();
    object->GetTransform().SetLocalPosition(MapData(target.x, target.y, -1, cells).Position());
    if (auto* mo = FirstMapObject(object)) {
        try {
            mo->CheckMap(&LockField, selectedItem);
        } catch (const PutAreaException&) {
            // Dragging over blocked ground is allowed; the mask shows it.
        }
    }
}

void Map::blocked(MapObjects::MapObject* object, bool moving) {
    PlaySE("se_build_ng");
    // The toast takes its point from the object, so it is requested before the object is
    // destroyed. A moved object survives; only a new one is removed.
    Screen().Request(
        Ask::Toast{"そこには置けないよ", object ? object->WorldPoint() : Vector3::Zero()});
    if (!moving) {
        if (auto* o = selectedObject.Get()) Engine::Destroy(o);
    }
    clearSelection();
}

void Map::OnDragEnd() {
    auto* object = selectedObject.Get();
    if (!object || !selectedItem) {
        // Lets the map pan again; OnDrag sets the flag even when nothing is selected.
        isStopDraging_ = false;
        return;
    }
    auto* mo = object->GetComponent<MapObjects::MapObject>();
    if (!DataEx::IsMapShop(selectedItem->Category) || !mo) {
        destroySelected();
        return;
    }
    // Dropping a lifted object settles nothing: it keeps its selection until OkDragging or
    // CancelDragging ends the move.
    if (mo->IsSelected()) return;
    try {
        mo->CheckMap(&LockField, selectedItem);
    } catch (const PutAreaException&) {
        blocked(mo, false);
        return;
    }
    // Set before the call because the screen may confirm inside GemUseCall, as the neutral one
    // does. confirmPut would then clear the flag first, and setting it afterwards would leave it
    // on.
    isMapPutProcessing = true;
    // The answer may come after selectedItem was reset, so the callback holds its own copy of the
    // item and a Ref to the object instead of a raw pointer.
    const ::Data::Item item = *selectedItem;
    platform::engine::Ref<SceneObject> target(object);
    Screen().GemUseCall(
        item.Gem, [this, target, item] { confirmPut(target.Get(), item); },
        [this] {
            destroySelected();
            isMapPutProcessing = false;
        });
}

void Map::confirmPut(SceneObject* object, const ::Data::Item& item) {
    auto* mo = object ? object->GetComponent<MapObjects::MapObject>() : nullptr;
    const bool moving = mo && mo->IsSelected();
    // Shared ending of every path below. After blocked() the selection is already empty, so
    // nothing is destroyed a second time here.
    auto finish = [&] {
        auto* live = selectedObject.Get();
        if (live && !moving && Consumed(item)) Engine::Destroy(live);
        clearSelection();
        isMapPutProcessing = false;
    };
    // The preview must still stand on the map when the payment is made: an
    // object destroyed meanwhile (a scene change, a load) is never paid for.
    if (!mo || mo->IsDestroyed() || selectedObject.Get() != object) {
        finish();
        return;
    }
    try {
        auto& owner = DataManager::Instance().Owner;
        // Caught by the general handler below, so a missing record ends as an error display and
        // the preview is removed.
        if (!owner) throw platform::InvalidOperationException("no player record");
        const auto result = owner->PutShop(item, object, LockField);
        if (result) {
            mo->Index = result->index;
            Screen().Request(Ask::ShowCost{*result, mo->UIPoint()});
            mo->SetMapState(MapObjects::MapObject::MapState::Map2Put, item);
            putAudio(mo);
            // Both are put back after the highlight because finish looks up selectedObject:
            // without it, the preview of an Animal or Component would stay on the map.
            const auto kept = selectedObject;
            const auto keptItem = selectedItem;
            // Highlighting waits for no selection; the selection is cleared below.
            selectedObject.Reset();
            selectedItem.reset();
            MarkTaken(object);
            selectedObject = kept;
            selectedItem = keptItem;
            mo->CheckOrderLayer();
        }
    } catch (const PutAreaException&) {
        blocked(mo, moving);
    } catch (...) {
        platform::engine::Log::Error("drag error:" + Describe(std::current_exception()));
        Screen().Request(Ask::ShowError{std::current_exception()});
        if (!moving) {
            if (auto* o = selectedObject.Get()) Engine::Destroy(o);
        }
    }
    finish();
}

bool Map::OkDragging() {
    auto* mo = MovedObject();
    if (!mo) {
        selectedItem.reset();
        selectedObject.Reset();
        return false;
    }
    const auto shop = mo->Shop();
    const auto item = shop ? shop->Item() : std::nullopt;
    try {
        // Throws on blocked ground before the record is touched, so a refused move changes nothing
        // there.
        mo->CheckMap(&LockField, item);
        auto& owner = DataManager::Instance().Owner;
        if (owner && item) owner->PutShopUpdate(mo->Index, *item, &mo->Object(), LockField);
        // Reached only once the update has gone through. On blocked ground the object stays lifted
        // and the move bar open, so MovedObject finds it again for another try or a cancel.
        mo->SetSelected(false);
        Screen().Request(Ask::CloseMoveBar{});
        putAudio(mo);
    } catch (const PutAreaException&) {
        PlaySE("se_build_ng");
        Screen().Request(Ask::Toast{"そこには置けないよ", mo->WorldPoint()});
    } catch (...) {
        selectedItem.reset();
        selectedObject.Reset();
        // Unlike confirmPut, which shows the error itself, this hands it to the caller once the
        // selection is cleared.
        throw;
    }
    selectedItem.reset();
    selectedObject.Reset();
    return true;
}

void Map::CancelDragging() {
    if (auto* mo = MovedObject()) {
        // Goes back to the position RemoveLockField recorded, before PutShopUpdate is given the
        // object, so that the update sees it at its old place.
        mo->GetTransform().SetPosition(selectedPosition);
        mo->SetSelected(false);
        const auto shop = mo->Shop();
        const auto item = shop ? shop->Item() : std::nullopt;
        auto& owner = DataManager::Instance().Owner;
        if (owner && item) owner->PutShopUpdate(mo->Index, *item, &mo->Object(), LockField);
    }
    Screen().Request(Ask::CloseMoveBar{});
    selectedItem.reset();
    selectedObject.Reset();
}

}  // namespace Tarvel::Map
