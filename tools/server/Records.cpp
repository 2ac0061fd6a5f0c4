// The player record: its upload, sync and the behaviour log.
#include <cctype>

#include "tools/server/ServerImpl.h"

namespace Tarvel::Server {

std::string GameServer::Impl::Update(Connection& c, const httplib::Request& req, const Bytes& body,
                                     UserPtr u) {
    const Player p = RequirePlayer(c, req);
    const std::string& targets = req.matches[1];
    for (char ch : targets)
        if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.')
            throw BadRequest("不正な更新対象です。");
    const std::int64_t ticks = RequestTicks(req);
    CheckTexts(*u, false);
    CheckAmounts(*u);
    // The same stamp again is the stored snapshot whose reply was lost: a
    // success that stores nothing. An older snapshot never replaces a
    // newer record (stamped by this client's clock, or by another device's
    // after a transfer): it is refused as stale, and the client drops it
    // for the newer record, which its next login takes over.
    if (ticks == p.ticks) return {};
    if (ticks < p.ticks)
        throw ApiError{409, ErrorCode::Stale, "通信エラー", "サーバーに新しいデータがあります。"};
    StoreRecord(c, p.id, StoredForm(c, body, *u, p), ticks, *u);
    AfterStore(c, p.id, *u);
    // A snapshot stamped after a draw was written after its reply was
    // taken in: the record holds the drawn items.
    c.Prepare("DELETE FROM draws WHERE player = ?1 AND ticks < ?2")
        .Bind(1, p.id)
        .Bind(2, ticks)
        .Run();
    return {};
}

std::string GameServer::Impl::Sync(Connection& c, const httplib::Request& req) {
    const Player p = RequirePlayer(c, req);
    if (config.syncErrorCode == 16)
        throw ApiError{403, ErrorCode(16), "アップデートのお知らせ",
                       "新しいバージョンがあります。\nストアから更新してください。"};
    if (config.syncErrorCode == 17)
        throw ApiError{503, ErrorCode(17), "メンテナンス中",
                       "ただいまメンテナンス中です。\nしばらくお待ちください。"};
    if (config.syncErrorCode != 0)
        throw ApiError{503, ErrorCode(config.syncErrorCode), "通信エラー",
                       "同期できませんでした。"};
    return Encode(OwnView(c, p));
}

std::string GameServer::Impl::Behavior(Connection& c, const httplib::Request& req) {
    const Player p = RequirePlayer(c, req);
    const Bytes body = BodyBytes(req);
    if (body.size() > config.maxBehaviorBytes)
        throw ApiError{413, ErrorCode::BadRequest, "通信エラー", "データが大きすぎます。"};
    DecodeRecord<::Data::Payload>(body);
    if (!WithinQuota("behavior:" + std::to_string(p.id), config.behaviorPerHourPlayer) ||
        !WithinQuota("behavior@" + req.remote_addr, config.behaviorPerHourAddress))
        throw OverQuota();
    c.Prepare("INSERT INTO behavior(player, time, payload) VALUES(?1, ?2, ?3)")
        .Bind(1, p.id)
        .Bind(2, NowSeconds())
        .Bind(3, body)
        .Run();
    return {};
}

}  // namespace Tarvel::Server
