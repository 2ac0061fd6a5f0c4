// The application core against the stand-in server over real HTTPS on the
// loopback interface: the platform's HTTPS client trusting a test CA made at run
// time, the server in-process on a free port.
#include <httplib.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "foundation/Config.h"
#include "foundation/Exceptions.h"
#include "platform/net/CertificateVerifier.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TestCertificates.h"
#include "tests/core/CoreFixture.h"
#include "tests/platform/net/LoopbackHttps.h"
#include "tools/server/GameServer.h"

namespace coretest {
namespace {

using namespace std::chrono_literals;
using platform::net::PemCertificate;
using platform::net::TestCertificateAuthority;
using UserPtr = std::shared_ptr<::Data::User>;

// The server's configuration, the client's settings and the second device's headers all use this
// key, so they have to change together.
constexpr const char* kApiKey = "loopback-key-0123456789abcdefghi";

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The unnamed stream is closed at the end of the statement, so a reader that opens the file
    // next finds it complete. Binary mode keeps serialized bytes unchanged.
    std::ofstream(path, std::ios::binary) << text;
}

// Stores the rows as one MessagePack array, by default inside LZ4. The banner list is written with
// lz4 off, so the flag has to fit what the reader of each file expects.
template <class T>
void WriteTable(const fs::path& path, const std::vector<T>& rows, bool lz4 = true) {
    const auto bytes = lz4 ? Tarvel::LZ4MessagePackSerializer::Serialize(Tarvel::MakeArray(rows))
                           : Tarvel::MessagePackSerializer::Serialize(Tarvel::MakeArray(rows));
    WriteText(path, std::string(bytes.begin(), bytes.end()));
}

::Data::Item Row(const char* code, ::Data::SaveCategory save) {
    ::Data::Item i;
    i.Code = code;
    i.Name = code;
    i.SaveCategory = save;
    return i;
}

// What the server reads: items, one gacha table, a login bonus, a manifest and
// a banner list.
void WriteContent(const fs::path& dir) {
    using SC = ::Data::SaveCategory;
    WriteTable(dir / "tables/shop.bytes",
               std::vector<::Data::Item>{Row("wheat", SC::Silo), Row("milk", SC::Warehouse)});
    ::Data::Gacha g;
    g.Category = ::Data::GachaCategory::Deco;
    g.Code = "deco_lamp";
    g.Rate = 1;
    WriteTable(dir / "tables/gacha/Deco.bytes", std::vector<::Data::Gacha>{g});
    ::Data::Bonus b;
    b.Category = ::Data::BonusCategory::Normal;
    b.Day = 1;
    b.Present = Tarvel::MakeArray(std::vector<::Data::Gift>{::Data::Gift{"coin", 100, 0, 0}});
    WriteTable(dir / "tables/loginbonus.bytes", std::vector<::Data::Bonus>{b});
    WriteText(dir / "manifest.json", R"({"entries":[]})");
    ::Data::Banner banner;
    // A relative address; the login test expects the client to put the content host in front of
    // it.
    banner.Url = "banner/b.png";
    WriteTable(dir / "banner/banners.bin", std::vector<::Data::Banner>{banner}, false);
}

// The platform client with short time-outs, so the time-out case is quick.
class ShortTimeouts final : public platform::net::IHttpTransport {
  public:
    explicit ShortTimeouts(std::shared_ptr<platform::net::IHttpTransport> inner)
        : inner_(std::move(inner)) {}
    std::shared_ptr<platform::net::HttpCall> Send(platform::net::HttpRequest request,
                                                  platform::net::HttpCompletion done,
                                                  platform::net::HttpProgress progress) override {
        // Both limits replace whatever the caller had set. They are far below the 10 seconds
        // PumpUntil allows, so a server that never answers shows up as a request error and not as
        // a failed wait.
        request.connectTimeout = 2s;
        request.requestTimeout = 1500ms;
        return inner_->Send(std::move(request), std::move(done), std::move(progress));
    }

