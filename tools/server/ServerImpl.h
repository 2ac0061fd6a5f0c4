#pragma once
// What the server's source files share: the request and player helpers and the
// one state behind GameServer (GameServer::Impl). Each concern's handlers live
// in a file of their own:
//   GameServer.cpp       the routes, the dispatch, the clock, start and stop
//   Requests.cpp         request checks: key, player, clock stamp, quotas, sizes
//   NameRules.cpp        the name and message checks
//   Players.cpp          player rows and the views of a stored record
//   Accounts.cpp         registration, login and transfer
//   Records.cpp          the player record's upload, sync and behaviour log
//   Rewards.cpp          login bonus, gacha and invitation rewards
//   TradeAndFriends.cpp  wagon trades, visits, search, likes and avatars
//   Content.cpp          the manifest, stories, banners and content files
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/player/User.h"
#include "serialization/Serializer.h"
#include "tools/server/ContentTables.h"
#include "tools/server/Database.h"
#include "tools/server/GameServer.h"
#include "tools/server/Transport.h"

namespace Tarvel::Server {

namespace fs = std::filesystem;
using UserPtr = std::shared_ptr<::Data::User>;
using Bytes = std::vector<std::uint8_t>;

// A refusal: the JSON error reply.
struct ApiError {
    int status;
    ErrorCode code;
    std::string title;
    std::string message;
};

inline ApiError BadRequest(std::string message) {
    return {400, ErrorCode::BadRequest, "通信エラー", std::move(message)};
}
inline ApiError NotFound(std::string message) {
    return {404, ErrorCode::NotFound, "エラー", std::move(message)};
}
inline ApiError Refused(std::string title, std::string message) {
    return {409, ErrorCode::Refused, std::move(title), std::move(message)};
}

// The JSON body of an error reply.
std::string ErrorBody(int code, const std::string& title, const std::string& message);

// The request body as bytes.
Bytes BodyBytes(const httplib::Request& req);

// The decimal integer of a path part or header; a refusal naming `what`
// otherwise.
std::int64_t ParseInt(const std::string& text, const char* what);

template <class T>
T DecodeRecord(const Bytes& body) {
    try {
        return MessagePackSerializer::Deserialize<T>(body);
    } catch (const std::exception&) {
        throw BadRequest("データを読み取れませんでした。");
    }
}

// The memory the records decoding at once may take, by their estimate: a
// decode waits for its share, so that many parallel heavy uploads take
// their turns instead of the machine's memory.
class DecodeBudget {
  public:
    explicit DecodeBudget(std::uint64_t total) : total_(total) {}

    class Lease {
      public:
        Lease() = default;
        ~Lease() { Release(); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        void Release() {
            if (budget_) budget_->Give(bytes_);
            budget_ = nullptr;
        }

      private:
        friend class DecodeBudget;
        DecodeBudget* budget_ = nullptr;
        std::uint64_t bytes_ = 0;
    };

    // Waits up to `wait` for `bytes` of the budget; false when they do not
    // come free in time.
    bool Take(std::uint64_t bytes, Lease& lease, std::chrono::milliseconds wait) {
        lease.Release();
        std::unique_lock lock(mu_);
        if (!cv_.wait_for(lock, wait, [&] { return used_ == 0 || used_ + bytes <= total_; }))
            return false;
        used_ += bytes;
        lease.budget_ = this;
        lease.bytes_ = bytes;
        return true;
    }

  private:
    void Give(std::uint64_t bytes) {
        {
            std::lock_guard lock(mu_);
            used_ -= bytes;
        }
        cv_.notify_all();
    }

