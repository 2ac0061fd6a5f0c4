#pragma once
// Assets: typed objects decoded from named entries. Two kinds of source hold
// entries: the built-in resources (Resources, listed by an index file under the
// resources folder) and bundles (files of our own format, Bundle.h).
//
// Names are logical paths such as "Textures/ui/back" or "Prefabs/Components/
// item": segments separated by '/', none empty, "." or "..", no '\' and no
// control character. A name is only ever looked up in its source's table; it
// never becomes a file path, so a refused name ("../x", "/etc/x", "a\\b") is an
// ArgumentException and an unknown one simply finds nothing.
//
// Every entry has a type:
//   "template"  an object tree as JSON (Template.h)
//   "scene"     a scene's object trees as JSON (a Template with several roots)
//   "texture"   a PNG image
//   "atlas"     an atlas layout as JSON (decoded by the layer that draws it)
//   "audio"     an audio clip (WAV bytes; its metadata may give "length")
//   "bytes"     raw bytes (game tables, texts)
// and optional metadata, a JSON object as text.
//
// A C++ asset type registers the entry types it is decoded from and its
// decoder (AssetTypes::Register). The engine registers Template, Texture and
// TextAsset; the layers above add atlases and audio clips at start-up. A source
// keeps what it decoded, so loading the same name twice gives the same object.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform::engine {

using AssetBytes = std::vector<std::uint8_t>;

namespace AssetNames {
// True for a plain logical name (see above).
bool IsValid(std::string_view name);
// Throws ArgumentException (parameter `param`) for a name that is not valid.
void Check(std::string_view name, const char* param = "name");
// The last segment ("Components/item" -> "item").
std::string LastSegment(std::string_view name);
// The last segment without its extension ("Scenes/Farm.scene" -> "Farm").
std::string Stem(std::string_view name);
// True when `name` is `folder` itself or lies below it; every name lies below "".
bool IsUnder(std::string_view name, std::string_view folder);
// True for one of the entry types listed above.
bool IsEntryType(std::string_view type);
}  // namespace AssetNames

// Raw bytes of any entry, as a loadable asset ("bytes" entries; also reads the
// other types, for tools that want the stored bytes).
struct TextAsset {
    std::string name;
    AssetBytes bytes;
    std::string_view Text() const {
        return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
    }
};

class AssetSource;

// The whole file; a missing, unreadable or larger file is an IOException.
AssetBytes ReadAssetFile(const std::filesystem::path& file, std::uintmax_t maxBytes);

// What a decoder gets: one entry of a source.
struct AssetData {
    const std::string& name;
    const std::string& type;
    const std::string& meta;
    std::span<const std::uint8_t> bytes;
    // The source holding the entry: decoders load related entries from it (an
    // atlas its page textures).
    AssetSource& source;
};

class AssetTypes {
  public:
    template <class T>
    using Decoder = std::function<std::shared_ptr<T>(const AssetData&)>;

    // Registers (or replaces) the decoder of T, reading the given entry types.
    // What the decoder throws makes the load fail (logged, nothing returned).
    template <class T>
    static void Register(std::vector<std::string> entryTypes, Decoder<T> decoder) {
        RegisterErased(
            typeid(T), std::move(entryTypes),
            [d = std::move(decoder)](const AssetData& a) -> std::shared_ptr<void> { return d(a); });
    }
    template <class T>
    static bool IsRegistered() {
        return IsRegisteredErased(typeid(T));
    }
    // True when T is decoded from entries of that type.
    template <class T>
    static bool Reads(std::string_view entryType) {
        return ReadsErased(typeid(T), entryType);
    }

    using ErasedDecoder = std::function<std::shared_ptr<void>(const AssetData&)>;
    static void RegisterErased(std::type_index type, std::vector<std::string> entryTypes,
                               ErasedDecoder decoder);
    static bool IsRegisteredErased(std::type_index type);
    static bool ReadsErased(std::type_index type, std::string_view entryType);
};

// A table of named, typed entries with the objects decoded from them.
// Main thread only.
class AssetSource {
  public:
    struct EntryInfo {
        std::string name;
        std::string type;
        std::string meta;
    };

    virtual ~AssetSource() = default;
    AssetSource(const AssetSource&) = delete;
    AssetSource& operator=(const AssetSource&) = delete;

