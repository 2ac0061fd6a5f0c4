/*
 * Checks the constants that Define exposes and the addresses it forms from the configuration. The
 * address tests load a JSON file into the one Config instance and then read back through Define,
 * whose results follow whichever load came last. That instance, its resources root and the
 * TARVEL_CONFIG variable outlive a test, so the configuration tests share a fixture that resets
 * them afterwards.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/Config.h"
#include "foundation/Define.h"

using namespace Tarvel;

namespace {

// Writes configuration files into a fresh folder and restores the configured
// settings afterwards.
class ConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep the folders of test processes running side by side
        // apart.
        dir_ = std::filesystem::temp_directory_path() /
               ("tarvel_config_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        ::unsetenv("TARVEL_CONFIG");
        // The root and the variable must be cleared before the reload, because Reload picks its
        // file from them; in the other order the next test would start with this test's settings.
        Config::SetResourcesRoot(std::nullopt);
        Config::Instance().Reload();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const auto p = dir_ / name;
        // The name may hold folders, as in "res/config/default.json", and an output stream does
        // not create them.
        std::filesystem::create_directories(p.parent_path());
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the caller loads it.
        std::ofstream(p) << text;
        return p;
    }
    std::filesystem::path dir_;
};

}  // namespace

TEST(Define, CellSizeFollowsTheGridAngleInFloat) {
    const auto c = Define::CellSize();
    EXPECT_NEAR(c.x, 0.9246992f, 5e-7f);
    EXPECT_NEAR(c.y, 0.4758686f, 5e-7f);
    EXPECT_EQ(c.z, 0.0f);
    // Height over width is the tangent of the grid angle: 0.4758686 / 0.9246992 is about 0.51462,
    // the same ratio as Sin / Cos.
    EXPECT_NEAR(c.y / c.x, std::tan(Define::angle), 1e-6);
    EXPECT_NEAR(c.y / c.x, 0.5146199, 1e-6);
    // Compared exactly, unlike the cell size, so a constant that comes out with a different
    // rounding fails here.
    EXPECT_EQ(Define::Cos, 0.88916695f);
    EXPECT_EQ(Define::Sin, 0.45758298f);
    EXPECT_EQ(Define::MASK.r, 128.0f / 255.0f);
    EXPECT_EQ(Define::MASK.a, 0.8f);
}

TEST(Define, BonusItemsHoldTheSixteenCodesWithTheClearingTools) {
    // Stops the test on a wrong size, since front() and back() of an empty container are
    // undefined.
    ASSERT_EQ(Define::BonusItems.size(), 16u);
    EXPECT_EQ(Define::BonusItems.front(), "brick");
    EXPECT_EQ(Define::BonusItems.back(), "float");
    for (const char* tool : {"joro", "propeller", "tank", "scoop"})
        EXPECT_NE(std::find(Define::BonusItems.begin(), Define::BonusItems.end(), tool),
                  Define::BonusItems.end())
            << tool;
}

TEST_F(ConfigTest, DefaultFileOfTheSourceTreeGivesTheLocalServers) {
    Config::Instance().Reload();
    EXPECT_EQ(Config::Instance().LastError(), "");
    EXPECT_TRUE(std::filesystem::exists(Config::Instance().Path()));
    EXPECT_EQ(Define::API_URL(), "https://127.0.0.1:8443/api/1.0");
    EXPECT_EQ(Define::CDN_URL(), "https://127.0.0.1:8444");
    EXPECT_EQ(Define::HELP_URL(), "https://127.0.0.1:8443/help/category/accordion.php");
}

TEST_F(ConfigTest, AddressesAreFormedFromTheConfiguredBases) {
    Config::Instance().LoadFile(Write("c.json", R"({
        "game_server_base": "https://game.example:9000/",
        "content_host_base": "https://cdn.example",
        "playstore_url": "https://store.example/app",
        "share_link_ios": "https://s.example/i",
        "share_link_android": "https://s.example/a"})"));
    // The configured base ends in a slash and this one does not: the slash must be dropped before
    // a path is appended, or the addresses would hold "//api".
    const std::string g = "https://game.example:9000";
    EXPECT_EQ(Define::API_URL(), g + "/api/1.0");
    EXPECT_EQ(Define::CDN_URL(), "https://cdn.example");
    EXPECT_EQ(Define::HELP_URL(), g + "/help/category/accordion.php");
    EXPECT_EQ(Define::STORY_GACHA_URL(), g + "/gacha/story.php");
    EXPECT_EQ(Define::DECO_GACHA_URL(), g + "/gacha/deco.php");
    EXPECT_EQ(Define::RULE_URL(), g + "/rule/policy.php");
    EXPECT_EQ(Define::FUND_URL(), g + "/rule/fund.php");
    EXPECT_EQ(Define::SPECIFIED_URL(), g + "/rule/sctl.php");
    EXPECT_EQ(Define::INFO_URL(), g + "/info/");
    EXPECT_EQ(Define::EVENT_URL(), g + "/event/");
    EXPECT_EQ(Define::PLAYSTORE_URL(), "https://store.example/app");

    const std::string share = Define::SHARE_TEXT();
    // The comparison covers the whole text, including the final line break and the eight spaces
    // after it.
    EXPECT_EQ(share,
              "不思議な仲間と共にzezazidの世界を救いませんか？"
              "\n\n◆◆iOS◆◆\nhttps://s.example/i\n\n◆◆Google Play◆◆\n"
              "https://s.example/a\n        ");
}

TEST_F(ConfigTest, PathComesFromTheEnvironmentOrTheResourcesRoot) {
    Write("res/config/default.json", R"({"game_server_base": "https://root.example"})");
    Config::SetResourcesRoot(dir_ / "res");
    // Setting the root is followed by a reload, which looks for config/default.json below it.
    Config::Instance().Reload();
    EXPECT_EQ(Config::Instance().Path(), dir_ / "res/config/default.json");
    EXPECT_EQ(Define::API_URL(), "https://root.example/api/1.0");
    // Keys the file lacks keep their defaults.
    EXPECT_EQ(Define::CDN_URL(), "https://127.0.0.1:8444");

    const auto env = Write("env.json", R"({"game_server_base": "https://env.example"})");
    ::setenv("TARVEL_CONFIG", env.c_str(), 1);
    // The resources root is still set here, so this shows that the variable wins over it. The two
    // files name different servers, which tells which one was read.
    Config::Instance().Reload();
    EXPECT_EQ(Config::Instance().Path(), env);
    EXPECT_EQ(Define::API_URL(), "https://env.example/api/1.0");
}

TEST_F(ConfigTest, UnreadableFilesLeaveDefaultsAndNeverQuoteTheirContent) {
    struct Case {
        const char* name;
        std::string text;
    };
    // The cases fail at different stages: the first text breaks off inside a string and cannot be
    // parsed, the second is valid JSON but an array.
    for (const auto& c : {Case{"not JSON", R"({"api_key": "s3cret-value)"},
                          Case{"not an object", R"(["s3cret-value"])"}}) {
        SCOPED_TRACE(c.name);
        Config::Instance().LoadFile(Write("bad.json", c.text));
        EXPECT_NE(Config::Instance().LastError(), "");
        // A configuration can hold keys, so the error text must describe the failure without
        // repeating the file.
        EXPECT_EQ(Config::Instance().LastError().find("s3cret"), std::string::npos);
        EXPECT_EQ(Config::Instance().GetString("api_key", "fallback"), "fallback");
        EXPECT_EQ(Define::API_URL(), "https://127.0.0.1:8443/api/1.0");
    }
    Config::Instance().LoadFile(dir_ / "missing.json");
    EXPECT_NE(Config::Instance().LastError(), "");
    // Contains looks at loaded keys only: the key is absent although API_URL still has a default
    // for it.
    EXPECT_FALSE(Config::Instance().Contains("game_server_base"));

    // A value that is not a text is treated as absent.
    Config::Instance().LoadFile(Write("typed.json", R"({"game_server_base": 5, "k": "v"})"));
    EXPECT_EQ(Config::Instance().LastError(), "");
    // The number is valid JSON, so the load succeeds and only this key falls back to its default,
    // while "k" beside it stays readable.
    EXPECT_EQ(Define::API_URL(), "https://127.0.0.1:8443/api/1.0");
    EXPECT_EQ(Config::Instance().GetString("k", ""), "v");
}