  private:
    std::shared_ptr<platform::net::IHttpTransport> inner_;
};

// Runs the core against an in-process server through the real HTTPS client. Certificates and
// content are made once for the suite, while each test gets its own server, settings and
// unregistered player. CoreTest::SetUp must run first, because it installs the fake transport and
// the registered player that this SetUp then replaces.
class LoopbackTest : public CoreTest {
  protected:
    static void SetUpTestSuite() {
        // The process id keeps test runs that go on at the same time out of each other's files.
        root_ = fs::temp_directory_path() / ("tarvel-loopback-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        WriteContent(root_ / "content");
        ca_ = std::make_unique<TestCertificateAuthority>("Tarvel Loopback CA");
        // This certificate comes from the authority whose root is written to ca.pem, the only
        // bundle the client is given.
        const PemCertificate server = ca_->IssueLoopback();
        WriteText(root_ / "server.pem", server.certificatePem);
        WriteText(root_ / "server-key.pem", server.privateKeyPem);
        WriteText(root_ / "ca.pem", ca_->Root().certificatePem);
        // A certificate of another authority, which the client does not trust.
        stranger_ = std::make_unique<TestCertificateAuthority>("Unknown CA");
        const PemCertificate other = stranger_->IssueLoopback();
        WriteText(root_ / "other.pem", other.certificatePem);
        WriteText(root_ / "other-key.pem", other.privateKeyPem);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(root_, ec);
        ca_.reset();
        stranger_.reset();
    }

    void SetUp() override {
        CoreTest::SetUp();
        // Game time about as fast as real time while frames wait on the network,
        // so no 60-second sync tick falls into a case.
        frameRate_ = platform::engine::Engine::TargetFrameRate();
        platform::engine::Engine::SetTargetFrameRate(1000);
        // The same instant as the fixture's manual clock, 1,700,000,000 seconds, written in
        // milliseconds. It is atomic because the server's threads may read it while the test holds
        // it.
        clockMs_ = std::make_shared<std::atomic<std::int64_t>>(1'700'000'000'000LL);
        server_ = StartServer("server");
        previousNet_ = platform::net::CurrentTransport();
        platform::net::HttpClientSettings settings;
        settings.caBundleFile = (root_ / "ca.pem").string();
        platform::net::InstallTransport(
            std::make_shared<ShortTimeouts>(std::make_shared<platform::net::HttpClient>(settings)));
        Tarvel::ObservableHttp::SetTransport(nullptr);  // the road's own: the platform client
        // Needs a started server, since the port is part of its base URL.
        PointAt(server_->BaseUrl());
        // The same two codes, with the same storage, as in the shop table the server reads.
        Tarvel::DataManager::SetItems({Row("wheat", ::Data::SaveCategory::Silo),
                                       Row("milk", ::Data::SaveCategory::Warehouse)});
        NewPlayer();
    }
    void TearDown() override {
        // Replies still under way can land while the server and the real client exist. After that
        // the transport, the server and the settings go, and CoreTest::TearDown comes last because
        // it waits for snapshots and deletes the folders.
        Pump(2);
        platform::net::InstallTransport(previousNet_);
        server_.reset();
        Tarvel::Config::Instance().Reload();
        platform::engine::Engine::SetTargetFrameRate(frameRate_);
        CoreTest::TearDown();
    }

    // Starts a server with the certificate pair named by cert: "server" is signed by the trusted
    // authority, "other" by the unknown one. The caller owns the server, which runs until the
    // pointer is released.
    std::unique_ptr<Tarvel::Server::GameServer> StartServer(const std::string& cert) {
        Tarvel::Server::ServerConfig c;
        c.address = "127.0.0.1";
        // Port 0 makes the system choose a free port, so callers ask BaseUrl() or Port() for the
        // real one.
        c.port = 0;
        c.dataFolder =
            (root_ / ("data-" +
                      std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())))
                .string();
        fs::remove_all(c.dataFolder);
        c.contentFolder = (root_ / "content").string();
        c.apiKey = kApiKey;
        c.certFile = (root_ / (cert + ".pem")).string();
        c.keyFile = (root_ / (cert + "-key.pem")).string();
        c.threads = 4;
        c.seed = 7;
        // The lambda holds its own shared pointer, so the server's clock does not depend on the
        // fixture object.
        auto clock = clockMs_;
        c.nowMillis = [clock] { return clock->load(); };
        auto s = std::make_unique<Tarvel::Server::GameServer>(c);
        s->Start();
        return s;
    }

