#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <set>

#include "core/assets/AssetManager.h"
#include "platform/codec/Base64.h"
#include "serialization/Serializer.h"
#include "tests/server/ServerFixture.h"
#include "tools/server/ServerConfig.h"

namespace servertest {
namespace {

using Tarvel::MessagePackSerializer;

class Server : public ServerFixture {
  protected:
    Bytes StoredRecord(std::int64_t id) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(server_->DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT record FROM players WHERE id = ?1", -1, &s, nullptr);
        sqlite3_bind_int64(s, 1, id);
        Bytes out;
        if (sqlite3_step(s) == SQLITE_ROW) {
            const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(s, 0));
            out.assign(p, p + sqlite3_column_bytes(s, 0));
        }
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    }
};

// --start (and the config file's "start") takes the play driver's forms of a
// time; a date that does not exist is refused naming the flag.
TEST(ServerConfigTest, TheStartTimeTakesTheDriversForms) {
    using Tarvel::Server::ParseCommandLine;
    const auto at = [](const std::string& text) {
        return ParseCommandLine({"--start", text}).config.startSeconds.value_or(-1);
    };
    EXPECT_EQ(at("2026-01-01T00:00:00Z"), 1767225600.0);
    EXPECT_EQ(at("2026-01-01 09:30:00"), 1767225600.0 + 9.5 * 3600);
    EXPECT_EQ(at("1767225600"), 1767225600.0);
    EXPECT_NEAR(
        at("now"),
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count(),
        60);
    EXPECT_FALSE(ParseCommandLine({}).config.startSeconds.has_value());
    for (const char* bad : {"2026-02-30T00:00:00Z", "yesterday", "2026-01-01T00:00:00+09", ""}) {
        try {
            ParseCommandLine({"--start", bad});
            ADD_FAILURE() << bad << " accepted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("--start", 0), 0u) << e.what();
        }
    }
}

TEST_F(Server, LoginRegistersANewPlayerOnceAndReturnsTheStoredRecordAfterwards) {
    const Client a = Register("あい");
    const Client b = Register("びい");
    EXPECT_GT(a.id, 0);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.uuid.size(), 36u);
    EXPECT_FALSE(a.record->ExtendCode().IsNullOrEmpty());
    EXPECT_EQ(a.record->Name().str(), "あい");

    // A known player gets the stored record, whatever it sends.
    const UserPtr other = FreshRecord("ちがう");
    const Reply again = Post("login", a.uuid, Str(other->SizedByteArray()));
    ASSERT_EQ(again.status, 200) << again.body;
    const UserPtr back = Decode(again.body);
    EXPECT_EQ(back->Id(), a.id);
    EXPECT_EQ(back->Name().str(), "あい");
    EXPECT_EQ(Rows("players"), 2);
    // Each login reply carries the time of that login.
    EXPECT_EQ(a.record->LastLoginTime(), clockMs_->load() / 1000);
    clockMs_->store(clockMs_->load() + 3600 * 1000);
    const UserPtr later = Decode(Post("login", a.uuid, Str(other->SizedByteArray())).body);
    EXPECT_EQ(later->LastLoginTime(), clockMs_->load() / 1000);
}

