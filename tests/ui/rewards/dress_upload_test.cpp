// A wardrobe purchase sends the avatar's picture to the stand-in server over
// real HTTPS on the loopback interface: the snapshot camera of the shipped
// wardrobe scene (read from the built content) draws the dressed avatar, the
// wardrobe's upload sends it, and the server serves it at the player's
// picture address.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <nlohmann/json.hpp>

#include "RewardFixture.h"
#include "core/assets/AssetManager.h"
#include "data/DataExAvatar.h"
#include "foundation/Config.h"
#include "map/actors/Snapshot.h"
#include "platform/engine/Bundle.h"
#include "platform/engine/Template.h"
#include "platform/engine/Texture.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TestCertificates.h"
#include "platform/render/RenderList.h"
#include "platform/rx/Scheduler.h"
#include "platform/widgets/TextureWidget.h"
#include "tests/ui/LoopbackServer.h"
#include "tools/server/GameServer.h"
#include "ui/framework/screens/SettingDialogs.h"
#include "ui/story/rewards/DressUI.h"

namespace Tarvel::UI::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The server's configuration, the client's settings and the login request all take this one key,
// so they have to agree.
constexpr const char* kApiKey = "dress-upload-key-0123456789abcdef";

// Joins three real pieces in one process: the wardrobe's upload, the HTTP client and the game
// server. SetUp fills the asset cache, starts the server and installs the client; TearDown puts
// back the process-wide settings it replaced. Replies and pictures need frames to run, so tests
// move time on with Pump or Send rather than just waiting.
class DressUploadTest : public RewardTest {
  protected:
    void SetUp() override {
        RewardTest::SetUp();
        RegisterSettingDialogs();
        // The wardrobe's own upload, with the fixture's other services.
        const ScreenServices fixture = ScreenServices::Get();
        // Registration overwrites the service table, so the fixture's table was copied first. Only
        // the upload function is carried over; the other services go back to the fixture's.
        RegisterRewardScreens();
        const auto upload = ScreenServices::Get().UploadAvatar;
        ScreenServices::Get() = fixture;
        ScreenServices::Get().UploadAvatar = upload;

        for (const char* code : {"hair_b", "dress_overall"}) {
            // The first letter picks the category: hair_b becomes Hair and dress_overall becomes
            // Dress.
            items.push_back(TarvelTest::MakeItem(
                code, code[0] == 'h' ? ItemCategory::Hair : ItemCategory::Dress));
            items.back().Coin = 100;
            items.back().IsVisible = true;
            items.back().Levels = MakeArray<Data::ItemLevel>({{0, 0}});
        }
        DataManager::SetItems(items);
        user->SetCoin(TarvelTest::Amount(0, 500));
        // The owner is global to the process, so the earlier one is kept for TearDown to restore.
        savedOwner_ = DataManager::Instance().Owner;
        DataManager::Instance().Owner = user;

        // The shipped wardrobe scene and the avatar's skeleton, from the
        // built content into this test's asset cache.
        const fs::path content = fs::path(TARVEL_BINARY_DIR) / "content/assets";
        const fs::path cache = platform::engine::Application::TemporaryCacheFolder();
        fs::create_directories(cache);
        for (const char* name : {"Dress.scene", "Map/player.spriteatlas"}) {
            // Built content is stored under the signed form of its name, and the copy keeps that
            // key as its file name, so the cache has the same layout.
            const std::string key = AssetManager::SignText(name);
            ASSERT_TRUE(fs::exists(content / key)) << "build the content first: " << name;
            fs::copy_file(content / key, cache / key, fs::copy_options::overwrite_existing);
        }
        // The overalls' part pictures, which dress the avatar when tried on.
        std::ifstream file(fs::path(TARVEL_BINARY_DIR) / "content/manifest.json");
        const auto manifest = nlohmann::json::parse(file);
        // The part pictures are found by name but stored by key, hence the way through the
        // manifest. An entry without a name reads as empty text and is passed over.
        for (const auto& e : manifest.at("entries"))
            if (e.value("name", "").starts_with("avatar/dress_overall_"))
                fs::copy_file(content / e.at("key").get<std::string>(),
                              cache / e.at("key").get<std::string>(),
                              fs::copy_options::overwrite_existing);

        using namespace platform;
        frameRate_ = engine::Engine::TargetFrameRate();
        engine::Engine::SetTargetFrameRate(1000);
        root_ = folder.path() / "server";
        ca_ = std::make_unique<net::TestCertificateAuthority>("Tarvel Dress CA");
        // The server gets a manifest with no entries; the scene and pictures this test needs are
        // read from the asset cache instead.
        WriteTextFile(root_ / "content/manifest.json", R"({"entries":[]})");
        server_ =
            std::make_unique<Server::GameServer>(LoopbackServerConfig(root_, *ca_, kApiKey, 2));
        server_->Start();
        // Comes after Start, so the address handed to the client is that of a running server.
        PointClientAt(root_, server_->BaseUrl(), kApiKey);
        previousNet_ = net::CurrentTransport();
        client_ = LoopbackHttpClient(root_);
        net::InstallTransport(client_);
        // SetTransport hands back the transport it replaces, which TearDown needs.
        previousHttp_ = ObservableHttp::SetTransport(nullptr);
        render::RenderServer::Reset();
        render::RenderServer::Install();
    }
    void TearDown() override {
        // Lets background work finish while the client and server still exist. The order after it
        // matters too: the old transports return before the client is released, and the client
        // goes before the server it talks to.
        Pump(3);
        platform::render::RenderServer::Reset();
        ObservableHttp::SetTransport(previousHttp_);
        platform::net::InstallTransport(previousNet_);
        client_.reset();
        server_.reset();
        // Reads the configuration again, so the loopback address and key do not carry over into
        // the next test.
        Config::Instance().Reload();
        platform::engine::Engine::SetTargetFrameRate(frameRate_);
        DataManager::Instance().Owner = savedOwner_;
        AssetManager::Destroy();
        RewardTest::TearDown();
    }

