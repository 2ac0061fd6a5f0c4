#include "tools/server/GameServer.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/uspoof.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <random>
#include <regex>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/assets/AssetManager.h"
#include "data/player/Guid.h"
#include "data/player/User.h"
#include "platform/base/Format.h"
#include "platform/codec/MsgPack.h"
#include "serialization/Serializer.h"
#include "serialization/Services.h"
#include "tools/server/ContentTables.h"
#include "tools/server/Database.h"
#include "tools/server/StarterFarm.h"
#include "tools/server/Transport.h"

namespace Tarvel::Server {

namespace {

// Followers one reply lists: a player anyone may follow gets a bounded list.
constexpr std::size_t kMaxFollowersShown = 1000;

// The TLS 1.2 suites offered: ECDHE with AES-GCM or ChaCha20-Poly1305.
constexpr const char* kTls12Ciphers =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:"
    "ECDHE-ECDSA-AES256-GCM-SHA384:ECDHE-RSA-AES256-GCM-SHA384:"
    "ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";

namespace fs = std::filesystem;
using UserPtr = std::shared_ptr<::Data::User>;
using Bytes = std::vector<std::uint8_t>;

// 100-nanosecond ticks from 0001-01-01 to 1970-01-01.
constexpr std::int64_t kUnixEpochTicks = 621355968000000000LL;

// A refusal: the JSON error reply.
struct ApiError {
    int status;
    ErrorCode code;
    std::string title;
    std::string message;
};

ApiError BadRequest(std::string message) {
    return {400, ErrorCode::BadRequest, "通信エラー", std::move(message)};
}
ApiError NotFound(std::string message) {
    return {404, ErrorCode::NotFound, "エラー", std::move(message)};
}
ApiError Refused(std::string title, std::string message) {
    return {409, ErrorCode::Refused, std::move(title), std::move(message)};
}

std::string ErrorBody(int code, const std::string& title, const std::string& message) {
    return nlohmann::json{{"code", code}, {"title", title}, {"message", message}}.dump();
}

Bytes BodyBytes(const httplib::Request& req) {
    return Bytes(req.body.begin(), req.body.end());
}

std::int64_t ParseInt(const std::string& text, const char* what) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end)
        throw BadRequest(std::string("不正な") + what + "です。");
    return v;
}

UserPtr DecodeUser(const Bytes& body) {
    UserPtr u;
    try {
        u = ::Data::User::Deserialize(body, false);
    } catch (const std::exception&) {
        throw BadRequest("データを読み取れませんでした。");
    }
    if (!u) throw BadRequest("データを読み取れませんでした。");
    return u;
}

template <class T>
T DecodeRecord(const Bytes& body) {
    try {
        return MessagePackSerializer::Deserialize<T>(body);
    } catch (const std::exception&) {
        throw BadRequest("データを読み取れませんでした。");
    }
}

std::string RandomText(const char* alphabet, std::size_t alphabetSize, std::size_t length) {
    std::vector<unsigned char> raw(length);
    if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1)
        throw std::runtime_error("no random bytes");
    std::string out;
    for (unsigned char b : raw) out.push_back(alphabet[b % alphabetSize]);
    return out;
}

// A random (version 4) UUID: it is the player's credential, so it must not be
// guessable from the time of registration.
std::string NewUuid() {
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) throw std::runtime_error("no random bytes");
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string s;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) s.push_back('-');
        s.push_back(kHex[b[i] >> 4]);
        s.push_back(kHex[b[i] & 15]);
    }
    return s;
}

// Twelve characters of an alphabet without look-alikes (0/O, 1/I): 60 bits.
std::string NewTransferCode() {
    static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    return RandomText(kAlphabet, 32, 12);
}

// Display width as the name entry counts it: a character whose UTF-8 form has
// more than one byte counts 2, any other 1. None for text that is not UTF-8
// (overlong forms and surrogates included) or holds control characters: C0
// and C1 controls and the direction overrides, which would let a name run
// over the text around it on another player's screen.
std::optional<int> NameWidth(std::string_view s) {
    int width = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = c < 0x80         ? 1
                        : (c >> 5) == 6  ? 2
                        : (c >> 4) == 14 ? 3
                        : (c >> 3) == 30 ? 4
                                         : 0;
        if (n == 0 || i + n > s.size()) return std::nullopt;
        std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1fu) : n == 3 ? (c & 0x0fu) : (c & 0x07u);
        for (std::size_t k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xc0) != 0x80) return std::nullopt;
            cp = (cp << 6) | (b & 0x3fu);
        }
        static constexpr std::uint32_t kMinForLength[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < kMinForLength[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))
            return std::nullopt;
        if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f)) return std::nullopt;
        if (cp == 0x061c || cp == 0x200e || cp == 0x200f || (cp >= 0x202a && cp <= 0x202e) ||
            (cp >= 0x2066 && cp <= 0x2069))
            return std::nullopt;
        width += n == 1 ? 1 : 2;
        i += n;
    }
    return width;
}

// The entries of a MessagePack value's arrays and maps: the most one holds
// and all together.
struct Shape {
    std::uint64_t largestList = 0;
    std::uint64_t entries = 0;
    std::uint64_t containers = 0;
};

// Counts the entries of every array and map of a MessagePack value without
// building anything, stopping once one holds more than maxList or all
// together more than maxTotal. Bytes that are not MessagePack count as far as
// they read (the decoder refuses them). Run before a record is decoded, so
// that a small body of many empty entries is refused cheaply.
Shape Measure(const Bytes& body, std::uint64_t maxList, std::uint64_t maxTotal) {
    Shape shape;
    try {
        platform::codec::Reader r(body);
        // Values still to read at each open level.
        std::vector<std::uint64_t> open;
        open.push_back(1);
        while (!open.empty()) {
            if (open.back() == 0) {
                open.pop_back();
                continue;
            }
            --open.back();
            const auto kind = r.PeekKind();
            if (kind == platform::codec::Kind::Array || kind == platform::codec::Kind::Map) {
                const bool map = kind == platform::codec::Kind::Map;
                const std::uint64_t n = map ? r.ReadMapHeader() : r.ReadArrayHeader();
                shape.entries += n;
                ++shape.containers;
                shape.largestList = std::max(shape.largestList, n);
                if (n > maxList || shape.entries > maxTotal) return shape;
                if (open.size() >= static_cast<std::size_t>(platform::codec::Reader::kMaxDepth))
                    return shape;  // too deep to be a record: the decoder refuses it
                open.push_back(map ? 2 * n : n);
            } else {
                r.Skip();
            }
        }
    } catch (const std::exception&) {
    }
    return shape;
}

// Memory a decoded record takes, about: each array or map becomes a record
// part or a collection (a placed object with its fields is the largest, near
// 256 bytes), each entry a field or a slot of one, each body byte at most a
// byte of a text.
constexpr std::uint64_t kDecodedContainerBytes = 256;
constexpr std::uint64_t kDecodedEntryBytes = 32;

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

std::string AsciiLower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// UTF-16 of valid UTF-8 text (the name checks have refused invalid text).
std::u16string Utf16(std::string_view s) {
    UErrorCode err = U_ZERO_ERROR;
    std::int32_t n = 0;
    u_strFromUTF8(nullptr, 0, &n, s.data(), static_cast<std::int32_t>(s.size()), &err);
    std::u16string out(static_cast<std::size_t>(n), u'\0');
    err = U_ZERO_ERROR;
    u_strFromUTF8(out.data(), n, &n, s.data(), static_cast<std::int32_t>(s.size()), &err);
    if (U_FAILURE(err)) return {};
    return out;
}

