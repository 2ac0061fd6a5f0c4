// The stand-in server under hostile or unlucky clients: refusals of crafted
// requests, one clock for every stored stamp, draws that survive a lost
// reply, the reduced view of other players, file modes, handshake floods and
// quotas.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <csignal>
#include <fstream>
#include <map>
#include <thread>

#include "platform/codec/Base64.h"
#include "serialization/Serializer.h"
#include "tests/server/ServerFixture.h"

namespace servertest {
namespace {

namespace fs = std::filesystem;
using Tarvel::MessagePackSerializer;

// 100-nanosecond ticks of the fixture's server clock (1,700,000,000,000 ms).
constexpr std::int64_t kServerTicks = 1'700'000'000'000LL * 10000 + 621355968000000000LL;
constexpr std::int64_t kSecond = 10'000'000;

void SetCoin(const UserPtr& u, std::int64_t n) {
    Data::Property coin;
    coin.SetNonPurchase(n);
    u->SetCoin(coin);
}

int TcpConnect(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Sends the request head over TLS (no body follows) and waits up to
// `seconds` for the status line; 0 when none came.
int StatusOfHeadOnly(int port, const std::string& head, double seconds) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    const int fd = TcpConnect(port);
    SSL* ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    int status = 0;
    if (SSL_connect(ssl) == 1 && SSL_write(ssl, head.data(), static_cast<int>(head.size())) > 0) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(seconds * 1000)) > 0) {
            char buf[256] = {};
            const int n = SSL_read(ssl, buf, sizeof buf - 1);
            if (n > 12 && std::string_view(buf, 5) == "HTTP/") status = std::atoi(buf + 9);
        }
    }
    SSL_free(ssl);
    ::close(fd);
    SSL_CTX_free(ctx);
    return status;
}

class Hardening : public ServerFixture {
  protected:
    Reply PostWith(const std::string& path, const httplib::Headers& extra, const std::string& body,
                   const std::string& uuid = "", const std::string& key = kApiKey,
                   std::int64_t ticks = kServerTicks) {
        httplib::Headers h = {{"X-TARVEL-KEY", key},
                              {"X-TARVEL-UUID", uuid},
                              {"X-TARVEL-TICKS", std::to_string(ticks)}};
        h.insert(extra.begin(), extra.end());
        const auto r =
            http_->Post(("/api/1.0/users/" + path).c_str(), h, body, "application/octet-stream");
        return r ? Reply{r->status, r->body} : Reply{};
    }
    Reply UploadAt(const Client& c, std::int64_t ticks) {
        return Post("update/Coin", c.uuid, Str(c.record->SizedByteArray()), ticks);
    }
    std::vector<Data::Present> Presents(const UserPtr& u, const char* title) {
        std::vector<Data::Present> out;
        if (u && u->Present())
            for (std::int32_t i = 0; i < u->Present()->Count(); ++i)
                if (u->Present()->Get(i).Title == title) out.push_back(u->Present()->Get(i));
        return out;
    }
    Data::GachaResult Draw(const Client& c, std::int64_t ticks, const char* path = "gacha/0/10") {
        const Reply r = Post(path, c.uuid, "", ticks);
        EXPECT_EQ(r.status, 200) << r.body;
        return MessagePackSerializer::Deserialize<Data::GachaResult>(
            Bytes(r.body.begin(), r.body.end()));
    }
    UserPtr Login(const Client& c) {
        const Reply r = Post("login", c.uuid, Str(c.record->SizedByteArray()));
        EXPECT_EQ(r.status, 200) << r.body;
        return Decode(r.body);
    }
};

