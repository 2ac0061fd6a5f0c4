// Farm visits against the stand-in server over real HTTPS on the loopback
// interface: enter a followed player's farm, follow and like there, go home;
// a play scenario's neighbour made through the server's API.
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "PanelScreenFixture.h"
#include "foundation/Config.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TestCertificates.h"
#include "platform/rx/Scheduler.h"
#include "tests/ui/LoopbackServer.h"
#include "tools/play/Driver.h"
#include "tools/server/GameServer.h"
#include "ui/framework/Find.h"
#include "ui/framework/cells/FarmCells.h"

namespace Tarvel::UI::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Plays farm visits end to end: a game server runs inside the test process, the client's config
// and transport are turned to it, and the farm screen is driven by real requests. Both tests
// register players first, give the own user the identity the server returned, and then build the
// screen. Replies are delivered while frames run, so waiting means turning the engine's frame
// loop, not blocking. Config, transports and frame rate are process-wide, so the fixture puts them
// back for the tests that follow.
constexpr const char* kApiKey = "visit-test-key-0123456789abcdefg";

// An ofstream does not create folders, so the parents are made first. The stream is a temporary:
// it is flushed and closed by the end of the statement, and the file can be read right after.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class VisitServerTest : public FarmRecordTest {
  protected:
    // The manifest is written before the server is built over its folder, and the client is
    // pointed at BaseUrl() only after Start(). Server, client config and login request share one
    // key, which has to agree.
    void SetUp() override {
        FarmRecordTest::SetUp();
        using namespace platform;
        frameRate_ = engine::Engine::TargetFrameRate();
        engine::Engine::SetTargetFrameRate(1000);  // game time about as fast as real time
        root_ = folder_.path() / "server";
        ca_ = std::make_unique<net::TestCertificateAuthority>("Tarvel Visit CA");
        WriteText(root_ / "content/manifest.json", R"({"entries":[]})");
        const Server::ServerConfig c = LoopbackServerConfig(root_, *ca_, kApiKey, 2);
        server_ = std::make_unique<Server::GameServer>(c);
        server_->Start();
        PointClientAt(root_, server_->BaseUrl(), kApiKey);
        previousNet_ = net::CurrentTransport();
        client_ = LoopbackHttpClient(root_);
        net::InstallTransport(client_);
        previousHttp_ = ObservableHttp::SetTransport(nullptr);
    }
    // Frames run first so that queued work can finish while client and server still exist. The
    // saved transports go back in before client_ is released, and the client goes before the
    // server it talks to.
    void TearDown() override {
        Pump(5);
        ObservableHttp::SetTransport(previousHttp_);
        platform::net::InstallTransport(previousNet_);
        client_.reset();
        server_.reset();
        Config::Instance().Reload();
        platform::engine::Engine::SetTargetFrameRate(frameRate_);
        FarmRecordTest::TearDown();
    }

    // Registers a player with the server and returns the stored record.
    std::shared_ptr<::Data::User> Register(const std::string& name) {
        auto u = std::make_shared<::Data::User>();
        u->SetName(String(name));
        u->SetLv(Level(12));
        platform::net::HttpRequest r = LoginRequest(server_->ApiUrl(), kApiKey, *u);
        std::promise<platform::net::HttpResponse> done;
        auto reply = done.get_future();
        // The callback holds a reference to the local promise, so this function must not return
        // before the reply is in.
        client_->Send(std::move(r),
                      [&done](const platform::net::HttpResponse& res) { done.set_value(res); });
        // The completion arrives through the main-thread queue.
        for (int i = 0; i < 5000 && reply.wait_for(1ms) != std::future_status::ready; ++i)
            platform::engine::Engine::Frame();
        const auto res = reply.get();
        EXPECT_TRUE(res.IsSuccess()) << res.BodyText();
        return ::Data::User::Deserialize(res.body, false);
    }
    // Waiting for the pool before each frame lets results that workers queue for the main thread
    // be picked up by that same frame. The wait for the pool is limited to five seconds per frame.
    static void Pump(int frames) {
        for (int i = 0; i < frames; ++i) {
            platform::rx::Scheduler::WorkerPool().WaitIdle(std::chrono::seconds(5));
            platform::engine::Engine::Frame();
        }
    }
    // For conditions that depend on a network reply, where no fixed number of frames is enough.
    // The condition is tested before the deadline, and after 20 seconds the result is false, so
    // the caller's assertion fails instead of the test hanging.
    static bool PumpUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Pump(1);
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    std::unique_ptr<Server::GameServer> server_;
    std::shared_ptr<platform::net::HttpClient> client_;

  private:
    fs::path root_;
    std::unique_ptr<platform::net::TestCertificateAuthority> ca_;
    std::shared_ptr<platform::net::IHttpTransport> previousNet_;
    ObservableHttp::Transport previousHttp_;
    int frameRate_ = 30;
};

