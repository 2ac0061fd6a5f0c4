// The client side of scripts/kill-upload-test: a headless game client playing
// a whole session against the stand-in server (login, changes, saves,
// uploads, sync ticks, paid draws, trades, logging in again) until it is
// killed. It keeps its player file and snapshots in STATE, so a run that is
// killed and started again carries on where the last one stopped.
//
//   kill_client STATE CONFIG buyer SELLER_ID [STEPS]   the session (STEPS: end
//                                                      after that many steps)
//   kill_client STATE CONFIG seller SLOTS              registers a seller with
//                                                      SLOTS wagon loads
//   kill_client STATE CONFIG sold                      counts the seller's sold
//                                                      loads
//
// CONFIG is a client configuration file (server and content host, API key, CA
// bundle). Lines printed (flushed at once, read by the script):
//   start C D R W S   after a login: change counter C, draws charged D, draws
//                     received R (items and unclaimed draw presents), wheat
//                     bought W, coins spent S
//   made C            the change to C is in the record and its snapshot
//   confirmed C       an upload holding the change C was answered
//   seller ID         the registered seller
//   sold N            loads of the seller sold
//   done              the steps are done
//   error TEXT        a request failed (the run ends with status 2)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>

#include "core/DataManager.h"
#include "foundation/Config.h"
#include "foundation/Exceptions.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/rx/Scheduler.h"

namespace {

namespace fs = std::filesystem;
using Tarvel::DataManager;

// What a first session gives its player, so that draws and trades never run
// short and every count starts at zero.
constexpr std::int64_t kGem = 1'000'000;
constexpr std::int64_t kCoin = 1'000'000;
constexpr std::int64_t kCapacity = 1'000'000;
constexpr std::int64_t kDrawPrice = 200;
constexpr const char* kDrawPresent = "ガチャ";

// The error text of a request refused because another of its kind runs (the
// upload a sync tick started).
constexpr const char* kBusy = "busy";

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

// Steps frames until the observable ends; false with the error text on failure.
template <class T>
bool Run(const platform::rx::Observable<T>& o, std::string& error) {
    bool done = false;
    std::exception_ptr failure;
    auto sub = o.Subscribe([](const T&) {},
                           [&](std::exception_ptr e) {
                               failure = e;
                               done = true;
                           },
                           [&] { done = true; });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        platform::engine::Engine::Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!done) {
        error = "time-out";
        return false;
    }
    if (!failure) return true;
    try {
        std::rethrow_exception(failure);
    } catch (const Tarvel::ProcessedException&) {
        error = kBusy;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown";
    }
    return false;
}

void Frames(int milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
        platform::engine::Engine::Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Runs the request made by `make`, again while another upload is busy.
template <class F>
bool RunWhenFree(F&& make, std::string& error) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (Run(make(), error)) return true;
        if (error != kBusy) return false;
        Frames(5);
    }
    return false;
}

[[noreturn]] void Fail(const char* what, const std::string& error) {
    Say(std::string("error ") + what + ": " + error);
    std::_Exit(2);
}

std::int64_t Counter(const Data::User& u) {
    return std::atoll(u.Message().str().c_str());
}

std::int64_t ItemCount(const Data::User& u, const char* code) {
    const auto entry = u.GetUserItem(code);
    return entry ? entry->Count : 0;
}

// Draws received: drawn items held plus draw presents not yet taken.
std::int64_t Received(const Data::User& u) {
    std::int64_t n = 0;
    if (const auto& items = u.Item())
        for (const auto& entry : *items)
            if (entry.Value.Code.str().rfind("deco_", 0) == 0) n += entry.Value.Count;
    if (const auto& presents = u.Present())
        for (std::int32_t i = 0; i < presents->Count(); ++i) {
            const auto p = presents->Get(i);
            if (p.State == 0 && p.Title == kDrawPresent) n += p.Count;
        }
    return n;
}

void Login(DataManager& dm) {
    std::string error;
    // The login uploads what an earlier run left pending, then takes the
    // server's copy over.
    if (!RunWhenFree([&] { return dm.Login(); }, error)) Fail("login", error);
}

void Upload(DataManager& dm) {
    std::string error;
    const std::int64_t counter = Counter(*dm.Owner);
    if (!RunWhenFree([&] { return dm.userUpload(); }, error)) Fail("upload", error);
    Say("confirmed " + std::to_string(counter));
}

// A first session (or one whose set-up never reached the server): the
// player gets crystals, coins and room, and no drawn items or wheat.
void SetUp(DataManager& dm) {
    auto& u = *dm.Owner;
    if (u.MaxSilo() == kCapacity) return;
    Data::Property gem;
    gem.SetNonPurchase(kGem);
    u.SetGem(gem);
    Data::Property coin;
    coin.SetNonPurchase(kCoin);
    u.SetCoin(coin);
    u.SetMaxSilo(kCapacity);
    u.SetMaxWarehouse(kCapacity);
    if (const auto& items = u.Item())
        for (const auto& entry : std::vector(items->begin(), items->end()))
            if (entry.Value.Code == std::string_view("wheat") ||
                entry.Value.Code.str().rfind("deco_", 0) == 0)
                items->Remove(entry.Key);
    u.SetMessage("0");
    Upload(dm);
}