// Crafted requests and what each is refused with; nothing of them is stored.
TEST_F(Hardening, CraftedRequestsAreRefused) {
    Client a = Register("あい");
    Client b = Register("びい");
    b.record->Wagon()->Add(OnSale("wheat", 1, 0));
    b.record->Wagon()->Add(OnSale("wheat", 1, -50));
    ASSERT_EQ(UploadAt(b, kServerTicks).status, 200);
    const std::int64_t players = Rows("players");

    const auto record = [](const std::string& name, const std::string& nick = "店",
                           const std::string& message = "") {
        UserPtr u = FreshRecord(name);
        u->SetNickName(nick);
        u->SetMessage(message);
        return Str(u->SizedByteArray());
    };
    std::string manyPresents = "\x81\xa7Present\xdc";  // {"Present": [nil x 30000]}
    manyPresents += std::string("\x75\x30", 2) + std::string(30000, '\xc0');
    Data::Payload behavior;
    behavior.action = std::string(20000, 'x');
    // The player's own record with one amount changed.
    const auto amounts = [](const std::function<void(const UserPtr&)>& change) {
        UserPtr u = FreshRecord("ok");
        u->SetNickName("店");
        change(u);
        return Str(u->SizedByteArray());
    };
    const auto property = [](std::int64_t purchase, std::int64_t free) {
        Data::Property p;
        p.purchase = purchase;
        p.nonPurchase = free;
        return p;
    };

    struct Case {
        const char* what;
        std::string path;
        httplib::Headers headers;
        std::string body;
        std::string uuid;
        std::string key;
        std::int64_t ticks;
        int status;
    };
    std::string wide;
    for (int i = 0; i < 40; ++i) wide += "あ";
    const std::vector<Case> cases = {
        {"gzip body, no key",
         "login",
         {{"Content-Encoding", "gzip"}},
         "x",
         "",
         "",
         kServerTicks,
         415},
        {"gzip body with the key",
         "update/Coin",
         {{"Content-Encoding", "gzip"}},
         "x",
         a.uuid,
         kApiKey,
         kServerTicks,
         415},
        {"deflate body",
         "behavior",
         {{"Content-Encoding", "deflate"}},
         "x",
         a.uuid,
         kApiKey,
         kServerTicks,
         415},
        {"wrong key", "login", {}, record("ok"), "", "wrong", kServerTicks, 401},
        {"stamp two hours ahead",
         "update/Coin",
         {},
         record("ok"),
         a.uuid,
         kApiKey,
         kServerTicks + 2 * 3600 * kSecond,
         400},
        {"stamp in 2100",
         "update/Coin",
         {},
         record("ok"),
         a.uuid,
         kApiKey,
         662000000000000000LL,
         400},
        {"draw stamped in 2100", "gacha/0/1", {}, "", a.uuid, kApiKey, 662000000000000000LL, 400},
        {"trade stamped in 2100",
         "trade",
         {},
         EncodePost(b.id, 0),
         a.uuid,
         kApiKey,
         662000000000000000LL,
         400},
        {"registered as staff", "login", {}, record("運営"), "", kApiKey, kServerTicks, 409},
        {"registered 40 wide", "login", {}, record(wide), "", kApiKey, kServerTicks, 409},
        {"registered with escapes",
         "login",
         {},
         record("a\x1b[31mred\x07"),
         "",
         kApiKey,
         kServerTicks,
         409},
        {"registered 10 kB",
         "login",
         {},
         record(std::string(10000, 'n')),
         "",
         kApiKey,
         kServerTicks,
         409},
        {"registered with U+202E",
         "login",
         {},
         record("ab\u202Ecd"),
         "",
         kApiKey,
         kServerTicks,
         409},
        {"registered with a C1 control",
         "login",
         {},
         record("ab\u0085cd"),
         "",
         kApiKey,
         kServerTicks,
         409},
        {"registered with invalid UTF-8",
         "login",
         {},
         record("ab\xff"),
         "",
         kApiKey,
         kServerTicks,
         409},
        {"registered with an overlong form",
         "login",
         {},
         record("\xc0\xaf"),
         "",
         kApiKey,
         kServerTicks,
         409},
        {"registered as full-width ADMIN",
         "login",
         {},
         record("ＡＤＭＩＮ"),
         "",
         kApiKey,
         kServerTicks,
         409},
        {"registered as admin in Cyrillic look-alikes",
         "login",
         {},
         record("аdmіn"),
         "",
         kApiKey,
         kServerTicks,
         409},
        {"registered as staff with a zero-width space",
         "login",
         {},
         record("運​営"),
         "",
         kApiKey,
         kServerTicks,
         409},
        {"registered as staff with a soft hyphen",
         "login",
         {},
         record("管理­者"),
         "",
         kApiKey,
         kServerTicks,
         409},
        {"registered blank", "login", {}, record("　　"), "", kApiKey, kServerTicks, 409},
        {"registered invisible", "login", {}, record("​"), "", kApiKey, kServerTicks, 409},
        {"shop name of spaces",
         "update/NickName",
         {},
         record("ok", "   "),
         a.uuid,
         kApiKey,
         kServerTicks,
         409},
        {"negative coins",
         "update/Coin",
         {},
         amounts([&](const UserPtr& u) { u->SetCoin(property(0, -5)); }),
         a.uuid,
         kApiKey,
         kServerTicks,
         400},
        {"negative paid crystals",
         "update/Gem",
         {},
         amounts([&](const UserPtr& u) { u->SetGem(property(-1, 10)); }),
         a.uuid,
         kApiKey,
         kServerTicks,
         400},
        {"a negative ticket",
         "update/Ticket",
         {},
         amounts([&](const UserPtr& u) {
             u->SetTickets(Tarvel::MakeArray<Data::Property>({property(0, 1), property(0, -1)}));
         }),
         a.uuid,
         kApiKey,
         kServerTicks,
         400},
        {"a negative silo",
         "update/MaxSilo",
         {},
         amounts([&](const UserPtr& u) { u->SetMaxSilo(-100); }),
         a.uuid,
         kApiKey,
         kServerTicks,
         400},
        {"a negative item count",
         "update/Item",
         {},
         amounts([&](const UserPtr& u) { Stock(u, "wheat", -3); }),
         a.uuid,
         kApiKey,
         kServerTicks,
         400},
        {"a negative present",
         "update/Present",
         {},
         amounts([&](const UserPtr& u) {
             Data::Present present;
             present.Id = "p-1";
             present.Code = "gem";
             present.Count = -1000;
             u->SetPresent(std::make_shared<Data::User::PresentList>());
             u->Present()->Add(present);
         }),
         a.uuid,
         kApiKey,
         kServerTicks,
         400},
        {"shop name as staff",
         "update/NickName",
         {},
         record("ok", "GM_shop"),
         a.uuid,
         kApiKey,
         kServerTicks,
         409},
        {"message with escapes",
         "update/Message",
         {},
         record("ok", "店", "hi\x1b[2J"),
         a.uuid,
         kApiKey,
         kServerTicks,
         409},
        {"30,000 empty presents",
         "update/Present",
         {},
         manyPresents,
         a.uuid,
         kApiKey,
         kServerTicks,
         413},
        {"free goods", "trade", {}, EncodePost(b.id, 0), a.uuid, kApiKey, kServerTicks, 409},
        {"a negative price", "trade", {}, EncodePost(b.id, 1), a.uuid, kApiKey, kServerTicks, 409},
        {"liking oneself",
         "like/" + std::to_string(a.id),
         {},
         "",
         a.uuid,
         kApiKey,
         kServerTicks,
         409},
        {"a 20 kB behaviour record",
         "behavior",
         {},
         Str(MessagePackSerializer::Serialize(behavior)),
         a.uuid,
         kApiKey,
         kServerTicks,
         413},
    };
    const UserPtr before = Sync(a);
    for (const Case& c : cases) {
        const Reply r = PostWith(c.path, c.headers, c.body, c.uuid, c.key, c.ticks);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_GE(r.code(), 0) << c.what << ": the JSON error reply";
    }
    EXPECT_EQ(Rows("players"), players);
    EXPECT_EQ(Rows("behavior"), 0);
    EXPECT_EQ(Rows("liked"), 0);
    EXPECT_EQ(Sync(a)->SizedByteArray(), before->SizedByteArray());
    EXPECT_EQ(Sync(a)->Like(), 0);
}