TEST_F(VisitServerTest, EnterFollowLikeAndGoHome) {
    auto me = Register("わたし");
    // The name carries label markup on purpose: the visit bar must show the escaped text, not a
    // bold name.
    auto ann = Register("[b]アン[/b]");
    ASSERT_TRUE(me && ann);
    DataManager::isLoad = true;
    own->SetId(me->Id());
    own->SetUUID(me->UUID());
    DataManager::isLoad = false;
    own->SetLv(Level(12));

    auto* o = platform::engine::Engine::CreateObject("MapUI");
    auto* farm = o->AddComponent<PanelScreen>();
    Pump(2);
    bool visited = false;
    farm->Friends().changeUser(ann->Id(), [&] { visited = true; });
    ASSERT_TRUE(PumpUntil([&] { return visited; }));
    EXPECT_FALSE(DataManager::IsOwner);
    ASSERT_TRUE(DataManager::Instance().Other);
    EXPECT_EQ(DataManager::Instance().Other->Id(), ann->Id());
    auto* bar = farm->Object().Find("Panel/Other");
    ASSERT_TRUE(bar && bar->ActiveSelf());
    EXPECT_EQ(TextOf(*bar, "Title/Name"), platform::widgets::Label::Escape("[b]アン[/b]"));

    farm->Friends().FollowVisited();
    // Checked without pumping a frame: the follow must be visible locally as soon as the call
    // returns.
    EXPECT_TRUE(Cells::Friend::IsFollowed(ann->Id()));

    farm->Friends().LikeVisited();
    // The like counts once the request has come back, so this waits. Ann is newly registered, so
    // this first like makes her label read 1.
    ASSERT_TRUE(PumpUntil([&] { return own->ExecLike() == 1; }));
    EXPECT_EQ(TextOf(*bar, "Like/Label"), "1");

    farm->Friends().GoHome();
    ASSERT_TRUE(PumpUntil([&] { return DataManager::IsOwner; }));
    Pump(3);
    EXPECT_FALSE(bar->ActiveSelf());
    EXPECT_FALSE(DataManager::Instance().Other);
}

// The neighbour of a play scenario: registered and uploaded through the
// server's API, then followed by the own player. The snapshot the follow keeps
// is the server's summary, so the level made it to the server; a visit
// shows the goods.
TEST_F(VisitServerTest, APlayScenarioSeedsAFollowedNeighbourThroughTheServer) {
    auto me = Register("わたし");
    ASSERT_TRUE(me);
    DataManager::isLoad = true;
    own->SetId(me->Id());
    own->SetUUID(me->UUID());
    DataManager::isLoad = false;
    // Read before the driver exists and put back after its block has ended, so a mode the driver
    // sets while it is built, run or destroyed does not carry over into the visit below.
    const auto mode = platform::rx::Scheduler::WorkerPool().Mode();
    {
        tarvel_play::DriverOptions o;
        o.out = folder_.path() / "play";
        o.startTime = kNow;
        tarvel_play::Driver driver(o, client_);
        driver.Run(tarvel_play::ParseScenario(nlohmann::json::parse(R"({"steps": [
            {"name": "neighbour", "do": "seed_player", "player": "アン", "farm": "アン農園",
             "level": 10, "wagon": [{"code": "apple", "count": 2, "price": 7},
                                    {"code": "milk", "count": 1, "price": 20}],
             "follow": true}]})")));
    }
    platform::rx::Scheduler::WorkerPool().SetMode(mode);

    ASSERT_TRUE(own->Follows());
    ASSERT_EQ(own->Follows()->Count(), 1);
    const auto seen = own->Follows()->Get(0).User();
    ASSERT_TRUE(seen);
    // The neighbour is registered after the own player, so its id must be the higher one.
    EXPECT_GT(seen->Id(), me->Id());
    EXPECT_EQ(seen->Name().str(), "アン");
    EXPECT_EQ(seen->NickName().str(), "アン農園");
    EXPECT_EQ(seen->Lv().Lv, 10);
    EXPECT_TRUE(seen->UUID().IsNullOrEmpty());
    // The follow keeps the public summary only; the goods are seen on a visit.
    EXPECT_FALSE(seen->Wagon() && seen->Wagon()->Count() > 0);

    own->SetLv(Level(12));
    auto* o = platform::engine::Engine::CreateObject("MapUI");
    auto* farm = o->AddComponent<PanelScreen>();
    Pump(2);
    bool visited = false;
    farm->Friends().changeUser(seen->Id(), [&] { visited = true; });
    ASSERT_TRUE(PumpUntil([&] { return visited; }));
    const auto other = DataManager::Instance().Other;
    ASSERT_TRUE(other && other->Wagon());
    ASSERT_EQ(other->Wagon()->Count(), 2);
    const ::Data::Wagon apple = other->Wagon()->Get(0), milk = other->Wagon()->Get(1);
    EXPECT_EQ(apple.Code.str(), "apple");
    EXPECT_EQ(apple.Count, 2);
    // Coin is the price of one piece: the scenario's 2 apples at 7 keep 7 here, not 14.
    EXPECT_EQ(apple.Coin, 7);
    EXPECT_EQ(apple.State, ::Data::WagonState::Shipping);
    EXPECT_EQ(milk.Code.str(), "milk");
    EXPECT_EQ(milk.Sale(), 20);
}

}  // namespace
}  // namespace Tarvel::UI::testing