// Every endpoint refuses a wrong key, an unknown UUID and a body that does not
// decode with the JSON error reply, and stores nothing.
TEST_F(Server, RefusalsStoreNothing) {
    const Client a = Register();
    const Bytes before = StoredRecord(a.id);
    const std::string record = Str(a.record->SizedByteArray());
    struct Case {
        const char* method;
        const char* path;
        bool needsPlayer;  // an empty or unknown UUID is refused
        bool decodes;      // the body must decode
        std::string goodBody;
    };
    const std::string png = "\x89PNG\r\n\x1a\n";
    const std::vector<Case> cases = {
        {"POST", "login", false, true, record},
        {"GET", "loginbonus", true, false, ""},
        {"POST", "validate", false, true, record},
        {"GET", "asset/1001", false, false, ""},
        {"POST", "nextchapter", true, true, record},
        {"POST", "incentive", true, false, ""},
        {"POST", "gacha/0/1", true, false, ""},
        {"GET", "search/1", true, false, ""},
        {"GET", "sync", true, false, ""},
        {"POST", "trade", true, true, EncodePost(a.id, 0)},
        {"POST", "capture", true, true, png},
        {"POST", "restore", false, false, "X"},
        {"GET", "likes", true, false, ""},
        {"POST", "like/1", true, false, ""},
        {"POST", "update/Coin", true, true, record},
        {"POST", "behavior", true, true, ""},
    };
    const std::string garbage = "\xc1\xc1 not MessagePack";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const bool get = std::string_view(c.method) == "GET";
        auto send = [&](const std::string& uuid, const std::string& body, const std::string& key) {
            return get ? Get(c.path, uuid, key) : Post(c.path, uuid, body, -1, key);
        };
        const Reply badKey = send(a.uuid, c.goodBody, "wrong-key");
        EXPECT_EQ(badKey.status, 401);
        EXPECT_EQ(badKey.code(), 1);
        const Reply noKey = send(a.uuid, c.goodBody, "");
        EXPECT_EQ(noKey.code(), 1);
        const Reply unknown = send("00000000-0000-4000-8000-000000000000", c.goodBody, kApiKey);
        // Restore names its account by the code alone.
        if (std::string_view(c.path) != "restore") {
            EXPECT_EQ(unknown.status, 401);
            EXPECT_EQ(unknown.code(), 2);
        }
        if (c.needsPlayer) {
            EXPECT_EQ(send("", c.goodBody, kApiKey).code(), 2);
        }
        if (c.decodes) {
            const Reply bad = send(a.uuid, garbage, kApiKey);
            EXPECT_EQ(bad.status, 400);
            EXPECT_EQ(bad.code(), 3);
        }
    }
    EXPECT_EQ(Rows("players"), 1);
    EXPECT_EQ(Rows("behavior"), 0);
    EXPECT_EQ(Rows("captures"), 0);
    EXPECT_EQ(Rows("sales"), 0);
    EXPECT_EQ(Rows("presents"), 0);
    EXPECT_EQ(StoredRecord(a.id), before);
}

TEST_F(Server, AnOlderSnapshotNeverOverwritesANewerRecord) {
    Client a = Register();
    Data::Property coin;
    coin.SetNonPurchase(111);
    a.record->SetCoin(coin);
    Upload(a, 2000);
    // The stored bytes are exactly the sent bytes.
    EXPECT_EQ(StoredRecord(a.id), a.record->SizedByteArray());

    const Bytes newer = StoredRecord(a.id);
    // The same stamp again is the stored snapshot sent twice: a success; an
    // older one is refused as stale (the client drops its files). Neither is
    // stored.
    for (const auto& [ticks, status] : {std::pair{1999, 409}, std::pair{2000, 200}}) {
        coin.SetNonPurchase(ticks);
        a.record->SetCoin(coin);
        EXPECT_EQ(Post("update/Coin", a.uuid, Str(a.record->SizedByteArray()), ticks).status,
                  status)
            << ticks;
        EXPECT_EQ(StoredRecord(a.id), newer) << ticks;
    }
    coin.SetNonPurchase(333);
    a.record->SetCoin(coin);
    Upload(a, 2001);
    EXPECT_EQ(Sync(a)->Coin().Value(), 333);

    // A missing or malformed tick stamp is refused.
    for (const char* ticks : {"", "12x", "-5"}) {
        httplib::Headers h = {
            {"X-TARVEL-KEY", kApiKey}, {"X-TARVEL-UUID", a.uuid}, {"X-TARVEL-TICKS", ticks}};
        const auto r = http_->Post("/api/1.0/users/update/Coin", h, Str(a.record->SizedByteArray()),
                                   "application/octet-stream");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 400) << ticks;
    }
}

