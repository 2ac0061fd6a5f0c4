/*
 * Runs a GameServer over HTTPS on loopback for each test and gives the tests requests, record
 * builders and a row count to check it with. Suite set-up writes the certificates and content
 * folder under a per-process temp folder; each test keeps its own data folder there. SetUp fills
 * config_ and calls Restart, which starts the server first because the client needs the port it
 * reports. Get, Post and Raw turn the HTTP result into a Reply, and Register, Upload, LogIn and
 * Sync build on them, exchanging whole serialized User records.
 */
#include "tests/server/ServerFixture.h"

#include <sqlite3.h>
#include <unistd.h>

#include <csignal>
#include <fstream>

#include <nlohmann/json.hpp>

#include "serialization/Serializer.h"
#include "serialization/Services.h"

namespace servertest {

namespace fs = std::filesystem;

fs::path ServerFixture::root_;
Tarvel::Server::TestCaFiles ServerFixture::ca_;

std::string EncodePost(std::int64_t seller, std::int32_t index) {
    Data::Post post;
    post.UserId = seller;
    post.Index = index;
    const Bytes b = Tarvel::MessagePackSerializer::Serialize(post);
    return std::string(b.begin(), b.end());
}

// The coin argument is the price of one piece: 5 wheat at 20 cost the buyer 100.
Data::Wagon OnSale(const char* code, std::int64_t count, std::int64_t coin) {
    Data::Wagon w;
    w.Id = "wagon-1";
    w.Code = code;
    w.Count = count;
    w.Coin = coin;
    w.CreatedTime = 1'700'000'000;
    w.State = Data::WagonState::Shipping;
    return w;
}

void Stock(const UserPtr& u, const char* code, std::int64_t count) {
    Data::UserItem item;
    item.Id = std::string("id-") + code;
    item.Code = code;
    item.Count = count;
    u->Item()->Add(code, item);
}

// Parsing runs with exceptions off, so an empty or MessagePack body yields a discarded value,
// which is no object, and the result is -1. A "code" that is present must be numeric, since
// get<int> throws on a string.
int Reply::code() const {
    const auto j = nlohmann::json::parse(body, nullptr, false);
    return j.is_object() && j.contains("code") ? j["code"].get<int>() : -1;
}

namespace {

template <class T>
void WriteTable(const fs::path& path, const std::vector<T>& rows) {
    // An ofstream does not create missing folders, so this has to come first.
    fs::create_directories(path.parent_path());
    const auto bytes = Tarvel::LZ4MessagePackSerializer::Serialize(Tarvel::MakeArray(rows));
    // The temporary stream closes at the end of the statement, so the file is complete when the
    // function returns.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

Data::Item MakeItem(const char* code, Data::SaveCategory save) {
    Data::Item i;
    i.Code = code;
    i.Name = code;
    i.SaveCategory = save;
    return i;
}

Data::Gacha MakeGacha(Data::GachaCategory c, const char* code, std::int64_t rate,
                      std::int64_t chapter = 0) {
    Data::Gacha g;
    g.Category = c;
    g.Code = code;
    g.Rate = rate;
    g.ChapterId = chapter;
    g.Sub.Code = "coin";
    g.Sub.Count = 100;
    return g;
}

// The content a test server reads: items, gacha tables, a login bonus, a
// manifest and a banner list.
void WriteContent(const fs::path& dir) {
    using SC = Data::SaveCategory;
    // One item per storage kind: trades can put wheat in the silo and milk in the warehouse, while
    // bench has no place in either and its trade is refused.
    WriteTable(dir / "tables/shop.bytes",
               std::vector<Data::Item>{MakeItem("wheat", SC::Silo), MakeItem("milk", SC::Warehouse),
                                       MakeItem("bench", SC::Shop)});
    using GC = Data::GachaCategory;
    WriteTable(dir / "tables/gacha/Deco.bytes",
               std::vector<Data::Gacha>{MakeGacha(GC::Deco, "deco_lamp", 3),
                                        MakeGacha(GC::Deco, "deco_fence", 1)});
    WriteTable(dir / "tables/gacha/Story.bytes",
               std::vector<Data::Gacha>{MakeGacha(GC::Story, "story_a", 1, 2001)});
    std::vector<Data::Bonus> days;
    // Days 1 to 3 give 100, 200 and 300 coins, so a test can tell from the count alone which day
    // was granted.
    for (int d = 1; d <= 3; ++d) {
        Data::Bonus b;
        b.Category = Data::BonusCategory::Normal;
        b.Day = static_cast<std::int16_t>(d);
        b.Present = Tarvel::MakeArray(std::vector<Data::Gift>{Data::Gift{"coin", 100 * d, 0, 0}});
        days.push_back(b);
    }
    WriteTable(dir / "tables/loginbonus.bytes", days);
    std::ofstream(dir / "tables/starter.json")
        << R"({"Options": [{"Code": "Pay", "Flag": false}, {"Code": "Grid", "Flag": false}]})";
    // A request for chapter 1001 is expected to return k0 (chapter 0, common) and k1; the 2001
    // entries show that other chapters stay out.
    std::ofstream(dir / "manifest.json") << R"({"entries":[
      {"chapter":0,"version":1,"category":0,"key":"k0","file":"assets/k0"},
      {"chapter":1001,"version":2,"category":2,"key":"k1","file":"assets/k1"},
      {"chapter":2001,"version":1,"category":1,"key":"k2","file":"assets/k2"},
      {"chapter":2001,"version":1,"category":1,"key":"k3","file":"assets/k3",
       "name":"Hero/mio.bytes"}]})";
    fs::create_directories(dir / "banner");
    Data::Banner banner;
    banner.Url = "https://example.invalid/b.png";
    // The second banner has a relative address, which the server is expected to complete with its
    // base URL, while the absolute one goes out unchanged. Tests read them by position.
    Data::Banner relative;
    relative.Url = "banner/b.png";
    const auto bytes =
        Tarvel::MessagePackSerializer::Serialize(Tarvel::MakeArray(std::vector{banner, relative}));
    std::ofstream(dir / "banner/banners.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    // Lies one level above the content folder, so a path climbing out with ".." points at a real
    // file and a 404 cannot merely mean that nothing was there.
    std::ofstream(dir.parent_path() / "outside.txt") << "not content";
}

}  // namespace

