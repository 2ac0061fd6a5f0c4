#pragma once
// Test fixture: a fresh temporary cache folder and a fresh resources root (with
// its data/ folder) per test, and helpers that put game-table files into them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "core/assets/AssetManager.h"
#include "foundation/Config.h"
#include "platform/codec/MsgPack.h"
#include "platform/engine/Application.h"
#include "serialization/Serializer.h"

namespace coretest {

namespace fs = std::filesystem;
using platform::codec::Bytes;

inline void WriteFile(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

inline Bytes BytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

class AssetFolders : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "tarvel-core-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
        cache_ = root_ / "cache";
        resources_ = root_ / "resources";
        fs::create_directories(cache_);
        fs::create_directories(resources_ / "data");
        platform::engine::Application::SetTemporaryCacheFolder(cache_.string());
        Tarvel::Config::SetResourcesRoot(resources_);
    }
    void TearDown() override {
        platform::engine::Application::SetTemporaryCacheFolder("");
        Tarvel::Config::SetResourcesRoot(std::nullopt);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The downloaded copy of a logical file name ("shop.bytes").
    fs::path CachedPath(std::string_view file) const {
        return cache_ / Tarvel::AssetManager::Sign(std::string(file));
    }
    void PutCached(std::string_view file, const Bytes& bytes) const {
        WriteFile(CachedPath(file), bytes);
    }
    // The built-in copy of a logical file name.
    void PutBuiltIn(std::string_view file, const Bytes& bytes) const {
        WriteFile(resources_ / "data" / fs::path(std::string(file)), bytes);
    }
    template <class T>
    void PutTable(std::string_view file, const T& value) const {
        PutCached(file, Tarvel::LZ4MessagePackSerializer::Serialize<T>(value));
    }

    fs::path root_;
    fs::path cache_;
    fs::path resources_;
};

}  // namespace coretest
