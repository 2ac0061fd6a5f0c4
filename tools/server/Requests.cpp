// Request checks: the API key, the player a request names, its clock stamp,
// the hourly quotas and the size of an uploaded record.
#include <openssl/crypto.h>

#include <algorithm>
#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/codec/MsgPack.h"
#include "tools/server/ServerImpl.h"

namespace Tarvel::Server {

namespace {

UserPtr DecodeUser(const Bytes& body) {
    UserPtr u;
    try {
        u = ::Data::User::Deserialize(body, false);
    } catch (const std::exception&) {
        throw BadRequest("データを読み取れませんでした。");
    }
    if (!u) throw BadRequest("データを読み取れませんでした。");
    return u;
}

// The entries of a MessagePack value's arrays and maps: the most one holds
// and all together.
struct Shape {
    std::uint64_t largestList = 0;
    std::uint64_t entries = 0;
    std::uint64_t containers = 0;
};

// Counts the entries of every array and map of a MessagePack value without
// building anything, stopping once one holds more than maxList or all
// together more than maxTotal. Bytes that are not MessagePack count as far as
// they read (the decoder refuses them). Run before a record is decoded, so
// that a small body of many empty entries is refused cheaply.
Shape Measure(const Bytes& body, std::uint64_t maxList, std::uint64_t maxTotal) {
    Shape shape;
    try {
        platform::codec::Reader r(body);
        // Values still to read at each open level.
        std::vector<std::uint64_t> open;
        open.push_back(1);
        while (!open.empty()) {
            if (open.back() == 0) {
                open.pop_back();
                continue;
            }
            --open.back();
            const auto kind = r.PeekKind();
            if (kind == platform::codec::Kind::Array || kind == platform::codec::Kind::Map) {
                const bool map = kind == platform::codec::Kind::Map;
                const std::uint64_t n = map ? r.ReadMapHeader() : r.ReadArrayHeader();
                shape.entries += n;
                ++shape.containers;
                shape.largestList = std::max(shape.largestList, n);
                if (n > maxList || shape.entries > maxTotal) return shape;
                if (open.size() >= static_cast<std::size_t>(platform::codec::Reader::kMaxDepth))
                    return shape;  // too deep to be a record: the decoder refuses it
                open.push_back(map ? 2 * n : n);
            } else {
                r.Skip();
            }
        }
    } catch (const std::exception&) {
    }
    return shape;
}

// Memory a decoded record takes, about: each array or map becomes a record
// part or a collection (a placed object with its fields is the largest, near
// 256 bytes), each entry a field or a slot of one, each body byte at most a
// byte of a text.
constexpr std::uint64_t kDecodedContainerBytes = 256;
constexpr std::uint64_t kDecodedEntryBytes = 32;

}  // namespace

std::string ErrorBody(int code, const std::string& title, const std::string& message) {
    return nlohmann::json{{"code", code}, {"title", title}, {"message", message}}.dump();
}

Bytes BodyBytes(const httplib::Request& req) {
    return Bytes(req.body.begin(), req.body.end());
}

std::int64_t ParseInt(const std::string& text, const char* what) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end)
        throw BadRequest(std::string("不正な") + what + "です。");
    return v;
}

// An uploaded record, its list sizes and the memory its decoding takes
// checked before it is decoded; the lease holds that memory's share of
// the decode budget while the record is in use.
UserPtr GameServer::Impl::DecodeBody(const Bytes& body, DecodeBudget::Lease& lease) {
    const Shape shape = Measure(body, config.maxListEntries, config.maxRecordEntries);
    const std::uint64_t decoded = body.size() + shape.containers * kDecodedContainerBytes +
                                  shape.entries * kDecodedEntryBytes;
    if (shape.largestList > config.maxListEntries || shape.entries > config.maxRecordEntries ||
        decoded > config.maxDecodedBytes)
        throw ApiError{413, ErrorCode::BadRequest, "通信エラー", "データが大きすぎます。"};
    if (!decodeBudget.Take(decoded, lease, std::chrono::seconds(config.timeoutSeconds)))
        throw ApiError{503, ErrorCode::Internal, "通信エラー",
                       "しばらく時間をおいてから、もう一度お試しください。"};
    return DecodeUser(body);
}

