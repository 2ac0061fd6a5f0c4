/*
 * Checks text, number and folder helpers of Util, partly against plain tables of input and
 * expected output and partly against global settings that the tests replace. The table tests share
 * nothing. The registration tests swap a process-wide function and count its runs, so their
 * fixture saves the previous one and puts it back. The folder tests point the engine at folders
 * below a root built for each test, then read the resulting paths back through Util and
 * BadDataException.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "foundation/CoreEx.h"
#include "foundation/Exceptions.h"
#include "foundation/Util.h"
#include "platform/base/Errors.h"
#include "platform/engine/Application.h"

namespace Tarvel::testing {
namespace {

namespace fs = std::filesystem;
using platform::engine::Application;
using platform::engine::Vector3;

// The budget is twice the length, where an ASCII character costs 1 and a wide one 2. For
// "あいうえおabc" at length 6 the budget is 12: five wide characters use 10, "ab" fills the rest and
// "c" is dropped.
TEST(UtilStrimwidthTest, KeepsTheLongestPrefixWithinTwiceTheLength) {
    struct Case {
        String text;
        std::int32_t length;
        String expected;
    };
    // The last rows hold the limits: a zero or negative length gives an empty text, and 2147483647
    // must not overflow when it is doubled.
    const std::vector<Case> cases = {
        {"あいうえおかき", 6, "あいうえおか"},
        {"abcdefghijkl", 6, "abcdefghijkl"},
        {"abcdefghijklm", 6, "abcdefghijkl"},
        {"あいうえおabc", 6, "あいうえおab"},
        {"aあ", 1, "a"},  // a wide character never fits half a slot
        // Characters beyond 16 bits stay whole and count 2, like any other
        // wide character (a chosen departure: counting UTF-16 units would
        // make them 4; see docs/ARCHITECTURE.md).
        {"😀😀😀x", 3, "😀😀😀"},
        {"ab😀cd", 2, "ab😀"},
        {"é", 1, "é"},
        {"abc", 0, ""},
        {"abc", -3, ""},
        {"abc", 2147483647, "abc"},
        {"", 6, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Util::Strimwidth(c.text, c.length), c.expected) << c.text;
    // A null text has to come back as null, so this asks IsNull instead of comparing with an
    // expected text.
    EXPECT_TRUE(Util::Strimwidth(String(), 6).IsNull());
}

TEST(UtilStrimwidthTest, CutsOnlyBetweenCharactersOfBrokenText) {
    // A stray continuation byte and a truncated sequence count as wide
    // characters of one byte each; a valid character is never split.
    const std::string broken = std::string("a\x80") + "\xE3\x81";
    // The budget is 2: "a" takes 1, and the stray byte would need 2 more. At length 2 the budget
    // is 4, so that byte fits (3 in all) and the next one does not.
    EXPECT_EQ(Util::Strimwidth(String(broken), 1).str(), "a");
    EXPECT_EQ(Util::Strimwidth(String(broken), 2).str(), std::string("a\x80"));
    // "\xFF" and "b" are separate literals because b is a hex digit and would otherwise be read as
    // part of the escape. The valid character and the broken byte cost 2 each, which uses up the
    // budget of 4.
    const std::string mixed = std::string("\xE3\x81\x82") + "\xFF" + "b";
    EXPECT_EQ(Util::Strimwidth(String(mixed), 2).str(), std::string("\xE3\x81\x82\xFF"));
}

TEST(UtilVectorToStringTest, UsesTheShortestGeneralFormWithSevenDigits) {
    struct Case {
        float value;
        const char* text;
    };
    // A number of more than seven digits is rounded and takes an exponent of at least two digits,
    // so 12345678 becomes 1.234568E+07 while 1234567 stays plain. On the small side 0.0001 is
    // still plain and 0.00001 is not. Negative zero loses its sign.
    const std::vector<Case> cases = {
        {1.5f, "1.5"},
        {2, "2"},
        {0, "0"},
        {-0.0f, "0"},
        {0.1f, "0.1"},
        {-3.25f, "-3.25"},
        {1.0f / 3.0f, "0.3333333"},
        {1234567, "1234567"},
        {12345678, "1.234568E+07"},
        {100000000, "1E+08"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {123.456789f, "123.4568"},
        {-1024.5f, "-1024.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(Util::GeneralFloat(c.value), c.text) << c.text;
}

TEST(UtilVectorToStringTest, JoinsWithXAndReadsBack) {
    EXPECT_EQ(Util::VectorToString({1.5f, 2, 0}), "1.5x2x0");
    for (const Vector3 v :
         {Vector3{1.5f, 2, 0}, Vector3{-12.25f, 0.1f, 3}, Vector3{1e-5f, 2e8f, -7}}) {
        // The third vector is written with exponents, so the reader has to accept forms such as
        // 1E-05 and 2E+08 between the separators.
        const auto back = CoreEx::ToVector(Util::VectorToString(v));
        ASSERT_TRUE(back.has_value()) << Util::VectorToString(v);
        // Exact equality holds for these values because seven digits are enough to identify them.
        // It would not hold for every float: 1/3 is written as 0.3333333, which reads back as a
        // neighbouring value.
        EXPECT_EQ(*back, v) << Util::VectorToString(v);
    }
}

// The registrations are plain functions and cannot capture a local, so they count in this shared
// variable, which SetUp resets.
int registrations = 0;
void CountingRegistration() {
    ++registrations;
}
// Counts before it throws, so a test can tell that it ran even when the exception is swallowed.
void LateRegistration() {
    ++registrations;
    throw platform::InvalidOperationException("the resolver is in use already");
}
void BrokenRegistration() {
    throw std::runtime_error("broken chain");
}

class UtilResolversTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Installing null returns the function that was there and makes each test start with no
        // registration at all.
        previous_ = Util::SetMessagePackRegistration(nullptr);
        registrations = 0;
    }
    void TearDown() override { Util::SetMessagePackRegistration(previous_); }
    Util::Registration previous_ = nullptr;
};

TEST_F(UtilResolversTest, RunsTheInstalledRegistrationAndIgnoresOnlyALateOne) {
    EXPECT_THROW(Util::MessagePackResolvers(), platform::NotSupportedException);
    Util::SetMessagePackRegistration(&CountingRegistration);
    Util::MessagePackResolvers();
    EXPECT_EQ(registrations, 1);
    Util::SetMessagePackRegistration(&LateRegistration);
    EXPECT_NO_THROW(Util::MessagePackResolvers());
    // The count of 2 shows that the late registration was really called and its
    // InvalidOperationException dropped. It also shows that an earlier successful run does not
    // stop later calls.
    EXPECT_EQ(registrations, 2);
    Util::SetMessagePackRegistration(&BrokenRegistration);
    EXPECT_THROW(Util::MessagePackResolvers(), std::runtime_error);
}

class UtilFolderTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The process id and the test name keep parallel runs apart. A folder left behind under
        // the same name is removed before the new tree is made.
        root_ = fs::path(::testing::TempDir()) /
                ("tarvel-util-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "real" / "files");
    }
    void TearDown() override {
        // The engine is shut down while the folders it was pointed at still exist.
        EngineFixture::TearDown();
        fs::remove_all(root_);
    }
    fs::path root_;
};

TEST_F(UtilFolderTest, PersistentDataPathIsCanonical) {
    fs::create_directory_symlink(root_ / "real", root_ / "link");
    // The path goes through both a symbolic link and a "..", and the result must contain neither.
    // The expected side is made canonical too, since the temporary folder may itself lie behind a
    // link.
    Application::SetPrivateFilesFolder((root_ / "link" / "files" / ".." / "files").string());
    EXPECT_EQ(Util::PersistentDataPath(), fs::canonical(root_ / "real" / "files").string());
}

TEST_F(UtilFolderTest, BadDataTextsNameTheEngineCacheFolder) {
    const auto cache = root_ / "cache";
    Util::WireCacheFolder();  // other tests may have replaced the provider
    Application::SetTemporaryCacheFolder(cache.string());
    // One exception object serves both halves of the test, because its paths are worked out from
    // the current cache folder when they are read.
    BadDataException e("abcdef0123456789");
    EXPECT_EQ(e.file(), cache.string() + "/abcdef0123456789");
    EXPECT_EQ(e.dir(), cache.string() + "/_abcdef0123456789");
    // A cache folder the engine refuses (a file in its place) falls back to
    // the system's temporary folder instead of failing the error text.
    std::ofstream(root_ / "not-a-folder") << "x";
    Application::SetTemporaryCacheFolder((root_ / "not-a-folder").string());
    // The system path may end in a slash, which would double the one added below. The size check
    // keeps a bare "/" from being trimmed to nothing.
    std::string tmp = fs::temp_directory_path().string();
    while (tmp.size() > 1 && tmp.back() == '/') tmp.pop_back();
    EXPECT_EQ(e.file(), tmp + "/abcdef0123456789");
}

}  // namespace
}  // namespace Tarvel::testing
