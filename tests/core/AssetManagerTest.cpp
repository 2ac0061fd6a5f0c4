#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>

#include "core/assets/AssetManager.h"
#include "foundation/Config.h"
#include "platform/engine/Log.h"
#include "tests/core/AssetFolders.h"

namespace coretest {
namespace {

using platform::engine::LogCapture;
using platform::engine::LogLevel;
using Tarvel::AssetManager;
using Tarvel::Config;

// Loads a configuration with the given hash key for the test's lifetime.
class HashKeyConfig {
  public:
    explicit HashKeyConfig(const std::string& key) {
        path_ =
            fs::temp_directory_path() / ("tarvel-hashkey-" + std::to_string(::getpid()) + ".json");
        std::ofstream(path_) << "{\"hashKey\": \"" << key << "\"}";
        Config::Instance().LoadFile(path_);
    }
    ~HashKeyConfig() {
        Config::Instance().Reload();
        std::error_code ec;
        fs::remove(path_, ec);
    }

  private:
    fs::path path_;
};

TEST(AssetManagerSign, IsLowerCaseHexHmacSha1UnderTheConfiguredKey) {
    // RFC 2202, HMAC-SHA1 test case 2.
    HashKeyConfig config("Jefe");
    EXPECT_EQ(AssetManager::SignText("what do ya want for nothing?"),
              "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
    // Any value is signed through its text form.
    EXPECT_EQ(AssetManager::Sign(std::int64_t{1020}), AssetManager::SignText("1020"));
    EXPECT_EQ(AssetManager::Sign(Tarvel::String("shop.bytes")),
              AssetManager::SignText("shop.bytes"));
    EXPECT_EQ(AssetManager::Sign(Tarvel::String()), AssetManager::SignText(""));
    // UTF-8 bytes of the text.
    EXPECT_NE(AssetManager::SignText("データ"), AssetManager::SignText("data"));
}

TEST(AssetManagerSign, TheShippedDevelopmentKeyIsASettingAndIsNeverLogged) {
    Config::Instance().Reload();
    ASSERT_TRUE(Config::Instance().Contains(AssetManager::HashKeyKey));
    const std::string key = Config::Instance().GetString(AssetManager::HashKeyKey, "");
    ASSERT_EQ(key.size(), 26u);
    for (const char c : key) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "not printable ASCII";

    LogCapture log;
    const std::string sign = AssetManager::SignText("shop.bytes");
    EXPECT_EQ(sign.size(), 40u);
    for (const char c : sign)
        EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(c));
    (void)AssetManager::LoadData("no-such-table");
    for (const auto& e : log.Entries()) EXPECT_EQ(e.message.find(key), std::string::npos);

    // A different key names files differently.
    HashKeyConfig other("another-key-of-26-chars-xx");
    EXPECT_NE(AssetManager::SignText("shop.bytes"), sign);
}

TEST(AssetManagerWithoutExtension, RemovesEveryOccurrenceOfTheExtension) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"shop.bytes", "shop"},
        {"shop", "shop"},
        {"Story/c01/LoveStory.bytes", "Story/c01/LoveStory"},
        {"a.bytes.bytes", "a"},
        {"x.bytes/y.bytes", "x/y"},
        {"dir.v2/name", "dir.v2/name"},  // a dot before the last segment is no extension
        {"name.", "name."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AssetManager::WithoutExtension(c.in), c.out) << c.in;
}

using AssetManagerLoadData = AssetFolders;

TEST_F(AssetManagerLoadData, ReadsTheCachedCopyNamedBySignWithOrWithoutExtension) {
    PutCached("shop.bytes", BytesOf("cached"));
    PutBuiltIn("shop.bytes", BytesOf("built-in"));
    EXPECT_EQ(AssetManager::LoadData("shop.bytes"), BytesOf("cached"));
    EXPECT_EQ(AssetManager::LoadData("shop"), BytesOf("cached"));
    PutCached("Mission/Multi.bytes", BytesOf("multi"));
    EXPECT_EQ(AssetManager::LoadData("Mission/Multi.bytes"), BytesOf("multi"));
}

TEST_F(AssetManagerLoadData, FallsBackToTheBuiltInCopy) {
    PutBuiltIn("levels.bytes", BytesOf("levels"));
    PutBuiltIn("Story/c01/LoveStory.bytes", BytesOf("story"));
    LogCapture log;
    EXPECT_EQ(AssetManager::LoadData("levels"), BytesOf("levels"));
    EXPECT_EQ(AssetManager::LoadData("Story/c01/LoveStory.bytes"), BytesOf("story"));
    EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(AssetManagerLoadData, MissingEverywhereIsLoggedAndGivesNone) {
    LogCapture log;
    EXPECT_EQ(AssetManager::LoadData("shop.bytes"), std::nullopt);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "dataがない!!shop"));
    // A folder under the file's name is no file.
    fs::create_directories(CachedPath("events.bytes"));
    EXPECT_EQ(AssetManager::LoadData("events"), std::nullopt);
}

TEST_F(AssetManagerLoadData, BuiltInLookupStaysInsideTheDataFolder) {
    // Files next to and above the data folder that a crafted name could reach.
    WriteFile(resources_ / "secret.bytes", BytesOf("secret"));
    WriteFile(root_ / "outside.bytes", BytesOf("outside"));
    PutBuiltIn("Love/c01.bytes", BytesOf("love"));
    LogCapture log;
    for (const char* name : {"../secret", "../../outside", "Love/../../secret", "/etc/hostname",
                             "Love//c01", "Love/./c01", "Love/c01 ", "Love\\c01"})
        EXPECT_EQ(AssetManager::LoadData(name), std::nullopt) << name;
    EXPECT_EQ(log.Count(LogLevel::Error), 8u);
    // The cached copy of such a name is still found: its file name is a hash.
    PutCached("../secret.bytes", BytesOf("cached"));
    EXPECT_EQ(AssetManager::LoadData("../secret"), BytesOf("cached"));
}

}  // namespace
}  // namespace coretest
