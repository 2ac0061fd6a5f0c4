/*
 * Turns a scenario step into a seed and writes that seed over a player record. SeedOf reads the
 * step, and RegistrationRecord makes the small record that goes out first. ApplySeed then changes
 * the record it is given, running CheckSeed before its first setter. Both look levels up through
 * LevelRows, so a level that passes the check is found again when it is applied.
 */
#include "tools/play/Seed.h"

#include <limits>
#include <stdexcept>

#include "data/player/Guid.h"

namespace tarvel_play {

namespace {

// The level row and the next one; null when the table has none.
std::pair<const ::Data::Level*, const ::Data::Level*> LevelRows(const SeedTables& tables,
                                                                std::int64_t lv) {
    // Both pointers point into tables.levels, so they hold only while that vector is left
    // unchanged.
    const ::Data::Level* row = nullptr;
    const ::Data::Level* next = nullptr;
    for (const auto& l : tables.levels) {
        if (l.Lv == lv) row = &l;
        // The bound keeps lv + 1 from overflowing; at the largest value next stays null.
        if (lv < std::numeric_limits<std::int64_t>::max() && l.Lv == lv + 1) next = &l;
    }
    return {row, next};
}

}  // namespace

SeedSpec SeedOf(const nlohmann::json& step) {
    SeedSpec s;
    s.name = step.value("player", std::string());
    s.nickname = step.value("farm", s.name);
    s.message = step.value("message", std::string());
    // Without the key the level stays unset, which leaves the record's level and experience as
    // they are.
    if (step.contains("level")) s.level = step["level"].get<std::int64_t>();
    if (step.contains("wagon"))
        for (const auto& g : step["wagon"])
            s.wagon.push_back({g["code"].get<std::string>(), g["count"].get<std::int64_t>(),
                               g["price"].get<std::int64_t>()});
    s.follow = step.value("follow", false);
    s.followsMe = step.value("follows_me", false);
    return s;
}

std::shared_ptr<::Data::User> RegistrationRecord(const SeedSpec& seed) {
    auto u = std::make_shared<::Data::User>();
    u->SetName(Tarvel::String(seed.name));
    u->SetNickName(Tarvel::String(seed.nickname));
    u->SetMessage(Tarvel::String(seed.message));
    return u;
}

void CheckSeed(const SeedSpec& seed, const SeedTables& tables) {
    if (seed.level && !LevelRows(tables, *seed.level).first)
        throw std::runtime_error("the level table has no level " + std::to_string(*seed.level));
    for (const SeedGoods& g : seed.wagon) {
        // With no storage function set, each code counts as unknown and the goods are refused.
        const auto storage = tables.storage ? tables.storage(g.code) : std::nullopt;
        if (!storage) throw std::runtime_error("the item table has no \"" + g.code + "\"");
        if (*storage != ::Data::SaveCategory::Silo && *storage != ::Data::SaveCategory::Warehouse)
            throw std::runtime_error("\"" + g.code + "\" is kept in neither silo nor warehouse");
    }
}

void ApplySeed(::Data::User& record, const SeedSpec& seed, const SeedTables& tables,
               std::int64_t nowSeconds) {
    // The dereference of row below relies on this check having thrown for a level without a row.
    CheckSeed(seed, tables);
    if (seed.level) {
        const auto [row, next] = LevelRows(tables, *seed.level);
        // As a player reaches it: the row, the next one, and at least the
        // experience the row asks for.
        record.SetLv(*row);
        record.SetNextLv(next ? std::optional<::Data::Level>(*next) : std::nullopt);
        // Experience is only raised: with a row asking for 300, a record at 500 keeps 500.
        if (record.Exp() < row->Exp) record.SetExp(row->Exp);
    }
    if (seed.wagon.empty()) return;
    // The goods go into the empty slots in order (their ids kept); more goods
    // than empty slots get slots of their own.
    auto slots = record.Wagon() ? record.Wagon() : std::make_shared<::Data::User::WagonList>();
    std::int32_t next = 0;
    // With slots None, Shipping, None and three goods, the first takes slot 0, the second skips to
    // slot 2 and the third is added as slot 3.
    for (const SeedGoods& g : seed.wagon) {
        while (next < slots->Count() && slots->Get(next).State != ::Data::WagonState::None) ++next;
        const bool reuse = next < slots->Count();
        ::Data::Wagon w;
        w.Id = reuse ? slots->Get(next).Id : Tarvel::String(::Data::NewTimeGuid());
        w.Code = Tarvel::String(g.code);
        w.Count = g.count;
        w.Coin = g.price;
        w.CreatedTime = nowSeconds;
        w.State = ::Data::WagonState::Shipping;
        if (reuse)
            slots->Set(next, w);
        else
            slots->Add(w);
        ++next;
    }
    // A record that had no wagon list gets the newly made one only here.
    record.SetWagon(slots);
}

}  // namespace tarvel_play