    std::uint64_t total_;
    std::mutex mu_;
    std::condition_variable cv_;
    std::uint64_t used_ = 0;
};

// ASCII letters lowered, any other byte kept.
std::string AsciiLower(std::string_view s);

// The text as the refused words are looked for in it: NFKC with case
// folding and default-ignorable characters (zero-width spaces and joiners,
// variation selectors) dropped, then the confusable skeleton, which takes
// look-alike letters of other scripts as the ones they imitate. Empty when
// ICU cannot do it (the words are then looked for in the ASCII-lowered
// text).
std::string FoldedForm(std::string_view text);

// One player row.
struct Player {
    std::int64_t id = 0;
    std::string uuid;
    std::string transferCode;
    Bytes record;
    std::int64_t ticks = 0;
    std::int64_t likes = 0;
    std::int64_t incentives = 0;
};

inline constexpr const char* kPlayerColumns =
    "SELECT id, uuid, transfer_code, record, ticks, likes, incentives FROM players ";

Player ReadPlayer(Statement& s);
std::optional<Player> PlayerByUuid(Connection& c, const std::string& uuid);
std::optional<Player> PlayerById(Connection& c, std::int64_t id);

// Stores the record and the summary other players get of it.
void StoreRecord(Connection& c, std::int64_t id, const Bytes& record, std::int64_t ticks,
                 const ::Data::User& u);

struct GameServer::Impl {
    ServerConfig config;
    ContentTables tables;
    Database db;
    std::unique_ptr<Transport> http;
    // The routes by method and path pattern, in the order they were added.
    struct RouteEntry {
        std::string method;
        std::regex pattern;
        std::function<void(const httplib::Request&, httplib::Response&)> fn;
    };
    std::vector<RouteEntry> routes;
    std::mutex stopMu;
    std::condition_variable stopCv;
    bool stopped = false;
    std::mutex rngMu;
    std::mt19937_64 rng;
    std::string baseUrl;
    std::string banners;  // the banner list with absolute picture addresses
    bool hasBanners = false;
    fs::path contentRoot;  // the content folder, canonical
    std::mutex quotaMu;
    std::int64_t quotaHour = 0;
    std::unordered_map<std::string, int> quotas;  // "kind:who" -> count this hour
    DecodeBudget decodeBudget;
    std::vector<std::string> refusedForms;  // the refused words, folded
    const std::chrono::steady_clock::time_point madeAt = std::chrono::steady_clock::now();

    explicit Impl(ServerConfig c);

    // ---- The clock, the routes and their dispatch (GameServer.cpp).
    using Handler = std::string (Impl::*)(Connection&, const httplib::Request&);
    // A handler of a request whose body is a player record: the record is
    // decoded before the handler's transaction begins, so that a heavy one
    // never holds the writer lock.
    using RecordHandler = std::string (Impl::*)(Connection&, const httplib::Request&, const Bytes&,
                                                UserPtr);
    using Body = std::function<std::string(Connection&, const httplib::Request&)>;
    using RecordBody =
        std::function<std::string(Connection&, const httplib::Request&, const Bytes&, UserPtr)>;
    std::int64_t NowMillis() const;
    std::int64_t NowSeconds() const;
    std::int64_t NowTicks() const;
    void Log(const httplib::Request& req, int status, double seconds) const;
    void Route(const char* method, const std::string& pattern, bool write, Handler handler);
    void Route(const char* method, const std::string& pattern, bool write, RecordHandler handler);
    void Serve(const char* method, const std::string& pattern, bool write, Body handler,
               RecordBody recordHandler);
    void AddRoute(const std::string& method, const std::string& pattern,
                  std::function<void(const httplib::Request&, httplib::Response&)> fn);
    void Dispatch(httplib::Request& req, httplib::Response& res);
    static void ErrorReply(httplib::Response& res);
    bool CheckHead(const httplib::Request& req, httplib::Response& res) const;
    void Install();

    // ---- Request checks (Requests.cpp).
    UserPtr DecodeBody(const Bytes& body, DecodeBudget::Lease& lease);
    static void CheckAmounts(const ::Data::User& u);
    std::int64_t RequestTicks(const httplib::Request& req) const;
    bool WithinQuota(const std::string& key, int perHour);
    static ApiError OverQuota();
    void CheckKey(const httplib::Request& req) const;
    static ApiError UnknownPlayer();
    Player RequirePlayer(Connection& c, const httplib::Request& req) const;
    std::optional<Player> OptionalPlayer(Connection& c, const httplib::Request& req) const;

