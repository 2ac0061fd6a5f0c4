#pragma once
// Bundles: one file holding named, typed assets (Resources.h) and the scenes
// built from them. Tools write bundles with BundleWriter; the engine opens them
// with Bundle::Open and loads assets by name.
//
// File layout (integers little-endian):
//
//   magic        8 bytes  "TVBUNDLE"
//   version      u32      1
//   entry count  u32      at most kMaxEntries
//   per entry:
//     type       u8 length + bytes   one of the entry types of Resources.h
//     name       u16 length + bytes  a plain logical name (AssetNames)
//     meta       u32 length + bytes  JSON object text or empty
//     offset     u64                 from the start of the data section
//     size       u64
//   scene count  u32
//   per scene:   u16 length + bytes  the name of a "scene" entry, which is
//                                    also the scene's path ("Scenes/Farm.scene")
//   data section: every entry's bytes
//
// A reader checks every length against the bytes left, every range against
// the data section, every name and type, and refuses repeated (name, type)
// pairs and JSON entries over kMaxJsonEntryBytes; anything else is a
// FormatException. Textures decoded from one bundle and kept take at most
// kMaxDecodedTextureBytes of pixels; one beyond it does not load (logged).
//
// An open bundle registers its scenes by the stem of their path ("Farm"), so
// Scenes::Load / LoadAsync build them from the bundle. Unload releases the
// decoded objects, withdraws those scenes and closes the bundle: later loads
// from it are an InvalidOperationException.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/engine/Resources.h"

namespace platform::engine {

class Bundle final : public AssetSource, public std::enable_shared_from_this<Bundle> {
  public:
    // Reads the whole file; a missing or unreadable file is an IOException, bad
    // content a FormatException.
    static std::shared_ptr<Bundle> Open(const std::filesystem::path& file);
    static std::shared_ptr<Bundle> FromBytes(AssetBytes bytes, std::string sourceName);
    ~Bundle() override;

    // The scene paths, in the order written.
    const std::vector<std::string>& ScenePaths() const { return scenePaths_; }
    // The scene names registered for them (stems of the paths).
    std::vector<std::string> SceneNames() const;

    void Unload();
    bool IsUnloaded() const { return unloaded_; }

    static constexpr char kMagic[8] = {'T', 'V', 'B', 'U', 'N', 'D', 'L', 'E'};
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::uint32_t kMaxEntries = 1u << 16;
    static constexpr std::uint32_t kMaxMetaBytes = 1u << 20;
    static constexpr std::uintmax_t kMaxFileBytes = 512u << 20;
    // Largest "template", "scene" or "atlas" entry (JSON text, which grows
    // many times over when parsed), as for template files.
    static constexpr std::uint64_t kMaxJsonEntryBytes = 16u << 20;
    // The pixel memory of the textures decoded from one bundle and kept.
    static constexpr std::uint64_t kMaxDecodedTextureBytes = std::uint64_t{512} << 20;

  protected:
    Data Read(const Entry& entry) const override;
    void CheckUsable() const override;
    std::uint64_t MaxDecodedTextureBytes() const override { return kMaxDecodedTextureBytes; }

  private:
    explicit Bundle(std::string sourceName) : AssetSource(std::move(sourceName)) {}
    void Parse();
    void RegisterScenes();
    void WithdrawScenes();

    std::shared_ptr<const AssetBytes> blob_;
    std::size_t dataStart_ = 0;
    std::vector<std::string> scenePaths_;
    bool unloaded_ = false;
};

// Builds a bundle file. Names and types are checked as they are added
// (ArgumentException): a refused name, an unknown type, a repeated (name, type)
// pair, metadata that is not a JSON object.
class BundleWriter {
  public:
    void Add(const std::string& type, const std::string& name, AssetBytes bytes,
             const std::string& meta = {});
    // Adds the file's bytes (IOException when it cannot be read).
    void AddFile(const std::string& type, const std::string& name,
                 const std::filesystem::path& file, const std::string& meta = {});
    // Adds a "scene" entry named by the scene path and lists the path.
    void AddScene(const std::string& scenePath, AssetBytes templateJson);
    void AddSceneFile(const std::string& scenePath, const std::filesystem::path& file);

    std::size_t EntryCount() const { return entries_.size(); }
    AssetBytes Bytes() const;
    // Writes the bundle atomically (Files::WriteAtomically).
    void Write(const std::string& path) const;

  private:
    struct Item {
        std::string type;
        std::string name;
        std::string meta;
        AssetBytes bytes;
    };
    std::vector<Item> entries_;
    std::vector<std::string> scenes_;
};

}  // namespace platform::engine
