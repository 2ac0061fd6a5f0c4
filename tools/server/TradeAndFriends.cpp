// Trades and friends: wagon purchases, search and visits, likes and the
// avatars other players see.
#include <algorithm>

#include "core/assets/AssetManager.h"
#include "data/player/Guid.h"
#include "platform/base/Format.h"
#include "tools/server/ServerImpl.h"

namespace Tarvel::Server {

namespace {

// Judges the picture by its header alone, without decoding pixels. The 33 bytes required are the
// 8-byte signature plus the whole IHDR chunk: 4 of length, 4 of type, 13 of data and 4 of
// checksum. This also keeps the fixed offsets read below in range.
bool IsPng(const Bytes& b) {
    static constexpr std::uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() < 33 || !std::equal(kSig, kSig + 8, b.begin())) return false;
    // The first chunk is IHDR; its width and height are bounded.
    if (!std::equal(b.begin() + 12, b.begin() + 16, "IHDR")) return false;
    // PNG numbers are big-endian: the bytes 00 00 08 00 give 2048, the largest side accepted.
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
               (std::uint32_t(b[at + 2]) << 8) | std::uint32_t(b[at + 3]);
    };
    const std::uint32_t w = be32(16), h = be32(20);
    return w > 0 && h > 0 && w <= 2048 && h <= 2048;
}

}  // namespace