// The text as the refused words are looked for in it: NFKC with case
// folding and default-ignorable characters (zero-width spaces and joiners,
// variation selectors) dropped, then the confusable skeleton, which takes
// look-alike letters of other scripts as the ones they imitate. Empty when
// ICU cannot do it (the words are then looked for in the ASCII-lowered
// text).
std::string FoldedForm(std::string_view text) {
    UErrorCode err = U_ZERO_ERROR;
    const UNormalizer2* nfkc = unorm2_getNFKCCasefoldInstance(&err);
    const std::u16string in = Utf16(text);
    if (U_FAILURE(err) || (in.empty() && !text.empty())) return AsciiLower(text);
    // The lengths are asked first: one character may fold to many (U+FDFA to 18).
    const auto length = static_cast<std::int32_t>(in.size());
    std::int32_t n = unorm2_normalize(nfkc, in.data(), length, nullptr, 0, &err);
    std::u16string folded(static_cast<std::size_t>(n), u'\0');
    err = U_ZERO_ERROR;
    n = unorm2_normalize(nfkc, in.data(), length, folded.data(), n, &err);
    if (U_FAILURE(err)) return AsciiLower(text);
    // The skeleton of the folded text, as UTF-8. One checker serves every
    // thread: making a skeleton does not change it.
    static const USpoofChecker* const spoof = [] {
        UErrorCode e = U_ZERO_ERROR;
        USpoofChecker* c = uspoof_open(&e);
        return U_SUCCESS(e) ? c : nullptr;
    }();
    std::string out;
    if (spoof) {
        const auto size = static_cast<std::int32_t>(folded.size());
        n = uspoof_getSkeleton(spoof, 0, folded.data(), size, nullptr, 0, &err);
        std::u16string skeleton(static_cast<std::size_t>(n), u'\0');
        err = U_ZERO_ERROR;
        n = uspoof_getSkeleton(spoof, 0, folded.data(), size, skeleton.data(), n, &err);
        if (U_SUCCESS(err)) folded = std::move(skeleton);
    }
    err = U_ZERO_ERROR;
    std::int32_t bytes = 0;
    u_strToUTF8(nullptr, 0, &bytes, folded.data(), static_cast<std::int32_t>(folded.size()), &err);
    out.assign(static_cast<std::size_t>(bytes), '\0');
    err = U_ZERO_ERROR;
    u_strToUTF8(out.data(), bytes, &bytes, folded.data(), static_cast<std::int32_t>(folded.size()),
                &err);
    if (U_FAILURE(err)) return AsciiLower(text);
    return out;
}

// True when the text holds nothing but white space and invisible
// (default-ignorable) characters.
bool IsBlank(std::string_view text) {
    const std::u16string in = Utf16(text);
    for (std::size_t i = 0; i < in.size();) {
        UChar32 cp;
        U16_NEXT(in.data(), i, in.size(), cp);
        if (!u_isUWhiteSpace(cp) && !u_hasBinaryProperty(cp, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) &&
            u_charType(cp) != U_SPACE_SEPARATOR)
            return false;
    }
    return true;
}

bool ReadFileBytes(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

bool IsPng(const Bytes& b) {
    static constexpr std::uint8_t kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (b.size() < 33 || !std::equal(kSig, kSig + 8, b.begin())) return false;
    // The first chunk is IHDR; its width and height are bounded.
    if (!std::equal(b.begin() + 12, b.begin() + 16, "IHDR")) return false;
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t(b[at]) << 24) | (std::uint32_t(b[at + 1]) << 16) |
               (std::uint32_t(b[at + 2]) << 8) | std::uint32_t(b[at + 3]);
    };
    const std::uint32_t w = be32(16), h = be32(20);
    return w > 0 && h > 0 && w <= 2048 && h <= 2048;
}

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

constexpr const char* kPlayerColumns =
    "SELECT id, uuid, transfer_code, record, ticks, likes, incentives FROM players ";

Player ReadPlayer(Statement& s) {
    return Player{s.Int(0), s.Text(1), s.Text(2), s.Bytes(3), s.Int(4), s.Int(5), s.Int(6)};
}

std::optional<Player> PlayerByUuid(Connection& c, const std::string& uuid) {
    auto s = c.Prepare(std::string(kPlayerColumns) + "WHERE uuid = ?1");
    s.Bind(1, uuid);
    if (!s.Step()) return std::nullopt;
    return ReadPlayer(s);
}

std::optional<Player> PlayerById(Connection& c, std::int64_t id) {
    auto s = c.Prepare(std::string(kPlayerColumns) + "WHERE id = ?1");
    s.Bind(1, id);
    if (!s.Step()) return std::nullopt;
    return ReadPlayer(s);
}

// Longest hero code a summary carries; longer codes name no hero.
constexpr std::size_t kMaxSummaryCode = 64;

// What other players may see of a record, whatever it holds: names, bot
// mark, hero, tutorial step and level. Id and likes are the server's and are
// laid over when it is read. Names are bounded by the name rules, so the
// summary stays small.
Bytes PublicSummary(const ::Data::User& u) {
    ::Data::User s;
    s.SetName(u.Name());
    s.SetNickName(u.NickName());
    s.SetIsBot(u.IsBot());
    if (u.TargetHeroCode().view().size() <= kMaxSummaryCode)
        s.SetTargetHeroCode(u.TargetHeroCode());
    s.SetTutorialCode(u.TutorialCode());
    s.SetLv(u.Lv());
    return s.SizedByteArray();
}

// Stores the record and the summary other players get of it.
void StoreRecord(Connection& c, std::int64_t id, const Bytes& record, std::int64_t ticks,
                 const ::Data::User& u) {
    c.Prepare("UPDATE players SET record = ?2, ticks = ?3 WHERE id = ?1")
        .Bind(1, id)
        .Bind(2, record)
        .Bind(3, ticks)
        .Run();
    c.Prepare(
         "INSERT INTO summaries(player, record) VALUES(?1, ?2) "
         "ON CONFLICT(player) DO UPDATE SET record = ?2")
        .Bind(1, id)
        .Bind(2, PublicSummary(u))
        .Run();
}

