#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/assets/AssetManager.h"
#include "data/DataExRows.h"
#include "platform/audio/AudioClip.h"
#include "platform/base/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Bundle.h"
#include "tests/data/player/UserFixture.h"

namespace TarvelTest {
namespace {

namespace fs = std::filesystem;

using VoiceClipTest = UserTest;

// A voice line's clip comes from its downloaded audio bundle and is not kept
// in the asset manager's long-lived cache; a missing one is null and logged.
TEST_F(VoiceClipTest, AVoiceLineLoadsItsClipWithoutCachingIt) {
    const std::string name = "voice/mad_001";
    const std::string meta = R"({"length": 1.5})";
    platform::engine::BundleWriter bundle;
    bundle.Add("audio", "mad_001", {meta.begin(), meta.end()});
    bundle.Write((fs::path(platform::engine::Application::TemporaryCacheFolder()) /
                  Tarvel::AssetManager::Sign(name + ".mp3"))
                     .string());

    Data::Voice voice;
    voice.Audio = name;
    const auto clip = Tarvel::DataEx::AudioClip(voice);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Name(), "mad_001");
    EXPECT_DOUBLE_EQ(clip->Length(), 1.5);
    EXPECT_FALSE(Tarvel::AssetManager::HasCacheAsset(Tarvel::AssetManager::Sign(name + ".mp3")));

    platform::engine::LogCapture log;
    voice.Audio = "voice/none";
    EXPECT_EQ(Tarvel::DataEx::AudioClip(voice), nullptr);
    EXPECT_TRUE(log.Contains(platform::engine::LogLevel::Error, "voice/none"));
}

}  // namespace
}  // namespace TarvelTest
