/*
 * Checks the requests NetworkManager sends and how replies turn into values, completion or errors.
 * The fixture's transport_ records the calls and answers them through its respond function, so a
 * test sets respond, subscribes an Outcome to a call, and then pumps before it looks at the
 * result. A request starts with the subscription and not with the method call. The later tests
 * cover asset downloads: their batches, the addresses they accept and the sharing of one download
 * by several subscribers.
 */
#include <gmock/gmock.h>

#include "core/Settings.h"
#include "core/assets/AssetManager.h"
#include "data/DataExAssets.h"
#include "foundation/Exceptions.h"
#include "platform/base/Log.h"
#include "platform/codec/Lz4Container.h"
#include "tests/core/CoreFixture.h"

namespace coretest {
namespace {

using platform::engine::LogCapture;
using platform::engine::LogLevel;
using Tarvel::NetworkManager;

// Both the names and their order are fixed here, so a header that is added, dropped or moved fails
// the test. The ticks come from the clock at the time of the call.
TEST_F(CoreTest, HeaderSetInOrderWithTicksOfTheCall) {
    const auto h = NetworkManager::headers();
    std::vector<std::string> names;
    for (const auto& e : h.Entries()) names.push_back(e.first);
    EXPECT_THAT(names, ::testing::ElementsAre("X-TARVEL-KEY", "X-TARVEL-UUID", "X-TARVEL-TICKS",
                                              "X-TARVEL-PLATFORM", "X-TARVEL-VERSION",
                                              "X-TARVEL-LANGUAGE", "Content-Type"));
    EXPECT_EQ(*h.Find("X-TARVEL-KEY"), Tarvel::Settings::ApiKey());
    EXPECT_EQ(h.Find("X-TARVEL-KEY")->size(), 32u);
    EXPECT_EQ(*h.Find("X-TARVEL-UUID"), "uuid-1");
    // 1700000000 s after 1970 in 100-ns ticks since 0001-01-01.
    EXPECT_EQ(*h.Find("X-TARVEL-TICKS"), "638355968000000000");
    EXPECT_EQ(*h.Find("Content-Type"), "application/octet-stream");
    // The JSON variant is compared only in its content type.
    EXPECT_EQ(*NetworkManager::jsonheaders().Find("Content-Type"), "application/json");
    // 1.5 seconds are 15,000,000 ticks of 100 ns, which turns ...968000000000 into
    // ...968015000000.
    platform::Clock::Instance().AdvanceSeconds(1.5);
    EXPECT_EQ(*NetworkManager::headers().Find("X-TARVEL-TICKS"), "638355968015000000");
}

// Subscribes to one prepared call after another and compares the newest recorded request with the
// row.
TEST_F(CoreTest, EveryEndpointHasItsMethodPathAndBody) {
    auto& nm = NetworkManager::Instance();
    const platform::codec::Bytes blob{1, 2, 3};
    struct Case {
        NetworkManager::Response call;
        Tarvel::HttpMethod method;
        std::string path;
        // When set, the expected body is the serialized owner, taken at comparison time, and body
        // is ignored.
        bool bodyIsOwner;
        platform::codec::Bytes body;
    };
    using M = Tarvel::HttpMethod;
    // Building the rows sends nothing, so the calls can be prepared together. Arguments become
    // path segments and an enumeration goes in as its number: Gacha(Event, 10) gives
    // users/gacha/2/10. Behavior has to stay last, because the content type check after the loop
    // looks at the latest call.
    std::vector<Case> cases = {
        {nm.Validate(), M::POST, "users/validate", true, {}},
        {nm.Manifest(1020), M::GET, "users/asset/1020", false, {}},
        {nm.NextChapter(), M::POST, "users/nextchapter", true, {}},
        {nm.Incentive(), M::POST, "users/incentive", false, {}},
        {nm.Gacha(::Data::GachaCategory::Event, 10), M::POST, "users/gacha/2/10", false, {}},
        {nm.UserSearch(42), M::GET, "users/search/42", false, {}},
        {nm.UserSync(), M::GET, "users/sync", false, {}},
        {nm.Trade(blob), M::POST, "users/trade", false, blob},
        {nm.Capture(blob), M::POST, "users/capture", false, blob},
        {nm.Restore(blob), M::POST, "users/restore", false, blob},
        {nm.Likes(), M::GET, "users/likes", false, {}},
        {nm.Like(9), M::POST, "users/like/9", false, {}},
        {nm.Behavior(blob), M::POST, "users/behavior", false, blob},
    };
    for (auto& c : cases) {
        Outcome o;
        o.Watch(c.call);
        // The outcome and the recorded call are read only after the pump has let the request run.
        Pump(3);
        ASSERT_TRUE(o.completed) << c.path;
        const auto call = transport_.Calls().back();
        EXPECT_EQ(transport_.Paths().back(), c.path);
        EXPECT_EQ(call.method, c.method) << c.path;
        EXPECT_EQ(call.body, c.bodyIsOwner ? dm_->Owner->SizedByteArray() : c.body) << c.path;
        EXPECT_FALSE(call.useCache);
        // Seven is the full header set listed in the header test.
        EXPECT_EQ(call.headers.Count(), 7u);
    }
    EXPECT_EQ(*transport_.Calls().back().headers.Find("Content-Type"), "application/json");
    // Nothing is sent before a subscription; each subscription sends its own.
    const auto sent = transport_.Calls().size();
    // Kept without a subscriber first; the pump that follows must leave the number of calls
    // unchanged.
    auto sync = nm.UserSync();
    Pump(2);
    EXPECT_EQ(transport_.Calls().size(), sent);
    Outcome a, b;
    a.Watch(sync);
    b.Watch(sync);
    Pump(3);
    // Two subscribers to one response object cause two requests, so subscribing again repeats the
    // call on the server.
    EXPECT_EQ(transport_.Calls().size(), sent + 2);
}

// The ticks passed as an argument replace those already in the headers, while the other headers
// stay as they were.
TEST_F(CoreTest, UserUpdateCarriesTheSnapshotTicks) {
    auto h = NetworkManager::headers();
    Outcome o;
    o.Watch(NetworkManager::Instance().UserUpdate(h, "Coin.Mapping", "123", {9}));
    Pump(3);
    const auto call = transport_.Calls().back();
    EXPECT_EQ(transport_.Paths().back(), "users/update/Coin.Mapping");
    EXPECT_EQ(*call.headers.Find("X-TARVEL-TICKS"), "123");
    EXPECT_EQ(*call.headers.Find("X-TARVEL-UUID"), "uuid-1");
}

// A 2xx status completes, even with an empty body. Another status becomes BadAccessException and
// is logged, and a transfer that broke becomes NotNetworkException without a request line in the
// log.
TEST_F(CoreTest, OutcomesMapToGameErrors) {
    struct Case {
        HttpOutcome outcome;
        bool ok;
        bool badAccess;
        // Taken from the JSON body of the reply; it stays 0 when the body is not JSON, as in the
        // 404 row.
        std::int32_t code;
        bool logged;
    };
    const std::vector<Case> cases = {
        {Ok({1}), true, false, 0, false},
        {Status(204, ""), true, false, 0, false},
        {Status(500, R"({"code":16,"title":"T","message":"M"})"), false, true, 16, true},
        {Status(404, "<html>nope</html>"), false, true, 0, true},
        {Broken(HttpOutcome::State::Error), false, false, 0, false},
        {Broken(HttpOutcome::State::Aborted), false, false, 0, false},
        {Broken(HttpOutcome::State::ConnectionTimedOut), false, false, 0, false},
        {Broken(HttpOutcome::State::TimedOut), false, false, 0, false},
    };
    for (const auto& c : cases) {
        // The lambda refers to c, so respond must be replaced before a request is made after the
        // loop.
        transport_.respond = [&](const HttpCall&) { return c.outcome; };
        LogCapture log;
        Outcome o;
        o.Watch(NetworkManager::Instance().UserSync());
        Pump(3);
        EXPECT_EQ(o.completed, c.ok);
        // A success carries no error, so the checks below do not apply to it.
        if (c.ok) continue;
        if (c.badAccess) {
            ASSERT_TRUE(Is<Tarvel::BadAccessException>(o.error));
            try {
                // An exception_ptr gives no access to its object, so it is thrown again to read
                // the code and the title.
                std::rethrow_exception(o.error);
            } catch (const Tarvel::BaseException& e) {
                EXPECT_EQ(e.Code(), c.code);
                if (c.code == 16) {
                    EXPECT_EQ(e.Title().str(), "T");
                }
            }
        } else {
            EXPECT_TRUE(Is<Tarvel::NotNetworkException>(o.error));
        }
        EXPECT_EQ(log.Contains(LogLevel::Error, "Request:"), c.logged);
        // The key never reaches the log.
        EXPECT_FALSE(log.Contains(LogLevel::Error, Tarvel::Settings::ApiKey()));
    }
    // A transport that cannot take the call is a network error.
    transport_.respond = [](const HttpCall&) -> HttpOutcome { throw std::runtime_error("down"); };
    // An exception thrown by the transport itself must reach the subscriber as an error and not
    // escape from the pump.
    Outcome o;
    o.Watch(NetworkManager::Instance().UserSync());
    Pump(3);
    EXPECT_TRUE(Is<Tarvel::NotNetworkException>(o.error));
}

// The error of a server reply that cannot be read: code 0, the default texts.
void ExpectUnreadableReplyError(std::exception_ptr error) {
    // A failed ASSERT leaves only this helper; the calling test goes on with its next check.
    ASSERT_TRUE(Is<Tarvel::BadAccessException>(error));
    try {
        std::rethrow_exception(error);
    } catch (const Tarvel::BaseException& e) {
        EXPECT_EQ(e.Code(), 0);
        EXPECT_EQ(e.Title().str(), "通信エラー");
        EXPECT_EQ(e.Message().str(),
                  "通信エラーが発生しました。\n\n電波状況の良い所で、お試しください。");
    }
}

// The size is tested before the content: the body would give code 16 if it were parsed, but the
// error must have code 0 and the default texts.
TEST_F(CoreTest, AnOversizedErrorBodyIsNeitherParsedNorLoggedWhole) {
    // Valid JSON with code 16, padded past the bound.
    const std::string body =
        R"({"code":16,"title":"T","message":")" + std::string(200 * 1024, 'm') + R"("})";
    transport_.respond = [&](const HttpCall&) { return Status(500, body); };
    LogCapture log;
    Outcome o;
    o.Watch(NetworkManager::Instance().UserSync());
    Pump(3);
    ExpectUnreadableReplyError(o.error);
    const auto lines = log.Lines(LogLevel::Error);
    // Exactly one line is expected, and the check also guards the index used below.
    ASSERT_EQ(lines.size(), 1u);
    // The body has over 200 * 1024 characters, so a line below 80 * 1024 cannot contain it whole.
    EXPECT_LT(lines[0].size(), 80u * 1024);
    // The log gives the true length instead: 204800 padding characters and 36 around them make
    // "204836 bytes".
    EXPECT_NE(lines[0].find(std::to_string(body.size()) + " bytes"), std::string::npos);
}

// The HTTP status is fine in these rows, but the body cannot be decoded. The player gets the same
// general error as for an unreadable error reply, and the detail goes to the log.
TEST_F(CoreTest, AnUnreadableReplyFailsWithTheBadReplyErrorAndLogsTheDetail) {
    // Taken before the loop resets the owner, so the rows share one valid record as their starting
    // point.
    const auto record = dm_->Owner->SizedByteArray();
    struct Case {
        const char* name;
        platform::codec::Bytes login;     // the reply of users/login
        platform::codec::Bytes manifest;  // the reply of the manifest
    };
    const std::vector<Case> cases = {
        {"LZ4 container", platform::codec::Lz4Pack(record), {}},
        {"unused format byte", {0xC1}, {}},
        {"nil record", {0xC0}, {}},
        {"truncated record", platform::codec::Bytes(record.begin(), record.begin() + 3), {}},
        {"manifest not a list", record, {0x2A}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetOwner(7);
        transport_.Clear();
        // Answers by address, so one row can combine a good login reply with a bad manifest reply.
        transport_.respond = [&](const HttpCall& call) {
            if (call.url.find("users/login") != std::string::npos) return Ok(c.login);
            if (call.url.find("users/asset") != std::string::npos) return Ok(c.manifest);
            return Ok();
        };
        LogCapture log;
        Outcome o;
        // An empty manifest field marks a login row; only the last row goes through Manifest.
        if (c.manifest.empty()) {
            o.Watch(dm_->Login());
        } else {
            o.Watch(dm_->Manifest(1));
        }
        Pump(8);
        ExpectUnreadableReplyError(o.error);
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Reply:"))
            << ::testing::PrintToString(log.Lines(LogLevel::Error));
    }
}

// The requests run one after another and a failure ends the chain. Id 0 is the new player, who
// gets no login bonus request.
TEST_F(CoreTest, LoginSendsTwoRequestsForANewPlayerAndStopsAtTheFirstFailure) {
    struct Case {
        std::int64_t id;
        // Part of the address that is answered with status 500; empty means that nothing fails.
        std::string failAt;
        std::vector<std::string> expect;
        bool ok;
    };
    // The banner file comes from the content host, so it is recorded with its full address and not
    // as a short path.
    const std::string banner = Tarvel::Settings::ContentHostBase() + "/banner/banners.bin";
    const std::vector<Case> cases = {
        {0, "", {"users/login", banner}, true},
        {5, "", {"users/login", banner, "users/loginbonus"}, true},
        {5, "users/login", {"users/login"}, false},
    };
    for (const auto& c : cases) {
        transport_.Clear();
        transport_.respond = [&](const HttpCall& call) {
            if (!c.failAt.empty() && call.url.find(c.failAt) != std::string::npos)
                return Status(500, "{}");
            return Ok();
        };
        dm_->Owner->SetId(c.id);
        Outcome o;
        o.Watch(NetworkManager::Instance().Login());
        Pump(6);
        EXPECT_EQ(transport_.Paths(), c.expect);
        // Each finished request delivers one value, so id 5 gives 3. A failure at the first
        // request gives none.
        EXPECT_EQ(o.values, c.ok ? static_cast<int>(c.expect.size()) : 0);
        EXPECT_EQ(o.completed, c.ok);
    }
}

// Decoding another player's record clears UUID and ExtendCode even when the server sent them, for
// a single record and for a list.
TEST_F(CoreTest, OtherPlayersRecordsLoseTheirSecrets) {
    ::Data::User other;
    other.SetId(3);
    other.SetUUID(Tarvel::String("theirs"));
    other.SetExtendCode(Tarvel::String("transfer"));
    const auto bytes = other.SizedByteArray();
    Tarvel::HTTPResponse r{"", 200, bytes};
    const auto one = NetworkManager::DecodeOther(r);
    EXPECT_TRUE(one->UUID().IsNull());
    EXPECT_TRUE(one->ExtendCode().IsNull());
    Tarvel::Array<std::shared_ptr<::Data::User>> list =
        std::make_shared<std::vector<std::shared_ptr<::Data::User>>>();
    list->push_back(Tarvel::DataManager::Instance().Owner);
    // The same response object is reused with a list as its body.
    r.Bytes = Tarvel::MessagePackSerializer::Serialize(list);
    for (const auto& u : NetworkManager::DecodeOthers(r)) EXPECT_TRUE(u->UUID().IsNull());
}

// ---- asset download -----------------------------------------------------------

::Data::Asset AssetNo(int i, int version = 1) {
    ::Data::Asset a;
    a.Version = version;
    // The key depends on i alone, so equal numbers mean the same stored file and different numbers
    // never share a download on purpose.
    a.Key = Tarvel::String(Tarvel::AssetManager::SignText("asset" + std::to_string(i)));
    a.Url = Tarvel::String(Tarvel::Settings::ContentHostBase() + "/assets/" + std::to_string(i));
    return a;
}

// A batch must finish before the next one starts. With 45 entries the batches are 20, 20 and 5; a
// failure at index 25 falls into the second, so 40 requests go out and the last 5 entries are
// never asked for.
TEST_F(CoreTest, AssetLoadRunsBatchesOfTwentyAndStopsAtTheFirstFailure) {
    struct Case {
        int entries;
        int failAt;         // -1: none
        int notifications;  // at least; a failed batch may store some before the error
        bool completed;
        std::size_t requests;
    };
    const std::vector<Case> cases = {
        {0, -1, 0, true, 0},
        {45, -1, 45, true, 45},
        {45, 25, 20, false, 40},
    };
    for (const auto& c : cases) {
        transport_.Clear();
        transport_.respond = [&](const HttpCall& call) {
            // The slash makes the match exact: with failAt 25 the address ending in /25 fails, but
            // one ending in /3525 does not.
            if (c.failAt >= 0 && call.url.ends_with("/" + std::to_string(c.failAt)))
                return Status(500, "{}");
            return Ok({7});
        };
        std::vector<::Data::Asset> list;
        // Each row gets its own range of numbers, 900 to 944 without a failure and 3500 to 3544
        // with failAt 25, so files stored by one row cannot serve another.
        for (int i = 0; i < c.entries; ++i) list.push_back(AssetNo(i + c.failAt * 100 + 1000));
        // Only this entry gets the number that respond looks for.
        if (c.failAt >= 0) list[static_cast<std::size_t>(c.failAt)] = AssetNo(c.failAt);
        Outcome o;
        auto stream = NetworkManager::Instance().AssetLoad(list);
        o.Watch(stream.ObserveOnMainThread());
        Pump(20);
        if (c.completed) {
            EXPECT_EQ(o.values, c.notifications) << c.entries;
        } else {
            // The batches before the failure, and at most the rest of its own.
            EXPECT_GE(o.values, c.notifications);
            // With 20 values from the first batch the total stays below 40, because the failing
            // entry delivers none.
            EXPECT_LT(o.values, c.notifications + 20);
        }
        EXPECT_EQ(o.completed, c.completed);
        EXPECT_EQ(transport_.Calls().size(), c.requests);
        // Stored files carry their marker; nothing of the failed batch is marked
        // beyond what arrived.
        const std::string folder = platform::engine::Application::TemporaryCacheFolder();
        // Looks at the first batch only, which is stored in full in both the completed and the
        // failed run.
        for (int i = 0; i < std::min(c.entries, 20); ++i)
            EXPECT_TRUE(
                fs::exists(Tarvel::DataEx::TouchPath(list[static_cast<std::size_t>(i)], folder)));
        // A late subscriber hears the completion.
        Outcome late;
        // Subscribes to the stream directly and not through the main thread, so the outcome is
        // there without another pump. After a failure the late subscriber must not see a
        // completion either.
        late.Watch(stream);
        EXPECT_EQ(late.completed, c.completed);
    }
}

// Another scheme, another host, a user part before the host and a file address are each refused
// with BadAccessException, before any request is made.
TEST_F(CoreTest, AssetAddressesOutsideTheContentHostAreRefused) {
    for (const std::string& url :
         {std::string("http://127.0.0.1:8444/a"), std::string("https://evil.example/a"),
          std::string("https://user@127.0.0.1:8444/a"), std::string("file:///etc/passwd")}) {
        auto a = AssetNo(1);
        a.Url = Tarvel::String(url);
        Outcome o;
        o.Watch(NetworkManager::Instance().AssetLoad({a}));
        Pump(4);
        EXPECT_TRUE(Is<Tarvel::BadAccessException>(o.error)) << url;
    }
    EXPECT_TRUE(transport_.Calls().empty());
    // The counterpart: an address under the content host is accepted, so the check does not simply
    // refuse everything.
    EXPECT_TRUE(Tarvel::ObservableHttp::IsContentAddress(AssetNo(2).Url.str()));
}

// Downloads of one key are shared while one is under way, both inside a single list and between
// separate calls.
TEST_F(CoreTest, OneKeyIsNeverDownloadedTwiceAtOnce) {
    // Replies are held back so that the three demands for the key overlap; if they were answered
    // at once, the second call might come after the first had finished.
    transport_.hold = true;
    transport_.respond = [](const HttpCall&) { return Ok({1}); };
    Outcome a, b;
    a.Watch(NetworkManager::Instance().AssetLoad({AssetNo(1), AssetNo(1)}));
    b.Watch(NetworkManager::Instance().AssetLoad({AssetNo(1)}));
    Pump(3);
    EXPECT_EQ(transport_.Calls().size(), 1u);
    transport_.Release();
    Pump(6);
    // One request serves three entries: the list that names the key twice is notified twice, the
    // other list once, and both complete.
    EXPECT_EQ(a.values, 2);
    EXPECT_TRUE(a.completed);
    EXPECT_EQ(b.values, 1);
    EXPECT_TRUE(b.completed);
}

}  // namespace
}  // namespace coretest