bool SameSlot(const ::Data::Wagon& w, const std::string& id, std::int64_t created,
              const std::string& code, std::int64_t count) {
    return w.Id == std::string_view(id) && w.CreatedTime == created &&
           w.Code == std::string_view(code) && w.Count == count;
}

}  // namespace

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

    explicit Impl(ServerConfig c)
        : config(std::move(c)),
          tables(ContentTables::Load(config.contentFolder)),
          db(config.dataFolder),
          decodeBudget(config.maxDecodingBytes) {
        std::error_code ec;
        if (!config.contentFolder.empty()) contentRoot = fs::canonical(config.contentFolder, ec);
        if (ec) contentRoot.clear();
        for (const std::string& word : config.refusedWords)
            refusedForms.push_back(FoldedForm(word));
        if (config.seed) {
            rng.seed(*config.seed);
        } else {
            std::random_device rd;
            rng.seed((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
        }
    }

    // ---- Time ------------------------------------------------------------
    std::int64_t NowMillis() const {
        if (config.nowMillis) return config.nowMillis();
        // A clock set to start at a given time runs on in real time from the
        // moment the server was made.
        if (config.startSeconds)
            return static_cast<std::int64_t>(std::llround(*config.startSeconds * 1000)) +
                   std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now() - madeAt)
                       .count();
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
    std::int64_t NowSeconds() const { return NowMillis() / 1000; }
    const std::chrono::steady_clock::time_point madeAt = std::chrono::steady_clock::now();
    std::int64_t NowTicks() const { return NowMillis() * 10000 + kUnixEpochTicks; }

    // ---- Request checks ----------------------------------------------------
    // An uploaded record, its list sizes and the memory its decoding takes
    // checked before it is decoded; the lease holds that memory's share of
    // the decode budget while the record is in use.
    UserPtr DecodeBody(const Bytes& body, DecodeBudget::Lease& lease) {
        const Shape shape = Measure(body, config.maxListEntries, config.maxRecordEntries);
        const std::uint64_t decoded = body.size() + shape.containers * kDecodedContainerBytes +
                                      shape.entries * kDecodedEntryBytes;
        if (shape.largestList > config.maxListEntries || shape.entries > config.maxRecordEntries ||
            decoded > config.maxDecodedBytes)
            throw ApiError{413, ErrorCode::BadRequest, "通信エラー", "データが大きすぎます。"};
        if (!decodeBudget.Take(decoded, lease, std::chrono::seconds(config.timeoutSeconds)))
            throw ApiError{503, ErrorCode::Internal, "通信エラー",
                           "しばらく時間をおいてから、もう一度お試しください。"};
        return DecodeUser(body);
    }

    // The name rules of the name entry: Name and NickName at most 12 wide
    // (required when named is set), no control characters or invalid UTF-8 in
    // them or in Message, no name of blank characters only, none of the
    // refused words. The words are looked for in the texts' folded forms
    // (NFKC, case folded, invisible characters dropped, look-alike letters
    // taken as the letters they imitate), so that "ＡＤＭＩＮ" or "運" and "営"
    // with a zero-width space between are found. Every stored record passes
    // them, so that no name reaches another player's screen unchecked.
    void CheckTexts(const ::Data::User& u, bool named) const {
        const auto refuse = [] {
            return Refused("登録できません",
                           "名前またはお店の名前が使えません。\n別の名前を入力してください。");
        };
        for (const Tarvel::String* name : {&u.Name(), &u.NickName()}) {
            const auto width = NameWidth(name->view());
            if ((named && name->IsNullOrEmpty()) || !width || *width > 12) throw refuse();
            if (!name->IsNullOrEmpty() && IsBlank(name->view())) throw refuse();
        }
        if (!NameWidth(u.Message().view())) throw refuse();
        for (const Tarvel::String* text : {&u.Name(), &u.NickName(), &u.Message()}) {
            const std::string folded = FoldedForm(text->view());
            for (const std::string& word : refusedForms)
                if (!word.empty() && folded.find(word) != std::string::npos) throw refuse();
        }
    }

    // Amounts no client can make: negative currency parts, balances over the
    // cap, negative capacities, item and present counts. (A wagon's price is
    // checked where it is bought.)
    static void CheckAmounts(const ::Data::User& u) {
        const auto refuse = [] {
            return ApiError{400, ErrorCode::BadRequest, "通信エラー", "不正なデータです。"};
        };
        const auto currency = [&](const ::Data::Property& p) {
            if (p.Purchase() < 0 || p.NonPurchase() < 0 ||
                p.Purchase() > ::Data::Property::kDefaultMaxValue ||
                p.NonPurchase() > ::Data::Property::kDefaultMaxValue - p.Purchase())
                throw refuse();
        };
        currency(u.Coin());
        currency(u.Gem());
        if (const auto& tickets = u.Tickets())
            for (const ::Data::Property& t : *tickets) currency(t);
        if (u.MaxSilo() < 0 || u.MaxWarehouse() < 0) throw refuse();
        if (const auto& items = u.Item())
            for (const auto& entry : *items)
                if (entry.Value.Count < 0 || entry.Value.Limit < 0) throw refuse();
        if (const auto& presents = u.Present())
            for (std::int32_t i = 0; i < presents->Count(); ++i)
                if (presents->Get(i).Count < 0) throw refuse();
    }

    // The request's "X-TARVEL-TICKS": the client's clock, the one clock every
    // stored record is stamped with. A stamp further ahead of the server's
    // clock than the setting allows is refused (the client keeps its files).
    std::int64_t RequestTicks(const httplib::Request& req) const {
        const std::int64_t ticks = ParseInt(req.get_header_value("X-TARVEL-TICKS"), "時刻");
        if (ticks < 0) throw BadRequest("不正な時刻です。");
        const std::int64_t ahead =
            static_cast<std::int64_t>(config.maxClockAheadSeconds) * 10000000;
        if (ticks > NowTicks() && ticks - NowTicks() > ahead)
            throw ApiError{400, ErrorCode::BadRequest, "時刻エラー",
                           "端末の日時が正しくありません。\n日時の設定をご確認ください。"};
        return ticks;
    }

    // Counts one more event under the key in the current hour; false once
    // the quota is reached (0: no quota).
    bool WithinQuota(const std::string& key, int perHour) {
        if (perHour <= 0) return true;
        const std::int64_t hour = NowSeconds() / 3600;
        std::lock_guard lock(quotaMu);
        if (quotaHour != hour) {
            quotas.clear();
            quotaHour = hour;
        }
        int& n = quotas[key];
        if (n >= perHour) return false;
        ++n;
        return true;
    }

    static ApiError OverQuota() {
        return {429, ErrorCode::Limit, "通信エラー",
                "しばらく時間をおいてから、もう一度お試しください。"};
    }
    void CheckKey(const httplib::Request& req) const {
        const std::string key = req.get_header_value("X-TARVEL-KEY");
        const std::string& want = config.apiKey;
        if (key.size() != want.size() || CRYPTO_memcmp(key.data(), want.data(), want.size()) != 0)
            throw ApiError{401, ErrorCode::BadKey, "通信エラー", "不正なリクエストです。"};
    }

    static ApiError UnknownPlayer() {
        return {401, ErrorCode::UnknownPlayer, "通信エラー",
                "プレイヤーデータが見つかりません。\nタイトルからやり直してください。"};
    }

    // The player the UUID header names; refused when it is empty or unknown.
    Player RequirePlayer(Connection& c, const httplib::Request& req) const {
        const std::string uuid = req.get_header_value("X-TARVEL-UUID");
        if (uuid.empty()) throw UnknownPlayer();
        auto p = PlayerByUuid(c, uuid);
        if (!p) throw UnknownPlayer();
        return *p;
    }

    // The player the UUID header names, none when it is empty; an unknown
    // UUID is refused.
    std::optional<Player> OptionalPlayer(Connection& c, const httplib::Request& req) const {
        const std::string uuid = req.get_header_value("X-TARVEL-UUID");
        if (uuid.empty()) return std::nullopt;
        auto p = PlayerByUuid(c, uuid);
        if (!p) throw UnknownPlayer();
        return p;
    }

    // ---- Views of a stored record ------------------------------------------
    // The stored record with what the server owns put over it: identity, like
    // count, invitation count and the sold marks of its wagon slots.
    UserPtr View(Connection& c, const Player& p) const {
        UserPtr u = ::Data::User::Deserialize(p.record, false);
        if (!u) throw std::runtime_error("stored record is nil");
        u->SetId(p.id);
        u->SetUUID(Tarvel::String(p.uuid));
        u->SetExtendCode(Tarvel::String(p.transferCode));
        u->SetLike(p.likes);
        u->SetIncentive(static_cast<std::int16_t>(std::min<std::int64_t>(p.incentives, 32767)));
        if (const auto& wagons = u->Wagon()) {
            auto s =
                c.Prepare("SELECT wagon_id, created, code, count FROM sales WHERE seller = ?1");
            s.Bind(1, p.id);
            while (s.Step()) {
                const std::string id = s.Text(0), code = s.Text(2);
                const std::int64_t created = s.Int(1), count = s.Int(3);
                for (std::int32_t i = 0; i < wagons->Count(); ++i) {
                    ::Data::Wagon w = wagons->Get(i);
                    if (w.State == ::Data::WagonState::Shipping &&
                        SameSlot(w, id, created, code, count)) {
                        w.State = ::Data::WagonState::Sold;
                        wagons->Set(i, w);
                    }
                }
            }
        }
        return u;
    }

    // Another player's record as a visit shows it: id, names, likes, wagon,
    // farm, bot mark, hero, tutorial step and level, nothing else of the
    // stored record.
    UserPtr OtherView(Connection& c, const Player& p) const {
        const UserPtr full = View(c, p);
        auto u = std::make_shared<::Data::User>();
        u->SetId(full->Id());
        u->SetName(full->Name());
        u->SetNickName(full->NickName());
        u->SetLike(full->Like());
        u->SetWagon(full->Wagon());
        u->SetMapping(full->Mapping());
        u->SetIsBot(full->IsBot());
        u->SetTargetHeroCode(full->TargetHeroCode());
        u->SetTutorialCode(full->TutorialCode());
        u->SetLv(full->Lv());
        return u;
    }

    // Another player as the friend lists, the likes list and a like show it:
    // the stored summary with id and likes, never the farm, the wagons or any
    // list of the record. A row stored before summaries existed is summarised
    // from its record.
    UserPtr PublicView(Connection& c, const Player& p) const {
        UserPtr u;
        {
            auto s = c.Prepare("SELECT record FROM summaries WHERE player = ?1");
            s.Bind(1, p.id);
            if (s.Step()) u = ::Data::User::Deserialize(s.Bytes(0), false);
        }
        if (!u) {
            const UserPtr full = ::Data::User::Deserialize(p.record, false);
            u = full ? ::Data::User::Deserialize(PublicSummary(*full), false)
                     : std::make_shared<::Data::User>();
        }
        u->SetId(p.id);
        u->SetLike(p.likes);
        return u;
    }

    // The player's own record as login, sync, trade and transfer return it:
    // the view plus its followers and the presents not yet delivered.
    UserPtr OwnView(Connection& c, const Player& p) const {
        UserPtr u = View(c, p);
        auto followers = std::make_shared<::Data::User::FriendList>();
        {
            auto s = c.Prepare(
                "SELECT follows.follower, follows.entry_id FROM follows "
                "WHERE follows.followee = ?1 ORDER BY follows.follower LIMIT ?2");
            s.Bind(1, p.id).Bind(2, static_cast<std::int64_t>(kMaxFollowersShown));
            std::vector<std::pair<std::int64_t, std::string>> rows;
            while (s.Step()) rows.emplace_back(s.Int(0), s.Text(1));
            for (const auto& [followerId, entryId] : rows) {
                const auto follower = PlayerById(c, followerId);
                if (!follower) continue;
                ::Data::Friend f;
                f.Id = entryId.empty() ? Tarvel::String(::Data::NewTimeGuid())
                                       : Tarvel::String(entryId);
                f.FriendUserId = followerId;
                f.Serialize = PublicView(c, *follower)->Serialize();
                followers->Add(f);
            }
        }
        u->SetFollowers(followers);

        auto s =
            c.Prepare("SELECT present_id, record FROM presents WHERE player = ?1 ORDER BY rowid");
        s.Bind(1, p.id);
        std::vector<::Data::Present> pending;
        while (s.Step()) pending.push_back(DecodeRecord<::Data::Present>(s.Bytes(1)));
        if (!pending.empty()) {
            if (!u->Present()) u->SetPresent(std::make_shared<::Data::User::PresentList>());
            const auto& list = u->Present();
            std::set<std::string> have;
            for (std::int32_t i = 0; i < list->Count(); ++i) have.insert(list->Get(i).Id.str());
            for (const auto& present : pending)
                if (!have.count(present.Id.str())) list->Add(present);
        }
        return u;
    }

    // ---- Rows derived from an uploaded record --------------------------------
    void AfterStore(Connection& c, std::int64_t id, const ::Data::User& u) const {
        // Follows: the uploaded list is the truth.
        c.Prepare("DELETE FROM follows WHERE follower = ?1").Bind(1, id).Run();
        if (const auto& follows = u.Follows()) {
            for (std::int32_t i = 0; i < follows->Count(); ++i) {
                const ::Data::Friend f = follows->Get(i);
                if (f.FriendUserId == id || !PlayerById(c, f.FriendUserId)) continue;
                c.Prepare(
                     "INSERT OR IGNORE INTO follows(follower, followee, entry_id) VALUES(?1, ?2, "
                     "?3)")
                    .Bind(1, id)
                    .Bind(2, f.FriendUserId)
                    .Bind(3, f.Id.view())
                    .Run();
            }
        }
        // Presents the record now holds are delivered.
        if (const auto& presents = u.Present()) {
            for (std::int32_t i = 0; i < presents->Count(); ++i)
                c.Prepare("DELETE FROM presents WHERE player = ?1 AND present_id = ?2")
                    .Bind(1, id)
                    .Bind(2, presents->Get(i).Id.view())
                    .Run();
        }
        // A sale is settled once the slot no longer holds that load.
        std::vector<std::tuple<std::string, std::int64_t, std::string, std::int64_t>> sales;
        {
            auto s =
                c.Prepare("SELECT wagon_id, created, code, count FROM sales WHERE seller = ?1");
            s.Bind(1, id);
            while (s.Step()) sales.emplace_back(s.Text(0), s.Int(1), s.Text(2), s.Int(3));
        }
        for (const auto& [wid, created, code, count] : sales) {
            bool held = false;
            if (const auto& wagons = u.Wagon())
                for (std::int32_t i = 0; i < wagons->Count() && !held; ++i) {
                    const ::Data::Wagon w = wagons->Get(i);
                    held = w.State != ::Data::WagonState::None &&
                           SameSlot(w, wid, created, code, count);
                }
            if (!held)
                c.Prepare("DELETE FROM sales WHERE seller = ?1 AND wagon_id = ?2 AND created = ?3")
                    .Bind(1, id)
                    .Bind(2, wid)
                    .Bind(3, created)
                    .Run();
        }
    }

    // The uploaded record with the server's identity fields; re-encoded only
    // when the client sent other ones, so that the stored bytes stay the sent
    // bytes.
    static Bytes WithIdentity(const Bytes& body, ::Data::User& u, const Player& p) {
        if (u.Id() == p.id && u.UUID() == std::string_view(p.uuid) &&
            u.ExtendCode() == std::string_view(p.transferCode))
            return body;
        u.SetId(p.id);
        u.SetUUID(Tarvel::String(p.uuid));
        u.SetExtendCode(Tarvel::String(p.transferCode));
        return u.SizedByteArray();
    }

    // The uploaded record as it is stored: the server's identity fields, no
    // followers (the server keeps those), and each followed player's snapshot
    // replaced by that player's summary, so that a record never carries
    // another player's farm. Re-encoded only when something changed, so that
    // the stored bytes are otherwise the sent bytes.
    Bytes StoredForm(Connection& c, const Bytes& body, ::Data::User& u, const Player& p) const {
        bool changed = u.Id() != p.id || u.UUID() != std::string_view(p.uuid) ||
                       u.ExtendCode() != std::string_view(p.transferCode);
        u.SetId(p.id);
        u.SetUUID(Tarvel::String(p.uuid));
        u.SetExtendCode(Tarvel::String(p.transferCode));
        if (u.Followers() && u.Followers()->Count() > 0) {
            u.SetFollowers(std::make_shared<::Data::User::FriendList>());
            changed = true;
        }
        if (const auto& follows = u.Follows()) {
            for (std::int32_t i = 0; i < follows->Count(); ++i) {
                ::Data::Friend f = follows->Get(i);
                const auto other =
                    f.FriendUserId == p.id ? std::nullopt : PlayerById(c, f.FriendUserId);
                std::string snapshot;
                if (other) {
                    snapshot = PublicView(c, *other)->Serialize();
                } else {
                    ::Data::User bare;
                    bare.SetId(f.FriendUserId);
                    snapshot = bare.Serialize();
                }
                if (f.Serialize == std::string_view(snapshot)) continue;
                f.Serialize = Tarvel::String(snapshot);
                follows->Set(i, f);
                changed = true;
            }
        }
        return changed ? u.SizedByteArray() : body;
    }

    // ---- Endpoints -----------------------------------------------------------
    std::string Login(Connection& c, const httplib::Request& req, const Bytes&, UserPtr sent) {
        if (auto p = OptionalPlayer(c, req)) {
            // The login comes after the client's upload: a draw still pending
            // was never taken into its record (it was stopped before the
            // reply), so its items come now, as presents.
            DeliverPendingDraws(c, p->id);
            FinishTutorial(c, *p);
            SupplyOptions(c, *p);
            MeetCharacters(c, *p);
            GrantLoginBonus(c, *p);
            return Encode(LoginView(c, *p));
        }
        CheckTexts(*sent, false);
        CheckAmounts(*sent);
        if (!WithinQuota("register:" + req.remote_addr, config.registrationsPerHour))
            throw OverQuota();

        // A new player: fresh identity, the sent record with the starting farm
        // as its first record.
        Player p;
        p.uuid = NewUuid();
        do {
            p.transferCode = NewTransferCode();
            auto s = c.Prepare("SELECT 1 FROM players WHERE transfer_code = ?1");
            s.Bind(1, p.transferCode);
            if (!s.Step()) break;
        } while (true);
        c.Prepare(
             "INSERT INTO players(uuid, transfer_code, record, ticks, created) "
             "VALUES(?1, ?2, ?3, 0, ?4)")
            .Bind(1, p.uuid)
            .Bind(2, p.transferCode)
            .Bind(3, Bytes{})
            .Bind(4, NowSeconds())
            .Run();
        p.id = c.LastInsertId();
        GiveStarterFarm(*sent, tables, NowSeconds());
        p.record = StoredForm(c, Bytes{}, *sent, p);
        if (p.record.empty()) p.record = sent->SizedByteArray();
        StoreRecord(c, p.id, p.record, 0, *sent);
        AfterStore(c, p.id, *sent);
        return Encode(LoginView(c, p));
    }

    // The home step of the tutorial ends with a return to the title (code
    // 29); the login that follows closes the tutorial, so the client carries
    // on as a player who has finished it (the login bonus, the footer's
    // screens).
    // A stored record without the starting options gets them, so that its
    // options dialog has switches.
    void SupplyOptions(Connection& c, Player& p) const {
        UserPtr stored = ::Data::User::Deserialize(p.record, false);
        if (!stored || !GiveStarterOptions(*stored, tables)) return;
        p.record = stored->SizedByteArray();
        StoreRecord(c, p.id, p.record, p.ticks, *stored);
    }

    void FinishTutorial(Connection& c, Player& p) const {
        UserPtr stored = ::Data::User::Deserialize(p.record, false);
        if (!stored) return;
        const auto code = static_cast<int>(stored->TutorialCode());
        if (code < static_cast<int>(::Data::TutorialCode::Tutorial29) ||
            code >= static_cast<int>(::Data::TutorialCode::Complete))
            return;
        stored->SetTutorialCode(::Data::TutorialCode::Complete);
        p.record = stored->SizedByteArray();
        StoreRecord(c, p.id, p.record, p.ticks, *stored);
    }

    // A story character is met once the player has read a chapter of theirs:
    // the login's record carries every such character (the client takes its
    // characters over from the server's copy), newly met ones at affection
    // level 1.
    void MeetCharacters(Connection& c, Player& p) const {
        UserPtr stored = ::Data::User::Deserialize(p.record, false);
        if (!stored || !stored->Reader()) return;
        auto characters = stored->Characters()
                              ? stored->Characters()
                              : std::make_shared<::Data::User::CharacterDictionary>();
        bool met = false;
        for (const auto& entry : *stored->Reader()) {
            const ::Data::Reader& r = entry.Value;
            if (r.Count < 1 || !tables.heroes.contains(r.Code.str()) ||
                characters->ContainsKey(r.Code))
                continue;
            ::Data::UserHero hero;
            // Named after the player and the character, so the same play
            // gives the same record.
            hero.Id = Tarvel::String(std::to_string(p.id) + "-" + r.Code.str());
            hero.Code = r.Code;
            hero.Lv = 1;
            characters->Add(r.Code, hero);
            met = true;
        }
        if (!met) return;
        stored->SetCharacters(characters);
        p.record = stored->SizedByteArray();
        StoreRecord(c, p.id, p.record, p.ticks, *stored);
    }

    // The own record as the login returns it: the time of this login laid
    // over, from which the client counts the day to its next boundary (left at
    // 0, every screen found the day over at once and went back to the title).
    UserPtr LoginView(Connection& c, const Player& p) const {
        UserPtr u = OwnView(c, p);
        u->SetLastLoginTime(NowSeconds());
        return u;
    }

    std::string Update(Connection& c, const httplib::Request& req, const Bytes& body, UserPtr u) {
        const Player p = RequirePlayer(c, req);
        const std::string& targets = req.matches[1];
        for (char ch : targets)
            if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.')
                throw BadRequest("不正な更新対象です。");
        const std::int64_t ticks = RequestTicks(req);
        CheckTexts(*u, false);
        CheckAmounts(*u);
        // The same stamp again is the stored snapshot whose reply was lost: a
        // success that stores nothing. An older snapshot never replaces a
        // newer record (stamped by this client's clock, or by another device's
        // after a transfer): it is refused as stale, and the client drops it
        // for the newer record, which its next login takes over.
        if (ticks == p.ticks) return {};
        if (ticks < p.ticks)
            throw ApiError{409, ErrorCode::Stale, "通信エラー",
                           "サーバーに新しいデータがあります。"};
        StoreRecord(c, p.id, StoredForm(c, body, *u, p), ticks, *u);
        AfterStore(c, p.id, *u);
        // A snapshot stamped after a draw was written after its reply was
        // taken in: the record holds the drawn items.
        c.Prepare("DELETE FROM draws WHERE player = ?1 AND ticks < ?2")
            .Bind(1, p.id)
            .Bind(2, ticks)
            .Run();
        return {};
    }

    std::string Sync(Connection& c, const httplib::Request& req) {
        const Player p = RequirePlayer(c, req);
        if (config.syncErrorCode == 16)
            throw ApiError{403, ErrorCode(16), "アップデートのお知らせ",
                           "新しいバージョンがあります。\nストアから更新してください。"};
        if (config.syncErrorCode == 17)
            throw ApiError{503, ErrorCode(17), "メンテナンス中",
                           "ただいまメンテナンス中です。\nしばらくお待ちください。"};
        if (config.syncErrorCode != 0)
            throw ApiError{503, ErrorCode(config.syncErrorCode), "通信エラー",
                           "同期できませんでした。"};
        return Encode(OwnView(c, p));
    }

    // The day of the login bonus at `now`: days change at 18:00 UTC, the
    // boundary at which the client sends the player back to the title.
    static std::int64_t BonusDay(std::int64_t now) {
        constexpr std::int64_t kDay = 86400, kShift = 6 * 3600;
        const std::int64_t t = now + kShift;
        return t >= 0 ? t / kDay : (t - kDay + 1) / kDay;
    }

    // The login-bonus series still running at `now`, by category.
    template <class F>
    void EachRunningSeries(std::int64_t now, F&& f) const {
        for (const auto& [category, days] : tables.loginBonus) {
            if (days.empty()) continue;
            if (days.front().EndTime > 0 && now >= days.front().EndTime) continue;
            f(category, days);
        }
    }

    // Where a player stands in one series: the days granted so far and the
    // day number (days since the epoch) of the last grant; none before the
    // first.
    std::optional<std::pair<std::int64_t, std::int64_t>> BonusProgress(
        Connection& c, std::int64_t player, ::Data::BonusCategory category) const {
        auto s =
            c.Prepare("SELECT day, last_day FROM login_bonus WHERE player = ?1 AND series = ?2");
        s.Bind(1, player).Bind(2, static_cast<std::int64_t>(category));
        if (!s.Step()) return std::nullopt;
        return std::make_pair(s.Int(0), s.Int(1));
    }

    // Marks the series shown to the player on `day`; false when it was shown
    // that day already.
    static bool MarkBonusShown(Connection& c, std::int64_t player, ::Data::BonusCategory category,
                               std::int64_t day) {
        {
            auto s = c.Prepare(
                "SELECT shown_day FROM login_bonus_shown WHERE player = ?1 AND series = ?2");
            s.Bind(1, player).Bind(2, static_cast<std::int64_t>(category));
            if (s.Step() && s.Int(0) >= day) return false;
        }
        c.Prepare(
             "INSERT INTO login_bonus_shown(player, series, shown_day) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(player, series) DO UPDATE SET shown_day = ?3")
            .Bind(1, player)
            .Bind(2, static_cast<std::int64_t>(category))
            .Bind(3, day)
            .Run();
        return true;
    }

    // Grants today's day of every running series once a day: its gifts go to
    // the mailbox (delivered with the own record from now on). The login does
    // it, so that its reply already holds the presents the login-bonus screen
    // then shows; the login-bonus request does it too for a player who asks
    // without logging in first.
    void GrantLoginBonus(Connection& c, const Player& p) {
        const std::int64_t now = NowSeconds();
        const std::int64_t today = BonusDay(now);
        EachRunningSeries(now, [&](::Data::BonusCategory category,
                                   const std::vector<::Data::Bonus>& days) {
            const auto progress = BonusProgress(c, p.id, category);
            const std::int64_t day = progress ? progress->first : 0;
            if (progress && progress->second >= today) return;  // granted today already
            const auto size = static_cast<std::int64_t>(days.size());
            // The beginner series runs once; the others start again.
            if (category == ::Data::BonusCategory::Beginner && day >= size) return;
            const std::int64_t index = day % size;
            const ::Data::Bonus& granted = days[static_cast<std::size_t>(index)];
            if (granted.Present) {
                for (const auto& gift : *granted.Present) {
                    ::Data::Present present;
                    present.Id = ::Data::NewTimeGuid();
                    present.Title = "ログインボーナス";
                    present.Description =
                        platform::Format("ログインボーナス{0}日目のプレゼントです。", index + 1);
                    present.Code = gift.Code;
                    present.Count = gift.Count;
                    present.CreatedTime = now;
                    AddPresent(c, p.id, present);
                }
            }
            c.Prepare(
                 "INSERT INTO login_bonus(player, series, day, last_day) VALUES(?1, ?2, ?3, ?4) "
                 "ON CONFLICT(player, series) DO UPDATE SET day = ?3, last_day = ?4")
                .Bind(1, p.id)
                .Bind(2, static_cast<std::int64_t>(category))
                .Bind(3, day + 1)
                .Bind(4, today)
                .Run();
        });
    }

    // The series granted today, whole, with today's day marked current, once a
    // day: a series goes out to a player whose tutorial is complete (the
    // client shows the login-bonus screen only then) and is marked shown for
    // the day; later logins of the day get no answer for it. A login while the
    // tutorial still runs gets the series without using up the day, so the
    // screen shows on the first title visit after the tutorial.
    std::string LoginBonus(Connection& c, const httplib::Request& req) {
        const Player p = RequirePlayer(c, req);
        GrantLoginBonus(c, p);
        const std::int64_t now = NowSeconds();
        const std::int64_t today = BonusDay(now);
        const UserPtr stored = ::Data::User::Deserialize(p.record, false);
        const bool shows = stored && stored->TutorialCode() == ::Data::TutorialCode::Complete;
        std::vector<::Data::Bonus> reply;
        EachRunningSeries(
            now, [&](::Data::BonusCategory category, const std::vector<::Data::Bonus>& days) {
                const auto progress = BonusProgress(c, p.id, category);
                if (!progress || progress->second != today || progress->first <= 0) return;
                if (shows && !MarkBonusShown(c, p.id, category, today)) return;
                const auto size = static_cast<std::int64_t>(days.size());
                const std::int64_t index = (progress->first - 1) % size;
                for (std::int64_t i = 0; i < size; ++i) {
                    ::Data::Bonus b = days[static_cast<std::size_t>(i)];
                    b.Currently = i == index;
                    reply.push_back(b);
                }
            });
        return Encode(MakeArray(std::move(reply)));
    }

    // Turns the pending draws of the player into presents.
    static void DeliverPendingDraws(Connection& c, std::int64_t player) {
        std::vector<Bytes> rows;
        {
            auto s = c.Prepare("SELECT record FROM draws WHERE player = ?1 ORDER BY rowid");
            s.Bind(1, player);
            while (s.Step()) rows.push_back(s.Bytes(0));
        }
        for (const Bytes& row : rows) AddPresent(c, player, DecodeRecord<::Data::Present>(row));
        c.Prepare("DELETE FROM draws WHERE player = ?1").Bind(1, player).Run();
    }

    static void AddPresent(Connection& c, std::int64_t player, const ::Data::Present& present) {
        c.Prepare("INSERT OR IGNORE INTO presents(player, present_id, record) VALUES(?1, ?2, ?3)")
            .Bind(1, player)
            .Bind(2, present.Id.view())
            .Bind(3, MessagePackSerializer::Serialize(present))
            .Run();
    }

    std::string Validate(Connection& c, const httplib::Request& req, const Bytes& body, UserPtr u) {
        const auto p = OptionalPlayer(c, req);
        CheckTexts(*u, true);
        if (!p) return std::string(body.begin(), body.end());
        return Encode(WithIdentity(body, *u, *p));
    }

    std::string Manifest(Connection& c, const httplib::Request& req) {
        OptionalPlayer(c, req);
        const std::int64_t chapter = ParseInt(req.matches[1], "章番号");
        std::vector<::Data::Asset> out;
        for (const auto& e : tables.manifest) {
            if (e.chapter != 0 && e.chapter != chapter) continue;
            ::Data::Asset a = e.asset;
            a.Url = ContentBase() + "/" + e.asset.Url.str();
            out.push_back(std::move(a));
        }
        return Encode(MakeArray(std::move(out)));
    }

    std::string NextChapter(Connection& c, const httplib::Request& req, const Bytes&, UserPtr) {
        const Player p = RequirePlayer(c, req);
        return Encode(OwnView(c, p));
    }

    std::string Incentive(Connection& c, const httplib::Request& req) {
        const Player p = RequirePlayer(c, req);
        // Every invitation earns its reward: the marks only show the count.
        c.Prepare("UPDATE players SET incentives = incentives + 1 WHERE id = ?1")
            .Bind(1, p.id)
            .Run();
        ::Data::Gift gift;
        gift.Code = "gem";
        gift.Count = config.inviteGem;
        return Encode(gift);
    }

    std::string Gacha(Connection& c, const httplib::Request& req) {
        const Player p = RequirePlayer(c, req);
        const std::int64_t ticks = std::max(p.ticks, RequestTicks(req));
        const std::int64_t category = ParseInt(req.matches[1], "ガチャ種別");
        const std::int64_t count = ParseInt(req.matches[2], "回数");
        if (category < 0 || category > 2) throw BadRequest("不正なガチャ種別です。");
        const auto cat = static_cast<::Data::GachaCategory>(category);
        if (count != 1 && !(count == 10 && cat != ::Data::GachaCategory::Story))
            throw BadRequest("不正な回数です。");
        const auto table = tables.gacha.find(cat);
        std::int64_t total = 0;
        if (table != tables.gacha.end())
            for (const auto& g : table->second) total += std::max<std::int64_t>(g.Rate, 0);
        if (total <= 0) throw NotFound("このガチャは現在引けません。");

        const std::int64_t price = count == 10 ? 1800 : 200 * count;
        UserPtr u = View(c, p);
        if (u->Gem().Value() < price)
            throw ApiError{409, ErrorCode::NoCrystals, "クリスタルが足りません",
                           "クリスタルが足りません。"};
        const ::Data::Property gem = u->Gem() - price;

        ::Data::GachaResult result;
        result.Gachas = MakeArray<::Data::Gacha>();
        {
            std::lock_guard lock(rngMu);
            for (std::int64_t i = 0; i < count; ++i) {
                std::int64_t pick = std::uniform_int_distribution<std::int64_t>(0, total - 1)(rng);
                for (const auto& g : table->second) {
                    pick -= std::max<std::int64_t>(g.Rate, 0);
                    if (pick < 0) {
                        result.Gachas->push_back(g);
                        break;
                    }
                }
            }
        }
        if (cat == ::Data::GachaCategory::Story) {
            const auto& readers = u->Reader();
            result.IsSub = readers && readers->ContainsKey(result.Gachas->front().ChapterId);
        }
        ::Data::Property balance;
        balance.SetPurchase(gem.Purchase());
        balance.SetNonPurchase(gem.NonPurchase());
        result.Gem = balance;

        UserPtr stored = ::Data::User::Deserialize(p.record, false);
        stored->SetGem(gem);
        StoreRecord(c, p.id, stored->SizedByteArray(), ticks, *stored);
        // The drawn items, stored with the charge: the client's next snapshot
        // (stamped after the draw) shows it took them in; a login that finds
        // them still here delivers them as presents.
        for (const ::Data::Gacha& g : *result.Gachas) {
            ::Data::Present present;
            present.Id = ::Data::NewTimeGuid();
            present.Title = "ガチャ";
            present.Description = "受け取りが終わらなかったガチャの景品です。";
            present.CreatedTime = NowSeconds();
            if (cat == ::Data::GachaCategory::Story) {
                // A won chapter is no item; only a story draw's secondary
                // reward travels as a present.
                if (!result.IsSub || g.Sub.Code.IsNullOrEmpty()) continue;
                present.Code = g.Sub.Code;
                present.Count = g.Sub.Count;
            } else {
                present.Code = g.Code;
                present.Count = 1;
            }
            c.Prepare("INSERT INTO draws(player, ticks, present_id, record) VALUES(?1, ?2, ?3, ?4)")
                .Bind(1, p.id)
                .Bind(2, ticks)
                .Bind(3, present.Id.view())
                .Bind(4, MessagePackSerializer::Serialize(present))
                .Run();
        }
        return Encode(result);
    }

    std::string Trade(Connection& c, const httplib::Request& req) {
        const Player buyer = RequirePlayer(c, req);
        const std::int64_t ticks = std::max(buyer.ticks, RequestTicks(req));
        const auto post = DecodeRecord<::Data::Post>(BodyBytes(req));
        if (post.Target != ::Data::PostTarget::Wagon) throw BadRequest("不正な取引です。");
        const auto seller = PlayerById(c, post.UserId);
        if (!seller) throw NotFound("相手のプレイヤーが見つかりません。");
        if (seller->id == buyer.id) throw Refused("取引できません", "自分の商品は買えません。");

        const UserPtr sellerView = View(c, *seller);
        const auto& wagons = sellerView->Wagon();
        if (!wagons || post.Index < 0 || post.Index >= wagons->Count())
            throw Refused("取引できません", "この商品はありません。");
        const ::Data::Wagon wagon = wagons->Get(post.Index);
        if (wagon.State != ::Data::WagonState::Shipping || wagon.Count <= 0)
            throw Refused("売り切れ", "この商品は売り切れました。");
        if (wagon.Coin <= 0) throw Refused("取引できません", "この商品は買えません。");
        const auto item = tables.items.find(wagon.Code.str());
        if (item == tables.items.end()) throw Refused("取引できません", "この商品は買えません。");
        std::int64_t sale = 0;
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
        if (__builtin_add_overflow(stock, wagon.Count, &after) || after > capacity)
            throw Refused(
                save == ::Data::SaveCategory::Silo ? "サイロがいっぱいです" : "倉庫がいっぱいです",
                "保管場所に空きがありません。");

        // Coins and goods of the buyer, the slot of the seller: one transaction.
        u->SetCoin(u->Coin() - sale);
        ::Data::UserItem entry;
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
        return Encode(OwnView(c, *PlayerById(c, buyer.id)));
    }

    std::string Restore(Connection& c, const httplib::Request& req) {
        std::string code = req.body;
        while (!code.empty() && std::isspace(static_cast<unsigned char>(code.back())))
            code.pop_back();
        code.erase(0, code.find_first_not_of(" \t\r\n"));
        if (code.empty() || code.size() > 64)
            throw BadRequest("引き継ぎコードを読み取れませんでした。");
        auto s = c.Prepare(std::string(kPlayerColumns) + "WHERE transfer_code = ?1");
        s.Bind(1, code);
        if (!s.Step())
            throw NotFound("引き継ぎコードが正しくありません。\nもう一度ご確認ください。");
        Player p = ReadPlayer(s);
        // A used code is replaced, and the account leaves the old device.
        p.uuid = NewUuid();
        p.transferCode = NewTransferCode();
        c.Prepare("UPDATE players SET uuid = ?2, transfer_code = ?3 WHERE id = ?1")
            .Bind(1, p.id)
            .Bind(2, p.uuid)
            .Bind(3, p.transferCode)
            .Run();
        return Encode(OwnView(c, p));
    }

    std::string Search(Connection& c, const httplib::Request& req) {
        RequirePlayer(c, req);
        const auto other = PlayerById(c, ParseInt(req.matches[1], "ID"));
        if (!other) throw NotFound("プレイヤーが見つかりません。");
        return Encode(OtherView(c, *other));
    }

    std::string Likes(Connection& c, const httplib::Request& req) {
        const Player p = RequirePlayer(c, req);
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

    std::string Like(Connection& c, const httplib::Request& req) {
        const Player p = RequirePlayer(c, req);
        const std::int64_t id = ParseInt(req.matches[1], "ID");
        if (id == p.id) throw Refused("いいね", "自分にはいいねできません。");
        if (!PlayerById(c, id)) throw NotFound("プレイヤーが見つかりません。");
        // One like per pair: a repeat changes nothing.
        c.Prepare("INSERT OR IGNORE INTO liked(liker, likee) VALUES(?1, ?2)")
            .Bind(1, p.id)
            .Bind(2, id)
            .Run();
        if (c.Changes() > 0)
            c.Prepare("UPDATE players SET likes = likes + 1 WHERE id = ?1").Bind(1, id).Run();
        return Encode(PublicView(c, *PlayerById(c, id)));
    }

    std::string Capture(Connection& c, const httplib::Request& req) {
        const Player p = RequirePlayer(c, req);
        const Bytes png = BodyBytes(req);
        if (!IsPng(png)) throw BadRequest("画像を読み取れませんでした。");
        const std::string sign = AssetManager::SignText(platform::Format("tarvel_icon_{0}", p.id));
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

    std::string Behavior(Connection& c, const httplib::Request& req) {
        const Player p = RequirePlayer(c, req);
        const Bytes body = BodyBytes(req);
        if (body.size() > config.maxBehaviorBytes)
            throw ApiError{413, ErrorCode::BadRequest, "通信エラー", "データが大きすぎます。"};
        DecodeRecord<::Data::Payload>(body);
        if (!WithinQuota("behavior:" + std::to_string(p.id), config.behaviorPerHourPlayer) ||
            !WithinQuota("behavior@" + req.remote_addr, config.behaviorPerHourAddress))
            throw OverQuota();
        c.Prepare("INSERT INTO behavior(player, time, payload) VALUES(?1, ?2, ?3)")
            .Bind(1, p.id)
            .Bind(2, NowSeconds())
            .Bind(3, body)
            .Run();
        return {};
    }

    // ---- Helpers -------------------------------------------------------------
    template <class T>
    static std::string Encode(const T& value) {
        const Bytes b = MessagePackSerializer::Serialize<T>(value);
        return std::string(b.begin(), b.end());
    }
    static std::string Encode(const UserPtr& u) { return Encode<UserPtr>(u); }
    static std::string Encode(const Bytes& b) { return std::string(b.begin(), b.end()); }

    std::string ContentBase() const {
        return config.contentBase.empty() ? baseUrl : config.contentBase;
    }

    void Log(const httplib::Request& req, int status, double seconds) const {
        if (!config.verbose) return;
        // Method, path and outcome only: never headers or bodies.
        std::cerr << "tarvel-server: " << req.method << ' ' << req.path << ' ' << status << ' '
                  << static_cast<long long>(seconds * 1e6) << "us\n";
    }

    using Handler = std::string (Impl::*)(Connection&, const httplib::Request&);
    // A handler of a request whose body is a player record: the record is
    // decoded before the handler's transaction begins, so that a heavy one
    // never holds the writer lock.
    using RecordHandler = std::string (Impl::*)(Connection&, const httplib::Request&, const Bytes&,
                                                UserPtr);

    using Body = std::function<std::string(Connection&, const httplib::Request&)>;
    using RecordBody =
        std::function<std::string(Connection&, const httplib::Request&, const Bytes&, UserPtr)>;

    void Route(const char* method, const std::string& pattern, bool write, Handler handler) {
        Serve(method, pattern, write,
              [this, handler](Connection& c, const httplib::Request& req) {
                  return (this->*handler)(c, req);
              },
              {});
    }
    void Route(const char* method, const std::string& pattern, bool write, RecordHandler handler) {
        Serve(method, pattern, write, {},
              [this, handler](Connection& c, const httplib::Request& req, const Bytes& body,
                              UserPtr u) { return (this->*handler)(c, req, body, std::move(u)); });
    }

    void Serve(const char* method, const std::string& pattern, bool write, Body handler,
               RecordBody recordHandler) {
        auto fn = [this, write, handler, recordHandler](const httplib::Request& req,
                                                        httplib::Response& res) {
            const auto start = std::chrono::steady_clock::now();
            try {
                CheckKey(req);
                std::string body;
                if (recordHandler) {
                    const Bytes sent = BodyBytes(req);
                    DecodeBudget::Lease lease;
                    UserPtr u = DecodeBody(sent, lease);
                    Database::Transaction tx(db, write);
                    body = recordHandler(*tx, req, sent, std::move(u));
                    tx.Commit();
                } else {
                    Database::Transaction tx(db, write);
                    body = handler(*tx, req);
                    tx.Commit();
                }
                res.status = 200;
                res.set_content(body, "application/octet-stream");
            } catch (const ApiError& e) {
                res.status = e.status;
                res.set_content(ErrorBody(static_cast<int>(e.code), e.title, e.message),
                                "application/json");
            } catch (const std::exception& e) {
                std::cerr << "tarvel-server: " << req.method << ' ' << req.path
                          << " failed: " << e.what() << '\n';
                res.status = 500;
                res.set_content(ErrorBody(0, "通信エラー", "サーバーでエラーが発生しました。"),
                                "application/json");
            }
            Log(req, res.status,
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        };
        AddRoute(method, "/api/1.0/users/" + pattern, std::move(fn));
    }

    // Files of the content host, by a name of safe characters only.
    void ServeContent(const httplib::Request& req, httplib::Response& res) {
        const std::string rel = req.matches[1];
        std::string data;
        // Links are resolved and the file must still lie inside the content
        // folder: a link to anywhere else is not served.
        std::error_code ec;
        const fs::path file =
            contentRoot.empty() ? fs::path() : fs::canonical(contentRoot / rel, ec);
        const bool inside =
            std::mismatch(contentRoot.begin(), contentRoot.end(), file.begin(), file.end()).first ==
            contentRoot.end();
        if (contentRoot.empty() || ec || !inside || file == contentRoot ||
            !fs::is_regular_file(file, ec) || !ReadFileBytes(file, data)) {
            res.status = 404;
            res.set_content(ErrorBody(4, "通信エラー", "ファイルが見つかりません。"),
                            "application/json");
            return;
        }
        res.status = 200;
        res.set_content(data, rel.ends_with(".png") ? "image/png" : "application/octet-stream");
    }

    void ServeAvatar(const httplib::Request& req, httplib::Response& res) {
        Database::Transaction tx(db, false);
        auto s = tx->Prepare("SELECT png FROM captures WHERE sign = ?1");
        s.Bind(1, std::string(req.matches[1]));
        if (!s.Step()) {
            res.status = 404;
            res.set_content(ErrorBody(4, "通信エラー", "画像が見つかりません。"),
                            "application/json");
            return;
        }
        const Bytes png = s.Bytes(0);
        res.status = 200;
        res.set_content(std::string(png.begin(), png.end()), "image/png");
    }

    // The banner list names its pictures relative to the content host; the
    // client gets full addresses.
    void LoadBanners() {
        std::string raw;
        if (config.contentFolder.empty() ||
            !ReadFileBytes(fs::path(config.contentFolder) / "banner/banners.bin", raw))
            return;
        auto list = MessagePackSerializer::Deserialize<Array<::Data::Banner>>(
            Bytes(raw.begin(), raw.end()));
        if (list)
            for (auto& b : *list)
                if (!b.Url.IsNullOrEmpty() && b.Url.str().rfind("https://", 0) != 0)
                    b.Url = ContentBase() + "/" + b.Url.str();
        banners = Encode(list);
        hasBanners = true;
    }

    void AddRoute(const std::string& method, const std::string& pattern,
                  std::function<void(const httplib::Request&, httplib::Response&)> fn) {
        routes.push_back({method, std::regex(pattern), std::move(fn)});
    }

    // The first route whose method and whole path match; a 404 without one.
    void Dispatch(httplib::Request& req, httplib::Response& res) {
        for (const RouteEntry& r : routes) {
            if (r.method != req.method || !std::regex_match(req.path, req.matches, r.pattern))
                continue;
            res.status = 200;
            r.fn(req, res);
            return;
        }
        res.status = 404;
        ErrorReply(res);
    }

    // The JSON body of an answer made without a handler.
    static void ErrorReply(httplib::Response& res) {
        if (!res.body.empty()) return;
        const int code = res.status == 404                                             ? 4
                         : res.status == 413 || res.status == 431 || res.status == 400 ? 3
                                                                                       : 0;
        const char* message = res.status == 413   ? "データが大きすぎます。"
                              : res.status == 500 ? "サーバーでエラーが発生しました。"
                                                  : "不正なリクエストです。";
        res.set_content(ErrorBody(code, "通信エラー", message), "application/json");
    }

    // Before any body is read: a compressed body is refused (inflating it
    // is not bounded by the body limit), and an API request without the key
    // is answered without reading its body.
    bool CheckHead(const httplib::Request& req, httplib::Response& res) const {
        const auto refuse = [&](int status, int code, const char* message) {
            res.status = status;
            res.set_header("Connection", "close");
            res.set_content(ErrorBody(code, "通信エラー", message), "application/json");
            Log(req, status, 0);
            return true;
        };
        if (req.has_header("Content-Encoding") &&
            AsciiLower(req.get_header_value("Content-Encoding")) != "identity")
            return refuse(415, static_cast<int>(ErrorCode::BadRequest),
                          "圧縮されたデータは受け付けません。");
        if (req.path.rfind("/api/", 0) == 0) {
            try {
                CheckKey(req);
            } catch (const ApiError& e) {
                return refuse(e.status, static_cast<int>(e.code), e.message.c_str());
            }
        }
        return false;
    }

    void Install() {
        Route("POST", "login", true, &Impl::Login);
        Route("GET", "loginbonus", true, &Impl::LoginBonus);
        Route("POST", "validate", false, &Impl::Validate);
        Route("GET", R"(asset/(-?\d+))", false, &Impl::Manifest);
        Route("POST", "nextchapter", false, &Impl::NextChapter);
        Route("POST", "incentive", true, &Impl::Incentive);
        Route("POST", R"(gacha/(-?\d+)/(-?\d+))", true, &Impl::Gacha);
        Route("GET", R"(search/(-?\d+))", false, &Impl::Search);
        Route("GET", "sync", false, &Impl::Sync);
        Route("POST", "trade", true, &Impl::Trade);
        Route("POST", "capture", true, &Impl::Capture);
        Route("POST", "restore", true, &Impl::Restore);
        Route("GET", "likes", false, &Impl::Likes);
        Route("POST", R"(like/(-?\d+))", true, &Impl::Like);
        Route("POST", R"(update/([^/]{1,512}))", true, &Impl::Update);
        Route("POST", "behavior", true, &Impl::Behavior);

        AddRoute("GET", "/banner/banners.bin",
                 [this](const httplib::Request&, httplib::Response& res) {
                     if (!hasBanners) {
                         res.status = 404;
                         res.set_content(ErrorBody(4, "通信エラー", "ファイルが見つかりません。"),
                                         "application/json");
                         return;
                     }
                     res.status = 200;
                     res.set_content(banners, "application/octet-stream");
                 });
        AddRoute(
            "GET", R"(/avatar/([0-9a-f]{40})\.png)",
            [this](const httplib::Request& req, httplib::Response& res) { ServeAvatar(req, res); });
        // Content files: the banner and asset folders, names of safe characters.
        AddRoute("GET", R"(/((?:banner|assets)/[A-Za-z0-9_-][A-Za-z0-9_.-]{0,127}))",
                 [this](const httplib::Request& req, httplib::Response& res) {
                     if (std::string(req.matches[1]).find("..") != std::string::npos) {
                         res.status = 404;
                         return;
                     }
                     ServeContent(req, res);
                 });
    }
};

GameServer::GameServer(ServerConfig config) {
    if (config.apiKey.empty()) throw std::runtime_error("no API key is set");
    // The record formatters and the codec the player rules go through.
    Formatters::InstallServices();
    impl_ = std::make_unique<Impl>(std::move(config));
}

GameServer::~GameServer() {
    Stop();
}

int GameServer::Start() {
    Impl& m = *impl_;
    if (m.config.certFile.empty() || m.config.keyFile.empty())
        throw std::runtime_error("the server certificate and key are not set");
    TransportConfig t;
    t.address = m.config.address;
    t.port = m.config.port;
    t.certFile = m.config.certFile;
    t.keyFile = m.config.keyFile;
    t.tls12Ciphers = kTls12Ciphers;
    t.maxBody = m.config.maxBody;
    t.maxHeaderBytes = m.config.maxHeaderBytes;
    t.maxHeaderFields = m.config.maxHeaderFields;
    t.handshakeDeadline = std::chrono::seconds(m.config.timeoutSeconds);
    t.requestDeadline = std::chrono::seconds(m.config.requestSeconds);
    t.maxConnections = m.config.maxConnections;
    t.maxConnectionsPerAddress = m.config.maxConnectionsPerAddress;
    t.handlerThreads = m.config.threads;
    m.routes.clear();
    m.Install();
    m.http = std::make_unique<Transport>(
        t,
        [&m](const httplib::Request& req, httplib::Response& res) { return m.CheckHead(req, res); },
        [&m](httplib::Request& req, httplib::Response& res) { m.Dispatch(req, res); },
        [](httplib::Response& res) { Impl::ErrorReply(res); });
    port_ = m.http->Start();
    {
        std::lock_guard lock(m.stopMu);
        m.stopped = false;
    }
    const bool ipv6 = m.config.address.find(':') != std::string::npos;
    m.baseUrl = "https://" + (ipv6 ? "[" + m.config.address + "]" : m.config.address) + ":" +
                std::to_string(port_);
    m.LoadBanners();
    return port_;
}

void GameServer::Stop() {
    if (!impl_ || !impl_->http) return;
    impl_->http->Stop();
    {
        std::lock_guard lock(impl_->stopMu);
        impl_->stopped = true;
    }
    impl_->stopCv.notify_all();
}

void GameServer::Wait() {
    if (!impl_ || !impl_->http) return;
    std::unique_lock lock(impl_->stopMu);
    impl_->stopCv.wait(lock, [this] { return impl_->stopped; });
}

std::string GameServer::BaseUrl() const {
    return impl_->baseUrl;
}

const std::string& GameServer::DatabasePath() const {
    return impl_->db.Path();
}

}  // namespace Tarvel::Server
