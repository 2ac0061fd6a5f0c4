/*
 * Builds the exceptions that carry a code, a title and a message, and works out those parts that
 * are not fixed text. Constructors funnel into the three-argument BaseException, which stores the
 * values. For a failed server answer, the JSON body is parsed into an Error, or replaced as a
 * whole by a generic one, before the base is built. For a bad data file, the message is cut from
 * the cache key, and the paths are formed on request from a process-wide folder provider guarded
 * by a mutex.
 */
#include "foundation/Exceptions.h"

#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/base/Format.h"
#include "platform/engine/JsonParse.h"

namespace Tarvel {

namespace {

constexpr const char* kDefaultTitle = "エラーが発生しました";
constexpr const char* kDefaultMessage = "確認してください";
// Shared by the fallback Error and BadDataException. NotNetworkException spells out the same title
// itself, so a change here does not reach it.
constexpr const char* kNetworkTitle = "通信エラー";

// Reads the server's error body. Any failure (empty text, not JSON, not an
// object, a value of the wrong type or range) gives no record.
std::optional<Error> ReadError(std::string_view body) {
    // This runs while a BadAccessException is being constructed, so a parsing exception must not
    // escape and take its place.
    try {
        const auto j = platform::engine::ParseJson(body, "error body");
        if (!j.is_object()) return std::nullopt;
        Error e;
        e.title = "";
        e.message = "";
        if (const auto it = j.find("code"); it != j.end() && !it->is_null()) {
            // Tested before the signed case because is_number_integer is also true for unsigned
            // values, and reading a huge one as int64 could wrap: 18446744073709551615 would
            // become -1 and pass the range check.
            if (it->is_number_unsigned()) {
                const auto v = it->get<std::uint64_t>();
                if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                    return std::nullopt;
                e.code = static_cast<std::int32_t>(v);
            } else if (it->is_number_integer()) {
                const auto v = it->get<std::int64_t>();
                if (v < std::numeric_limits<std::int32_t>::min() ||
                    v > std::numeric_limits<std::int32_t>::max())
                    return std::nullopt;
                e.code = static_cast<std::int32_t>(v);
            } else {
                // A fraction, text or boolean as the code rejects the whole body, including a
                // readable title and message.
                return std::nullopt;
            }
        }
        // Each key is paired with the field it fills. A missing or null key leaves its field as
        // set above, while a wrong type discards fields already read.
        for (auto [key, out] : {std::pair{"title", &e.title}, std::pair{"message", &e.message}}) {
            const auto it = j.find(key);
            if (it == j.end() || it->is_null()) continue;
            if (!it->is_string()) return std::nullopt;
            *out = it->get<std::string>();
        }
        return e;
    } catch (...) {
        return std::nullopt;
    }
}

Error ErrorOrFallback(std::string_view body) {
    if (auto e = ReadError(body)) return *e;
    return Error{0, kNetworkTitle,
                 "通信エラーが発生しました。\n\n電波状況の良い所で、お試しください。"};
}

// The first `n` characters (code points) of a UTF-8 text.
std::string FirstChars(const std::string& s, std::size_t n) {
    std::size_t i = 0, chars = 0;
    while (i < s.size() && chars < n) {
        // Steps over the lead byte; the inner loop then skips continuation bytes (10xxxxxx), so a
        // character is never split. For "aあb" and n = 2, i goes 0, 1, 4 and four bytes are
        // returned.
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
        ++chars;
    }
    return s.substr(0, i);
}

std::mutex& ProviderMutex() {
    static std::mutex m;
    return m;
}
// Hold ProviderMutex() whenever this reference is read or assigned.
std::function<std::string()>& Provider() {
    static std::function<std::string()> p;
    return p;
}

std::string SystemTempFolder() {
    std::error_code ec;
    auto p = std::filesystem::temp_directory_path(ec);
    if (ec) return "/tmp";
    // dir() and file() add their own slash, so "/tmp/" becomes "/tmp"; the size check keeps a bare
    // root "/".
    auto s = p.string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

}  // namespace

BaseException::BaseException() : BaseException(kDefaultTitle, kDefaultMessage) {}
BaseException::BaseException(String title, String message)
    : BaseException(0, std::move(title), std::move(message)) {}
BaseException::BaseException(std::int32_t code, String title, String message)
    : code_(code), title_(std::move(title)), message_(std::move(message)) {}

// Defines the default constructor of a class that the header's macro declares, with code 0.
#define TARVEL_EXCEPTION_TEXTS(Name, title, message) \
    Name::Name() : BaseException(title, message) {}

TARVEL_EXCEPTION_TEXTS(NotCoinException, "コインが足りません",
                       "コインが足りません。\n\n購入しますか？")
TARVEL_EXCEPTION_TEXTS(NotGemException, "クリスタルが足りません",
                       "クリスタルが足りません。\n\n購入しますか？")
TARVEL_EXCEPTION_TEXTS(NotTicketException, "チケットが足りません",
                       "チケットが足りません。\n\n購入しますか？")
TARVEL_EXCEPTION_TEXTS(MaxSiloException, "サイロがいっぱいです",
                       "【これ以上、生産物が入りません】サイロを拡張しましょう。 "
                       "\n\nワゴンで生産物を売ることもできます。")
TARVEL_EXCEPTION_TEXTS(MaxWarehouseException, "倉庫がいっぱいです",
                       "【これ以上、生産物が入りません】倉庫を拡張しましょう。 "
                       "\n\nワゴンで生産物を売ることもできます。")
TARVEL_EXCEPTION_TEXTS(MaxSlotException, "予約枠がいっぱいです",
                       "今作ってる生産品が完成したら、\n新しい生産品を予約してください。")
TARVEL_EXCEPTION_TEXTS(MaxFriendException, "フォロー数の上限がいっぱいです",
                       "フォロー数がいっぱいです。レベルをあげたり、\n今フォローしてる人を解除"
                       "することで、\n新しくフォローすることができます。")
TARVEL_EXCEPTION_TEXTS(PutAreaException, "マップに配置できません",
                       "その場所には配置できません。\n\n再度置き直してください。")
TARVEL_EXCEPTION_TEXTS(DuplicateException, "すでに購入済みです",
                       "このアイテムはすでに購入済みです。")
TARVEL_EXCEPTION_TEXTS(NotAfterStoryException, "確認",
                       "全ての個別ストーリを解放していないと購入できません。")
TARVEL_EXCEPTION_TEXTS(ProcessedException, "ネットワーク通信中です",
                       "現在ネットワークの通信中です。\nしばらくお待ちください。")
TARVEL_EXCEPTION_TEXTS(NotNetworkException, "通信エラー",
                       "通信環境が不安定です。\n時間を置いて、もう一度お試しください。")
TARVEL_EXCEPTION_TEXTS(DuplicateFriendException, "すでにフォローしてます",
                       "すでにフォローしています。\n\nIDを再度確認してください。")
TARVEL_EXCEPTION_TEXTS(NgWordException, "この名前は登録できません", "別の名前で登録してください。")
TARVEL_EXCEPTION_TEXTS(NotItemCategory, "not item category", "item category error")
TARVEL_EXCEPTION_TEXTS(NotLevelException, "データ不整合", "データが欠損している？")

#undef TARVEL_EXCEPTION_TEXTS

NotStateException::NotStateException() = default;
// No base constructor is named, so the default title and message apply, as they do for the item
// exceptions below.
NotItemCodeException::NotItemCodeException() = default;

// Wraps the single item in a one-element array, so handlers read ItemList() the same way for both
// constructors.
NotItemException::NotItemException(String code, std::int32_t count)
    : itemList_(MakeArray<NotItem>({NotItem{std::move(code), count}})) {}
NotItemException::NotItemException(Array<NotItem> itemList) : itemList_(std::move(itemList)) {}

LastItemException::LastItemException(String code, std::int32_t count)
    : itemList_(MakeArray<NotItem>({NotItem{std::move(code), count}})) {}
LastItemException::LastItemException(Array<NotItem> itemList) : itemList_(std::move(itemList)) {}

// Delegates so that the body is parsed once and all three values come from the same Error.
BadAccessException::BadAccessException(std::string_view body)
    : BadAccessException(ErrorOrFallback(body)) {}
BadAccessException::BadAccessException(const Error& e)
    : BaseException(e.code, e.title, e.message) {}

// The base is initialised before sign_, so the key is still intact when the message is formatted
// and is moved only afterwards. The key "abcdefghijkl" shows as "abcdefghij", a null or empty one
// as "0000".
BadDataException::BadDataException(String sign)
    : BaseException(kNetworkTitle,
                    platform::Format(
                        "タイトルに戻ります。\n\nエラー番号: {0}",
                        sign.IsNullOrEmpty() ? std::string("0000") : FirstChars(sign.str(), 10))),
      sign_(std::move(sign)) {}

// The folder is looked up on each call, so the result follows a later provider change. With folder
// "/tmp" and key "abc" this gives "/tmp/_abc", and file() gives "/tmp/abc".
std::string BadDataException::dir() const {
    return platform::Format("{0}/_{1}", CacheFolder(), sign_.str());
}

std::string BadDataException::file() const {
    return platform::Format("{0}/{1}", CacheFolder(), sign_.str());
}

void BadDataException::SetCacheFolderProvider(std::function<std::string()> provider) {
    std::lock_guard lock(ProviderMutex());
    Provider() = std::move(provider);
}

std::string BadDataException::CacheFolder() {
    // The provider is copied under the lock but called after its release. The mutex is not
    // recursive, so a provider that called back into this class would otherwise lock it twice. A
    // copy already taken can still run after SetCacheFolderProvider has replaced it.
    std::function<std::string()> p;
    {
        std::lock_guard lock(ProviderMutex());
        p = Provider();
    }
    return p ? p() : SystemTempFolder();
}

}  // namespace Tarvel