void ServerFixture::SetUpTestSuite() {
    // The test's clients write bodies the server refuses and closes on; a
    // write to that closed socket must fail, not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    Tarvel::Formatters::InstallServices();
    // The process id keeps test programs running at the same time out of each other's folders.
    root_ = fs::temp_directory_path() / ("tarvel-server-test-" + std::to_string(::getpid()));
    fs::create_directories(root_);
    ca_ = Tarvel::Server::MakeTestCa(root_ / "ca");
    WriteContent(root_ / "content");
}

void ServerFixture::TearDownTestSuite() {
    fs::remove_all(root_);
}

void ServerFixture::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = root_ / (std::string(info->test_suite_name()) + "." + info->name());
    fs::remove_all(dir_);
    // Stands at 22:13:20 UTC, in milliseconds. Tests that step over the 18:00 UTC day change count
    // from this time, so moving it breaks their sums.
    clockMs_ = std::make_shared<std::atomic<std::int64_t>>(1'700'000'000'000LL);
    config_.address = "127.0.0.1";
    // Port 0 lets the system pick a free port; Start returns the one chosen.
    config_.port = 0;
    config_.dataFolder = (dir_ / "data").string();
    config_.contentFolder = (root_ / "content").string();
    config_.apiKey = kApiKey;
    config_.certFile = ca_.serverCert.string();
    config_.keyFile = ca_.serverKey.string();
    config_.threads = 4;
    // 65536 bytes; the body limit test sends twice that and expects 413.
    config_.maxBody = 64 * 1024;
    config_.seed = 7;
    // The lambda holds its own shared pointer to the clock rather than the fixture. The value is
    // atomic, so a test can move the time while server threads read it.
    auto clock = clockMs_;
    config_.nowMillis = [clock] { return clock->load(); };
    Restart();
}

void ServerFixture::Restart() {
    // The old server is destroyed before the new one is built, because both use the same data
    // folder; assigning the new one directly would let them overlap.
    http_.reset();
    server_.reset();
    server_ = std::make_unique<Tarvel::Server::GameServer>(config_);
    const int port = server_->Start();
    http_ = std::make_unique<httplib::SSLClient>("127.0.0.1", port);
    http_->set_ca_cert_path(ca_.caCert.c_str());
    http_->enable_server_certificate_verification(true);
    http_->set_read_timeout(5, 0);
}

void ServerFixture::TearDown() {
    http_.reset();
    // The server goes before its data folder is deleted.
    server_.reset();
    fs::remove_all(dir_);
}