TEST_F(Server, AnUploadCannotTakeAnotherIdentity) {
    Client a = Register();
    const Client b = Register("びい");
    a.record->SetId(b.id);
    a.record->SetUUID(b.uuid);
    Upload(a, 5000);
    const UserPtr stored = Decode(Str(StoredRecord(a.id)));
    EXPECT_EQ(stored->Id(), a.id);
    EXPECT_EQ(stored->UUID().str(), a.uuid);
    EXPECT_EQ(Decode(Str(StoredRecord(b.id)))->Name().str(), "びい");
}

TEST_F(Server, TradeMovesCoinsAndGoodsAndMarksTheSlotSoldOnce) {
    Client seller = Register("うりて");
    seller.record->Wagon()->Add(OnSale("wheat", 5, 20));
    Upload(seller, 100);
    Client buyer = Register("かいて");
    Stock(buyer.record, "wheat", 3);
    Upload(buyer, 100);

    const Reply r = Post("trade", buyer.uuid, EncodePost(seller.id, 0));
    ASSERT_EQ(r.status, 200) << r.body;
    const UserPtr after = Decode(r.body);
    EXPECT_EQ(after->Coin().Value(), 1000 - 100);
    EXPECT_EQ(after->Item()->Get("wheat").Count, 8);
    EXPECT_EQ(after->UUID().str(), buyer.uuid);  // the buyer's own record

    // The seller learns of it by sync, and also after uploading its stale copy.
    EXPECT_EQ(Sync(seller)->Wagon()->Get(0).State, Data::WagonState::Sold);
    Upload(seller, 200);
    EXPECT_EQ(Sync(seller)->Wagon()->Get(0).State, Data::WagonState::Sold);

    // Sold once: a second purchase is refused and changes nothing.
    const Reply again = Post("trade", buyer.uuid, EncodePost(seller.id, 0));
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.code(), 5);
    EXPECT_EQ(Sync(buyer)->Coin().Value(), 900);

    // Collected: the slot is empty again and the sale is settled.
    seller.record->Wagon()->Set(0, Data::Wagon{});
    Upload(seller, 300);
    EXPECT_EQ(Rows("sales"), 0);
}

TEST_F(Server, TradeRefusalsChangeNeitherRecord) {
    Client seller = Register("うりて");
    seller.record->Wagon()->Add(OnSale("wheat", 5, 20));   // 100 coins, silo
    seller.record->Wagon()->Add(OnSale("milk", 2, 1000));  // 2000 coins
    seller.record->Wagon()->Add(OnSale("bench", 1, 1));    // not stored in silo or warehouse
    seller.record->Wagon()->Add(OnSale("unknown", 1, 1));
    Data::Wagon idle = OnSale("wheat", 1, 1);
    idle.State = Data::WagonState::None;
    seller.record->Wagon()->Add(idle);
    Upload(seller, 100);
    Client buyer = Register("かいて");
    Stock(buyer.record, "wheat", 46);  // 46 + 5 > 50
    Upload(buyer, 100);
    const Bytes sellerBefore = StoredRecord(seller.id), buyerBefore = StoredRecord(buyer.id);

    struct Case {
        std::int64_t seller;
        std::int32_t index;
        int status;
    };
    const std::vector<Case> cases = {
        {seller.id, 0, 409},   // silo full
        {seller.id, 1, 409},   // too few coins
        {seller.id, 2, 409},   // neither silo nor warehouse
        {seller.id, 3, 409},   // not in the item table
        {seller.id, 4, 409},   // slot not on sale
        {seller.id, 5, 409},   // no such slot
        {seller.id, -1, 409},  // no such slot
        {buyer.id, 0, 409},    // own wagon
        {9999, 0, 404},        // no such seller
    };
    for (const Case& c : cases) {
        const Reply r = Post("trade", buyer.uuid, EncodePost(c.seller, c.index));
        EXPECT_EQ(r.status, c.status) << c.index;
    }
    EXPECT_EQ(StoredRecord(seller.id), sellerBefore);
    EXPECT_EQ(StoredRecord(buyer.id), buyerBefore);
    EXPECT_EQ(Rows("sales"), 0);

    // Exactly at capacity passes.
    buyer.record->Item()->Set("wheat", [&] {
        auto i = buyer.record->Item()->Get("wheat");
        i.Count = 45;
        return i;
    }());
    Upload(buyer, 200);
    EXPECT_EQ(Post("trade", buyer.uuid, EncodePost(seller.id, 0)).status, 200);
}

