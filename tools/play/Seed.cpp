#include "tools/play/Seed.h"

#include <stdexcept>

#include "data/player/Guid.h"

namespace tarvel_play {

SeedSpec SeedOf(const nlohmann::json& step) {
    SeedSpec s;
    s.name = step.at("player").get<std::string>();
    s.nickname = step.value("farm", s.name);
    s.message = step.value("message", std::string());
    if (step.contains("level")) s.level = step["level"].get<std::int64_t>();
    if (step.contains("wagon"))
        for (const auto& g : step["wagon"])
            s.wagon.push_back({g["code"].get<std::string>(), g["count"].get<std::int64_t>(),
                               g["price"].get<std::int64_t>()});
    s.follow = step.value("follow", false);
    return s;
}

std::shared_ptr<::Data::User> RegistrationRecord(const SeedSpec& seed) {
    auto u = std::make_shared<::Data::User>();
    u->SetName(Tarvel::String(seed.name));
    u->SetNickName(Tarvel::String(seed.nickname));
    u->SetMessage(Tarvel::String(seed.message));
    return u;
}

void ApplySeed(::Data::User& record, const SeedSpec& seed, const SeedTables& tables,
               std::int64_t nowSeconds) {
    if (seed.level) {
        const ::Data::Level* row = nullptr;
        const ::Data::Level* next = nullptr;
        for (const auto& l : tables.levels) {
            if (l.Lv == *seed.level) row = &l;
            if (l.Lv == *seed.level + 1) next = &l;
        }
        if (!row)
            throw std::runtime_error("the level table has no level " + std::to_string(*seed.level));
        record.SetLv(*row);
        record.SetNextLv(next ? std::optional<::Data::Level>(*next) : std::nullopt);
    }
    if (seed.wagon.empty()) return;
    // The goods go into the empty slots in order (their ids kept); more goods
    // than empty slots get slots of their own.
    auto slots = record.Wagon() ? record.Wagon() : std::make_shared<::Data::User::WagonList>();
    std::int32_t next = 0;
    for (const SeedGoods& g : seed.wagon) {
        const auto storage = tables.storage ? tables.storage(g.code) : std::nullopt;
        if (!storage) throw std::runtime_error("the item table has no \"" + g.code + "\"");
        if (*storage != ::Data::SaveCategory::Silo && *storage != ::Data::SaveCategory::Warehouse)
            throw std::runtime_error("\"" + g.code + "\" is kept in neither silo nor warehouse");
        while (next < slots->Count() && slots->Get(next).State != ::Data::WagonState::None) ++next;
        ::Data::Wagon w;
        if (next < slots->Count())
            w.Id = slots->Get(next).Id;
        else
            w.Id = Tarvel::String(::Data::NewTimeGuid());
        w.Code = Tarvel::String(g.code);
        w.Count = g.count;
        w.Coin = g.price;
        w.CreatedTime = nowSeconds;
        w.State = ::Data::WagonState::Shipping;
        if (next < slots->Count())
            slots->Set(next, w);
        else
            slots->Add(w);
        ++next;
    }
    record.SetWagon(slots);
}

}  // namespace tarvel_play