    // The client's settings: server and content host at `base`, the test key.
    void PointAt(const std::string& base) {
        // Starts from the default settings and replaces four keys, so everything else stays as
        // configured. A test may call this again at any point to move the client to another
        // server; TearDown reloads the settings.
        nlohmann::json j;
        std::ifstream in(Tarvel::Config::DefaultPath());
        in >> j;
        j["game_server_base"] = base;
        j["content_host_base"] = base;
        j["apiKey"] = kApiKey;
        j["caBundle"] = (root_ / "ca.pem").string();
        WriteText(root_ / "client.json", j.dump());
        Tarvel::Config::Instance().LoadFile(root_ / "client.json");
    }

    // A player that never logged in, with coins, crystals and room.
    void NewPlayer() {
        Tarvel::DataManager::isLoad = true;
        ::Data::User fresh;
        dm_->Owner->Copy(fresh);
        // Marks the player as not registered; the first login puts the server's id, above 0, in
        // its place.
        dm_->Owner->SetId(0);
        dm_->Owner->SetUUID(Tarvel::String(""));
        dm_->Owner->SetName(Tarvel::String("ループ"));
        ::Data::Property coin;
        // The trade test counts on this amount: 1000 less a price of 50 leaves 950.
        coin.SetNonPurchase(1000);
        dm_->Owner->SetCoin(coin);
        ::Data::Property gem;
        // The gacha test counts on this amount: 500 before one draw, 300 after it.
        gem.SetNonPurchase(500);
        dm_->Owner->SetGem(gem);
        dm_->Owner->SetMaxSilo(50);
        dm_->Owner->SetMaxWarehouse(50);
        // Empty containers instead of null ones, so that bought goods have a place to go.
        dm_->Owner->SetItem(std::make_shared<::Data::User::ItemDictionary>());
        dm_->Owner->SetWagon(std::make_shared<::Data::User::WagonList>());
        dm_->Owner->SetPresent(std::make_shared<::Data::User::PresentList>());
        Tarvel::DataManager::isLoad = false;
        // Snapshots() first waits for pending writes. Removing the files means the first login
        // finds no earlier change to upload.
        for (const auto& f : Snapshots()) fs::remove(f);
    }

