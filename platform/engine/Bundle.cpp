/*
 * Reads and writes the bundle format. Opening a bundle keeps the whole file in one shared,
 * constant block, checks its table against that block and then registers its scenes; assets are
 * later served as views into the block. The writer gathers items in memory and lays them out in
 * the field order and widths the parser expects, so the two must change together. Scene
 * registrations last until the bundle is unloaded or destroyed.
 */
#include "platform/engine/Bundle.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/base/Errors.h"
#include "platform/base/Files.h"
#include "platform/base/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"

namespace platform::engine {

namespace fs = std::filesystem;

namespace {

// A cursor over the bytes. Each read compares its length with Left() before moving pos_, so pos_
// never passes the end and the subtraction in Left() cannot wrap. The source name is held by
// reference and must outlive the reader.
class Reader {
  public:
    Reader(std::span<const std::uint8_t> bytes, const std::string& source)
        : bytes_(bytes), source_(source) {}

    [[noreturn]] void Fail(const std::string& what) const {
        throw FormatException("Bundle '" + source_ + "' at byte " + std::to_string(pos_) + ": " +
                              what);
    }
    std::size_t Position() const { return pos_; }
    std::size_t Left() const { return bytes_.size() - pos_; }

    // Builds the value from its lowest byte up: bytes 0x34 0x12 with width 2 give 0x34 | 0x12 << 8
    // = 0x1234. The width may be at most 8.
    std::uint64_t Uint(int width) {
        if (Left() < static_cast<std::size_t>(width)) Fail("truncated");
        std::uint64_t v = 0;
        for (int i = 0; i < width; ++i)
            v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
        pos_ += static_cast<std::size_t>(width);
        return v;
    }
    std::string Text(int lengthWidth, std::uint64_t maxLength) {
        const std::uint64_t n = Uint(lengthWidth);
        // Both tests use the full 64-bit length before it is narrowed or used to allocate, so a
        // huge length prefix costs no memory.
        if (n > maxLength) Fail("a text is too long");
        if (n > Left()) Fail("truncated");
        std::string s(reinterpret_cast<const char*>(bytes_.data() + pos_),
                      static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return s;
    }
    void Expect(const char* magic, std::size_t n) {
        if (Left() < n || std::memcmp(bytes_.data() + pos_, magic, n) != 0) Fail("not a bundle");
        pos_ += n;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    const std::string& source_;
    std::size_t pos_ = 0;
};

// The inverse of Reader::Uint: 300 with width 2 is stored as 0x2C 0x01. Bits above the width are
// dropped silently, so callers must limit the value first, as BundleWriter::Add does for names and
// metadata.
void PutUint(AssetBytes& out, std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutText(AssetBytes& out, const std::string& s, int lengthWidth) {
    PutUint(out, s.size(), lengthWidth);
    out.insert(out.end(), s.begin(), s.end());
}

// Empty text counts as valid because metadata is optional; an array, a number or text that does
// not parse does not.
bool IsMetaObject(const std::string& meta) {
    if (meta.empty()) return true;
    try {
        return nlohmann::json::parse(meta).is_object();
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

}  // namespace

// Reading

std::shared_ptr<Bundle> Bundle::Open(const fs::path& file) {
    return FromBytes(ReadAssetFile(file, kMaxFileBytes), file.filename().string());
}

std::shared_ptr<Bundle> Bundle::FromBytes(AssetBytes bytes, std::string sourceName) {
    std::shared_ptr<Bundle> b(new Bundle(std::move(sourceName)));
    b->blob_ = std::make_shared<const AssetBytes>(std::move(bytes));
    // Scenes are registered only after parsing succeeds, so a malformed file adds none.
    // Registration also needs the shared_ptr made above, because it calls shared_from_this.
    b->Parse();
    b->RegisterScenes();
    return b;
}

Bundle::~Bundle() {
    // After Unload the scenes are already withdrawn, so there is nothing left to take back.
    if (!unloaded_) WithdrawScenes();
}

void Bundle::Parse() {
    Reader r(*blob_, SourceName());
    r.Expect(kMagic, sizeof kMagic);
    if (r.Uint(4) != kVersion) r.Fail("unknown version");
    const std::uint64_t count = r.Uint(4);
    if (count > kMaxEntries) r.Fail("too many entries");
    struct Range {
        std::uint64_t offset, size;
    };
    // The ranges wait here because the size of the data section is known only once the entry table
    // and the scene list have been read.
    std::vector<Range> ranges;
    std::set<std::pair<std::string, std::string>> seen;
    std::vector<Entry> entries;
    for (std::uint64_t i = 0; i < count; ++i) {
        Entry e;
        e.type = r.Text(1, 32);
        e.name = r.Text(2, 0xffff);
        e.meta = r.Text(4, kMaxMetaBytes);
        const std::uint64_t offset = r.Uint(8);
        const std::uint64_t size = r.Uint(8);
        if (!AssetNames::IsEntryType(e.type)) r.Fail("unknown entry type '" + e.type + "'");
        if (!AssetNames::IsValid(e.name)) r.Fail("refused entry name '" + e.name + "'");
        if (!IsMetaObject(e.meta)) r.Fail("metadata of '" + e.name + "' is not a JSON object");
        // The key is the pair, so a template and an atlas may share a name, but two templates may
        // not.
        if (!seen.insert({e.name, e.type}).second)
            r.Fail("entry '" + e.name + "' (" + e.type + ") appears twice");
        ranges.push_back({offset, size});
        entries.push_back(std::move(e));
    }
    const std::uint64_t scenes = r.Uint(4);
    if (scenes > count) r.Fail("more scenes than entries");
    for (std::uint64_t i = 0; i < scenes; ++i) {
        std::string path = r.Text(2, 0xffff);
        // Each listed scene must have an entry of type "scene", since the registered builder loads
        // its template by this path.
        if (!seen.count({path, "scene"})) r.Fail("scene '" + path + "' has no scene entry");
        scenePaths_.push_back(std::move(path));
    }
    dataStart_ = r.Position();
    const std::uint64_t dataSize = r.Left();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto [offset, size] = ranges[i];
        // Written as a subtraction because offset + size could wrap around 64 bits. With 100 data
        // bytes, offset 90 and size 20, the test is 20 > 10 and the entry is refused; the first
        // half keeps the subtraction from going below zero.
        if (offset > dataSize || size > dataSize - offset)
            r.Fail("data of '" + entries[i].name + "' lies outside the bundle");
        const std::string& type = entries[i].type;
        if ((type == "template" || type == "scene" || type == "atlas") && size > kMaxJsonEntryBytes)
            r.Fail("entry '" + entries[i].name + "' (" + type + ") is larger than " +
                   std::to_string(kMaxJsonEntryBytes) + " bytes");
        entries[i].offset = static_cast<std::size_t>(offset);
        entries[i].size = static_cast<std::size_t>(size);
        AddEntry(std::move(entries[i]));
    }
}

AssetSource::Data Bundle::Read(const Entry& entry) const {
    // The block's pointer travels with the view, so the bytes can outlive the bundle. Parse has
    // already checked the range, so subspan stays inside the block.
    return {blob_,
            std::span<const std::uint8_t>(*blob_).subspan(dataStart_ + entry.offset, entry.size)};
}

void Bundle::CheckUsable() const {
    if (unloaded_)
        throw InvalidOperationException("Bundle '" + SourceName() + "' has been unloaded");
}

std::vector<std::string> Bundle::SceneNames() const {
    std::vector<std::string> out;
    for (const auto& p : scenePaths_) out.push_back(AssetNames::Stem(p));
    return out;
}

void Bundle::RegisterScenes() {
    // A strong pointer in the registered function would keep the bundle alive for as long as its
    // scene is registered, and the destructor could not withdraw it.
    std::weak_ptr<Bundle> weak = shared_from_this();
    for (const auto& path : scenePaths_) {
        Scenes::Register(
            AssetNames::Stem(path),
            [weak, path](Scene&) {
                auto b = weak.lock();
                if (!b || b->IsUnloaded())
                    throw InvalidOperationException("The bundle of scene '" + path + "' is closed");
                auto t = b->Load<Template>(path);
                if (!t) throw FormatException("Scene '" + path + "' cannot be read");
                t->InstantiateAll(nullptr);
            },
            this);
    }
}

void Bundle::WithdrawScenes() {
    // Passing this names the owner, the same value given at registration, so the withdrawal is
    // tied to this bundle and not just to a scene name.
    for (const auto& path : scenePaths_) Scenes::UnregisterOwned(AssetNames::Stem(path), this);
}

void Bundle::Unload() {
    if (unloaded_) return;
    // Set before the release, so CheckUsable refuses loads from this point on and a second Unload
    // or the destructor does not repeat the work.
    unloaded_ = true;
    WithdrawScenes();
    ReleaseAll();
}

// Writing

void BundleWriter::Add(const std::string& type, const std::string& name, AssetBytes bytes,
                       const std::string& meta) {
    // All checks come before the entry is stored, so a refused one leaves the writer as it was.
    if (!AssetNames::IsEntryType(type))
        throw ArgumentException("Unknown entry type '" + type + "'", "type");
    AssetNames::Check(name);
    if (name.size() > 0xffff) throw ArgumentException("Entry name is too long", "name");
    if (meta.size() > Bundle::kMaxMetaBytes || !IsMetaObject(meta))
        throw ArgumentException("Metadata of '" + name + "' must be a JSON object", "meta");
    for (const auto& e : entries_)
        if (e.name == name && e.type == type)
            throw ArgumentException("Entry '" + name + "' (" + type + ") is already added", "name");
    if (entries_.size() >= Bundle::kMaxEntries) throw ArgumentException("Too many entries");
    entries_.push_back({type, name, meta, std::move(bytes)});
}

void BundleWriter::AddFile(const std::string& type, const std::string& name, const fs::path& file,
                           const std::string& meta) {
    Add(type, name, ReadAssetFile(file, Bundle::kMaxFileBytes), meta);
}

void BundleWriter::AddScene(const std::string& scenePath, AssetBytes templateJson) {
    // Add goes first: if it throws, the path is not listed, and the scene list names only entries
    // that exist, as Parse requires.
    Add("scene", scenePath, std::move(templateJson));
    scenes_.push_back(scenePath);
}

void BundleWriter::AddSceneFile(const std::string& scenePath, const fs::path& file) {
    AddScene(scenePath, ReadAssetFile(file, Bundle::kMaxFileBytes));
}

AssetBytes BundleWriter::Bytes() const {
    AssetBytes out(std::begin(Bundle::kMagic), std::end(Bundle::kMagic));
    PutUint(out, Bundle::kVersion, 4);
    PutUint(out, entries_.size(), 4);
    // Offsets are running sums from the start of the data section: items of 10, 5 and 7 bytes get
    // 0, 10 and 15. The data loop at the end must keep this same order.
    std::uint64_t offset = 0;
    for (const auto& e : entries_) {
        PutText(out, e.type, 1);
        PutText(out, e.name, 2);
        PutText(out, e.meta, 4);
        PutUint(out, offset, 8);
        PutUint(out, e.bytes.size(), 8);
        offset += e.bytes.size();
    }
    PutUint(out, scenes_.size(), 4);
    for (const auto& s : scenes_) PutText(out, s, 2);
    for (const auto& e : entries_) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    return out;
}

void BundleWriter::Write(const std::string& path) const {
    // The whole image is built in memory before the file is touched, so a failure while building
    // it leaves an existing file alone.
    const AssetBytes bytes = Bytes();
    Files::WriteAtomically(path, bytes);
}

}  // namespace platform::engine
