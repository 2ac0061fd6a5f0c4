/*
 * Checks stored preferences and the application-wide settings against the real file system. The
 * fixture points the private folder at a directory named after the process and the test, so that
 * Prefs works on a throwaway file which a test can also damage or replace by hand. Both classes
 * are used through static calls, so their state is shared: the fixture resets the settings
 * afterwards, and tests call Reload to drop what is in memory and read the file again.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Prefs.h"

namespace platform::engine {
namespace {

namespace fs = std::filesystem;

class PrefsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("tarvel-prefs-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder left by an earlier run could carry this very name.
        fs::remove_all(dir_);
        Application::SetPrivateFilesFolder((dir_ / "private").string());
    }
    void TearDown() override {
        Application::ResetSettings();
        fs::remove_all(dir_);
    }
    fs::path File() const { return dir_ / "private" / Prefs::kFileName; }

    fs::path dir_;
};

TEST_F(PrefsTest, ValuesPersistAcrossReloadOnlyAfterSave) {
    EXPECT_EQ(Prefs::GetInt("homedialog", 7), 7);
    // Asking with a default must not create the key.
    EXPECT_FALSE(Prefs::HasKey("homedialog"));
    Prefs::SetInt("homedialog", 1);
    // The smallest 32-bit value. It is written as a subtraction because 2147483648 does not fit an
    // int, so negating it would give a wider type.
    Prefs::SetInt("MaxException", -2147483647 - 1);
    Prefs::SetInt("gone", 5);
    Prefs::DeleteKey("gone");
    Prefs::Save();
    // Set after Save, so it exists in memory alone and Reload has to lose it.
    Prefs::SetInt("unsaved", 3);

    Prefs::Reload();
    EXPECT_EQ(Prefs::GetInt("homedialog"), 1);
    EXPECT_EQ(Prefs::GetInt("MaxException"), -2147483647 - 1);
    EXPECT_FALSE(Prefs::HasKey("gone"));
    EXPECT_FALSE(Prefs::HasKey("unsaved"));

    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_ / "private")) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(PrefsTest, DamagedFileReadsAsEmptyAndIsLogged) {
    fs::create_directories(dir_ / "private");
    // Values outside the 32-bit range (an unsigned one above the 64-bit signed
    // range included) and nesting beyond the parse bound are refused.
    const std::string deep =
        R"({"a": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const std::string& content :
         {std::string("{not json"), std::string("[1, 2]"), deep,
          std::string(R"({"a": "text", "b": 18446744073709551615, "c": 4})"),
          std::string(R"({"a": 2147483648, "b": 1e12, "c": 4})")}) {
        // The temporary stream closes at the end of the statement, so the content is in the file
        // before Reload reads it.
        std::ofstream(File()) << content;
        LogCapture log;
        Prefs::Reload();
        EXPECT_FALSE(Prefs::HasKey("a")) << content;
        EXPECT_FALSE(Prefs::HasKey("b")) << content;
    }
    EXPECT_EQ(Prefs::GetInt("c"), 4);  // the good entry of the last file survives
}

TEST_F(PrefsTest, SaveFailureIsAnIOError) {
    fs::create_directories(dir_ / "private");
    // A folder in the way makes the write fail even for root, which taking away write permission
    // would not.
    fs::create_directories(File());  // a folder where the file should go
    LogCapture log;
    Prefs::Reload();
    Prefs::SetInt("x", 1);
    EXPECT_THROW(Prefs::Save(), IOException);
}

TEST(ApplicationTest, SettingsAndFoldersCreatedOnDemand) {
    const auto root = fs::temp_directory_path() / ("tarvel-app-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    Application::SetPrivateFilesFolder((root / "files/").string());
    Application::SetTemporaryCacheFolder((root / "cache").string());
    Application::SetPlatform("Android");
    // Set with a trailing slash, read back without it.
    EXPECT_EQ(Application::PrivateFilesFolder(), (root / "files").string());
    EXPECT_TRUE(fs::is_directory(root / "files"));
    EXPECT_EQ(fs::status(root / "files").permissions(), fs::perms::owner_all);
    EXPECT_EQ(Application::TemporaryCacheFolder(), (root / "cache").string());
    EXPECT_TRUE(fs::is_directory(root / "cache"));
    EXPECT_EQ(Application::Platform(), "Android");
    // One zero dimension is enough for a refusal, even beside a valid 10.
    EXPECT_THROW(Application::SetScreenSize(0, 10), ArgumentOutOfRangeException);

    Application::ResetSettings();
    EXPECT_EQ(Application::Platform(), "Linux");
    EXPECT_EQ(Application::SystemLanguage(), "Japanese");
    EXPECT_TRUE(Application::IsPlaying());
    // The default cache folder is ours and closed to others.
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link to a folder would fail the directory
    // check below.
    ASSERT_EQ(::lstat(Application::TemporaryCacheFolder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0077, 0u);
    fs::remove_all(root);
}

}  // namespace
}  // namespace platform::engine