    // Steps frames until `done` holds (real network I/O in between).
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        // Uses the steady clock, because the fixture's own clock is set by hand and could not
        // limit a real wait.
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Pump(1);
            // Gives the network threads time between frames instead of spinning.
            std::this_thread::sleep_for(1ms);
        }
        // One more frame runs callbacks that were queued together with the one that met the
        // condition.
        Pump(1);
        return true;
    }
    // Subscribes and pumps until the sequence ends. True means that it ended, by completion or by
    // error, so callers have to look at out to learn which; false means that the time limit
    // passed.
    template <class T>
    bool Finish(const platform::rx::Observable<T>& o, Outcome& out) {
        out.Watch(o);
        return PumpUntil([&] { return out.completed || out.error; });
    }
    // A failed ASSERT leaves only this helper, and the calling test goes on with its next line.
    void LogIn() {
        Outcome o;
        ASSERT_TRUE(Finish(dm_->Login(), o));
        ASSERT_TRUE(o.completed) << Describe(o.error);
    }
    static std::string Describe(std::exception_ptr e) {
        try {
            if (e) std::rethrow_exception(e);
        } catch (const std::exception& x) {
            return x.what();
        }
        return "";
    }

    // A second device: plain requests with the header set the server expects.
    struct Reply {
        // Stays 0 when no HTTP answer arrived at all, so a comparison with 200 also catches
        // connection failures.
        int status = 0;
        std::string body;
    };
    // Sends one request past the client under test, so the server can be changed or read without
    // touching dm_. The path is relative to users/, and body is used for POST only. The ticks
    // value is the time stamp of the change; a test that needs its upload to count as newer passes
    // a later one.
    Reply Raw(const std::string& method, const std::string& path, const std::string& uuid,
              const std::string& body = {}, std::int64_t ticks = 638000000000000000LL) {
        // A new client for each request, checked against the same test root as the real one.
        httplib::SSLClient http("127.0.0.1", server_->Port());
        http.set_ca_cert_path((root_ / "ca.pem").c_str());
        http.enable_server_certificate_verification(true);
        const httplib::Headers h = {{"X-TARVEL-KEY", kApiKey},
                                    {"X-TARVEL-UUID", uuid},
                                    {"X-TARVEL-TICKS", std::to_string(ticks)},
                                    {"X-TARVEL-PLATFORM", "LinuxPlayer"},
                                    {"X-TARVEL-VERSION", "1.0.0"},
                                    {"X-TARVEL-LANGUAGE", "Japanese"}};
        auto r = method == "GET" ? http.Get(("/api/1.0/users/" + path).c_str(), h)
                                 : http.Post(("/api/1.0/users/" + path).c_str(), h, body,
                                             "application/octet-stream");
        return r ? Reply{r->status, r->body} : Reply{};
    }
    static UserPtr Decode(const std::string& body) {
        return ::Data::User::Deserialize(platform::codec::Bytes(body.begin(), body.end()), false);
    }
    static std::string Str(const platform::codec::Bytes& b) {
        return std::string(b.begin(), b.end());
    }
    // Registers another player from a second device; returns its own record.
    UserPtr Register(const UserPtr& record) {
        // The reply is the server's version of the record, with the UUID that later requests for
        // this player must carry. A refusal records a test failure and returns null.
        const Reply r = Raw("POST", "login", "", Str(record->SizedByteArray()));
        EXPECT_EQ(r.status, 200) << r.body;
        return r.status == 200 ? Decode(r.body) : nullptr;
    }
    // Reads what the server has stored for a player, so a test can check an upload without relying
    // on the client's own copy.
    UserPtr ServerCopy(const std::string& uuid) {
        const Reply r = Raw("GET", "sync", uuid);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.status == 200 ? Decode(r.body) : nullptr;
    }
    // Returns the raw content for an exact comparison; a file that cannot be opened gives an empty
    // string.
    static std::string FileBytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Hides CoreTest::root_. In this class the name means the folder shared by the suite, while
    // CoreTest's own methods keep using the folder of the single test.
    static inline fs::path root_;
    static inline std::unique_ptr<TestCertificateAuthority> ca_;
    static inline std::unique_ptr<TestCertificateAuthority> stranger_;
    int frameRate_ = 30;
    std::shared_ptr<std::atomic<std::int64_t>> clockMs_;
    std::unique_ptr<Tarvel::Server::GameServer> server_;
    std::shared_ptr<platform::net::IHttpTransport> previousNet_;
};

TEST_F(LoopbackTest, ANewPlayerLogsInAndIsSavedWithItsIdentity) {
    LogIn();
    EXPECT_GT(dm_->Owner->Id(), 0);
    ASSERT_FALSE(dm_->Owner->UUID().empty());
    EXPECT_EQ(dm_->Owner->Name(), "ループ");
    // The banner list; a new player gets no login bonus in its first login.
    ASSERT_EQ(dm_->Banners.size(), 1u);
    // The content file holds "banner/b.png", so the client must have joined it to the content
    // host.
    EXPECT_EQ(dm_->Banners.begin()->second.at(0).Url.str(), server_->BaseUrl() + "/banner/b.png");
    EXPECT_TRUE(dm_->LoginBonus.empty());
    // Reads the player file back, which shows that the identity reached the disk and not just the
    // object in memory.
    const auto saved = ::Data::User::Load();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->UUID(), dm_->Owner->UUID());
    EXPECT_EQ(saved->Id(), dm_->Owner->Id());
    // The next login is a registered player's: the bonus list comes too.
    LogIn();
    EXPECT_EQ(dm_->LoginBonus.size(), 1u);
}