TEST_F(Server, GachaDrawsOnTheServerAndChargesCrystals) {
    const Client a = Register();  // 2000 crystals: 500 paid, 1500 free
    const Reply r = Post("gacha/0/10", a.uuid, "");
    ASSERT_EQ(r.status, 200) << r.body;
    const auto result =
        MessagePackSerializer::Deserialize<Data::GachaResult>(Bytes(r.body.begin(), r.body.end()));
    ASSERT_TRUE(result.Gachas);
    EXPECT_EQ(result.Gachas->size(), 10u);
    for (const auto& g : *result.Gachas)
        EXPECT_TRUE(g.Code == "deco_lamp" || g.Code == "deco_fence") << g.Code;
    ASSERT_TRUE(result.Gem);
    EXPECT_EQ(result.Gem->Value(), 200);
    EXPECT_EQ(result.Gem->NonPurchase(), 0);  // the free part is spent first
    EXPECT_EQ(Sync(a)->Gem().Value(), 200);

    // One more single draw empties the balance; the next is refused with the
    // code that makes the client offer its crystal store.
    EXPECT_EQ(Post("gacha/0/1", a.uuid, "").status, 200);
    const Reply broke = Post("gacha/0/1", a.uuid, "");
    EXPECT_EQ(broke.status, 409);
    EXPECT_EQ(broke.code(), 7);
    EXPECT_EQ(Sync(a)->Gem().Value(), 0);
}

TEST_F(Server, GachaRequestsOutsideTheRulesAreRefused) {
    const Client a = Register();
    for (const char* path : {"gacha/0/3", "gacha/1/10", "gacha/0/0", "gacha/3/1", "gacha/2/1"})
        EXPECT_GE(Post(path, a.uuid, "").status, 400) << path;
    EXPECT_EQ(Sync(a)->Gem().Value(), 2000);

    // A story already read comes back as the secondary reward.
    Client b = Register();
    Data::Reader reader;
    reader.ChapterId = 2001;
    b.record->Reader()->Add(2001, reader);
    Upload(b, 10);
    const Reply r = Post("gacha/1/1", b.uuid, "");
    ASSERT_EQ(r.status, 200);
    EXPECT_TRUE(
        MessagePackSerializer::Deserialize<Data::GachaResult>(Bytes(r.body.begin(), r.body.end()))
            .IsSub);
    const Reply fresh = Post("gacha/1/1", a.uuid, "");
    ASSERT_EQ(fresh.status, 200);
    EXPECT_FALSE(MessagePackSerializer::Deserialize<Data::GachaResult>(
                     Bytes(fresh.body.begin(), fresh.body.end()))
                     .IsSub);
}

TEST_F(Server, EveryInvitationIsGranted) {
    const Client a = Register();
    // More invitations than the invitation box has marks.
    for (int i = 0; i < 7; ++i) {
        const Reply r = Post("incentive", a.uuid, "");
        ASSERT_EQ(r.status, 200);
        const auto gift =
            MessagePackSerializer::Deserialize<Data::Gift>(Bytes(r.body.begin(), r.body.end()));
        EXPECT_EQ(gift.Code.str(), "gem");
        EXPECT_EQ(gift.Count, 2);
    }
    EXPECT_EQ(Sync(a)->Incentive(), 7);
}