    // Turns the asynchronous client into a blocking call. Each round waits up to 1 ms for the
    // reply and then runs a frame, so that work tied to the main loop goes on meanwhile. The
    // callback refers to the local promise; that holds because get() does not return before the
    // promise has its value.
    platform::net::HttpResponse Send(platform::net::HttpRequest r) {
        std::promise<platform::net::HttpResponse> done;
        auto reply = done.get_future();
        client_->Send(std::move(r),
                      [&done](const platform::net::HttpResponse& res) { done.set_value(res); });
        for (int i = 0; i < 5000 && reply.wait_for(1ms) != std::future_status::ready; ++i)
            platform::engine::Engine::Frame();
        return reply.get();
    }
    // Registers the own player with the server (users/login) and takes its id.
    void Register() {
        const auto res = Send(LoginRequest(server_->ApiUrl(), kApiKey, *user));
        ASSERT_TRUE(res.IsSuccess()) << res.BodyText();
        const auto stored = ::Data::User::Deserialize(res.body, false);
        ASSERT_TRUE(stored);
        // The flag is up only while the server's id and UUID are written to the player, and is
        // lowered before anything else uses the player.
        DataManager::isLoad = true;
        user->SetId(stored->Id());
        user->SetUUID(stored->UUID());
        DataManager::isLoad = false;
    }
    // The snapshot object of the shipped wardrobe scene (its second root).
    MapObjects::Snapshot* LoadSnapshot() {
        // Needs Dress.scene in the cache, where SetUp has copied it. Only the node named Snapshot
        // is instantiated, not the rest of the scene; null comes back if the text or the node is
        // absent.
        const auto bundle =
            platform::engine::Bundle::Open(AssetManager::ScenePath(SceneName::Dress));
        const auto text = bundle->Load<platform::engine::TextAsset>("Scenes/Dress.scene");
        if (!text) return nullptr;
        const auto scene = nlohmann::json::parse(text->Text());
        for (const auto& node : scene)
            if (node.value("name", "") == "Snapshot")
                if (auto* o =
                        platform::engine::Template::FromJson(node, "Dress.scene")->Instantiate())
                    return o->GetComponent<MapObjects::Snapshot>();
        return nullptr;
    }
    // Waiting for the workers before each frame, for at most five seconds, lets that frame pick up
    // what they have finished. One frame may start new background work, which is why callers ask
    // for two or three.
    static void Pump(int frames) {
        for (int i = 0; i < frames; ++i) {
            platform::rx::Scheduler::WorkerPool().WaitIdle(std::chrono::seconds(5));
            platform::engine::Engine::Frame();
        }
    }