TEST_F(LoopbackTest, AChangeIsSnapshottedUploadedSyncedAndTakenOverOnTheNextLogin) {
    LogIn();
    const std::string uuid = dm_->Owner->UUID().str();
    ::Data::Property coin;
    coin.SetNonPurchase(4321);
    dm_->Owner->SetCoin(coin);
    // The snapshot is not yet certain to exist when the setter returns, so frames run before the
    // folder is read.
    Pump(2);
    ASSERT_FALSE(Snapshots().empty());
    Outcome up;
    ASSERT_TRUE(Finish(dm_->userUpload(), up));
    ASSERT_TRUE(up.completed) << Describe(up.error);
    // Once the server has accepted a change, its snapshot is removed and cannot be sent twice.
    EXPECT_TRUE(Snapshots().empty());
    EXPECT_EQ(ServerCopy(uuid)->Coin().Value(), 4321);

    // Another player follows this one; the sync tick brings the follower in.
    auto fan = std::make_shared<::Data::User>();
    fan->SetName(Tarvel::String("ファン"));
    const UserPtr fanOwn = Register(fan);
    ASSERT_TRUE(fanOwn);
    auto follows = std::make_shared<::Data::User::FriendList>();
    ::Data::Friend f;
    f.Id = Tarvel::String("f1");
    // The follow is entered on the fan's record only. The owner's follower list has to come from
    // the server, which derives it from this entry.
    f.FriendUserId = dm_->Owner->Id();
    follows->Add(f);
    fanOwn->SetFollows(follows);
    ASSERT_EQ(
        Raw("POST", "update/Follows", fanOwn->UUID().str(), Str(fanOwn->SizedByteArray())).status,
        200);
    // Called directly, because the test ends long before the regular 60-second tick.
    dm_->SyncTick();
    ASSERT_TRUE(PumpUntil(
        [&] { return dm_->Owner->Followers() && dm_->Owner->Followers()->Count() == 1; }));

    // The record changed on the server (a later upload from another device, four
    // minutes after the server's clock): the next login takes it over and saves it.
    auto other = ServerCopy(uuid);
    ::Data::Property more;
    more.SetNonPurchase(777);
    other->SetCoin(more);
    // Ticks are units of 100 nanoseconds. The server's clock, 1,700,000,000 seconds, is
    // 638355968000000000 ticks; the stamp here is 2,400,000,000 ticks higher, which is 240
    // seconds.
    ASSERT_EQ(
        Raw("POST", "update/Coin", uuid, Str(other->SizedByteArray()), 638355970400000000LL).status,
        200);
    LogIn();
    EXPECT_EQ(dm_->Owner->Coin().Value(), 777);
    EXPECT_EQ(::Data::User::Load()->Coin().Value(), 777);

    // A change stamped before that record is refused as stale: the client
    // drops the snapshot instead of sending it at every tick, and the login
    // goes on with the newer record.
    coin.SetNonPurchase(5);
    // The client's clock was set to 1,700,000,000 seconds, so this change is stamped earlier than
    // the record that lies 240 seconds ahead.
    dm_->Owner->SetCoin(coin);
    Pump(2);
    ASSERT_FALSE(Snapshots().empty());
    LogIn();
    EXPECT_TRUE(Snapshots().empty());
    EXPECT_EQ(dm_->Owner->Coin().Value(), 777);
}

// An upload never sends the followers back: the record goes without that
// key, everything else as it stands.
TEST_F(LoopbackTest, AnUploadCarriesNoFollowers) {
    ::Data::User u;
    u.SetName(Tarvel::String("おや"));
    auto followers = std::make_shared<::Data::User::FriendList>();
    ::Data::Friend f;
    f.Id = Tarvel::String("f1");
    f.FriendUserId = 42;
    // The follower entry carries a whole serialized user, so the value to be cut out is itself a
    // nested record.
    f.Serialize = Tarvel::String(u.Serialize());
    followers->Add(f);
    u.SetFollowers(followers);
    const auto sent = Tarvel::DataManager::WithoutFollowers(u.SizedByteArray());
    const auto decoded = ::Data::User::Deserialize(sent, false);
    ASSERT_TRUE(decoded);
    EXPECT_FALSE(decoded->Followers());
    EXPECT_EQ(decoded->Name(), "おや");
    // With the followers gone from the original too, both must encode to the same bytes, which
    // shows that no other field was lost or altered.
    u.SetFollowers(nullptr);
    EXPECT_EQ(decoded->SizedByteArray(), u.SizedByteArray());
    // Bytes of no record go as they are.
    const platform::codec::Bytes junk = {0x93, 0x01, 0x02};
    EXPECT_EQ(Tarvel::DataManager::WithoutFollowers(junk), junk);
}