TEST_F(Server, RestoreMovesTheAccountAndReplacesTheUsedCode) {
    const Client a = Register("ひきつぎ");
    const std::string code = a.record->ExtendCode().str();
    const Reply r = Post("restore", "", code + "\n");
    ASSERT_EQ(r.status, 200) << r.body;
    const UserPtr moved = Decode(r.body);
    EXPECT_EQ(moved->Id(), a.id);
    EXPECT_EQ(moved->Name().str(), "ひきつぎ");
    EXPECT_NE(moved->ExtendCode().str(), code);
    EXPECT_NE(moved->UUID().str(), a.uuid);

    EXPECT_EQ(Post("restore", "", code).status, 404);  // used
    EXPECT_EQ(Get("sync", a.uuid).code(), 2);          // the old device is signed out
    EXPECT_EQ(Get("sync", moved->UUID().str()).status, 200);
    EXPECT_EQ(Post("restore", "", moved->ExtendCode().str()).status, 200);
}

TEST_F(Server, OtherPlayersRecordsGoOutWithoutUuidAndTransferCode) {
    Client a = Register("あい");
    Client b = Register("びい");
    // b follows a; a sees b among its followers after a sync.
    Data::Friend f;
    f.Id = "follow-entry";
    f.FriendUserId = a.id;
    f.Serialize = a.record->Serialize();
    b.record->Follows()->Add(f);
    Upload(b, 10);

    std::vector<UserPtr> seen;
    const Reply search = Get("search/" + std::to_string(a.id), b.uuid);
    ASSERT_EQ(search.status, 200);
    seen.push_back(Decode(search.body));
    const Reply like = Post("like/" + std::to_string(a.id), b.uuid, "");
    ASSERT_EQ(like.status, 200);
    seen.push_back(Decode(like.body));
    EXPECT_EQ(seen.back()->Like(), 1);
    const Reply likes = Get("likes", b.uuid);
    ASSERT_EQ(likes.status, 200);
    const auto list = MessagePackSerializer::Deserialize<Tarvel::Array<UserPtr>>(
        Bytes(likes.body.begin(), likes.body.end()));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);  // never the asking player
    seen.push_back(list->front());
    const UserPtr synced = Sync(a);
    ASSERT_EQ(synced->Followers()->Count(), 1);
    EXPECT_EQ(synced->Followers()->Get(0).FriendUserId, b.id);
    EXPECT_EQ(synced->Followers()->Get(0).Id.str(), "follow-entry");
    const Bytes snap = platform::codec::Base64Decode(synced->Followers()->Get(0).Serialize.view());
    seen.push_back(Data::User::Deserialize(snap, false));

    for (const UserPtr& u : seen) {
        ASSERT_TRUE(u);
        EXPECT_TRUE(u->UUID().IsNullOrEmpty());
        EXPECT_TRUE(u->ExtendCode().IsNullOrEmpty());
    }
    EXPECT_EQ(Get("search/9999", b.uuid).status, 404);
    EXPECT_EQ(Post("like/9999", b.uuid, "").status, 404);
}

TEST_F(Server, LoginBonusGrantsOneDayPerDayAsAPresent) {
    Client a = Register();
    EXPECT_EQ(Rows("presents"), 0);  // the creating login grants nothing
    auto days = [&](const Reply& r) {
        return MessagePackSerializer::Deserialize<Tarvel::Array<Data::Bonus>>(
            Bytes(r.body.begin(), r.body.end()));
    };
    const auto first = days(Get("loginbonus", a.uuid));
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 3u);
    EXPECT_TRUE((*first)[0].Currently);
    EXPECT_FALSE((*first)[1].Currently);
    // Later the same day: the same answer, nothing granted again.
    const auto again = days(Get("loginbonus", a.uuid));
    ASSERT_EQ(again->size(), 3u);
    EXPECT_TRUE((*again)[0].Currently);
    EXPECT_EQ(Rows("presents"), 1);

    UserPtr synced = Sync(a);
    ASSERT_EQ(synced->Present()->Count(), 1);
    EXPECT_EQ(synced->Present()->Get(0).Code.str(), "coin");
    EXPECT_EQ(synced->Present()->Get(0).Count, 100);

    // The client takes the present over and uploads; it is delivered.
    a.record->Present()->Add(synced->Present()->Get(0));
    Upload(a, 10);
    EXPECT_EQ(Rows("presents"), 0);
    EXPECT_EQ(Sync(a)->Present()->Count(), 1);

    *clockMs_ += 86'400'000;
    const auto second = days(Get("loginbonus", a.uuid));
    ASSERT_EQ(second->size(), 3u);
    EXPECT_TRUE((*second)[1].Currently);
    EXPECT_EQ(Sync(a)->Present()->Get(1).Count, 200);
}

