/*
 * Checks the texts, codes and extra data that the exception types carry. Local errors are thrown
 * and caught through std::exception to prove their place in the hierarchy, while server errors are
 * built from response bodies and compared field by field. BadDataException also reads a static
 * cache folder provider, so its fixture installs a fixed folder and clears it afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"

using namespace Tarvel;

namespace {

// The message expected whenever a server body cannot be used.
const char* kNetworkFallback = "通信エラーが発生しました。\n\n電波状況の良い所で、お試しください。";

}  // namespace

TEST(Exceptions, LocalErrorsHaveCodeZeroAndPrintTheirMessage) {
    const std::vector<std::pair<const char*, std::function<void()>>> raisers = {
        {"NotCoin", [] { throw NotCoinException(); }},
        {"NotGem", [] { throw NotGemException(); }},
        {"NotTicket", [] { throw NotTicketException(); }},
        {"NotItem", [] { throw NotItemException("wheat", 1); }},
        {"LastItem", [] { throw LastItemException("wheat", 1); }},
        {"MaxSilo", [] { throw MaxSiloException(); }},
        {"MaxWarehouse", [] { throw MaxWarehouseException(); }},
        {"MaxSlot", [] { throw MaxSlotException(); }},
        {"MaxFriend", [] { throw MaxFriendException(); }},
        {"PutArea", [] { throw PutAreaException(); }},
        {"NotState", [] { throw NotStateException(); }},
        {"NotItemCode", [] { throw NotItemCodeException(); }},
        {"Duplicate", [] { throw DuplicateException(); }},
        {"NotAfterStory", [] { throw NotAfterStoryException(); }},
        {"Processed", [] { throw ProcessedException(); }},
        {"NotNetwork", [] { throw NotNetworkException(); }},
        {"BadData", [] { throw BadDataException("abc"); }},
        {"DuplicateFriend", [] { throw DuplicateFriendException(); }},
        {"NgWord", [] { throw NgWordException(); }},
        {"NotItemCategory", [] { throw NotItemCategory(); }},
        {"NotLevel", [] { throw NotLevelException(); }},
    };
    for (const auto& [name, raise] : raisers) {
        SCOPED_TRACE(name);
        // Catching std::exception and then casting checks both levels of the hierarchy. The
        // failure line is reached only if the raiser returns without throwing.
        try {
            raise();
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception& e) {
            const auto* be = dynamic_cast<const BaseException*>(&e);
            // A failed assertion leaves the whole test, since the checks below would read through
            // a null pointer.
            ASSERT_NE(be, nullptr);
            EXPECT_EQ(be->Code(), 0);
            EXPECT_FALSE(be->Title().IsNullOrEmpty());
            EXPECT_EQ(std::string(e.what()), be->Message().str());
        }
    }
}

TEST(Exceptions, TypesWithoutTextsOfTheirOwnShowTheDefaultPair) {
    // Held through the base type, so the checks go through the same interface a general error
    // handler would use.
    const std::vector<std::shared_ptr<BaseException>> defaults = {
        std::make_shared<NotItemException>("a", 1), std::make_shared<LastItemException>("a", 1),
        std::make_shared<NotStateException>(), std::make_shared<NotItemCodeException>()};
    for (const auto& e : defaults) {
        EXPECT_EQ(e->Title(), "エラーが発生しました");
        EXPECT_EQ(e->Message(), "確認してください");
    }
    EXPECT_EQ(ProcessedException().Title(), "ネットワーク通信中です");
    EXPECT_EQ(MaxSiloException().Message(),
              "【これ以上、生産物が入りません】サイロを拡張しましょう。 \n\n"
              "ワゴンで生産物を売ることもできます。");
}

TEST(Exceptions, ItemListHoldsOneEntryOrKeepsTheCallersArray) {
    NotItemException one("wheat", 3);
    // The constructor with a name and a count wraps them into an array of one entry, so readers
    // can treat both constructors alike.
    ASSERT_EQ(Length(one.ItemList()), 1u);
    EXPECT_EQ((*one.ItemList())[0], (NotItem{"wheat", 3}));

    auto list = MakeArray<NotItem>({{"egg", 1}, {"milk", 2}});
    LastItemException last(list);
    // The list is shared, not copied: the entry the caller pushes below shows up in the exception,
    // which then reports 3 entries.
    EXPECT_EQ(last.ItemList(), list);  // the same array object
    list->push_back({"corn", 4});
    EXPECT_EQ(Length(last.ItemList()), 3u);
}

TEST(BadAccessException, ReadsTheServersJsonBodyOrFallsBack) {
    struct Case {
        const char* name;
        std::string body;
        std::int32_t code;
        std::string title, message;
    };
    // A missing key takes its default, 0 or the empty text, and the other fields are still used. A
    // present code of the wrong type or range discards the whole body, even a valid title.
    // 4294967296 is 2^32, which would wrap to 0 if it were merely cut to 32 bits. In the raw
    // strings \n is a JSON escape, so the expected text holds a real line break.
    const std::vector<Case> cases = {
        {"full body", R"({"code":16,"title":"A","message":"B"})", 16, "A", "B"},
        {"Japanese texts", R"({"code":7,"title":"確認","message":"行\n2"})", 7, "確認", "行\n2"},
        {"missing keys", R"({"code":17})", 17, "", ""},
        {"only texts", R"({"title":"T"})", 0, "T", ""},
        {"empty body", "", 0, "通信エラー", kNetworkFallback},
        {"HTML page", "<html><body>502 Bad Gateway</body></html>", 0, "通信エラー",
         kNetworkFallback},
        {"not an object", "[1,2]", 0, "通信エラー", kNetworkFallback},
        {"code of the wrong type", R"({"code":"16","title":"A","message":"B"})", 0, "通信エラー",
         kNetworkFallback},
        {"code out of range", R"({"code":4294967296,"title":"A"})", 0, "通信エラー",
         kNetworkFallback},
        {"truncated JSON", R"({"code":16,"title":"A)", 0, "通信エラー", kNetworkFallback},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BadAccessException e(c.body);
        EXPECT_EQ(e.Code(), c.code);
        EXPECT_EQ(e.Title().str(), c.title);
        EXPECT_EQ(e.Message().str(), c.message);
        EXPECT_EQ(std::string(e.what()), c.message);
    }
}

class BadDataExceptionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BadDataException::SetCacheFolderProvider([] { return std::string("/cache"); });
    }
    // The provider is static and would outlast the test, so null brings back the default.
    void TearDown() override { BadDataException::SetCacheFolderProvider(nullptr); }
};

TEST_F(BadDataExceptionTest, ShowsAtMostTenCharactersAndKeepsTheWholeKey) {
    struct Case {
        String sign;
        std::string number;
    };
    // The number shown is the first ten characters of the key, or 0000 when the key is empty or
    // null. The kana row has twelve characters and keeps ten, which are 30 bytes in UTF-8.
    const std::vector<Case> cases = {
        {"0123456789", "0123456789"},
        {"0123456789a", "0123456789"},
        {"abc", "abc"},
        {"", "0000"},
        {String(), "0000"},
        {"あいうえおかきくけこさし", "あいうえおかきくけこ"},  // cut at characters, not bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sign.str());
        BadDataException e(c.sign);
        EXPECT_EQ(e.Title(), "通信エラー");
        EXPECT_EQ(e.Message().str(), "タイトルに戻ります。\n\nエラー番号: " + c.number);
        EXPECT_EQ(e.sign(), c.sign);
        // The paths use the whole key, not the shortened number, so two keys with the same first
        // ten characters still get different files.
        EXPECT_EQ(e.dir(), "/cache/_" + c.sign.str());
        EXPECT_EQ(e.file(), "/cache/" + c.sign.str());
    }
}

// The exception keeps its key and not a finished path, so replacing the provider moves the paths
// of an object that already exists.
TEST_F(BadDataExceptionTest, PathsFollowTheCacheFolderOnEveryRead) {
    BadDataException e("k");
    EXPECT_EQ(e.file(), "/cache/k");
    BadDataException::SetCacheFolderProvider([] { return std::string("/other"); });
    EXPECT_EQ(e.dir(), "/other/_k");
    BadDataException::SetCacheFolderProvider(nullptr);
    // With no provider a default folder is used. Its value depends on the system, so the test asks
    // just that it is not empty and that the path is built on it.
    EXPECT_FALSE(BadDataException::CacheFolder().empty());
    EXPECT_EQ(e.file(), BadDataException::CacheFolder() + "/k");
}

TEST(EditorException, CarriesItsFreeMessageOutsideTheGameHierarchy) {
    Exceptions::EditorException e("tool failed");
    EXPECT_STREQ(e.what(), "tool failed");
    // A handler for BaseException will not catch this type, so code that runs such tools needs a
    // handler of its own for it.
    EXPECT_EQ(dynamic_cast<const BaseException*>(static_cast<const std::exception*>(&e)), nullptr);
}
