/*
 * Compares a drawn texture with a stored PNG and returns the outcome as a gtest assertion, so a
 * test can wrap the call in EXPECT_TRUE. MatchesGolden first handles the update switch, then a
 * golden file that cannot be opened, then the size, and then compares the channel bytes. Each
 * failure leaves the drawn image on disk, and a pass removes one left by an earlier run. Linking
 * this code into a test program also registers the environment that shuts the renderer down at the
 * end.
 */
#include "tests/platform/render/Golden.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/render/Canvas.h"
#include "platform/render/RenderList.h"

namespace tarvel_test {

namespace {

std::string GoldenDir() {
    // The environment variable wins over the compiled-in path. Set but empty still counts as set,
    // and the path then begins at /tests.
    const char* src = std::getenv("TARVEL_SOURCE_DIR");
    const std::string root = src ? src : TARVEL_SOURCE_DIR;
    return root + "/tests/platform/render/golden/";
}

// Leaves the renderer's caches, fonts and cairo's static data released when
// the test program ends, so the leak checker sees nothing of them.
class RenderEnvironment : public ::testing::Environment {
  public:
    void TearDown() override { platform::render::RenderServer::Shutdown(); }
};
// Initialising this pointer registers the environment before RUN_ALL_TESTS; gtest owns the object
// and deletes it.
[[maybe_unused]] auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new RenderEnvironment);

}  // namespace

::testing::AssertionResult MatchesGolden(const platform::engine::Texture& actual,
                                         const std::string& name, int tolerance) {
    namespace fs = std::filesystem;
    const std::string path = GoldenDir() + name + ".png";
    const std::string actualPath = GoldenDir() + name + ".actual.png";
    const char* update = std::getenv("TARVEL_UPDATE_GOLDEN");
    // The value must be exactly "1"; with "0" or an empty value the images are compared as usual.
    if (update && std::string(update) == "1") {
        platform::render::Capture::WritePng(actual, path);
        std::error_code ec;
        // The error_code overload does not throw, so a missing file is no problem here.
        fs::remove(actualPath, ec);
        return ::testing::AssertionSuccess() << "golden written";
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        platform::render::Capture::WritePng(actual, actualPath);
        return ::testing::AssertionFailure()
               << "no golden image " << path << "; drawn image at " << actualPath;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    auto expected = platform::engine::Texture::FromPNG(bytes);
    // Sizes must agree before the loop below, which uses one index for both pixel arrays.
    if (expected->Width() != actual.Width() || expected->Height() != actual.Height()) {
        platform::render::Capture::WritePng(actual, actualPath);
        return ::testing::AssertionFailure()
               << name << ": size " << actual.Width() << "x" << actual.Height() << ", golden "
               << expected->Width() << "x" << expected->Height() << "; drawn image at "
               << actualPath;
    }
    const auto& a = actual.Data();
    const auto& e = expected->Data();
    std::size_t bad = 0, first = 0;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const int d = std::abs(static_cast<int>(a[i]) - static_cast<int>(e[i]));
        // The tolerance is inclusive: at 2, a difference of 2 passes and 3 counts as bad.
        if (d > tolerance) {
            if (bad++ == 0) first = i;
            worst = std::max(worst, d);
        }
    }
    if (bad == 0) {
        std::error_code ec;
        fs::remove(actualPath, ec);
        return ::testing::AssertionSuccess();
    }
    platform::render::Capture::WritePng(actual, actualPath);
    // Four bytes make a pixel. At width 96, byte 1000 is pixel 250, reported as x 58, y 2.
    const std::size_t px = first / 4;
    return ::testing::AssertionFailure()
           << name << ": " << bad << " channels differ by more than " << tolerance << " (worst "
           << worst << "), first at x " << px % static_cast<std::size_t>(actual.Width()) << " y "
           << px / static_cast<std::size_t>(actual.Width()) << " from the bottom; drawn image at "
           << actualPath;
}

}  // namespace tarvel_test