// The series goes out once a day to a player past the tutorial (the client
// shows the login-bonus screen then); during the tutorial it does not use up
// the day, so the first title after the tutorial still shows it.
TEST_F(Server, LoginBonusSeriesShowsOnceADayAfterTheTutorial) {
    Client a = Register();
    auto count = [&] {
        const Reply r = Get("loginbonus", a.uuid);
        EXPECT_EQ(r.status, 200) << r.body;
        const auto days = MessagePackSerializer::Deserialize<Tarvel::Array<Data::Bonus>>(
            Bytes(r.body.begin(), r.body.end()));
        return days ? days->size() : 0u;
    };
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(count(), 3u);  // in the tutorial: every time
    a.record->SetTutorialCode(Data::TutorialCode::Complete);
    Upload(a, 10);
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(count(), 0u);  // shown today already
    EXPECT_EQ(Rows("presents"), 1);
    *clockMs_ += 86'400'000;
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(count(), 0u);
}

// A record stored without the starting options (made before they were
// given) gets them at its next login; one that has them keeps its own.
TEST_F(Server, ALoginSuppliesTheOptionsARecordLacks) {
    Client a = Register();
    auto login = [&] { return LogIn(a); };
    UserPtr mine = login();
    ASSERT_TRUE(mine->Option());
    EXPECT_EQ(mine->Option()->Count(), 2);
    // Stored without them, as an older server kept it.
    a.record->SetOption(std::make_shared<Data::User::OptionDictionary>());
    Upload(a, 10);
    EXPECT_EQ(Sync(a)->Option()->Count(), 0);
    mine = login();
    ASSERT_EQ(mine->Option()->Count(), 2);
    Data::Option grid;
    ASSERT_TRUE(mine->Option()->TryGetValue(Tarvel::String("Grid"), grid));
    EXPECT_FALSE(grid.Flag);
    // Switched on by the player, it stays on.
    grid.Flag = true;
    a.record = mine;
    a.record->Option()->Remove(grid.Code);
    a.record->Option()->Add(grid.Code, grid);
    Upload(a, 20);
    Data::Option after;
    ASSERT_TRUE(login()->Option()->TryGetValue(Tarvel::String("Grid"), after));
    EXPECT_TRUE(after.Flag);
}

// The login of a known player grants the day before it answers, so the
// record it returns already holds the present the login-bonus screen shows;
// the day turns at 18:00 UTC, with the client's return to the title.
TEST_F(Server, LoginOfAKnownPlayerCarriesTheDaysPresent) {
    Client a = Register();
    auto login = [&] { return LogIn(a); };
    UserPtr mine = login();
    ASSERT_TRUE(mine->Present());
    ASSERT_EQ(mine->Present()->Count(), 1);
    EXPECT_EQ(mine->Present()->Get(0).Count, 100);
    EXPECT_EQ(login()->Present()->Count(), 1);  // once a day
    const auto bonus = MessagePackSerializer::Deserialize<Tarvel::Array<Data::Bonus>>([&] {
        const Reply r = Get("loginbonus", a.uuid);
        return Bytes(r.body.begin(), r.body.end());
    }());
    ASSERT_EQ(bonus->size(), 3u);
    EXPECT_TRUE((*bonus)[0].Currently);

    // The fixture's clock stands at 22:13 UTC: 17:00 UTC the next day is
    // still the same bonus day, 18:00 is the next one.
    *clockMs_ += (18 * 3600 + 47 * 60) * 1000LL;
    EXPECT_EQ(login()->Present()->Count(), 1);
    *clockMs_ += 3600 * 1000LL;
    const UserPtr next = login();
    ASSERT_EQ(next->Present()->Count(), 2);
    EXPECT_EQ(next->Present()->Get(1).Count, 200);
}