TEST_F(LoopbackTest, TradeBuysAnotherPlayersWagonSlot) {
    LogIn();
    // The seller is registered through plain requests, so the client's own player stays the buyer.
    auto seller = std::make_shared<::Data::User>();
    seller->SetName(Tarvel::String("うりて"));
    const UserPtr own = Register(seller);
    ASSERT_TRUE(own);
    auto wagons = std::make_shared<::Data::User::WagonList>();
    ::Data::Wagon w;
    w.Id = Tarvel::String("slot-1");
    w.Code = Tarvel::String("wheat");
    w.Count = 5;
    w.Coin = 10;
    w.State = ::Data::WagonState::Shipping;
    wagons->Add(w);
    own->SetWagon(wagons);
    // The server decides the trade, so the slot has to be on its copy of the seller before the
    // purchase.
    ASSERT_EQ(Raw("POST", "update/Wagon", own->UUID().str(), Str(own->SizedByteArray())).status,
              200);
    // Trade takes no seller argument; the player being visited is read from Other, which must be
    // set first.
    dm_->Other = own;
    Outcome o;
    ASSERT_TRUE(Finish(dm_->Trade(0, w), o));
    ASSERT_TRUE(o.completed) << Describe(o.error);
    // Five pieces at 10 coins cost 50, and 1000 - 50 = 950.
    EXPECT_EQ(dm_->Owner->Coin().Value(), 950);
    ::Data::UserItem wheat;
    ASSERT_TRUE(dm_->Owner->Item()->TryGetValue(Tarvel::String("wheat"), wheat));
    EXPECT_EQ(wheat.Count, 5);
    // The slot is sold: a second buy is refused by the server.
    Outcome again;
    ASSERT_TRUE(Finish(dm_->Trade(0, w), again));
    EXPECT_TRUE(Is<Tarvel::BadAccessException>(again.error));
    // A refused purchase charges nothing, so the balance is still that of the first one.
    EXPECT_EQ(dm_->Owner->Coin().Value(), 950);
}

TEST_F(LoopbackTest, GachaDrawsAndChargesCrystals) {
    LogIn();
    std::vector<::Data::GachaResult> results;
    Outcome o;
    auto draw = dm_->Gacha(::Data::GachaCategory::Deco, 1);
    // This subscriber collects the values, while the one added by Finish watches for the end. Its
    // empty error handler leaves failures to be reported through o.
    draw.Subscribe([&](const ::Data::GachaResult& r) { results.push_back(r); },
                   [](std::exception_ptr) {});
    ASSERT_TRUE(Finish(draw, o));
    ASSERT_TRUE(o.completed) << Describe(o.error);
    ASSERT_EQ(results.size(), 1u);
    ASSERT_EQ(results[0].Gachas->size(), 1u);
    // The server's table has a single entry, so the draw can give nothing else.
    EXPECT_EQ(results[0].Gachas->at(0).Code, "deco_lamp");
    ASSERT_TRUE(results[0].Gem.has_value());
    // One draw costs 200 of the 500 crystals. The two parts are added because the balance is kept
    // as purchased and free crystals.
    EXPECT_EQ(results[0].Gem->Purchase() + results[0].Gem->NonPurchase(), 300);
}

TEST_F(LoopbackTest, RestoreTakesOverTheAccountAndDropsTheOldSnapshots) {
    LogIn();
    auto old = std::make_shared<::Data::User>();
    old->SetName(Tarvel::String("まえの端末"));
    const UserPtr account = Register(old);
    ASSERT_TRUE(account);
    // The code comes from the server's reply to the registration; the record built above never set
    // one.
    const std::string code = account->ExtendCode().str();
    ASSERT_FALSE(code.empty());
    // A change that belongs to the player being replaced. If it survived the restore, a later
    // upload could write the old player's coins into the restored account.
    PutSnapshot("20240101000000000", "Coin", dm_->Owner->SizedByteArray());
    Outcome o;
    ASSERT_TRUE(Finish(dm_->Restore(platform::codec::Bytes(code.begin(), code.end())), o));
    ASSERT_TRUE(o.completed) << Describe(o.error);
    EXPECT_EQ(dm_->Owner->Id(), account->Id());
    EXPECT_EQ(dm_->Owner->Name(), "まえの端末");
    EXPECT_NE(dm_->Owner->UUID(), account->UUID()) << "the server hands out a new UUID";
    EXPECT_TRUE(Snapshots().empty());
    // The old device's UUID is no longer known.
    EXPECT_NE(Raw("GET", "sync", account->UUID().str()).status, 200);
    // A wrong code is the server's refusal.
    Outcome bad;
    const std::string wrong = "no-such-code";
    // The client is registered by now, and the refusal must arrive as the server's error and not
    // as a network error.
    ASSERT_TRUE(Finish(dm_->Restore(platform::codec::Bytes(wrong.begin(), wrong.end())), bad));
    EXPECT_TRUE(Is<Tarvel::BadAccessException>(bad.error));
}

