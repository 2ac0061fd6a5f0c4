/*
 * Points the process-wide folders, clock, random source and item table at known values, loads a
 * new user on top of them and resets them after the test. Because these settings are global, they
 * must be in place before User::Load runs, and the record must be gone before they are reset.
 * Tests act on the record through its public methods or, for private ones, through UserAccess, and
 * read the effects from the getters or from a Recorder subscribed to its streams. Tests that need
 * a game table write it into the redirected cache folder.
 */
#pragma once
// Shared fixture of the player-record tests: a private folder and cache of
// their own, a fixed clock and random seed, a small item table, the own record
// made by User::Load, and recorders of what the record publishes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "data/GameState.h"
#include "data/player/User.h"
#include "foundation/CacheKey.h"
#include "foundation/Config.h"
#include "platform/base/Clock.h"
#include "platform/base/Random.h"
#include "platform/engine/Application.h"
#include "platform/engine/Prefs.h"
#include "serialization/Serializer.h"

namespace Data {

// White-box access to the record's private operations.
struct UserAccess {
    // These forwarders add no checks of their own. The struct has to stay in namespace Data under
    // this name, because User grants the access to exactly this type.
    static bool userItemUpdate(User& u, const Tarvel::String& code, std::int32_t count,
                               bool force) {
        return u.userItemUpdate(code, count, force);
    }
    static std::optional<CostResult> execItem(User& u, const Item& item) {
        return u.execItem(item);
    }
    static std::optional<CostResult> buy(User& u, const Item& item) { return u.buy(item); }
    static void badgeUpdate(User& u, const Tarvel::String& key, std::int64_t progress) {
        u.badgeUpdate(key, progress);
    }
    static void itemUse(User& u, const std::vector<Tarvel::String>& codes, std::int32_t count) {
        u.itemUse(codes, count);
    }
    static bool isObservable(const User& u) { return u.isObservable(); }
    static void createSubjects(User& u) { u.createSubjects(); }
};

}  // namespace Data

