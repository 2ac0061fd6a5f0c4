#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "data/DataExAssets.h"
#include "foundation/Exceptions.h"
#include "platform/base/Errors.h"

namespace {

namespace fs = std::filesystem;
using namespace Tarvel;

const std::string kKey = "0123456789abcdef0123456789abcdef01234567";

Data::Asset MakeAsset(std::int32_t version, String key = kKey) {
    Data::Asset a;
    a.Version = version;
    a.Key = std::move(key);
    a.Url = "https://cdn.example/asset";
    return a;
}

// Every entry below the folder, relative to it; links are listed, not followed.
std::set<std::string> Tree(const fs::path& root) {
    std::set<std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it)
        out.insert(fs::relative(it->path(), root).string());
    return out;
}

void WriteFile(const fs::path& p, const std::string& content) {
    std::ofstream out(p, std::ios::binary);
    out << content;
}

std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class CachePathsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tarvel-cache-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        cache = root / "cache";
        outside = root / "outside";
        fs::create_directories(cache);
        fs::create_directories(outside);
        WriteFile(outside / "keep", "precious");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string C() const { return cache.string(); }

    fs::path root, cache, outside;
};

TEST_F(CachePathsTest, PathsOfFileAndMarker) {
    EXPECT_EQ(DataEx::SavePath(MakeAsset(7), "/cache"), "/cache/" + kKey);
    EXPECT_EQ(DataEx::TouchPath(MakeAsset(7), "/cache"), "/cache/_" + kKey + "/7");
    EXPECT_EQ(DataEx::TouchPath(MakeAsset(0), "/cache"), "/cache/_" + kKey + "/0");
    EXPECT_EQ(DataEx::TouchPath(MakeAsset(2147483647), "rel"), "rel/_" + kKey + "/2147483647");
}

TEST_F(CachePathsTest, TouchWritesTheMarkerOnceAndReplacesOlderVersions) {
    EXPECT_FALSE(DataEx::Touch(MakeAsset(7), C()));
    EXPECT_EQ(Tree(cache), (std::set<std::string>{"_" + kKey, "_" + kKey + "/7"}));
    EXPECT_EQ(fs::file_size(DataEx::TouchPath(MakeAsset(7), C())), 0u);

    EXPECT_TRUE(DataEx::Touch(MakeAsset(7), C()));
    EXPECT_EQ(Tree(cache), (std::set<std::string>{"_" + kKey, "_" + kKey + "/7"}));

    // Older markers (and anything else left in the folder) go with a new version.
    WriteFile(cache / ("_" + kKey) / "stray", "x");
    EXPECT_FALSE(DataEx::Touch(MakeAsset(8), C()));
    EXPECT_EQ(Tree(cache), (std::set<std::string>{"_" + kKey, "_" + kKey + "/8"}));
    // The cached file itself is never examined or removed by the marker.
    WriteFile(cache / kKey, "bytes");
    EXPECT_TRUE(DataEx::Touch(MakeAsset(8), C()));
    EXPECT_EQ(ReadFile(cache / kKey), "bytes");
}

TEST_F(CachePathsTest, UnsafeKeysVersionsAndFoldersAreRefusedBeforeAnyFileIsTouched) {
    const String keys[] = {
        String(),
        "",
        "ab12",
        "0123456789ABCDEF0123456789ABCDEF01234567",   // upper case
        "0123456789abcdef0123456789abcdef012345678",  // 41 digits
        "../outside/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
        "0123456789abcdef0123456789abcdef0123456/",
        "0123456789abcdef0123456789abcdef0123456\n",
        std::string("0123456789abcdef0123456789abcdef0123456\0", 40),
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.str());
        const auto asset = MakeAsset(1, key);
        EXPECT_THROW(DataEx::SavePath(asset, C()), platform::ArgumentException);
        EXPECT_THROW(DataEx::TouchPath(asset, C()), platform::ArgumentException);
        EXPECT_THROW(DataEx::Touch(asset, C()), platform::ArgumentException);
        const std::vector<std::uint8_t> bytes{1, 2};
        EXPECT_THROW(DataEx::Store(asset, C(), bytes), platform::ArgumentException);
        EXPECT_THROW(DataEx::DeleteCache(key, C()), platform::ArgumentException);
    }
    EXPECT_THROW(DataEx::Touch(MakeAsset(-1), C()), platform::ArgumentOutOfRangeException);
    EXPECT_THROW(DataEx::SavePath(MakeAsset(1), ""), platform::ArgumentException);
    EXPECT_THROW(DataEx::Touch(MakeAsset(1), ""), platform::ArgumentException);
    EXPECT_TRUE(Tree(cache).empty());
    EXPECT_EQ(ReadFile(outside / "keep"), "precious");
}