// Each way a server can fail, met by a login that uploads a pending change
// first: mapped to its error, the player file and the snapshot untouched.
TEST_F(LoopbackTest, ServerFailuresMapToTheirErrorsAndLeaveThePlayerFile) {
    LogIn();
    ::Data::Property coin;
    coin.SetNonPurchase(999);
    dm_->Owner->SetCoin(coin);
    Pump(2);
    // Writes the file with 999 coins, so that each case below is compared with known bytes.
    dm_->SaveOwner();
    const std::string file = FileBytes(::Data::User::UserPath());
    const auto pending = Snapshots();
    ASSERT_FALSE(pending.empty());

    // One listener serves the reset case. The other never answers, so its case ends through the
    // limits set in ShortTimeouts.
    platform::net::testing::RawListener resetting(true);
    platform::net::testing::RawListener silent(false);
    // Uses a certificate the client trusts, so its cases fail on the reply and not in the
    // handshake.
    platform::net::testing::LoopbackHttpsServer failing(ca_->IssueLoopback());
    // This server plays two cases. A login with a pending change uploads first and meets the 503
    // here; a login without one goes straight to the cut reply below.
    failing.Server().Post(R"(/api/1.0/users/update/.*)",
                          [](const httplib::Request&, httplib::Response& res) {
                              res.status = 503;
                              res.set_content(R"({"code":0,"title":"メンテナンス中",)"
                                              R"("message":"ただいまメンテナンス中です。"})",
                                              "application/json");
                          });
    failing.Server().Post(
        R"(/api/1.0/users/login)", [](const httplib::Request&, httplib::Response& res) {
            // Announces 1000 bytes but sends 100 before giving up, so the client can tell that the
            // body is incomplete.
            res.set_content_provider(1000, "application/octet-stream",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;  // drop the connection
                                         sink.write(std::string(100, 'a').data(), 100);
                                         return true;
                                     });
        });
    failing.Start();
    // A fully working server whose certificate comes from the unknown authority, so trust is the
    // only thing wrong with it.
    auto untrusted = StartServer("other");

    struct Case {
        const char* name;
        std::string base;
        bool network;  // NotNetworkException, else BadAccessException
        bool dropSnapshots = false;
    };
    // The order matters: the last case moves the snapshots away and they come back only after the
    // loop, so a case placed behind it would have nothing to upload.
    const std::vector<Case> cases = {
        {"refused",
         "https://127.0.0.1:" + std::to_string(platform::net::testing::UnusedLoopbackPort()), true},
        {"reset", "https://127.0.0.1:" + std::to_string(resetting.Port()), true},
        {"time-out", "https://127.0.0.1:" + std::to_string(silent.Port()), true},
        {"5xx with JSON body", "https://127.0.0.1:" + std::to_string(failing.Port()), false},
        {"bad certificate", untrusted->BaseUrl(), true},
        // The upload is answered; the login reply is cut short.
        {"truncated body", "https://127.0.0.1:" + std::to_string(failing.Port()), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PointAt(c.base);
        if (c.dropSnapshots) {
            // Nothing to upload: the login request itself meets the cut reply.
            for (const auto& s : Snapshots()) fs::rename(s, root_ / s.filename());
        }
        Outcome o;
        ASSERT_TRUE(Finish(dm_->Login(), o));
        EXPECT_FALSE(o.completed);
        if (c.network) {
            EXPECT_TRUE(Is<Tarvel::NotNetworkException>(o.error)) << Describe(o.error);
        } else {
            ASSERT_TRUE(Is<Tarvel::BadAccessException>(o.error)) << Describe(o.error);
            // Rethrown to read the texts, which must be those from the JSON body of the 503 and
            // not a general message.
            try {
                std::rethrow_exception(o.error);
            } catch (const Tarvel::BaseException& e) {
                EXPECT_EQ(e.Title(), "メンテナンス中");
                EXPECT_EQ(e.Message(), "ただいまメンテナンス中です。");
            }
        }
        EXPECT_EQ(FileBytes(::Data::User::UserPath()), file);
        EXPECT_EQ(dm_->Owner->Coin().Value(), 999);
        // The mark of a running login has to be gone after a failure, or the next attempt could be
        // taken for a duplicate.
        EXPECT_FALSE(dm_->IsProcessed("Login"));
        // In the last case the folder was emptied on purpose, so there is nothing to compare.
        if (!c.dropSnapshots) {
            EXPECT_EQ(Snapshots(), pending);
        }
    }
    // The real server again: the kept change goes up with the next login.
    for (const auto& s : pending)
        if (!fs::exists(s)) fs::rename(root_ / s.filename(), s);
    PointAt(server_->BaseUrl());
    LogIn();
    // The change has outlasted six failed logins and reaches the server with its value intact.
    EXPECT_EQ(ServerCopy(dm_->Owner->UUID().str())->Coin().Value(), 999);
    silent.Stop();
}