    // ---- The name rules (NameRules.cpp).
    void CheckTexts(const ::Data::User& u, bool named) const;

    // ---- Views of a stored record and the rows derived from an upload (Players.cpp).
    UserPtr View(Connection& c, const Player& p) const;
    UserPtr OtherView(Connection& c, const Player& p) const;
    UserPtr PublicView(Connection& c, const Player& p) const;
    UserPtr OwnView(Connection& c, const Player& p) const;
    void AfterStore(Connection& c, std::int64_t id, const ::Data::User& u) const;
    static Bytes WithIdentity(const Bytes& body, ::Data::User& u, const Player& p);
    Bytes StoredForm(Connection& c, const Bytes& body, ::Data::User& u, const Player& p) const;

    // ---- Registration, login and transfer (Accounts.cpp).
    std::string Login(Connection& c, const httplib::Request& req, const Bytes&, UserPtr sent);
    void SupplyOptions(Connection& c, Player& p) const;
    void FinishTutorial(Connection& c, Player& p) const;
    void MeetCharacters(Connection& c, Player& p) const;
    UserPtr LoginView(Connection& c, const Player& p) const;
    std::string Validate(Connection& c, const httplib::Request& req, const Bytes& body, UserPtr u);
    std::string Restore(Connection& c, const httplib::Request& req);

    // ---- The player record (Records.cpp).
    std::string Update(Connection& c, const httplib::Request& req, const Bytes& body, UserPtr u);
    std::string Sync(Connection& c, const httplib::Request& req);
    std::string Behavior(Connection& c, const httplib::Request& req);

    // ---- Login bonus, gacha and invitations (Rewards.cpp).
    static std::int64_t BonusDay(std::int64_t now);
    template <class F>
    void EachRunningSeries(std::int64_t now, F&& f) const;
    std::optional<std::pair<std::int64_t, std::int64_t>> BonusProgress(
        Connection& c, std::int64_t player, ::Data::BonusCategory category) const;
    static bool MarkBonusShown(Connection& c, std::int64_t player, ::Data::BonusCategory category,
                               std::int64_t day);
    void GrantLoginBonus(Connection& c, const Player& p);
    std::string LoginBonus(Connection& c, const httplib::Request& req);
    static void DeliverPendingDraws(Connection& c, std::int64_t player);
    static void AddPresent(Connection& c, std::int64_t player, const ::Data::Present& present);
    std::string Incentive(Connection& c, const httplib::Request& req);
    std::string Gacha(Connection& c, const httplib::Request& req);

    // ---- Trades and friends (TradeAndFriends.cpp).
    std::string Trade(Connection& c, const httplib::Request& req);
    std::string Search(Connection& c, const httplib::Request& req);
    std::string Likes(Connection& c, const httplib::Request& req);
    std::string Like(Connection& c, const httplib::Request& req);
    std::string Capture(Connection& c, const httplib::Request& req);
    void ServeAvatar(const httplib::Request& req, httplib::Response& res);

    // ---- Manifest, stories, banners and content files (Content.cpp).
    std::string Manifest(Connection& c, const httplib::Request& req);
    std::string NextChapter(Connection& c, const httplib::Request& req, const Bytes&, UserPtr);
    std::string ContentBase() const;
    void ServeContent(const httplib::Request& req, httplib::Response& res);
    void LoadBanners();

    // ---- Reply bodies in MessagePack
    template <class T>
    static std::string Encode(const T& value) {
        const Bytes b = MessagePackSerializer::Serialize<T>(value);
        return std::string(b.begin(), b.end());
    }
    static std::string Encode(const UserPtr& u) { return Encode<UserPtr>(u); }
    static std::string Encode(const Bytes& b) { return std::string(b.begin(), b.end()); }
};

}  // namespace Tarvel::Server