    // The asset of type T named so: the first entry of that name whose type T
    // reads. Null when there is none or its data does not decode (logged). A
    // refused name is an ArgumentException; a T without decoder a
    // NotSupportedException.
    template <class T>
    std::shared_ptr<T> Load(std::string_view name) {
        return std::static_pointer_cast<T>(LoadErased(name, typeid(T)));
    }
    // Every asset of type T at or below `folder` ("" for all), in listed order.
    template <class T>
    std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder = {}) {
        std::vector<std::shared_ptr<T>> out;
        for (auto& p : LoadAllErased(folder, typeid(T)))
            out.push_back(std::static_pointer_cast<T>(p));
        return out;
    }

    bool Contains(std::string_view name) const;
    // Entries at or below `folder`, in listed order.
    std::vector<EntryInfo> Entries(std::string_view folder = {}) const;
    std::size_t EntryCount() const { return entries_.size(); }
    // The stored bytes of the first entry of that name; false when none.
    bool ReadBytes(std::string_view name, AssetBytes& out);

    // Objects decoded and still kept by this source.
    std::size_t LoadedCount() const { return loaded_.size(); }
    // Drops the decoded objects that nobody else holds; returns how many.
    std::size_t ReleaseUnused();
    // Drops every decoded object (holders keep theirs).
    void ReleaseAll() { loaded_.clear(); }

    // Names the source in log lines ("resources", a bundle's file name).
    const std::string& SourceName() const { return sourceName_; }

  protected:
    struct Entry {
        std::string name;
        std::string type;
        std::string meta;
        // Bundles: a range of the shared blob; built-in resources: a file.
        std::size_t offset = 0;
        std::size_t size = 0;
        std::filesystem::path file;
    };
    struct Data {
        std::shared_ptr<const AssetBytes> owner;
        std::span<const std::uint8_t> bytes;
    };

    explicit AssetSource(std::string sourceName) : sourceName_(std::move(sourceName)) {}

    // Reads an entry's bytes; throws IOException when they cannot be read.
    virtual Data Read(const Entry& entry) const = 0;
    // The pixel memory (4 bytes a pixel) that the textures decoded and kept
    // by this source may take together; 0 leaves it unbounded. A texture that
    // would go beyond it is refused before it is decoded.
    virtual std::uint64_t MaxDecodedTextureBytes() const { return 0; }
    // Throws when the source cannot be used any more (an unloaded bundle).
    virtual void CheckUsable() const {}

    void AddEntry(Entry entry);
    void ClearEntries();
    const std::vector<Entry>& AllEntries() const { return entries_; }

    std::shared_ptr<void> LoadErased(std::string_view name, std::type_index type);
    std::vector<std::shared_ptr<void>> LoadAllErased(std::string_view folder, std::type_index type);

  private:
    std::shared_ptr<void> Decode(std::size_t index, std::type_index type);

    std::string sourceName_;
    std::vector<Entry> entries_;
    std::unordered_multimap<std::string, std::size_t> byName_;
    std::map<std::pair<std::size_t, std::type_index>, std::shared_ptr<void>> loaded_;
    std::vector<std::pair<std::size_t, std::type_index>> decoding_;
};

// The built-in resources, listed by "<resources root>/index.json":
//
//   {"entries": [
//      {"name": "Prefabs/Overlay/back", "type": "template",
//       "file": "templates/ui/back.json"},
//      {"name": "Textures/Story", "type": "texture", "folder": "textures/story",
//       "extension": ".png"},
//      {"name": "Audio/se_tap", "type": "audio", "file": "audio/se_tap.wav",
//       "meta": {"length": 0.25}}
//   ]}
//
// A "file" entry lists one file. A "folder" entry lists every file with that
// extension below the folder, sorted by path, each named "<name>/<relative path
// without the extension>". Files are read when loaded. The index is read on
// first use and again after Reload.
class Resources {
  public:
    static AssetSource& BuiltIn();

    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return BuiltIn().Load<T>(path);
    }
    // Every resource of type T in the folder and below, in listed order.
    template <class T>
    static std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
        return BuiltIn().LoadAll<T>(folder);
    }
    static bool Exists(std::string_view path) { return BuiltIn().Contains(path); }
    // Releases the loaded resources that nothing references any longer.
    static std::size_t UnloadUnused() { return BuiltIn().ReleaseUnused(); }
    // Reads the index again (after the resources root changed).
    static void Reload();

    // The resources root (Templates::Root()).
    static std::filesystem::path Root();
    static constexpr const char* kIndexFile = "index.json";
    // Largest resource file read.
    static constexpr std::uintmax_t kMaxFileBytes = 64u << 20;
};

}  // namespace platform::engine