// Buys the goods in one wagon slot of another player. Every refusal is thrown before the first
// write, so the checks work on decoded copies and a refused trade has stored nothing.
std::string GameServer::Impl::Trade(Connection& c, const httplib::Request& req) {
    const Player buyer = RequirePlayer(c, req);
    // The later of the two stamps is kept, so a request with an older clock cannot move the
    // record's time back.
    const std::int64_t ticks = std::max(buyer.ticks, RequestTicks(req));
    const auto post = DecodeRecord<::Data::Post>(BodyBytes(req));
    if (post.Target != ::Data::PostTarget::Wagon) throw BadRequest("不正な取引です。");
    const auto seller = PlayerById(c, post.UserId);
    if (!seller) throw NotFound("相手のプレイヤーが見つかりません。");
    if (seller->id == buyer.id) throw Refused("取引できません", "自分の商品は買えません。");

    const UserPtr sellerView = View(c, *seller);
    const auto& wagons = sellerView->Wagon();
    // The index comes from the request, so it is held to the list's range before Get uses it.
    if (!wagons || post.Index < 0 || post.Index >= wagons->Count())
        throw Refused("取引できません", "この商品はありません。");
    const ::Data::Wagon wagon = wagons->Get(post.Index);
    if (wagon.State != ::Data::WagonState::Shipping || wagon.Count <= 0)
        throw Refused("売り切れ", "この商品は売り切れました。");
    if (wagon.Coin <= 0) throw Refused("取引できません", "この商品は買えません。");
    const auto item = tables.items.find(wagon.Code.str());
    if (item == tables.items.end()) throw Refused("取引できません", "この商品は買えません。");
    std::int64_t sale = 0;
    // A price that Sale cannot work out becomes an ordinary refusal instead of an exception
    // leaving the handler.
    try {
        sale = wagon.Sale();
    } catch (const std::exception&) {
        throw Refused("取引できません", "この商品は買えません。");
    }

    UserPtr u = ::Data::User::Deserialize(buyer.record, false);
    if (u->Coin().Value() < sale) throw Refused("コインが足りません", "コインが足りません。");
    const ::Data::SaveCategory save = item->second.SaveCategory;
    if (save != ::Data::SaveCategory::Silo && save != ::Data::SaveCategory::Warehouse)
        throw Refused("取引できません", "この商品は買えません。");
    // Storage is shared by all items of one save category, so their counts are summed. Entries
    // whose code the item table lacks take no part in the sum.
    std::int64_t stock = 0;
    auto items = u->Item();
    if (!items) {
        items = std::make_shared<::Data::User::ItemDictionary>();
        u->SetItem(items);
    }
    for (const auto& entry : *items) {
        const auto row = tables.items.find(entry.Value.Code.str());
        if (row != tables.items.end() && row->second.SaveCategory == save &&
            __builtin_add_overflow(stock, entry.Value.Count, &stock))
            throw Refused("取引できません", "保管場所の数が正しくありません。");
    }
    const std::int64_t capacity =
        save == ::Data::SaveCategory::Silo ? u->MaxSilo() : u->MaxWarehouse();
    std::int64_t after = 0;
    // Filling the storage exactly is allowed: with a capacity of 50 and 45 held, 5 more fit and 6
    // are refused.
    if (__builtin_add_overflow(stock, wagon.Count, &after) || after > capacity)
        throw Refused(
            save == ::Data::SaveCategory::Silo ? "サイロがいっぱいです" : "倉庫がいっぱいです",
            "保管場所に空きがありません。");

    // Coins and goods of the buyer, the slot of the seller: one transaction.
    u->SetCoin(u->Coin() - sale);
    ::Data::UserItem entry;
    // The entry is a local copy, whether found or new, so the raised count reaches the dictionary
    // only through the Set below.
    if (!items->TryGetValue(wagon.Code, entry)) {
        entry.Id = ::Data::NewTimeGuid();
        entry.Code = wagon.Code;
        entry.SaveCategory = save;
        items->Add(wagon.Code, entry);
    }
    if (__builtin_add_overflow(entry.Count, wagon.Count, &entry.Count))
        throw Refused("取引できません", "保管場所の数が正しくありません。");
    items->Set(wagon.Code, entry);
    StoreRecord(c, buyer.id, u->SizedByteArray(), ticks, *u);
    // The seller's record is not rewritten here; the purchase is noted on the seller's side as
    // this row, which names the slot by its id and creation time.
    c.Prepare(
         "INSERT INTO sales(seller, wagon_id, created, code, count, buyer, time) "
         "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .Bind(1, seller->id)
        .Bind(2, wagon.Id.view())
        .Bind(3, wagon.CreatedTime)
        .Bind(4, wagon.Code.view())
        .Bind(5, wagon.Count)
        .Bind(6, buyer.id)
        .Bind(7, NowSeconds())
        .Run();
    // The buyer's row is read again because the copy from the start still holds the record as it
    // was before the purchase.
    return Encode(OwnView(c, *PlayerById(c, buyer.id)));
}

// The caller must be a known player, though nothing else of that row is used; the player shown is
// the one whose id is in the path.
std::string GameServer::Impl::Search(Connection& c, const httplib::Request& req) {
    RequirePlayer(c, req);
    const auto other = PlayerById(c, ParseInt(req.matches[1], "ID"));
    if (!other) throw NotFound("プレイヤーが見つかりません。");
    return Encode(OtherView(c, *other));
}

// Lists up to 20 other players, the most liked first. Equal likes put the higher id first: of ids
// 3 and 9 with 5 likes each, 9 leads.
std::string GameServer::Impl::Likes(Connection& c, const httplib::Request& req) {
    const Player p = RequirePlayer(c, req);
    // The rows are collected in a scope of their own, so the statement is finished before
    // PublicView is given the same connection.
    std::vector<Player> rows;
    {
        auto s = c.Prepare(std::string(kPlayerColumns) +
                           "WHERE id <> ?1 ORDER BY likes DESC, id DESC LIMIT 20");
        s.Bind(1, p.id);
        while (s.Step()) rows.push_back(ReadPlayer(s));
    }
    auto out = MakeArray<UserPtr>();
    for (const Player& other : rows) out->push_back(PublicView(c, other));
    return Encode(out);
}

std::string GameServer::Impl::Like(Connection& c, const httplib::Request& req) {
    const Player p = RequirePlayer(c, req);
    const std::int64_t id = ParseInt(req.matches[1], "ID");
    if (id == p.id) throw Refused("いいね", "自分にはいいねできません。");
    // Checked before the insert, so that no like is recorded for a player who does not exist.
    if (!PlayerById(c, id)) throw NotFound("プレイヤーが見つかりません。");
    // One like per pair: a repeat changes nothing.
    c.Prepare("INSERT OR IGNORE INTO liked(liker, likee) VALUES(?1, ?2)")
        .Bind(1, p.id)
        .Bind(2, id)
        .Run();
    // An ignored insert changes no row, so the counter moves only with a new pair: a first like
    // takes 7 to 8, and a repeat leaves it at 8.
    if (c.Changes() > 0)
        c.Prepare("UPDATE players SET likes = likes + 1 WHERE id = ?1").Bind(1, id).Run();
    return Encode(PublicView(c, *PlayerById(c, id)));
}

// Stores the caller's avatar, which ServeAvatar later finds by its sign.
std::string GameServer::Impl::Capture(Connection& c, const httplib::Request& req) {
    const Player p = RequirePlayer(c, req);
    const Bytes png = BodyBytes(req);
    if (!IsPng(png)) throw BadRequest("画像を読み取れませんでした。");
    // The signed text depends on the player id alone, not on the picture.
    const std::string sign = AssetManager::SignText(platform::Format("tarvel_icon_{0}", p.id));
    // Each player has one row, so a new upload replaces the earlier picture instead of adding
    // another.
    c.Prepare(
         "INSERT INTO captures(player, sign, png, time) VALUES(?1, ?2, ?3, ?4) "
         "ON CONFLICT(player) DO UPDATE SET sign = ?2, png = ?3, time = ?4")
        .Bind(1, p.id)
        .Bind(2, sign)
        .Bind(3, png)
        .Bind(4, NowSeconds())
        .Run();
    return {};
}

// Gets no connection from its caller and returns no body, so it opens its own transaction and
// fills in the response itself, including the 404 for an unknown sign.
void GameServer::Impl::ServeAvatar(const httplib::Request& req, httplib::Response& res) {
    Database::Transaction tx(db, false);
    auto s = tx->Prepare("SELECT png FROM captures WHERE sign = ?1");
    s.Bind(1, std::string(req.matches[1]));
    if (!s.Step()) {
        res.status = 404;
        res.set_content(ErrorBody(4, "通信エラー", "画像が見つかりません。"), "application/json");
        return;
    }
    const Bytes png = s.Bytes(0);
    res.status = 200;
    res.set_content(std::string(png.begin(), png.end()), "image/png");
}

}  // namespace Tarvel::Server