TEST_F(Server, ValidateChecksNamesWithoutStoring) {
    const Client a = Register();
    struct Case {
        const char* name;
        const char* nick;
        int status;
    };
    const std::vector<Case> cases = {
        {"はなこ", "はな屋", 200},
        {"abcdefghijkl", "ok", 200},    // 12 half-width
        {"abcdefghijklm", "ok", 409},   // 13
        {"ああああああ", "ok", 200},    // 6 full-width
        {"あああああああ", "ok", 409},  // 7
        {"", "ok", 409},
        {"ok", "", 409},
        {"運営です", "ok", 409},
        {"ok", "ADMIN shop", 409},
        {"tab\there", "ok", 409},
    };
    for (const Case& c : cases) {
        UserPtr u = FreshRecord(c.name);
        u->SetNickName(c.nick);
        EXPECT_EQ(Post("validate", a.uuid, Str(u->SizedByteArray())).status, c.status) << c.name;
        // A first-run client has no UUID yet.
        EXPECT_EQ(Post("validate", "", Str(u->SizedByteArray())).status, c.status) << c.name;
    }
    const Reply ok = Post("validate", a.uuid, Str(FreshRecord("はなこ")->SizedByteArray()));
    EXPECT_EQ(Decode(ok.body)->Id(), a.id);
    EXPECT_EQ(Sync(a)->Name().str(), "たろう");  // nothing stored
}

TEST_F(Server, ManifestListsTheChapterAndCommonEntries) {
    const Reply r = Get("asset/1001", "");
    ASSERT_EQ(r.status, 200);
    const auto assets = MessagePackSerializer::Deserialize<Tarvel::Array<Data::Asset>>(
        Bytes(r.body.begin(), r.body.end()));
    ASSERT_EQ(assets->size(), 2u);
    EXPECT_EQ((*assets)[0].Key.str(), "k0");
    EXPECT_EQ((*assets)[1].Key.str(), "k1");
    EXPECT_EQ((*assets)[1].Version, 2);
    EXPECT_EQ((*assets)[1].Url.str(), server_->BaseUrl() + "/assets/k1");
    EXPECT_EQ(Get("asset/x", "").status, 404);
}

TEST_F(Server, ContentHostServesFilesAndAvatarsByName) {
    const Reply banners = Raw("/banner/banners.bin");
    ASSERT_EQ(banners.status, 200);
    const auto list = MessagePackSerializer::Deserialize<Tarvel::Array<Data::Banner>>(
        Bytes(banners.body.begin(), banners.body.end()));
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[0].Url.str(), "https://example.invalid/b.png");
    EXPECT_EQ((*list)[1].Url.str(), server_->BaseUrl() + "/banner/b.png");
    for (const char* path : {"/../outside.txt", "/%2e%2e/outside.txt", "/banner/../../outside.txt",
                             "/tables/shop.bytes", "/manifest.json"})
        EXPECT_EQ(Raw(path).status, 404) << path;

    const Client a = Register();
    std::string png = "\x89PNG\r\n\x1a\n";
    png += std::string("\0\0\0\x0dIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0", 21);
    png += std::string(40, 'x');
    EXPECT_EQ(Post("capture", a.uuid, png).status, 200);
    const std::string sign = Tarvel::AssetManager::SignText("tarvel_icon_" + std::to_string(a.id));
    const Reply avatar = Raw("/avatar/" + sign + ".png");
    EXPECT_EQ(avatar.status, 200);
    EXPECT_EQ(avatar.body, png);
    EXPECT_EQ(Post("capture", a.uuid, "GIF89a not a png").status, 400);
}