// Amounts no client can make: negative currency parts, balances over the
// cap, negative capacities, item and present counts. (A wagon's price is
// checked where it is bought.)
void GameServer::Impl::CheckAmounts(const ::Data::User& u) {
    const auto refuse = [] {
        return ApiError{400, ErrorCode::BadRequest, "通信エラー", "不正なデータです。"};
    };
    const auto currency = [&](const ::Data::Property& p) {
        if (p.Purchase() < 0 || p.NonPurchase() < 0 ||
            p.Purchase() > ::Data::Property::kDefaultMaxValue ||
            p.NonPurchase() > ::Data::Property::kDefaultMaxValue - p.Purchase())
            throw refuse();
    };
    currency(u.Coin());
    currency(u.Gem());
    if (const auto& tickets = u.Tickets())
        for (const ::Data::Property& t : *tickets) currency(t);
    if (u.MaxSilo() < 0 || u.MaxWarehouse() < 0) throw refuse();
    if (const auto& items = u.Item())
        for (const auto& entry : *items)
            if (entry.Value.Count < 0 || entry.Value.Limit < 0) throw refuse();
    if (const auto& presents = u.Present())
        for (std::int32_t i = 0; i < presents->Count(); ++i)
            if (presents->Get(i).Count < 0) throw refuse();
}

// The request's "X-TARVEL-TICKS": the client's clock, the one clock every
// stored record is stamped with. A stamp further ahead of the server's
// clock than the setting allows is refused (the client keeps its files).
std::int64_t GameServer::Impl::RequestTicks(const httplib::Request& req) const {
    const std::int64_t ticks = ParseInt(req.get_header_value("X-TARVEL-TICKS"), "時刻");
    if (ticks < 0) throw BadRequest("不正な時刻です。");
    const std::int64_t ahead = static_cast<std::int64_t>(config.maxClockAheadSeconds) * 10000000;
    if (ticks > NowTicks() && ticks - NowTicks() > ahead)
        throw ApiError{400, ErrorCode::BadRequest, "時刻エラー",
                       "端末の日時が正しくありません。\n日時の設定をご確認ください。"};
    return ticks;
}

// Counts one more event under the key in the current hour; false once
// the quota is reached (0: no quota).
bool GameServer::Impl::WithinQuota(const std::string& key, int perHour) {
    if (perHour <= 0) return true;
    const std::int64_t hour = NowSeconds() / 3600;
    std::lock_guard lock(quotaMu);
    if (quotaHour != hour) {
        quotas.clear();
        quotaHour = hour;
    }
    int& n = quotas[key];
    if (n >= perHour) return false;
    ++n;
    return true;
}

ApiError GameServer::Impl::OverQuota() {
    return {429, ErrorCode::Limit, "通信エラー",
            "しばらく時間をおいてから、もう一度お試しください。"};
}

void GameServer::Impl::CheckKey(const httplib::Request& req) const {
    const std::string key = req.get_header_value("X-TARVEL-KEY");
    const std::string& want = config.apiKey;
    if (key.size() != want.size() || CRYPTO_memcmp(key.data(), want.data(), want.size()) != 0)
        throw ApiError{401, ErrorCode::BadKey, "通信エラー", "不正なリクエストです。"};
}

ApiError GameServer::Impl::UnknownPlayer() {
    return {401, ErrorCode::UnknownPlayer, "通信エラー",
            "プレイヤーデータが見つかりません。\nタイトルからやり直してください。"};
}

// The player the UUID header names; refused when it is empty or unknown.
Player GameServer::Impl::RequirePlayer(Connection& c, const httplib::Request& req) const {
    const std::string uuid = req.get_header_value("X-TARVEL-UUID");
    if (uuid.empty()) throw UnknownPlayer();
    auto p = PlayerByUuid(c, uuid);
    if (!p) throw UnknownPlayer();
    return *p;
}

// The player the UUID header names, none when it is empty; an unknown
// UUID is refused.
std::optional<Player> GameServer::Impl::OptionalPlayer(Connection& c,
                                                       const httplib::Request& req) const {
    const std::string uuid = req.get_header_value("X-TARVEL-UUID");
    if (uuid.empty()) return std::nullopt;
    auto p = PlayerByUuid(c, uuid);
    if (!p) throw UnknownPlayer();
    return p;
}

}  // namespace Tarvel::Server