// What the transport hands the certificate check, and a check that refuses.
class RecordingVerifier final : public platform::net::ICertificateVerifier {
  public:
    bool answer = true;
    bool IsValid(const platform::net::PeerCertificates& peer) const override {
        std::lock_guard lock(mu_);
        // Recorded before the decision, so refused peers appear in the list as well.
        seen_.push_back(peer);
        // The real check still has to agree, so this class can refuse more than it does but never
        // accept more.
        return answer && Tarvel::NetworkManager::CertificateVerifye().IsValid(peer);
    }
    std::vector<platform::net::PeerCertificates> Seen() const {
        std::lock_guard lock(mu_);
        return seen_;
    }

  private:
    // IsValid() is const, yet it records, so both members are mutable; the lock covers calls from
    // network threads while the test reads.
    mutable std::mutex mu_;
    mutable std::vector<platform::net::PeerCertificates> seen_;
};

TEST_F(LoopbackTest, EveryNewConnectionConsultsTheCertificateCheck) {
    Tarvel::NetworkManager::Instance().Ping();  // its creation installs the check
    const auto installed = platform::net::DefaultCertificateVerifier();
    ASSERT_NE(dynamic_cast<const Tarvel::NetworkManager::CertificateVerifye*>(installed.get()),
              nullptr);
    using Peer = platform::net::PeerCertificates;
    const Tarvel::NetworkManager::CertificateVerifye check;
    // Both flags have to be true, and either one being false is enough for a refusal. The empty
    // certificate list does not matter to this check.
    EXPECT_TRUE(check.IsValid(Peer{"127.0.0.1", {}, true, true}));
    EXPECT_FALSE(check.IsValid(Peer{"127.0.0.1", {}, true, false}));
    EXPECT_FALSE(check.IsValid(Peer{"127.0.0.1", {}, false, true}));

    auto recorder = std::make_shared<RecordingVerifier>();
    // The default check is shared by the whole process, so the installed one is put back at the
    // end of the test.
    platform::net::SetDefaultCertificateVerifier(recorder);
    // Another server means another port, so no connection kept open from earlier can be reused and
    // a handshake has to take place.
    auto second = StartServer("server");  // a new connection
    PointAt(second->BaseUrl());
    LogIn();
    const auto seen = recorder->Seen();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].host, "127.0.0.1");
    EXPECT_TRUE(seen[0].chainValid && seen[0].hostValid);
    EXPECT_GE(seen[0].chainPem.size(), 2u);  // the leaf and the root
    // rfind with position 0 tests for a prefix: the first entry must begin as PEM text.
    EXPECT_EQ(seen[0].chainPem[0].rfind("-----BEGIN CERTIFICATE-----", 0), 0u);

    // A check that refuses ends the connection: the request fails as a
    // network error.
    recorder->answer = false;
    // Again a new port, because the changed answer takes effect only when a connection is made.
    auto third = StartServer("server");
    PointAt(third->BaseUrl());
    Outcome o;
    ASSERT_TRUE(Finish(dm_->Login(), o));
    EXPECT_TRUE(Is<Tarvel::NotNetworkException>(o.error)) << Describe(o.error);
    platform::net::SetDefaultCertificateVerifier(installed);
}

}  // namespace
}  // namespace coretest