namespace {
// Any negative ticks value selects the fixed stamp, so a test that wants to send a negative or
// malformed stamp has to build its headers itself.
httplib::Headers HeaderSet(const std::string& key, const std::string& uuid, std::int64_t ticks) {
    return {{"X-TARVEL-KEY", key},
            {"X-TARVEL-UUID", uuid},
            {"X-TARVEL-TICKS", std::to_string(ticks < 0 ? 638000000000000000LL : ticks)},
            {"X-TARVEL-PLATFORM", "LinuxPlayer"},
            {"X-TARVEL-VERSION", "1.0.0"},
            {"X-TARVEL-LANGUAGE", "Japanese"}};
}

Reply ToReply(const httplib::Result& r) {
    // Without a response the Reply keeps status 0 and an empty body, so code() gives -1.
    if (!r) return {};
    return Reply{r->status, r->body};
}
}  // namespace

Reply ServerFixture::Get(const std::string& path, const std::string& uuid, const std::string& key) {
    return ToReply(http_->Get(("/api/1.0/users/" + path).c_str(), HeaderSet(key, uuid, -1)));
}

Reply ServerFixture::Post(const std::string& path, const std::string& uuid, const std::string& body,
                          std::int64_t ticks, const std::string& key) {
    return ToReply(http_->Post(("/api/1.0/users/" + path).c_str(), HeaderSet(key, uuid, ticks),
                               body, "application/octet-stream"));
}

Reply ServerFixture::Raw(const std::string& path) {
    return ToReply(http_->Get(path.c_str()));
}

// Tests calculate with these amounts: of 2000 gems (500 paid, 1500 free) a ten-draw leaves 200 and
// a single draw then leaves 0, and 46 wheat plus 5 exceeds the silo's 50.
UserPtr ServerFixture::FreshRecord(const std::string& name) {
    auto u = std::make_shared<Data::User>();
    u->SetName(name);
    u->SetNickName("はたけ屋");
    Data::Property coin;
    coin.SetNonPurchase(1000);
    u->SetCoin(coin);
    Data::Property gem;
    gem.SetPurchase(500);
    gem.SetNonPurchase(1500);
    u->SetGem(gem);
    u->SetMaxSilo(50);
    u->SetMaxWarehouse(50);
    u->SetItem(std::make_shared<Data::User::ItemDictionary>());
    u->SetWagon(std::make_shared<Data::User::WagonList>());
    u->SetPresent(std::make_shared<Data::User::PresentList>());
    u->SetFollows(std::make_shared<Data::User::FriendList>());
    u->SetReader(std::make_shared<Data::User::ReaderDictionary>());
    return u;
}

UserPtr ServerFixture::Decode(const std::string& body) {
    const Bytes b(body.begin(), body.end());
    return Data::User::Deserialize(b, false);
}

// The empty UUID makes the server create a player. The client keeps the record from the reply, not
// the one sent, because only that one carries the assigned id, UUID and transfer code.
Client ServerFixture::Register(const std::string& name) {
    const UserPtr u = FreshRecord(name);
    const Reply r = Post("login", "", Str(u->SizedByteArray()));
    EXPECT_EQ(r.status, 200) << r.body;
    Client c;
    c.record = Decode(r.body);
    c.uuid = c.record->UUID().str();
    c.id = c.record->Id();
    return c;
}

// Ticks must rise with each upload of a player. A repeated stamp is also answered with 200 but not
// stored, so this check would pass with the change lost. A failed ASSERT leaves only this method,
// and the calling test runs on.
void ServerFixture::Upload(const Client& c, std::int64_t ticks) {
    const Reply r = Post("update/Coin", c.uuid, Str(c.record->SizedByteArray()), ticks);
    ASSERT_EQ(r.status, 200) << r.body;
}

// Uses EXPECT because ASSERT needs a void function; a refused login gives null.
UserPtr ServerFixture::LogIn(const Client& c) {
    const Reply r = Post("login", c.uuid, Str(c.record->SizedByteArray()));
    EXPECT_EQ(r.status, 200) << r.body;
    return r.status == 200 ? Decode(r.body) : nullptr;
}

UserPtr ServerFixture::Sync(const Client& c) {
    const Reply r = Get("sync", c.uuid);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.status == 200 ? Decode(r.body) : nullptr;
}

// Reads the server's database through a separate read-only connection while the server runs. If
// the query fails, for example on a misspelled table name, the result is -1, so it cannot pass for
// an empty table.
std::int64_t ServerFixture::Rows(const char* table) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(server_->DatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    // Table names come from the tests' own literals.
    const std::string sql = std::string("SELECT count(*) FROM ") + table;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr);
    std::int64_t n = -1;
    if (s && sqlite3_step(s) == SQLITE_ROW) n = sqlite3_column_int64(s, 0);
    // The statement must be finalized before the close, which otherwise fails as busy; finalizing
    // null does nothing.
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
}

}  // namespace servertest