// The key is checked before any body is read: a keyless request whose body
// never arrives is answered at once, not after the read time-out.
TEST_F(Hardening, TheKeyIsCheckedBeforeTheBodyIsRead) {
    const std::string head =
        "POST /api/1.0/users/login HTTP/1.1\r\nHost: x\r\nContent-Length: 60000\r\n"
        "Content-Type: application/octet-stream\r\n\r\n";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(StatusOfHeadOnly(server_->Port(), head, 3), 401);
    EXPECT_EQ(StatusOfHeadOnly(server_->Port(),
                               "POST /api/1.0/users/login HTTP/1.1\r\nHost: x\r\nX-TARVEL-KEY: " +
                                   std::string(kApiKey) +
                                   "\r\nContent-Encoding: gzip\r\nContent-Length: 60000\r\n\r\n",
                               3),
              415);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// Stamps of uploads, draws and trades come from one clock, the client's; the
// server's own clock only bounds how far ahead a stamp may be.
TEST_F(Hardening, OneClockForUploadsDrawsAndTrades) {
    Client seller = Register("うりて");
    seller.record->Wagon()->Add(OnSale("wheat", 2, 10));
    ASSERT_EQ(UploadAt(seller, 100).status, 200);

    struct Case {
        const char* what;
        std::int64_t clock;   // the device clock against the server's
        const char* before;   // "" / "draw" / "trade"
        std::int64_t offset;  // the upload's stamp after the device clock
        int status;
        bool stored;
    };
    const std::vector<Case> cases = {
        {"clock 30 s behind", -30 * kSecond, "", 0, 200, true},
        {"clock equal", 0, "", 0, 200, true},
        {"clock 4 min ahead", 240 * kSecond, "", 0, 200, true},
        {"clock 10 min ahead", 600 * kSecond, "", 0, 400, false},
        {"clock in 2100", 662000000000000000LL - kServerTicks, "", 0, 400, false},
        {"upload after a draw, clock behind", -30 * kSecond, "draw", kSecond, 200, true},
        {"upload after a trade, clock behind", -30 * kSecond, "trade", kSecond, 200, true},
        {"upload after a draw, clock ahead", 240 * kSecond, "draw", kSecond, 200, true},
        {"snapshot older than a draw", 0, "draw", -kSecond, 409, false},
    };
    for (const Case& c : cases) {
        Client a = Register();
        const std::int64_t device = kServerTicks + c.clock;
        if (std::string_view(c.before) == "draw") Draw(a, device);
        if (std::string_view(c.before) == "trade") {
            ASSERT_EQ(Post("trade", a.uuid, EncodePost(seller.id, 0), device).status, 200)
                << c.what;
        }
        a.record = Sync(a);
        SetCoin(a.record, 4242);
        const Reply r = UploadAt(a, device + c.offset);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        if (c.status == 409) {
            EXPECT_EQ(r.code(), 8) << c.what << ": refused as stale";
        }
        EXPECT_EQ(Sync(a)->Coin().Value() == 4242, c.stored) << c.what;
        // The same snapshot again (its reply was lost) is a success.
        if (c.stored) {
            EXPECT_EQ(UploadAt(a, device + c.offset).status, 200) << c.what;
        }
        // A refused stamp leaves later uploads working.
        SetCoin(a.record, 4343);
        EXPECT_EQ(UploadAt(a, kServerTicks + 280 * kSecond).status, 200) << c.what;
    }
}

// A clock ahead by the most allowed, then set right: the uploads after it are
// refused as stale (the client drops them for the stored record), never
// answered as stored while nothing is.
TEST_F(Hardening, AStaleUploadIsRefusedNotReportedAsStored) {
    Client a = Register();
    a.record = Sync(a);
    SetCoin(a.record, 100);
    ASSERT_EQ(UploadAt(a, kServerTicks + 290 * kSecond).status, 200);
    SetCoin(a.record, 200);
    const Reply r = UploadAt(a, kServerTicks);
    EXPECT_EQ(r.status, 409) << r.body;
    EXPECT_EQ(r.code(), 8);
    EXPECT_EQ(Sync(a)->Coin().Value(), 100);
    // The clock past the stored stamp: stored again.
    clockMs_->fetch_add(300'000);
    EXPECT_EQ(UploadAt(a, kServerTicks + 295 * kSecond).status, 200);
    EXPECT_EQ(Sync(a)->Coin().Value(), 200);
}

// A draw is stored with its charge: a client that never took the reply in
// finds the items as presents at its next login, once; a client whose next
// snapshot (stamped after the draw) holds them gets nothing more. Sync never
// delivers a pending draw, since the client's upload may still be under way.
TEST_F(Hardening, ADrawReachesThePlayerOnceWhereverTheClientStopped) {
    struct Case {
        const char* what;
        bool applied;  // the reply was taken in and its snapshot written
        int presents;  // draw presents after the login
    };
    const std::vector<Case> cases = {
        {"stopped before the reply was taken in", false, 10},
        {"stopped after its snapshot", true, 0},
    };
    for (const Case& c : cases) {
        Client a = Register();
        const std::int64_t t = kServerTicks;
        const Data::GachaResult result = Draw(a, t);
        EXPECT_TRUE(Presents(Sync(a), "ガチャ").empty()) << c.what;
        if (c.applied) {
            a.record = Sync(a);
            std::map<std::string, int> drawn;
            for (const auto& g : *result.Gachas) ++drawn[g.Code.str()];
            for (const auto& [code, n] : drawn) Stock(a.record, code.c_str(), n);
            // Uploaded by a sync tick or by the next login's own upload.
            ASSERT_EQ(UploadAt(a, t + kSecond).status, 200) << c.what;
        }
        const UserPtr first = Login(a);
        const auto got = Presents(first, "ガチャ");
        EXPECT_EQ(static_cast<int>(got.size()), c.presents) << c.what;
        EXPECT_EQ(first->Gem().Value(), 200) << c.what;  // charged once
        if (c.presents > 0) {
            std::map<std::string, int> drawn, delivered;
            for (const auto& g : *result.Gachas) ++drawn[g.Code.str()];
            for (const auto& p : got) delivered[p.Code.str()] += p.Count;
            EXPECT_EQ(delivered, drawn) << c.what;
        }
        // Never twice: not at the next login, nor once the record holds them.
        EXPECT_EQ(static_cast<int>(Presents(Login(a), "ガチャ").size()), c.presents) << c.what;
        a.record = first;
        ASSERT_EQ(UploadAt(a, t + 2 * kSecond).status, 200);
        EXPECT_EQ(static_cast<int>(Presents(Login(a), "ガチャ").size()), c.presents) << c.what;
        EXPECT_EQ(Rows("presents") + Rows("draws"), 0) << c.what;
    }
}

TEST_F(Hardening, TradeArithmeticIsChecked) {
    Client seller = Register("うりて");
    seller.record->Wagon()->Add(OnSale("wheat", 5, 1));
    ASSERT_EQ(UploadAt(seller, 100).status, 200);
    struct Case {
        const char* what;
        std::int64_t maxSilo;
        std::vector<std::int64_t> stock;  // wheat-like silo entries
    };
    const std::vector<Case> cases = {
        {"the stock sum overflows", LLONG_MAX, {LLONG_MAX, 10}},
        {"stock plus the load overflows", LLONG_MAX, {LLONG_MAX - 2}},
    };
    for (const Case& c : cases) {
        Client buyer = Register("かいて");
        buyer.record->SetMaxSilo(c.maxSilo);
        Stock(buyer.record, "wheat", c.stock[0]);
        if (c.stock.size() > 1) {
            Data::UserItem other;
            other.Id = "id-wheat2";
            other.Code = "wheat";
            other.Count = c.stock[1];
            buyer.record->Item()->Add("wheat_b", other);
        }
        ASSERT_EQ(UploadAt(buyer, 100).status, 200);
        const Bytes before = Sync(buyer)->SizedByteArray();
        EXPECT_EQ(Post("trade", buyer.uuid, EncodePost(seller.id, 0), 200).status, 409) << c.what;
        EXPECT_EQ(Sync(buyer)->SizedByteArray(), before) << c.what;
    }
    EXPECT_EQ(Rows("sales"), 0);
}

// Another player's record carries only what a visit and the friend lists
// show.
TEST_F(Hardening, OtherPlayersAreSeenInTheReducedFormOnly) {
    Client a = Register("あい");
    a.record->SetMessage("ひみつ");
    Stock(a.record, "wheat", 7);
    a.record->Wagon()->Add(OnSale("wheat", 1, 5));
    ASSERT_EQ(UploadAt(a, 100).status, 200);
    const Client b = Register("びい");

    // What may be seen, as the server holds it: a visit shows the farm and
    // the wagons, every list only the summary.
    const UserPtr own = Sync(a);
    Data::User expected;
    expected.SetId(a.id);
    expected.SetName(own->Name());
    expected.SetNickName(own->NickName());
    expected.SetIsBot(own->IsBot());
    expected.SetTargetHeroCode(own->TargetHeroCode());
    expected.SetTutorialCode(own->TutorialCode());
    expected.SetLv(own->Lv());
    Data::User visit;
    visit.SetId(a.id);
    visit.SetName(own->Name());
    visit.SetNickName(own->NickName());
    visit.SetWagon(own->Wagon());
    visit.SetMapping(own->Mapping());
    visit.SetIsBot(own->IsBot());
    visit.SetTargetHeroCode(own->TargetHeroCode());
    visit.SetTutorialCode(own->TutorialCode());
    visit.SetLv(own->Lv());

    const Reply search = Get("search/" + std::to_string(a.id), b.uuid);
    ASSERT_EQ(search.status, 200);
    EXPECT_EQ(Decode(search.body)->SizedByteArray(), visit.SizedByteArray());
    const Reply like = Post("like/" + std::to_string(a.id), b.uuid, "");
    ASSERT_EQ(like.status, 200);
    expected.SetLike(1);
    EXPECT_EQ(Decode(like.body)->SizedByteArray(), expected.SizedByteArray());
    const Reply likes = Get("likes", b.uuid);
    const auto list = MessagePackSerializer::Deserialize<Tarvel::Array<UserPtr>>(
        Bytes(likes.body.begin(), likes.body.end()));
    ASSERT_TRUE(list && list->size() == 1u);
    EXPECT_EQ(list->front()->SizedByteArray(), expected.SizedByteArray());

    // One like per pair.
    EXPECT_EQ(Decode(Post("like/" + std::to_string(a.id), b.uuid, "").body)->Like(), 1);
    EXPECT_EQ(Rows("liked"), 1);
}

// A follower with a heavy farm, a follow entry carrying a large snapshot and
// a made-up followers list: the followed player's replies grow by the small
// summary only, and the follower's stored record keeps no other player's data.
TEST_F(Hardening, AHeavyFollowerChangesNobodyElsesReplies) {
    config_.maxBody = Tarvel::Server::ServerConfig{}.maxBody;  // the default
    Restart();
    Client a = Register("あい");
    a.record = Sync(a);
    const std::size_t alone = Get("sync", a.uuid).body.size();

    Client h = Register("おもい");
    h.record = Sync(h);
    for (int i = 0; i < 5000; ++i) {
        Data::UserItem placed;
        placed.Id = "placed-" + std::to_string(i);
        placed.Code = "wheat";
        placed.Position = std::to_string(i % 100) + "x" + std::to_string(i / 100) + "x0";
        h.record->Mapping()->Add(placed);
    }
    Data::Friend follow;
    follow.Id = "follow-a";
    follow.FriendUserId = a.id;
    // A snapshot carrying a whole farm (the follower's own), as an older or
    // crafted client sends it.
    follow.Serialize = platform::codec::Base64Encode(h.record->SizedByteArray());
    h.record->Follows()->Add(follow);
    auto fakeFollowers = std::make_shared<Data::User::FriendList>();
    for (int i = 0; i < 3; ++i) fakeFollowers->Add({"fake", 9000 + i, follow.Serialize});
    h.record->SetFollowers(fakeFollowers);
    ASSERT_GT(follow.Serialize.view().size(), 200'000u);
    const Reply up = UploadAt(h, 100);
    ASSERT_EQ(up.status, 200) << up.body;

    // The followed player: one summary more, and the farm is nowhere in it.
    const Reply sync = Get("sync", a.uuid);
    ASSERT_EQ(sync.status, 200);
    EXPECT_LT(sync.body.size(), alone + 1024);
    const UserPtr synced = Decode(sync.body);
    ASSERT_EQ(synced->Followers()->Count(), 1);
    const UserPtr seen = synced->Followers()->Get(0).User();
    EXPECT_EQ(seen->Id(), h.id);
    EXPECT_EQ(seen->Name(), "おもい");
    EXPECT_FALSE(seen->Mapping());
    EXPECT_FALSE(seen->Wagon());
    a.record = synced;
    EXPECT_EQ(UploadAt(a, 200).status, 200);

    // The follower: its follow entry holds the summary of the followed player,
    // and its uploaded followers were not kept.
    const UserPtr stored = Sync(h);
    ASSERT_EQ(stored->Follows()->Count(), 1);
    EXPECT_LT(stored->Follows()->Get(0).Serialize.view().size(), 1024u);
    EXPECT_EQ(stored->Follows()->Get(0).User()->Name(), "あい");
    EXPECT_EQ(stored->Followers()->Count(), 0);
    EXPECT_EQ(stored->Mapping()->Count(), h.record->Mapping()->Count());
}

// A record is bounded by the memory its decoding takes, not only by its list
// sizes: many small lists within every count are refused before decoding.
TEST_F(Hardening, ARecordIsBoundedByItsDecodedSize) {
    config_.maxBody = Tarvel::Server::ServerConfig{}.maxBody;
    config_.maxDecodedBytes = 1u << 20;
    Restart();
    Client a = Register();
    a.record = Sync(a);
    for (int i = 0; i < 5000; ++i) {
        Data::UserItem placed;
        placed.Id = "p" + std::to_string(i);
        a.record->Mapping()->Add(placed);
    }
    const Reply r = UploadAt(a, 100);
    EXPECT_EQ(r.status, 413) << r.body;
    EXPECT_EQ(Post("validate", a.uuid, Str(a.record->SizedByteArray())).status, 413);
    a.record->Mapping()->Clear();
    EXPECT_EQ(UploadAt(a, 100).status, 200);
}

TEST_F(Hardening, ThePlayerDatabaseIsOwnerOnly) {
    Register();
    const fs::path data = config_.dataFolder;
    struct stat st {};
    ASSERT_EQ(::stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    for (const char* f : {"players.sqlite3", "players.sqlite3-wal", "players.sqlite3-shm"}) {
        ASSERT_EQ(::stat((data / f).c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f;
    }
    // A folder and file made by an older server are restricted at start.
    server_.reset();
    fs::permissions(data, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                              fs::perms::group_exec | fs::perms::others_exec);
    ::chmod((data / "players.sqlite3").c_str(), 0644);
    Restart();
    ASSERT_EQ(::stat(data.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((data / "players.sqlite3").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A folder holding files of others is refused, its mode unchanged.
    server_.reset();
    const fs::path shared = dir_ / "shared";
    fs::create_directories(shared);
    std::ofstream(shared / "notes.txt") << "mine";
    ::chmod(shared.c_str(), 0755);
    config_.dataFolder = shared.string();
    EXPECT_THROW(Restart(), std::runtime_error);
    ASSERT_EQ(::stat(shared.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    config_.dataFolder = data.string();
    Restart();
}

// TLS 1.2 offers the AEAD suites only: a client that speaks CBC alone gets no
// connection, one that speaks GCM does.
TEST_F(Hardening, Tls12OffersAeadSuitesOnly) {
    const auto handshake = [&](const char* ciphers) {
        SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
        SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
        SSL_CTX_set_cipher_list(ctx, ciphers);
        const int fd = TcpConnect(server_->Port());
        SSL* ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
        const bool ok = SSL_connect(ssl) == 1;
        SSL_free(ssl);
        ::close(fd);
        SSL_CTX_free(ctx);
        return ok;
    };
    EXPECT_FALSE(
        handshake("ECDHE-ECDSA-AES128-SHA256:ECDHE-RSA-AES128-SHA256:ECDHE-ECDSA-AES128-SHA:"
                  "ECDHE-RSA-AES128-SHA:ECDHE-RSA-AES256-SHA384:AES128-SHA"));
    EXPECT_FALSE(handshake("AES128-GCM-SHA256"));  // no forward secrecy
    EXPECT_TRUE(handshake("ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES128-GCM-SHA256"));
}

TEST_F(Hardening, LinksOutOfTheContentFolderAreNotServed) {
    const fs::path content = root_ / "content";
    fs::create_directories(content / "assets");
    std::ofstream(content / "assets/inside_file") << "inside";
    std::error_code ec;
    fs::remove(content / "assets/evil_link", ec);
    fs::remove(content / "assets/good_link", ec);
    fs::create_symlink("/etc/passwd", content / "assets/evil_link");
    fs::create_symlink("inside_file", content / "assets/good_link");
    EXPECT_EQ(Raw("/assets/evil_link").status, 404);
    EXPECT_EQ(Raw("/assets/good_link").body, "inside");
    EXPECT_EQ(Raw("/assets/inside_file").body, "inside");
    fs::remove(content / "assets/evil_link");
    fs::remove(content / "assets/good_link");
}

// Connections that never finish a TLS handshake (silent ones, and ones that
// send a byte and stop) do not hold up a normal request beside them.
TEST_F(Hardening, UnfinishedHandshakesDoNotStallOthers) {
    config_.threads = Tarvel::Server::ServerConfig{}.threads;  // the default
    Restart();
    const Client a = Register();
    std::vector<int> flood;
    for (int i = 0; i < 150; ++i) {
        const int fd = TcpConnect(server_->Port());
        ASSERT_GE(fd, 0);
        if (i % 2 == 0) {
            const char hello = 0x16;  // the first byte of a TLS record
            ASSERT_EQ(::send(fd, &hello, 1, 0), 1);
        }
        flood.push_back(fd);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get("sync", a.uuid).status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    for (int fd : flood) ::close(fd);
}

// A TLS connection to the server, verification off (the attacks below do not
// care who answers).
struct TlsLink {
    SSL_CTX* ctx = nullptr;
    SSL* ssl = nullptr;
    int fd = -1;
    explicit TlsLink(int port) {
        ctx = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
        fd = TcpConnect(port);
        ssl = SSL_new(ctx);
        SSL_set_fd(ssl, fd);
    }
    ~TlsLink() {
        SSL_free(ssl);
        if (fd >= 0) ::close(fd);
        SSL_CTX_free(ctx);
    }
    bool Connect() { return fd >= 0 && SSL_connect(ssl) == 1; }
    bool Send(std::string_view data) {
        return SSL_write(ssl, data.data(), static_cast<int>(data.size())) > 0;
    }
    // What arrives within `seconds`, up to the peer's close.
    std::string Receive(double seconds) {
        std::string out;
        const auto until = std::chrono::steady_clock::now() +
                           std::chrono::milliseconds(static_cast<int>(seconds * 1000));
        char buf[4096];
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{fd, POLLIN, 0};
            if (SSL_pending(ssl) == 0 && ::poll(&p, 1, 50) <= 0) continue;
            const int n = SSL_read(ssl, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<std::size_t>(n));
        }
        return out;
    }
};

std::size_t ResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
    return 0;
}

// 1,100 connections that trickle their TLS hello or their request head, and
// one that sends 20 MB of header fields: a new client is still served within
// a second, and the flood is cut off at the head's bound.
TEST_F(Hardening, ANewClientIsServedBesideSlowClientsAndAHeaderFlood) {
    std::signal(SIGPIPE, SIG_IGN);
    // Both ends live in this process: 2,300 descriptors or so.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    if (files.rlim_max < 4096)
        GTEST_SKIP() << "needs 4096 open files, the limit is " << files.rlim_max;
    files.rlim_cur = std::max<rlim_t>(files.rlim_cur, 4096);
    ::setrlimit(RLIMIT_NOFILE, &files);
    config_.threads = Tarvel::Server::ServerConfig{}.threads;
    Restart();
    const Client a = Register();
    // A TLS record header announcing a long hello, then its bytes one by one.
    std::vector<int> hellos;
    for (int i = 0; i < 1000; ++i) {
        const int fd = TcpConnect(server_->Port());
        ASSERT_GE(fd, 0);
        const char head[5] = {0x16, 0x03, 0x01, 0x10, 0x00};
        ASSERT_EQ(::send(fd, head, sizeof head, 0), 5);
        hellos.push_back(fd);
    }
    std::vector<std::unique_ptr<TlsLink>> heads;
    for (int i = 0; i < 100; ++i) {
        heads.push_back(std::make_unique<TlsLink>(server_->Port()));
        ASSERT_TRUE(heads.back()->Connect());
        ASSERT_TRUE(heads.back()->Send("GET /api/1.0/users/sync HTTP/1.1\r\nHost: x\r\nX-Slow: "));
    }
    // Every connection gets one more byte every half second, never finishing.
    std::atomic<bool> done{false};
    std::thread trickle([&] {
        while (!done) {
            for (int fd : hellos) ::send(fd, "\x01", 1, MSG_NOSIGNAL);
            for (auto& h : heads) h->Send("s");
            for (int i = 0; i < 10 && !done; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const std::size_t before = ResidentBytes();
    std::atomic<std::size_t> flooded{0};
    std::string answer;
    std::thread flood([&] {
        TlsLink link(server_->Port());
        if (!link.Connect()) return;
        std::string chunk = "POST /api/1.0/users/sync HTTP/1.1\r\nHost: x\r\n";
        while (chunk.size() < 64 * 1024) chunk += "X-Flood: " + std::string(40, 'f') + "\r\n";
        while (flooded < 20u << 20 && link.Send(chunk)) flooded += chunk.size();
        answer = link.Receive(2);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // A new client: a connection of its own, not one kept from before.
    http_ = std::make_unique<httplib::SSLClient>("127.0.0.1", server_->Port());
    http_->set_ca_cert_path(ca_.caCert.c_str());
    http_->enable_server_certificate_verification(true);
    http_->set_read_timeout(10, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Get("sync", a.uuid).status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    flood.join();
    done = true;
    trickle.join();
    EXPECT_LT(flooded.load(), 20u << 20) << "the flood was read whole";
    EXPECT_LT(ResidentBytes(), before + (64u << 20));
    for (int fd : hellos) ::close(fd);
}

// Two requests in one write get two answers, in order.
TEST_F(Hardening, PipelinedRequestsAreAllAnswered) {
    const Client a = Register();
    TlsLink link(server_->Port());
    ASSERT_TRUE(link.Connect());
    const std::string head =
        "GET /api/1.0/users/sync HTTP/1.1\r\nHost: x\r\nX-TARVEL-KEY: " + std::string(kApiKey) +
        "\r\nX-TARVEL-UUID: " + a.uuid + "\r\n\r\n";
    const std::string missing = "GET /nothing-here HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_TRUE(link.Send(head + missing + head));
    std::string replies;
    for (int i = 0;
         i < 40 && replies.find("HTTP/1.1", replies.rfind("HTTP/1.1 404")) == std::string::npos;
         ++i)
        replies += link.Receive(0.1);
    std::vector<int> statuses;
    for (std::size_t at = replies.find("HTTP/1.1 "); at != std::string::npos;
         at = replies.find("HTTP/1.1 ", at + 1))
        statuses.push_back(std::atoi(replies.c_str() + at + 9));
    EXPECT_EQ(statuses, (std::vector<int>{200, 404, 200}));
}

// A head of too many fields is refused before it is stored.
TEST_F(Hardening, AHeadOfTooManyFieldsIsRefused) {
    std::string head = "GET /api/1.0/users/sync HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 200; ++i) head += "X-" + std::to_string(i) + ": 1\r\n";
    EXPECT_EQ(StatusOfHeadOnly(server_->Port(), head + "\r\n", 2), 431);
}

TEST_F(Hardening, RegistrationsAndBehaviourPostsHaveQuotas) {
    config_.registrationsPerHour = 2;
    config_.behaviorPerHourPlayer = 3;
    config_.behaviorPerHourAddress = 4;
    Restart();
    const Client a = Register();
    const Client b = Register();
    const Reply third = Post("login", "", Str(FreshRecord()->SizedByteArray()));
    EXPECT_EQ(third.status, 429);
    EXPECT_EQ(third.code(), 6);
    // A known player still logs in.
    EXPECT_EQ(Post("login", a.uuid, Str(a.record->SizedByteArray())).status, 200);

    Data::Payload p;
    p.action = "Test";
    const std::string body = Str(MessagePackSerializer::Serialize(p));
    std::vector<int> statuses;
    for (int i = 0; i < 4; ++i) statuses.push_back(Post("behavior", a.uuid, body).status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 200, 200, 429}));  // per player
    EXPECT_EQ(Post("behavior", b.uuid, body).status, 200);
    EXPECT_EQ(Post("behavior", b.uuid, body).status, 429);  // per address: 4 in all
    EXPECT_EQ(Rows("behavior"), 4);

    // The next hour counts afresh.
    clockMs_->fetch_add(3600 * 1000);
    EXPECT_EQ(Post("login", "", Str(FreshRecord()->SizedByteArray())).status, 200);
    EXPECT_EQ(Post("behavior", b.uuid, body).status, 200);
}

}  // namespace
}  // namespace servertest