TEST_F(Server, BodiesOverTheLimitAreRefused) {
    const Client a = Register();
    const Reply r = Post("behavior", a.uuid, std::string(128 * 1024, 'x'));
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(Rows("behavior"), 0);
    Data::Payload p;
    p.action = "Test";
    EXPECT_EQ(Post("behavior", a.uuid, Str(MessagePackSerializer::Serialize(p))).status, 200);
    EXPECT_EQ(Rows("behavior"), 1);
}

TEST_F(Server, SyncAnswersWithTheConfiguredErrorCode) {
    const Client a = Register();
    for (int code : {16, 17}) {
        config_.syncErrorCode = code;
        Restart();
        const Reply r = Get("sync", a.uuid);
        EXPECT_GE(r.status, 400);
        EXPECT_EQ(r.code(), code);
    }
}

// The home step sends the player back to the title; the login that follows
// closes the tutorial. A login earlier in the tutorial, or after it, keeps the
// code the record holds.
TEST_F(Server, TheLoginAfterTheHomeStepClosesTheTutorial) {
    const struct {
        Data::TutorialCode sent, answered;
    } cases[] = {
        {Data::TutorialCode::Tutorial19, Data::TutorialCode::Tutorial19},
        {Data::TutorialCode::Tutorial28, Data::TutorialCode::Tutorial28},
        {Data::TutorialCode::Tutorial29, Data::TutorialCode::Complete},
        {Data::TutorialCode::Tutorial32, Data::TutorialCode::Complete},
        {Data::TutorialCode::Complete, Data::TutorialCode::Complete},
    };
    for (const auto& c : cases) {
        Client a = Register();
        a.record->SetTutorialCode(c.sent);
        Upload(a, 10);
        const Reply r = Post("login", a.uuid, Str(a.record->SizedByteArray()));
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_EQ(Decode(r.body)->TutorialCode(), c.answered) << static_cast<int>(c.sent);
        // Stored so: a sync finds the same code.
        EXPECT_EQ(Sync(a)->TutorialCode(), c.answered) << static_cast<int>(c.sent);
    }
}

// A character is met at the login after a chapter of theirs was read; one
// met before keeps its affection, a chapter not read yet or of no story
// character meets nobody.
TEST_F(Server, TheLoginMeetsTheCharactersOfTheChaptersRead) {
    const struct {
        const char* code;
        std::int32_t count;
        bool metBefore;
        bool met;
    } cases[] = {
        {"mio", 1, false, true},
        {"mio", 0, false, false},
        {"nobody", 1, false, false},
        {"mio", 2, true, true},
    };
    for (const auto& c : cases) {
        Client a = Register();
        Data::Reader reader;
        reader.ChapterId = 10002;
        reader.Code = c.code;
        reader.Count = c.count;
        a.record->Reader()->Add(10002, reader);
        if (c.metBefore) {
            Data::UserHero hero;
            hero.Code = c.code;
            hero.Love = 30;
            hero.Lv = 2;
            auto met = std::make_shared<Data::User::CharacterDictionary>();
            met->Add(Tarvel::String(c.code), hero);
            a.record->SetCharacters(met);
        }
        Upload(a, 10);
        const Reply r = Post("login", a.uuid, Str(a.record->SizedByteArray()));
        ASSERT_EQ(r.status, 200) << r.body;
        const auto characters = Decode(r.body)->Characters();
        const bool has = characters && characters->ContainsKey(Tarvel::String(c.code));
        EXPECT_EQ(has, c.met) << c.code << " " << c.count;
        if (has) {
            const Data::UserHero hero = characters->Get(Tarvel::String(c.code));
            EXPECT_EQ(hero.Lv, c.metBefore ? 2 : 1);
            EXPECT_EQ(hero.Love, c.metBefore ? 30 : 0);
            // Stored so: a sync finds the character too.
            EXPECT_TRUE(Sync(a)->Characters()->ContainsKey(Tarvel::String(c.code)));
        }
    }
}

}  // namespace
}  // namespace servertest