TEST_F(CachePathsTest, DeletingNeverFollowsSymbolicLinks) {
    // A marker folder that is a link to another folder: the link goes, the
    // folder it points at stays as it was.
    fs::create_directory_symlink(outside, cache / ("_" + kKey));
    EXPECT_FALSE(DataEx::Touch(MakeAsset(3), C()));
    EXPECT_FALSE(fs::is_symlink(cache / ("_" + kKey)));
    EXPECT_EQ(Tree(outside), (std::set<std::string>{"keep"}));

    // Links inside the marker folder are removed themselves.
    fs::create_directory_symlink(outside, cache / ("_" + kKey) / "dir-link");
    fs::create_symlink(outside / "keep", cache / ("_" + kKey) / "file-link");
    EXPECT_FALSE(DataEx::Touch(MakeAsset(4), C()));
    EXPECT_EQ(Tree(cache), (std::set<std::string>{"_" + kKey, "_" + kKey + "/4"}));
    EXPECT_EQ(ReadFile(outside / "keep"), "precious");

    // A marker that is a link counts as missing and is replaced by a real file.
    fs::remove(cache / ("_" + kKey) / "4");
    fs::create_symlink(outside / "keep", cache / ("_" + kKey) / "4");
    EXPECT_FALSE(DataEx::Touch(MakeAsset(4), C()));
    EXPECT_FALSE(fs::is_symlink(cache / ("_" + kKey) / "4"));
    EXPECT_EQ(ReadFile(outside / "keep"), "precious");

    // Forgetting a key whose cached file is a link removes the link only.
    fs::create_symlink(outside / "keep", cache / kKey);
    DataEx::DeleteCache(kKey, C());
    EXPECT_TRUE(Tree(cache).empty());
    EXPECT_EQ(ReadFile(outside / "keep"), "precious");
}

TEST_F(CachePathsTest, StoreWritesTheFileBeforeItsMarker) {
    const std::vector<std::uint8_t> v7{'s', 'e', 'v', 'e', 'n'};
    DataEx::Store(MakeAsset(7), C(), v7);
    EXPECT_EQ(ReadFile(cache / kKey), "seven");
    EXPECT_EQ(Tree(cache), (std::set<std::string>{kKey, "_" + kKey, "_" + kKey + "/7"}));

    // A newer version replaces file and marker.
    const std::vector<std::uint8_t> v8{'e', 'i', 'g', 'h', 't'};
    DataEx::Store(MakeAsset(8), C(), v8);
    EXPECT_EQ(ReadFile(cache / kKey), "eight");
    EXPECT_EQ(Tree(cache), (std::set<std::string>{kKey, "_" + kKey, "_" + kKey + "/8"}));
}

TEST_F(CachePathsTest, AnInterruptedStoreLeavesNoMarkerSoTheAssetIsFetchedAgain) {
    DataEx::Touch(MakeAsset(7), C());
    // The file cannot be put in place (a folder holds its name).
    fs::create_directories(cache / kKey / "busy");
    const std::vector<std::uint8_t> bytes{1, 2, 3};
    EXPECT_ANY_THROW(DataEx::Store(MakeAsset(8), C(), bytes));
    EXPECT_FALSE(fs::exists(DataEx::TouchPath(MakeAsset(8), C())));
    EXPECT_FALSE(fs::exists(DataEx::TouchPath(MakeAsset(7), C())));
    // No temporary file is left behind either.
    EXPECT_EQ(Tree(cache), (std::set<std::string>{kKey, kKey + "/busy"}));
}

TEST_F(CachePathsTest, DeleteCacheForgetsMarkerAndFileOfOneKey) {
    const std::string other = "ffffffffffffffffffffffffffffffffffffffff";
    const std::vector<std::uint8_t> bytes{1};
    DataEx::Store(MakeAsset(2), C(), bytes);
    DataEx::Store(MakeAsset(5, other), C(), bytes);

    DataEx::DeleteCache(kKey, C());
    EXPECT_EQ(Tree(cache), (std::set<std::string>{other, "_" + other, "_" + other + "/5"}));
    DataEx::DeleteCache(kKey, C());  // nothing left to delete

    // The key of a damaged-file error with no key would name the cache folder.
    const BadDataException empty{String("")};
    EXPECT_THROW(DataEx::DeleteCache(empty.sign(), C()), platform::ArgumentException);
    EXPECT_TRUE(fs::is_directory(cache));
    EXPECT_EQ(Tree(cache).size(), 3u);
}

}  // namespace
