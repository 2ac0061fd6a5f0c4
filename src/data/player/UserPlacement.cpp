// Placing, moving and removing map objects, and building the map objects of a
// record.
#include <string>

#include "data/CoreServices.h"
#include "data/DataExMap.h"
#include "data/DataExRecords.h"
#include "data/DataExRows.h"
#include "data/GameState.h"
#include "data/MapPiece.h"
#include "data/player/Guid.h"
#include "data/player/User.h"
#include "foundation/Util.h"
#include "platform/base/Errors.h"
#include "platform/base/Format.h"
#include "platform/base/Log.h"

namespace Data {

namespace {

using ::Data::ItemCategory;

// The scene work is the application core's.
const Tarvel::CoreServices& Scene() {
    return *Tarvel::CoreServices::Get();
}

// The map object on obj; a missing object or map object is an argument error.
Tarvel::Map::MapPiece& MapObjectOf(Tarvel::SceneHandle obj) {
    if (!obj) throw platform::ArgumentNullException("obj");
    auto* mapObject = Scene().MapPieceOn(obj);
    if (!mapObject) throw platform::ArgumentException("The object has no map object", "obj");
    return *mapObject;
}

void Append(std::vector<Tarvel::Map::MapData>& field,
            const std::vector<Tarvel::Map::MapData>& cells) {
    field.insert(field.end(), cells.begin(), cells.end());
}

}  // namespace

std::optional<::Data::CostResult> User::PutShop(const ::Data::Item& item, Tarvel::SceneHandle obj,
                                                std::vector<Tarvel::Map::MapData>& field) {
    const bool animal = item.Category == ItemCategory::Animal;
    // Everything the new entry needs is checked before anything is charged, so
    // a refusal never leaves a paid object without its entry or its cells.
    Tarvel::Map::MapPiece* mapObject = nullptr;
    if (!animal) {
        mapObject = &MapObjectOf(obj);
        if (!mapping_)
            throw platform::InvalidOperationException("The record has no placed objects");
        // A covering kind without a readable size fails here.
        (void)Tarvel::DataEx::GetLockField(item, mapObject);
    }
    if (!item_) throw platform::InvalidOperationException("The record has no inventory");

    // 1. An inventory entry for the code.
    if (!item_->ContainsKey(item.Code)) {
        ::Data::UserItem fresh;
        fresh.Id = NewTimeGuid();
        fresh.Code = item.Code;
        item_->Add(item.Code, fresh);
    }
    // Stocked kinds (placed from stock when held, bought otherwise) are the buyable ones.
    const bool stocked = item.IsBuy();
    // 2. A granted kind must be in stock.
    if (!stocked && item_->Get(item.Code).Count <= 0) throw Tarvel::NotItemException(item.Code, 1);

    // 3. Payment.
    std::optional<::Data::CostResult> cost;
    if (!stocked) {
        cost = execItem(item);
    } else if (item_->Get(item.Code).Count > 0) {
        cost = ::Data::CostResult{::Cost::COIN, 0, 0};
    } else {
        cost = execItem(item);
        userItemUpdate(item.Code, 1, false);
    }

    // 4. One unit leaves the stock.
    ::Data::UserItem entry = item_->Get(item.Code);
    entry.Count -= 1;
    watchItemCount(entry, -1);
    item_->Set(item.Code, entry);

    // 5. The index the new object gets.
    const std::int32_t n = mapping_ ? mapping_->Count() : 0;

    // 6. The placed entry (an animal lives in its barn's slots instead).
    if (!animal) {
        ::Data::UserItem placed;
        placed.Id = NewTimeGuid();
        placed.Code = item.Code;
        placed.Position = Tarvel::Util::VectorToString(Scene().LocalPosition(obj));
        placed.FixTime = Tarvel::CoreEx::UnixTime(Tarvel::DataEx::FixTime(item));
        placed.Craftings = Tarvel::MakeArray<::Data::UserCrafting>();
        placed.SaveCategory = ::Data::SaveCategory::Shop;
        mapping_->Add(placed);
        mapObject->Index = n;
        Append(field, Tarvel::DataEx::GetLockField(item, mapObject));
        if (item.Category == ItemCategory::Incubator) BadgeUpdate("build_incubator", 1);
    }

    // 7. The cost with the new index.
    if (!cost) return std::nullopt;
    return ::Data::CostResult{cost->cost, cost->count, n};
}

void User::PutShopUpdate(std::int32_t index, const ::Data::Item& item, Tarvel::SceneHandle obj,
                         std::vector<Tarvel::Map::MapData>& field) {
    if (item.Category == ItemCategory::Animal) return;
    Tarvel::Map::MapPiece& mapObject = MapObjectOf(obj);
    ::Data::UserItem entry = placedObject(index);
    entry.Position = Tarvel::Util::VectorToString(Scene().LocalPosition(obj));
    mapping_->Set(index, entry);
    Append(field, Tarvel::DataEx::GetLockField(item, &mapObject));
}

void User::LoadMap(Tarvel::SceneHandle area, std::vector<Tarvel::Map::MapData>& field) {
    const Tarvel::CoreServices& scene = Scene();
    const std::int32_t layer = scene.LayerNamed(Tarvel::Map::MapLayerName);
    if (layer < 0) throw platform::InvalidOperationException("The layer \"Map\" is not defined");
    if (!mapping_) return;

    for (std::int32_t index = 0; index < mapping_->Count(); ++index) {
        const ::Data::UserItem entry = mapping_->Get(index);
        if (entry.IsDeleted) continue;

        ::Data::Item probe;
        probe.Code = entry.Code;
        const auto prefab = Tarvel::DataEx::CreateObject(probe);
        if (!prefab) {
            platform::engine::Log::Error(
                platform::Format("Map object template file not found: {0}/{1}",
                                 std::string(Tarvel::DataEx::MapTemplateFolder), entry.Code.str()));
            continue;
        }

        const Tarvel::SceneHandle obj = scene.Instantiate(prefab, area, layer);
        auto* mapObject = scene.MapPieceOn(obj);
        if (!mapObject) {
            // A template without a map object cannot stand on the map.
            platform::engine::Log::Error("Map object template without a map object: " +
                                         entry.Code.str());
            scene.Destroy(obj);
            continue;
        }
        mapObject->Index = index;
        if (const auto position = Tarvel::CoreEx::ToVector(entry.Position))
            scene.SetPosition(obj, *position);

        if (const auto own = mapObject->OwnLockField()) {
            Append(field, *own);
        } else {
            mapObject->CheckOrderLayer();
            if (const auto row = Tarvel::GameState::GetItem(entry.Code))
                Append(field, Tarvel::DataEx::GetLockField(*row, mapObject));
        }
    }
}

void User::MovedCraft(std::int32_t index) {
    if (!Tarvel::GameState::IsOwner) return;
    ::Data::UserItem entry = placedObject(index);
    if (!item_) throw platform::InvalidOperationException("The record has no inventory");
    entry.IsDeleted = true;
    mapping_->Set(index, entry);

    // Placement always makes the inventory entry; an object that arrived some
    // other way gets one here, so the unit put back is never lost.
    if (!item_->ContainsKey(entry.Code)) {
        ::Data::UserItem fresh;
        fresh.Id = NewTimeGuid();
        fresh.Code = entry.Code;
        item_->Add(entry.Code, fresh);
    }
    ::Data::UserItem stock = item_->Get(entry.Code);
    stock.Count += 1;
    item_->Set(entry.Code, stock);
}

void User::RemoveShop(std::int32_t index) {
    if (!Tarvel::GameState::IsOwner) return;
    ::Data::UserItem entry = placedObject(index);
    const auto row = Tarvel::GameState::GetItem(entry.Code);
    if (!row) return;
    if (row->Category == ItemCategory::Obstacle || row->Category == ItemCategory::Tree) {
        const auto tools = Tarvel::DataEx::GetHelperCode(*row);
        itemUse(tools, 1);
        BadgeUpdate(platform::Format("remove_{0}", tools.front().str()), 1);
    }
    entry.IsDeleted = true;
    mapping_->Set(index, entry);
}

void User::RemoveTuple(std::int32_t index, std::int32_t count) {
    if (!Tarvel::GameState::IsOwner) return;
    // The entry is read first: a wrong index spends no tools.
    ::Data::UserItem entry = placedObject(index);
    itemUse(Tarvel::DataEx::GetHelperCode(ItemCategory::Tuple), count);
    entry.IsDeleted = true;
    mapping_->Set(index, entry);
    BadgeUpdate("remove_grass", 1);
}

void User::UpdateShop(std::int32_t index, const Tarvel::DateTime& fixTime) {
    if (index == -1 || !Tarvel::GameState::IsOwner) return;
    ::Data::UserItem entry = placedObject(index);
    entry.FixTime = Tarvel::CoreEx::UnixTime(fixTime);
    mapping_->Set(index, entry);
}

void User::UpdateShop(std::int32_t index, std::int32_t state) {
    if (!Tarvel::GameState::IsOwner || !mapping_ || mapping_->Count() == 0 || index == -1) return;
    ::Data::UserItem entry = placedObject(index);
    entry.State = state;
    mapping_->Set(index, entry);
}

void User::ShopOperation(std::int32_t index) {
    if (index == -1 || !Tarvel::GameState::IsOwner) return;
    ::Data::UserItem entry = placedObject(index);
    entry.OperationCount += 1;
    mapping_->Set(index, entry);
}

}  // namespace Data