namespace TarvelTest {

namespace fs = std::filesystem;

// Where the game-table loaders read a table: the cached copy, named by the
// cache key of its file name.
inline fs::path CachedTablePath(const std::string& name) {
    // The folder is asked for on each call, so the path follows the redirection made in SetUp. A
    // path taken before SetUp would point outside the test's own folder.
    return fs::path(platform::engine::Application::TemporaryCacheFolder()) / Tarvel::CacheKey(name);
}
// Writes a game table there, LZ4-compressed as the shipped tables are.
template <class T>
void WriteCachedTable(const std::string& name, const T& value) {
    const fs::path path = CachedTablePath(name);
    // SetUp only names the cache folder and does not create it, so the first table written has to.
    fs::create_directories(path.parent_path());
    const auto bytes = Tarvel::LZ4MessagePackSerializer::Serialize(value);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}
using Data::User;
using Target = Data::User::Target;

// Owns one directory with a unique name and deletes it with all its content at the end. Copying is
// off because two owners would delete the same tree.
class TempFolder {
  public:
    TempFolder() {
        // mkdtemp overwrites the six X characters in place with the name it picked, so it needs a
        // writable string, which afterwards holds the real path.
        std::string pattern = (fs::temp_directory_path() / "tarvel-user-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        // The overload with an error code does not throw on a failed delete; an exception leaving
        // a destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// Everything one record publishes, in order.
struct Recorder {
    std::vector<Target> topics;
    std::vector<Data::Payload> behaviors;
    std::vector<std::exception_ptr> errors;
    std::vector<Data::Goal> goals;
    std::vector<Data::Love> heroes;
    std::vector<platform::rx::Disposable> subscriptions;

    // Subscribes only to the streams that exist at this moment, so a record without subjects, such
    // as a decoded one, needs createSubjects before the Recorder is built. Nothing published
    // earlier is seen, which lets a test prepare its data first.
    explicit Recorder(const User& u) {
        if (u.ObserveProperty())
            subscriptions.push_back(
                u.ObserveProperty()->Subscribe([this](const Target& t) { topics.push_back(t); }));
        if (u.ObserveBehavior())
            subscriptions.push_back(u.ObserveBehavior()->Subscribe(
                [this](const Data::Payload& p) { behaviors.push_back(p); }));
        if (u.ObserveException())
            subscriptions.push_back(u.ObserveException()->Subscribe(
                [this](const std::exception_ptr& e) { errors.push_back(e); }));
        if (u.ObserveChallenge())
            subscriptions.push_back(u.ObserveChallenge()->Subscribe(
                [this](const Data::Goal& g) { goals.push_back(g); }));
        if (u.ObserveHero())
            subscriptions.push_back(
                u.ObserveHero()->Subscribe([this](const Data::Love& l) { heroes.push_back(l); }));
    }
    // The callbacks hold the address of this object, so they must be cut off before the vectors go
    // away. The same captured address is why copying is off.
    ~Recorder() {
        for (auto& s : subscriptions)
            if (s) s->Dispose();
    }
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    std::size_t Count(Target t) const {
        return static_cast<std::size_t>(std::count(topics.begin(), topics.end(), t));
    }
    // Empties the lists but keeps the subscriptions, so recording goes on.
    void Clear() {
        topics.clear();
        behaviors.clear();
        errors.clear();
        goals.clear();
        heroes.clear();
    }
    // The published errors of type E.
    template <class E>
    std::size_t ErrorsOf() const {
        std::size_t n = 0;
        for (const auto& e : errors) {
            // The type behind an exception_ptr can be tested only by throwing it again. Catching
            // by reference also counts types derived from E, and the catch-all drops the others so
            // that the loop goes on.
            try {
                std::rethrow_exception(e);
            } catch (const E&) {
                ++n;
            } catch (...) {
            }
        }
        return n;
    }
};

// Name repeats the code. The default category Shop belongs to neither silo nor warehouse, so such
// items do not move the storage totals.
inline Data::Item MakeItem(const char* code, Data::ItemCategory category,
                           Data::SaveCategory save = Data::SaveCategory::Shop) {
    Data::Item item;
    item.Code = code;
    item.Name = code;
    item.Category = category;
    item.SaveCategory = save;
    return item;
}

// wheat: a crop kept in the silo, 1 crystal; egg: warehouse, 2 crystals;
// bench: a decoration for 100 coins; hat_a: a wardrobe part for 30 crystals;
// lantern: a shop item priced in tickets A 2 and B 3.
inline std::vector<Data::Item> DefaultItems() {
    std::vector<Data::Item> rows;
    auto wheat = MakeItem("wheat", Data::ItemCategory::Component, Data::SaveCategory::Silo);
    wheat.Gem = 1;
    rows.push_back(wheat);
    // Corn gets no crystal price, which makes it the silo crop to use where a price must be
    // missing.
    auto corn = MakeItem("corn", Data::ItemCategory::Component, Data::SaveCategory::Silo);
    rows.push_back(corn);
    auto egg = MakeItem("egg", Data::ItemCategory::Component, Data::SaveCategory::Warehouse);
    egg.Gem = 2;
    rows.push_back(egg);
    auto bench = MakeItem("bench", Data::ItemCategory::Deco_Default);
    bench.Coin = 100;
    rows.push_back(bench);
    auto hat = MakeItem("hat_a", Data::ItemCategory::Hat);
    hat.Gem = 30;
    rows.push_back(hat);
    auto lantern = MakeItem("lantern", Data::ItemCategory::Component);
    lantern.Tickets = Tarvel::MakeArray<std::int64_t>({2, 3});
    rows.push_back(lantern);
    return rows;
}

// The paid part comes first and the free part second. The two stay apart in the record: gains
// raise only the free one.
inline Data::Property Amount(std::int64_t paid, std::int64_t free) {
    Data::Property p;
    p.SetPurchase(paid);
    p.SetNonPurchase(free);
    return p;
}

class UserTest : public ::testing::Test {
  protected:
    void SetUp() override {
        using platform::engine::Application;
        // The new folder holds no player file, so the Load below starts from an empty record.
        // These calls must come before it, or it would look in the folder set earlier.
        Application::SetPrivateFilesFolder((folder.path() / "private").string());
        Application::SetTemporaryCacheFolder((folder.path() / "cache").string());
        // No built-in game tables: the tests write every table they need.
        Tarvel::Config::SetResourcesRoot(folder.path() / "resources");
        platform::engine::Prefs::Reload();
        // 2024-05-01 09:00:00 UTC, a Wednesday.
        platform::Clock::Instance().SetUnixSeconds(1714554000.0);
        platform::Random::Instance().Seed(7);
        Tarvel::GameState::isLoad = false;
        Tarvel::GameState::IsOwner = true;
        Tarvel::GameState::SetItems(DefaultItems());
        // Comes last because the record is built from the settings above.
        user = User::Load();
    }
    void TearDown() override {
        // user is still null when SetUp failed before Load returned, and TearDown runs even then.
        if (user) user->Dispose();
        user.reset();
        Tarvel::GameState::isLoad = false;
        Tarvel::GameState::SetItems({});
        platform::Clock::Instance().UseSystemTime();
        platform::engine::Prefs::Reload();
        platform::engine::Application::ResetSettings();
        Tarvel::Config::SetResourcesRoot(std::nullopt);
    }

    std::int64_t Count(const char* code) const { return user->GetItemCount(code); }

    static fs::path TablePath(const std::string& name) { return CachedTablePath(name); }
    template <class T>
    void WriteTable(const std::string& name, const T& value) const {
        WriteCachedTable(name, value);
    }
    void RemoveTable(const std::string& name) const { fs::remove(TablePath(name)); }

    // Declared before user, so it is destroyed after it, and the directory outlives the record. A
    // second SetUp within one test reuses the same folder, files included.
    TempFolder folder;
    std::shared_ptr<User> user;
};

}  // namespace TarvelTest
