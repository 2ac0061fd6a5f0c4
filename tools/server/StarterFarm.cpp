#include "tools/server/StarterFarm.h"

#include <algorithm>

#include "data/player/Guid.h"
#include "foundation/Define.h"
#include "foundation/Util.h"

namespace Tarvel::Server {

namespace {

// Where an object of the item's footprint stands on tile (x, y), as the map
// places it.
platform::engine::Vector3 TilePosition(std::int32_t x, std::int32_t y, const ::Data::Item* item) {
    const auto cell = Tarvel::Define::CellSize();
    platform::engine::Vector3 p{cell.x * static_cast<float>(x + y),
                                cell.y * static_cast<float>(y - x), 0};
    if (const auto size = item ? item->Size() : std::nullopt) {
        if (size->x % 2 == 0 && size->y % 2 == 0) {
            p.x += cell.x;
        } else if (size->x == 3 && size->y == 2) {
            p.x += 1.5f * cell.x;
            p.y -= 0.5f * cell.y;
        }
    }
    return p;
}

const ::Data::Item* Row(const ContentTables& t, const std::string& code) {
    const auto it = t.items.find(code);
    return it == t.items.end() ? nullptr : &it->second;
}

}  // namespace

bool GiveStarterOptions(::Data::User& u, const ContentTables& t) {
    bool added = false;
    if (!u.Option()) u.SetOption(std::make_shared<::Data::User::OptionDictionary>());
    for (const auto& [code, on] : t.starter.options) {
        if (u.Option()->ContainsKey(Tarvel::String(code))) continue;
        ::Data::Option option;
        option.Id = ::Data::NewTimeGuid();
        option.Code = Tarvel::String(code);
        option.Flag = on;
        u.Option()->Add(option.Code, option);
        added = true;
    }
    return added;
}

void GiveStarterFarm(::Data::User& u, const ContentTables& t, std::int64_t now) {
    if (u.Lv().Lv > 0 || (u.Mapping() && u.Mapping()->Count() > 0)) return;
    if (!t.levels.empty()) {
        const auto first = std::min_element(
            t.levels.begin(), t.levels.end(),
            [](const ::Data::Level& a, const ::Data::Level& b) { return a.Lv < b.Lv; });
        u.SetLv(*first);
        const auto next =
            std::find_if(t.levels.begin(), t.levels.end(),
                         [&](const ::Data::Level& l) { return l.Lv == first->Lv + 1; });
        u.SetNextLv(next == t.levels.end() ? std::nullopt : std::optional<::Data::Level>(*next));
    }
    if (t.starter.coin > 0) {
        ::Data::Property coin = u.Coin();
        coin.SetNonPurchase(t.starter.coin);
        u.SetCoin(coin);
    }

    if (t.starter.gem > 0) {
        ::Data::Property gem = u.Gem();
        gem.SetNonPurchase(t.starter.gem);
        u.SetGem(gem);
    }
    // Without room in the silo the first harvest would fail.
    if (t.starter.maxSilo > 0) u.SetMaxSilo(t.starter.maxSilo);
    if (t.starter.maxWarehouse > 0) u.SetMaxWarehouse(t.starter.maxWarehouse);

    // Without a slot the wagon could never put anything on sale.
    if (t.starter.wagonSlots > 0 && (!u.Wagon() || u.Wagon()->Count() == 0)) {
        auto slots = std::make_shared<::Data::User::WagonList>();
        for (std::int64_t i = 0; i < t.starter.wagonSlots; ++i) {
            ::Data::Wagon slot;
            slot.Id = ::Data::NewTimeGuid();
            slots->Add(slot);
        }
        u.SetWagon(slots);
    }

    GiveStarterOptions(u, t);

    if (!u.Item()) u.SetItem(std::make_shared<::Data::User::ItemDictionary>());
    for (const auto& [code, item] : t.items) {
        if (item.InitCount <= 0) continue;
        // A record sent with its own stock of the item keeps that entry (a
        // second entry of the code would fail the whole registration).
        if (u.Item()->ContainsKey(Tarvel::String(code))) continue;
        ::Data::UserItem stock;
        stock.Id = ::Data::NewTimeGuid();
        stock.Code = Tarvel::String(code);
        // Granted units: held and counted as received, as every gain of
        // stock is (the build menu shows received minus held as placed).
        stock.Count = item.InitCount;
        stock.Limit = item.InitCount;
        stock.SaveCategory = item.SaveCategory;
        u.Item()->Add(stock.Code, stock);
    }

    if (!u.Mapping()) u.SetMapping(std::make_shared<::Data::User::MappingList>());
    for (const auto& o : t.starter.objects) {
        const ::Data::Item* item = Row(t, o.code);
        if (!item) continue;  // a starter object the item table does not know
        ::Data::UserItem placed;
        placed.Id = ::Data::NewTimeGuid();
        placed.Code = Tarvel::String(o.code);
        placed.Position = Tarvel::Util::VectorToString(TilePosition(o.x, o.y, item));
        placed.SaveCategory = item->SaveCategory;
        if (o.building) placed.FixTime = now + item->FixSecond;
        if (!o.crop.empty() && item->Craftings) {
            for (const auto& recipe : *item->Craftings) {
                if (recipe.Code.str() != o.crop) continue;
                // Sown long enough ago to be ripe now.
                ::Data::UserCrafting slot;
                slot.Id = ::Data::NewTimeGuid();
                slot.Serialize = recipe.Serialize();
                slot.FixTime = now;
                placed.Craftings = Tarvel::MakeArray<::Data::UserCrafting>();
                placed.Craftings->push_back(slot);
                break;
            }
        }
        u.Mapping()->Add(placed);
    }
}

}  // namespace Tarvel::Server