    std::unique_ptr<Server::GameServer> server_;
    // Shared, because the installed transport refers to the same client.
    std::shared_ptr<platform::net::HttpClient> client_;
    fs::path root_;
    std::unique_ptr<platform::net::TestCertificateAuthority> ca_;
    std::shared_ptr<platform::net::IHttpTransport> previousNet_;
    ObservableHttp::Transport previousHttp_;
    std::shared_ptr<Data::User> savedOwner_;
    int frameRate_ = 30;
};

// The screen shows what the snapshot camera draws of its avatar; a tried-on
// item dresses that avatar at once, and closing the question undoes it.
TEST_F(DressUploadTest, TheScreenShowsTheAvatarWithTheItemTriedOn) {
    // The snapshot has to exist before the screen is made, since the screen shows the target of
    // this camera.
    auto* snapshot = LoadSnapshot();
    ASSERT_NE(snapshot, nullptr);
    auto* ui = MakeLayoutScreen<DressUI>("DressUI");
    Pump(3);
    const auto* shown =
        ui->Object().Find("User/player")->GetComponent<platform::widgets::TextureWidget>();
    ASSERT_NE(shown, nullptr);
    // Both sides must be the very same texture, so whatever the camera draws next appears on the
    // screen without a copy.
    EXPECT_EQ(shown->Texture(), snapshot->GetCamera()->TargetTexture()->ColorTexture());

    // The picture before the trial is the yardstick for both later checks: it must differ with the
    // dress on and match exactly once the dress is off again.
    const auto worn = snapshot->Capture();
    TurnOn(ui->Object(), "Panel/Nav/Tab/Dress");
    Pump(3);
    Tap(*ui->Object().Find("Panel/Nav/Content/Scroll View/Grid/dress_overall"), "");
    Settle();
    Pump(2);
    EXPECT_NE(snapshot->Capture(), worn);
    auto* dialog = ui->GetDialog<AvatarDialog>();
    ASSERT_TRUE(dialog && dialog->Object().ActiveSelf());
    // Closes without OnSubmit, which is the way to decline: the trial is undone and no item is
    // counted.
    dialog->Close();
    Settle();
    Pump(2);
    EXPECT_EQ(snapshot->Capture(), worn);
    EXPECT_EQ(user->GetItemCount("dress_overall"), 0);
}

TEST_F(DressUploadTest, BuyingAPartUploadsTheSnapshotToTheServer) {
    // The picture address is built from the player, so the player needs the server's id before
    // anything is uploaded.
    Register();
    auto* snapshot = LoadSnapshot();
    ASSERT_NE(snapshot, nullptr);
    ASSERT_EQ(MapObjects::Snapshot::Instance(), snapshot);
    auto* ui = MakeLayoutScreen<DressUI>("DressUI");
    Pump(3);  // the snapshot dresses its avatar and draws it

    platform::engine::SceneObject* cell = nullptr;
    for (auto* c : Cells(ui->Object().Find("Panel/Nav/Content/Scroll View/Grid")))
        if (Text(*c, "Name") == "hair_b") cell = c;
    ASSERT_NE(cell, nullptr);
    Tap(*cell, "");
    Settle();
    auto* dialog = ui->GetDialog<AvatarDialog>();
    ASSERT_TRUE(dialog && dialog->Object().ActiveSelf());
    dialog->OnSubmit();
    Settle();
    EXPECT_EQ(user->GetItemCount("hair_b"), 1);

    // The server now serves the picture at the player's picture address.
    platform::net::HttpResponse picture;
    // OnSubmit does not wait for the upload, so the address is polled up to 200 times. Each round
    // pumps a frame to move the upload along, and builds a new request because Send takes the old
    // one over.
    for (int i = 0; i < 200; ++i) {
        Pump(1);
        platform::net::HttpRequest r;
        r.method = platform::net::HttpMethod::Get;
        r.url = DataEx::CaptureUrl(*user);
        picture = Send(std::move(r));
        if (picture.IsSuccess()) break;
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(picture.IsSuccess()) << picture.status;
    // Decoding the body shows that a real picture was stored, not merely that the address
    // answered.
    const auto png = platform::engine::Texture::FromPNG(picture.body);
    ASSERT_TRUE(png);
    EXPECT_EQ(png->Width(), 256);
    EXPECT_EQ(png->Height(), 256);
    // The avatar's body stands in the middle of the otherwise clear picture.
    EXPECT_GT(png->GetPixel(128, 128).a, 0.5f);
    EXPECT_EQ(png->GetPixel(2, 2).a, 0.0f);
}

}  // namespace
}  // namespace Tarvel::UI::testing
