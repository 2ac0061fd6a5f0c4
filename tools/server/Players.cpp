// Player rows, the views of a stored record and the rows an upload derives.
#include <algorithm>
#include <set>
#include <stdexcept>
#include <tuple>

#include "data/player/Guid.h"
#include "tools/server/ServerImpl.h"

namespace Tarvel::Server {

namespace {

// Followers one reply lists: a player anyone may follow gets a bounded list.
constexpr std::size_t kMaxFollowersShown = 1000;

// Longest hero code a summary carries; longer codes name no hero.
constexpr std::size_t kMaxSummaryCode = 64;

// What other players may see of a record, whatever it holds: names, bot
// mark, hero, tutorial step and level. Id and likes are the server's and are
// laid over when it is read. Names are bounded by the name rules, so the
// summary stays small.
Bytes PublicSummary(const ::Data::User& u) {
    ::Data::User s;
    s.SetName(u.Name());
    s.SetNickName(u.NickName());
    s.SetIsBot(u.IsBot());
    if (u.TargetHeroCode().view().size() <= kMaxSummaryCode)
        s.SetTargetHeroCode(u.TargetHeroCode());
    s.SetTutorialCode(u.TutorialCode());
    s.SetLv(u.Lv());
    return s.SizedByteArray();
}

bool SameSlot(const ::Data::Wagon& w, const std::string& id, std::int64_t created,
              const std::string& code, std::int64_t count) {
    return w.Id == std::string_view(id) && w.CreatedTime == created &&
           w.Code == std::string_view(code) && w.Count == count;
}

}  // namespace

Player ReadPlayer(Statement& s) {
    return Player{s.Int(0), s.Text(1), s.Text(2), s.Bytes(3), s.Int(4), s.Int(5), s.Int(6)};
}

std::optional<Player> PlayerByUuid(Connection& c, const std::string& uuid) {
    auto s = c.Prepare(std::string(kPlayerColumns) + "WHERE uuid = ?1");
    s.Bind(1, uuid);
    if (!s.Step()) return std::nullopt;
    return ReadPlayer(s);
}

std::optional<Player> PlayerById(Connection& c, std::int64_t id) {
    auto s = c.Prepare(std::string(kPlayerColumns) + "WHERE id = ?1");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return ReadPlayer(s);
}

void StoreRecord(Connection& c, std::int64_t id, const Bytes& record, std::int64_t ticks,
                 const ::Data::User& u) {
    c.Prepare("UPDATE players SET record = ?2, ticks = ?3 WHERE id = ?1")
        .Bind(1, id)
        .Bind(2, record)
        .Bind(3, ticks)
        .Run();
    c.Prepare(
         "INSERT INTO summaries(player, record) VALUES(?1, ?2) "
         "ON CONFLICT(player) DO UPDATE SET record = ?2")
        .Bind(1, id)
        .Bind(2, PublicSummary(u))
        .Run();
}

// The stored record with what the server owns put over it: identity, like
// count, invitation count and the sold marks of its wagon slots.
UserPtr GameServer::Impl::View(Connection& c, const Player& p) const {
    UserPtr u = ::Data::User::Deserialize(p.record, false);
    if (!u) throw std::runtime_error("stored record is nil");
    u->SetId(p.id);
    u->SetUUID(Tarvel::String(p.uuid));
    u->SetExtendCode(Tarvel::String(p.transferCode));
    u->SetLike(p.likes);
    u->SetIncentive(static_cast<std::int16_t>(std::min<std::int64_t>(p.incentives, 32767)));
    if (const auto& wagons = u->Wagon()) {
        auto s = c.Prepare("SELECT wagon_id, created, code, count FROM sales WHERE seller = ?1");
        s.Bind(1, p.id);
        while (s.Step()) {
            const std::string id = s.Text(0), code = s.Text(2);
            const std::int64_t created = s.Int(1), count = s.Int(3);
            for (std::int32_t i = 0; i < wagons->Count(); ++i) {
                ::Data::Wagon w = wagons->Get(i);
                if (w.State == ::Data::WagonState::Shipping &&
                    SameSlot(w, id, created, code, count)) {
                    w.State = ::Data::WagonState::Sold;
                    wagons->Set(i, w);
                }
            }
        }
    }
    return u;
}

// Another player's record as a visit shows it: id, names, likes, wagon,
// farm, bot mark, hero, tutorial step and level, nothing else of the
// stored record.
UserPtr GameServer::Impl::OtherView(Connection& c, const Player& p) const {
    const UserPtr full = View(c, p);
    auto u = std::make_shared<::Data::User>();
    u->SetId(full->Id());
    u->SetName(full->Name());
    u->SetNickName(full->NickName());
    u->SetLike(full->Like());
    u->SetWagon(full->Wagon());
    u->SetMapping(full->Mapping());
    u->SetIsBot(full->IsBot());
    u->SetTargetHeroCode(full->TargetHeroCode());
    u->SetTutorialCode(full->TutorialCode());
    u->SetLv(full->Lv());
    return u;
}

// Another player as the friend lists, the likes list and a like show it:
// the stored summary with id and likes, never the farm, the wagons or any
// list of the record. A row stored before summaries existed is summarised
// from its record.
UserPtr GameServer::Impl::PublicView(Connection& c, const Player& p) const {
    UserPtr u;
    {
        auto s = c.Prepare("SELECT record FROM summaries WHERE player = ?1");
        s.Bind(1, p.id);
        if (s.Step()) u = ::Data::User::Deserialize(s.Bytes(0), false);
    }
    if (!u) {
        const UserPtr full = ::Data::User::Deserialize(p.record, false);
        u = full ? ::Data::User::Deserialize(PublicSummary(*full), false)
                 : std::make_shared<::Data::User>();
    }
    u->SetId(p.id);
    u->SetLike(p.likes);
    return u;
}

// The player's own record as login, sync, trade and transfer return it:
// the view plus its followers and the presents not yet delivered.
UserPtr GameServer::Impl::OwnView(Connection& c, const Player& p) const {
    UserPtr u = View(c, p);
    auto followers = std::make_shared<::Data::User::FriendList>();
    {
        auto s = c.Prepare(
            "SELECT follows.follower, follows.entry_id FROM follows "
            "WHERE follows.followee = ?1 ORDER BY follows.follower LIMIT ?2");
        s.Bind(1, p.id).Bind(2, static_cast<std::int64_t>(kMaxFollowersShown));
        std::vector<std::pair<std::int64_t, std::string>> rows;
        while (s.Step()) rows.emplace_back(s.Int(0), s.Text(1));
        for (const auto& [followerId, entryId] : rows) {
            const auto follower = PlayerById(c, followerId);
            if (!follower) continue;
            ::Data::Friend f;
            f.Id =
                entryId.empty() ? Tarvel::String(::Data::NewTimeGuid()) : Tarvel::String(entryId);
            f.FriendUserId = followerId;
            f.Serialize = PublicView(c, *follower)->Serialize();
            followers->Add(f);
        }
    }
    u->SetFollowers(followers);

    auto s = c.Prepare("SELECT present_id, record FROM presents WHERE player = ?1 ORDER BY rowid");
    s.Bind(1, p.id);
    std::vector<::Data::Present> pending;
    while (s.Step()) pending.push_back(DecodeRecord<::Data::Present>(s.Bytes(1)));
    if (!pending.empty()) {
        if (!u->Present()) u->SetPresent(std::make_shared<::Data::User::PresentList>());
        const auto& list = u->Present();
        std::set<std::string> have;
        for (std::int32_t i = 0; i < list->Count(); ++i) have.insert(list->Get(i).Id.str());
        for (const auto& present : pending)
            if (!have.count(present.Id.str())) list->Add(present);
    }
    return u;
}

void GameServer::Impl::AfterStore(Connection& c, std::int64_t id, const ::Data::User& u) const {
    // Follows: the uploaded list is the truth.
    c.Prepare("DELETE FROM follows WHERE follower = ?1").Bind(1, id).Run();
    if (const auto& follows = u.Follows()) {
        for (std::int32_t i = 0; i < follows->Count(); ++i) {
            const ::Data::Friend f = follows->Get(i);
            if (f.FriendUserId == id || !PlayerById(c, f.FriendUserId)) continue;
            c.Prepare(
                 "INSERT OR IGNORE INTO follows(follower, followee, entry_id) VALUES(?1, ?2, "
                 "?3)")
                .Bind(1, id)
                .Bind(2, f.FriendUserId)
                .Bind(3, f.Id.view())
                .Run();
        }
    }
    // Presents the record now holds are delivered.
    if (const auto& presents = u.Present()) {
        for (std::int32_t i = 0; i < presents->Count(); ++i)
            c.Prepare("DELETE FROM presents WHERE player = ?1 AND present_id = ?2")
                .Bind(1, id)
                .Bind(2, presents->Get(i).Id.view())
                .Run();
    }
    // A sale is settled once the slot no longer holds that load.
    std::vector<std::tuple<std::string, std::int64_t, std::string, std::int64_t>> sales;
    {
        auto s = c.Prepare("SELECT wagon_id, created, code, count FROM sales WHERE seller = ?1");
        s.Bind(1, id);
        while (s.Step()) sales.emplace_back(s.Text(0), s.Int(1), s.Text(2), s.Int(3));
    }
    for (const auto& [wid, created, code, count] : sales) {
        bool held = false;
        if (const auto& wagons = u.Wagon())
            for (std::int32_t i = 0; i < wagons->Count() && !held; ++i) {
                const ::Data::Wagon w = wagons->Get(i);
                held =
                    w.State != ::Data::WagonState::None && SameSlot(w, wid, created, code, count);
            }
        if (!held)
            c.Prepare("DELETE FROM sales WHERE seller = ?1 AND wagon_id = ?2 AND created = ?3")
                .Bind(1, id)
                .Bind(2, wid)
                .Bind(3, created)
                .Run();
    }
}

// The uploaded record with the server's identity fields; re-encoded only
// when the client sent other ones, so that the stored bytes stay the sent
// bytes.
Bytes GameServer::Impl::WithIdentity(const Bytes& body, ::Data::User& u, const Player& p) {
    if (u.Id() == p.id && u.UUID() == std::string_view(p.uuid) &&
        u.ExtendCode() == std::string_view(p.transferCode))
        return body;
    u.SetId(p.id);
    u.SetUUID(Tarvel::String(p.uuid));
    u.SetExtendCode(Tarvel::String(p.transferCode));
    return u.SizedByteArray();
}

// The uploaded record as it is stored: the server's identity fields, no
// followers (the server keeps those), and each followed player's snapshot
// replaced by that player's summary, so that a record never carries
// another player's farm. Re-encoded only when something changed, so that
// the stored bytes are otherwise the sent bytes.
Bytes GameServer::Impl::StoredForm(Connection& c, const Bytes& body, ::Data::User& u,
                                   const Player& p) const {
    bool changed = u.Id() != p.id || u.UUID() != std::string_view(p.uuid) ||
                   u.ExtendCode() != std::string_view(p.transferCode);
    u.SetId(p.id);
    u.SetUUID(Tarvel::String(p.uuid));
    u.SetExtendCode(Tarvel::String(p.transferCode));
    if (u.Followers() && u.Followers()->Count() > 0) {
        u.SetFollowers(std::make_shared<::Data::User::FriendList>());
        changed = true;
    }
    if (const auto& follows = u.Follows()) {
        for (std::int32_t i = 0; i < follows->Count(); ++i) {
            ::Data::Friend f = follows->Get(i);
            const auto other =
                f.FriendUserId == p.id ? std::nullopt : PlayerById(c, f.FriendUserId);
            std::string snapshot;
            if (other) {
                snapshot = PublicView(c, *other)->Serialize();
            } else {
                ::Data::User bare;
                bare.SetId(f.FriendUserId);
                snapshot = bare.Serialize();
            }
            if (f.Serialize == std::string_view(snapshot)) continue;
            f.Serialize = Tarvel::String(snapshot);
            follows->Set(i, f);
            changed = true;
        }
    }
    return changed ? u.SizedByteArray() : body;
}

}  // namespace Tarvel::Server