void Start(DataManager& dm) {
    Login(dm);
    SetUp(dm);
    const auto& u = *dm.Owner;
    Say("start " + std::to_string(Counter(u)) + " " +
        std::to_string((kGem - u.Gem().Value()) / kDrawPrice) + " " + std::to_string(Received(u)) +
        " " + std::to_string(ItemCount(u, "wheat")) + " " +
        std::to_string(kCoin - u.Coin().Value()));
}

void Change(DataManager& dm) {
    const std::int64_t next = Counter(*dm.Owner) + 1;
    dm.Owner->SetMessage(std::to_string(next));  // writes the change snapshot
    Say("made " + std::to_string(next));
}

void Draw(DataManager& dm) {
    std::string error;
    if (!RunWhenFree([&] { return dm.Gacha(Data::GachaCategory::Deco, 1); }, error))
        Fail("draw", error);
}

void Trade(DataManager& dm, std::int64_t seller) {
    const std::int64_t slot = ItemCount(*dm.Owner, "wheat");
    Data::Wagon w;
    w.Id = "slot-" + std::to_string(slot);
    w.Code = "wheat";
    w.Count = 1;
    w.Coin = 1;
    w.CreatedTime = 1;
    w.State = Data::WagonState::Shipping;
    dm.Other = std::make_shared<Data::User>();
    dm.Other->SetId(seller);
    std::string error;
    if (!RunWhenFree([&] { return dm.Trade(static_cast<std::int32_t>(slot), w); }, error))
        Fail("trade", error);
}

int Seller(DataManager& dm, int slots) {
    Login(dm);
    auto& u = *dm.Owner;
    if (!u.Wagon()) u.SetWagon(std::make_shared<Data::User::WagonList>());
    u.Wagon()->Clear();
    for (int i = 0; i < slots; ++i) {
        Data::Wagon w;
        w.Id = "slot-" + std::to_string(i);
        w.Code = "wheat";
        w.Count = 1;
        w.Coin = 1;
        w.CreatedTime = 1;
        w.State = Data::WagonState::Shipping;
        u.Wagon()->Add(w);
    }
    u.SetMessage("seller");
    Upload(dm);
    Say("seller " + std::to_string(u.Id()));
    return 0;
}

int Sold(DataManager& dm) {
    Login(dm);
    int n = 0;
    if (const auto& wagons = dm.Owner->Wagon())
        for (std::int32_t i = 0; i < wagons->Count(); ++i)
            n += wagons->Get(i).State == Data::WagonState::Sold;
    Say("sold " + std::to_string(n));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: kill_client STATE CONFIG buyer SELLER_ID [STEPS] | seller SLOTS | "
                     "sold\n");
        return 64;
    }
    const fs::path state = argv[1];
    const std::string mode = argv[3];
    fs::create_directories(state / "private");
    fs::create_directories(state / "cache");
    platform::engine::Application::SetPrivateFilesFolder((state / "private").string());
    platform::engine::Application::SetTemporaryCacheFolder((state / "cache").string());
    platform::engine::Log::SetSink([](platform::engine::LogLevel, const std::string&) {});
    Tarvel::Config::Instance().LoadFile(argv[2]);
    // Game time close to real time: the 60-second sync stays out of the way.
    platform::engine::Engine::SetTargetFrameRate(1000);

    auto& dm = DataManager::Instance();
    Data::Item wheat;
    wheat.Code = "wheat";
    wheat.Name = "wheat";
    wheat.SaveCategory = Data::SaveCategory::Silo;
    DataManager::SetItems({wheat});
    platform::engine::Engine::Frame();

    int rc = 0;
    if (mode == "seller" && argc >= 5) {
        rc = Seller(dm, std::atoi(argv[4]));
    } else if (mode == "sold") {
        rc = Sold(dm);
    } else if (mode == "buyer" && argc >= 5) {
        const std::int64_t seller = std::atoll(argv[4]);
        const long long steps = argc >= 6 ? std::atoll(argv[5]) : -1;
        std::mt19937 rng(std::random_device{}());
        // Draw presents stay in the mailbox: taking one in publishes the item
        // and the taken mark as two changes, so a kill between them would count
        // it twice here.
        Start(dm);
        for (long long step = 0; steps < 0 || step < steps; ++step) {
            switch (std::uniform_int_distribution<int>(0, 11)(rng)) {
                case 0:
                case 1:
                case 2:
                case 3:
                    Change(dm);
                    break;
                case 4:
                    dm.SaveOwner();
                    break;
                case 5:
                case 6:
                    Upload(dm);
                    break;
                case 7:
                    dm.SyncTick();
                    Frames(20);
                    break;
                case 8:
                case 9:
                    Draw(dm);
                    break;
                case 10:
                    Trade(dm, seller);
                    break;
                default:
                    Start(dm);  // logging in again within the session
                    break;
            }
        }
        // The last changes reach the server, and the session's state is told.
        Upload(dm);
        Start(dm);
        Say("done");
    } else {
        std::fprintf(stderr, "kill_client: unknown mode %s\n", mode.c_str());
        return 64;
    }
    platform::rx::Scheduler::WorkerPool().WaitIdle(std::chrono::seconds(5));
    std::_Exit(rc);
}
