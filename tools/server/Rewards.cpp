// Rewards: the login bonus, the gacha draws and invitation rewards.
#include <algorithm>

#include "data/player/Guid.h"
#include "platform/base/Format.h"
#include "tools/server/ServerImpl.h"

namespace Tarvel::Server {

// The day of the login bonus at `now`: days change at 18:00 UTC, the
// boundary at which the client sends the player back to the title.
std::int64_t GameServer::Impl::BonusDay(std::int64_t now) {
    constexpr std::int64_t kDay = 86400, kShift = std::int64_t{6} * 3600;
    const std::int64_t t = now + kShift;
    return t >= 0 ? t / kDay : (t - kDay + 1) / kDay;
}

// The login-bonus series still running at `now`, by category.
template <class F>
void GameServer::Impl::EachRunningSeries(std::int64_t now, F&& f) const {
    for (const auto& [category, days] : tables.loginBonus) {
        if (days.empty()) continue;
        if (days.front().EndTime > 0 && now >= days.front().EndTime) continue;
        f(category, days);
    }
}

// Where a player stands in one series: the days granted so far and the
// day number (days since the epoch) of the last grant; none before the
// first.
std::optional<std::pair<std::int64_t, std::int64_t>> GameServer::Impl::BonusProgress(
    Connection& c, std::int64_t player, ::Data::BonusCategory category) const {
    auto s = c.Prepare("SELECT day, last_day FROM login_bonus WHERE player = ?1 AND series = ?2");
    s.Bind(1, player).Bind(2, static_cast<std::int64_t>(category));
    if (!s.Step()) return std::nullopt;
    return std::make_pair(s.Int(0), s.Int(1));
}

// Marks the series shown to the player on `day`; false when it was shown
// that day already.
bool GameServer::Impl::MarkBonusShown(Connection& c, std::int64_t player,
                                      ::Data::BonusCategory category, std::int64_t day) {
    {
        auto s =
            c.Prepare("SELECT shown_day FROM login_bonus_shown WHERE player = ?1 AND series = ?2");
        s.Bind(1, player).Bind(2, static_cast<std::int64_t>(category));
        if (s.Step() && s.Int(0) >= day) return false;
    }
    c.Prepare(
         "INSERT INTO login_bonus_shown(player, series, shown_day) VALUES(?1, ?2, ?3) "
         "ON CONFLICT(player, series) DO UPDATE SET shown_day = ?3")
        .Bind(1, player)
        .Bind(2, static_cast<std::int64_t>(category))
        .Bind(3, day)
        .Run();
    return true;
}

// Grants today's day of every running series once a day: its gifts go to
// the mailbox (delivered with the own record from now on). The login does
// it, so that its reply already holds the presents the login-bonus screen
// then shows; the login-bonus request does it too for a player who asks
// without logging in first.
void GameServer::Impl::GrantLoginBonus(Connection& c, const Player& p) {
    const std::int64_t now = NowSeconds();
    const std::int64_t today = BonusDay(now);
    EachRunningSeries(
        now, [&](::Data::BonusCategory category, const std::vector<::Data::Bonus>& days) {
            const auto progress = BonusProgress(c, p.id, category);
            const std::int64_t day = progress ? progress->first : 0;
            if (progress && progress->second >= today) return;  // granted today already
            const auto size = static_cast<std::int64_t>(days.size());
            // The beginner series runs once; the others start again.
            if (category == ::Data::BonusCategory::Beginner && day >= size) return;
            const std::int64_t index = day % size;
            const ::Data::Bonus& granted = days[static_cast<std::size_t>(index)];
            if (granted.Present) {
                for (const auto& gift : *granted.Present) {
                    ::Data::Present present;
                    present.Id = ::Data::NewTimeGuid();
                    present.Title = "ログインボーナス";
                    present.Description =
                        platform::Format("ログインボーナス{0}日目のプレゼントです。", index + 1);
                    present.Code = gift.Code;
                    present.Count = gift.Count;
                    present.CreatedTime = now;
                    AddPresent(c, p.id, present);
                }
            }
            c.Prepare(
                 "INSERT INTO login_bonus(player, series, day, last_day) VALUES(?1, ?2, ?3, ?4) "
                 "ON CONFLICT(player, series) DO UPDATE SET day = ?3, last_day = ?4")
                .Bind(1, p.id)
                .Bind(2, static_cast<std::int64_t>(category))
                .Bind(3, day + 1)
                .Bind(4, today)
                .Run();
        });
}

// The series granted today, whole, with today's day marked current, once a
// day: a series goes out to a player whose tutorial is complete (the
// client shows the login-bonus screen only then) and is marked shown for
// the day; later logins of the day get no answer for it. A login while the
// tutorial still runs gets the series without using up the day, so the
// screen shows on the first title visit after the tutorial.
std::string GameServer::Impl::LoginBonus(Connection& c, const httplib::Request& req) {
    const Player p = RequirePlayer(c, req);
    GrantLoginBonus(c, p);
    const std::int64_t now = NowSeconds();
    const std::int64_t today = BonusDay(now);
    const UserPtr stored = ::Data::User::Deserialize(p.record, false);
    const bool shows = stored && stored->TutorialCode() == ::Data::TutorialCode::Complete;
    std::vector<::Data::Bonus> reply;
    EachRunningSeries(now,
                      [&](::Data::BonusCategory category, const std::vector<::Data::Bonus>& days) {
                          const auto progress = BonusProgress(c, p.id, category);
                          if (!progress || progress->second != today || progress->first <= 0)
                              return;
                          if (shows && !MarkBonusShown(c, p.id, category, today)) return;
                          const auto size = static_cast<std::int64_t>(days.size());
                          const std::int64_t index = (progress->first - 1) % size;
                          for (std::int64_t i = 0; i < size; ++i) {
                              ::Data::Bonus b = days[static_cast<std::size_t>(i)];
                              b.Currently = i == index;
                              reply.push_back(b);
                          }
                      });
    return Encode(MakeArray(std::move(reply)));
}

// Turns the pending draws of the player into presents.
void GameServer::Impl::DeliverPendingDraws(Connection& c, std::int64_t player) {
    std::vector<Bytes> rows;
    {
        auto s = c.Prepare("SELECT record FROM draws WHERE player = ?1 ORDER BY rowid");
        s.Bind(1, player);
        while (s.Step()) rows.push_back(s.Bytes(0));
    }
    for (const Bytes& row : rows) AddPresent(c, player, DecodeRecord<::Data::Present>(row));
    c.Prepare("DELETE FROM draws WHERE player = ?1").Bind(1, player).Run();
}

void GameServer::Impl::AddPresent(Connection& c, std::int64_t player,
                                  const ::Data::Present& present) {
    c.Prepare("INSERT OR IGNORE INTO presents(player, present_id, record) VALUES(?1, ?2, ?3)")
        .Bind(1, player)
        .Bind(2, present.Id.view())
        .Bind(3, MessagePackSerializer::Serialize(present))
        .Run();
}

std::string GameServer::Impl::Incentive(Connection& c, const httplib::Request& req) {
    const Player p = RequirePlayer(c, req);
    // Every invitation earns its reward: the marks only show the count.
    c.Prepare("UPDATE players SET incentives = incentives + 1 WHERE id = ?1").Bind(1, p.id).Run();
    ::Data::Gift gift;
    gift.Code = "gem";
    gift.Count = config.inviteGem;
    return Encode(gift);
}

std::string GameServer::Impl::Gacha(Connection& c, const httplib::Request& req) {
    const Player p = RequirePlayer(c, req);
    const std::int64_t ticks = std::max(p.ticks, RequestTicks(req));
    const std::int64_t category = ParseInt(req.matches[1], "ガチャ種別");
    const std::int64_t count = ParseInt(req.matches[2], "回数");
    if (category < 0 || category > 2) throw BadRequest("不正なガチャ種別です。");
    const auto cat = static_cast<::Data::GachaCategory>(category);
    if (count != 1 && !(count == 10 && cat != ::Data::GachaCategory::Story))
        throw BadRequest("不正な回数です。");
    const auto table = tables.gacha.find(cat);
    std::int64_t total = 0;
    if (table != tables.gacha.end())
        for (const auto& g : table->second) total += std::max<std::int64_t>(g.Rate, 0);
    if (total <= 0) throw NotFound("このガチャは現在引けません。");

    const std::int64_t price = count == 10 ? 1800 : 200 * count;
    UserPtr u = View(c, p);
    if (u->Gem().Value() < price)
        throw ApiError{409, ErrorCode::NoCrystals, "クリスタルが足りません",
                       "クリスタルが足りません。"};
    const ::Data::Property gem = u->Gem() - price;

    ::Data::GachaResult result;
    result.Gachas = MakeArray<::Data::Gacha>();
    {
        std::lock_guard lock(rngMu);
        for (std::int64_t i = 0; i < count; ++i) {
            std::int64_t pick = std::uniform_int_distribution<std::int64_t>(0, total - 1)(rng);
            for (const auto& g : table->second) {
                pick -= std::max<std::int64_t>(g.Rate, 0);
                if (pick < 0) {
                    result.Gachas->push_back(g);
                    break;
                }
            }
        }
    }
    if (cat == ::Data::GachaCategory::Story) {
        const auto& readers = u->Reader();
        result.IsSub = readers && readers->ContainsKey(result.Gachas->front().ChapterId);
    }
    ::Data::Property balance;
    balance.SetPurchase(gem.Purchase());
    balance.SetNonPurchase(gem.NonPurchase());
    result.Gem = balance;

    UserPtr stored = ::Data::User::Deserialize(p.record, false);
    stored->SetGem(gem);
    StoreRecord(c, p.id, stored->SizedByteArray(), ticks, *stored);
    // The drawn items, stored with the charge: the client's next snapshot
    // (stamped after the draw) shows it took them in; a login that finds
    // them still here delivers them as presents.
    for (const ::Data::Gacha& g : *result.Gachas) {
        ::Data::Present present;
        present.Id = ::Data::NewTimeGuid();
        present.Title = "ガチャ";
        present.Description = "受け取りが終わらなかったガチャの景品です。";
        present.CreatedTime = NowSeconds();
        if (cat == ::Data::GachaCategory::Story) {
            // A won chapter is no item; only a story draw's secondary
            // reward travels as a present.
            if (!result.IsSub || g.Sub.Code.IsNullOrEmpty()) continue;
            present.Code = g.Sub.Code;
            present.Count = g.Sub.Count;
        } else {
            present.Code = g.Code;
            present.Count = 1;
        }
        c.Prepare("INSERT INTO draws(player, ticks, present_id, record) VALUES(?1, ?2, ?3, ?4)")
            .Bind(1, p.id)
            .Bind(2, ticks)
            .Bind(3, present.Id.view())
            .Bind(4, MessagePackSerializer::Serialize(present))
            .Run();
    }
    return Encode(result);
}

}  // namespace Tarvel::Server
