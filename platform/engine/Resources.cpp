/*
 * Turns named entries into typed objects. A load checks the name, finds the entries listed under
 * it, picks the first one the type's decoder can read, fetches its bytes through the source's Read
 * and keeps the decoded object under entry index and type. Decoders live in a process-wide
 * registry that starts with the engine's own types, while parsed templates are also kept in a
 * bounded cache shared by all sources. The built-in source fills its table from an index file on
 * first use, and that has to happen before any lookup.
 */
#include "platform/engine/Resources.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <list>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/base/Errors.h"
#include "platform/base/Log.h"
#include "platform/engine/DecodedPictures.h"
#include "platform/engine/JsonParse.h"
#include "platform/engine/Template.h"
#include "platform/engine/Texture.h"

namespace platform::engine {

namespace fs = std::filesystem;

// Names

namespace AssetNames {

// Walks the name segment by segment. "a//b" fails on the empty middle segment and "a/" on the
// empty one after the last slash; ':' and '\\' are refused along with control characters, while
// bytes from 0x80 up pass, so UTF-8 names are accepted.
bool IsValid(std::string_view name) {
    if (name.empty()) return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? name.size() : slash;
        const std::string_view seg = name.substr(start, end - start);
        if (seg.empty() || seg == "." || seg == "..") return false;
        for (const char ch : seg) {
            // Without the cast, a platform with signed char would see bytes from 0x80 up as
            // negative and refuse them as control characters.
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c == 0x7f || c == '\\' || c == ':') return false;
        }
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

void Check(std::string_view name, const char* param) {
    if (!IsValid(name))
        throw ArgumentException(
            "Asset name '" + std::string(name) + "' is not a plain relative name", param);
}

std::string LastSegment(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

std::string Stem(std::string_view name) {
    std::string last = LastSegment(name);
    const std::size_t dot = last.rfind('.');
    // Only the last extension goes ("a.b.c" gives "a.b"), and a leading dot is no extension, so
    // ".hidden" stays whole instead of becoming empty.
    if (dot != std::string::npos && dot > 0) last.resize(dot);
    return last;
}

bool IsUnder(std::string_view name, std::string_view folder) {
    if (folder.empty()) return true;
    if (name.size() < folder.size() || name.compare(0, folder.size(), folder) != 0) return false;
    // A shared prefix is not enough: "Textures/ui2" starts with "Textures/ui", but the next
    // character is '2' and not '/', so it lies outside that folder.
    return name.size() == folder.size() || name[folder.size()] == '/';
}

bool IsEntryType(std::string_view t) {
    static constexpr std::string_view kTypes[] = {"template", "scene", "texture",
                                                  "atlas",    "audio", "bytes"};
    return std::find(std::begin(kTypes), std::end(kTypes), t) != std::end(kTypes);
}

}  // namespace AssetNames

// Types

namespace {

// Not changed once it is in the registry: registering a type again puts a new entry in its place,
// so a decoder already handed out stays as it was.
struct DecoderEntry {
    std::vector<std::string> entryTypes;
    AssetTypes::ErasedDecoder decode;
};

struct TypeRegistry {
    std::mutex mu;
    std::unordered_map<std::type_index, std::shared_ptr<const DecoderEntry>> decoders;
};

// The nesting depth is checked on the raw bytes first, so text that is too deep never reaches the
// parser. Parser errors become FormatException carrying the source's name, which callers log.
nlohmann::json ParseBoundedJson(std::span<const std::uint8_t> bytes, const std::string& source) {
    if (!JsonNestsWithin({reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                         kMaxJsonDepth))
        throw FormatException("'" + source + "' is nested too deeply");
    try {
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception& e) {
        throw FormatException("'" + source + "' is not valid JSON: " + e.what());
    }
}

// Parsed templates kept by their name, length and a hash of their bytes, so
// that a bundle opened again (a scene bundle on each return to its scene, a
// closed prefab bundle) does not parse the same JSON again. A template never
// changes once parsed, so every load may share it. The least recently used go
// first beyond the bound on the JSON bytes they were parsed from.
class KeptTemplates {
  public:
    std::shared_ptr<Template> Find(const std::string& name, std::span<const std::uint8_t> bytes) {
        const Key key = KeyOf(bytes);
        std::lock_guard lock(mu_);
        for (auto it = kept_.begin(); it != kept_.end(); ++it)
            if (it->key == key && it->name == name) {
                // Moves the hit to the front without copying it, which keeps the list in order of
                // last use for the eviction in Keep.
                kept_.splice(kept_.begin(), kept_, it);
                return Holder(it->parsed);
            }
        return nullptr;
    }
    // Keeps the template; returns what the source is to hold.
    std::shared_ptr<Template> Keep(const std::string& name, std::span<const std::uint8_t> bytes,
                                   std::shared_ptr<Template> parsed) {
        // A template larger than the whole bound is handed back without being kept; adding it
        // would push out all the others and then itself.
        if (bytes.size() > kMaxBytes) return parsed;
        std::lock_guard lock(mu_);
        kept_.push_front({name, KeyOf(bytes), parsed});
        bytes_ += bytes.size();
        // Drops from the back until the total fits. The new entry sits at the front and is no
        // larger than the bound, so the loop ends before reaching it.
        while (bytes_ > kMaxBytes) {
            bytes_ -= kept_.back().key.size;
            kept_.pop_back();
        }
        return Holder(parsed);
    }

    static KeptTemplates& Shared() {
        // Allocated once and never deleted, so it can still be used while other static objects are
        // being destroyed at exit.
        static KeptTemplates* t = new KeptTemplates;
        return *t;
    }
    // The JSON bytes of the kept templates together: the farm's scene and
    // the prefabs a scene instantiates.
    static constexpr std::size_t kMaxBytes = 2u << 20;

  private:
    struct Key {
        std::size_t size;
        std::size_t hash;
        bool operator==(const Key&) const = default;
    };
    struct Kept {
        std::string name;
        Key key;
        std::shared_ptr<Template> parsed;
    };
    // The template under a count of its own, so that a source still sees
    // whether anybody but itself holds it (AssetSource::ReleaseUnused).
    static std::shared_ptr<Template> Holder(const std::shared_ptr<Template>& parsed) {
        // The deleter frees nothing itself; it holds a copy of the real pointer, so the template
        // outlives its eviction from the cache for as long as a holder exists. Returning the
        // cache's own pointer instead would keep the use count above one, and ReleaseUnused would
        // never drop the template.
        return {parsed.get(), [parsed](Template*) {}};
    }
    static Key KeyOf(std::span<const std::uint8_t> bytes) {
        return {bytes.size(), std::hash<std::string_view>{}(std::string_view(
                                  reinterpret_cast<const char*>(bytes.data()), bytes.size()))};
    }

    std::mutex mu_;
    std::list<Kept> kept_;  // most recently used first
    // Equals the sum of key.size over kept_; each insertion and removal has to change both under
    // mu_.
    std::size_t bytes_ = 0;
};

// Writes the table without taking its lock, which works because it runs inside the initialisation
// of the static in Types, before any other caller can reach the registry.
void RegisterBuiltInTypes(TypeRegistry& r) {
    auto add = [&r](std::type_index t, std::vector<std::string> types,
                    AssetTypes::ErasedDecoder d) {
        r.decoders[t] =
            std::make_shared<const DecoderEntry>(DecoderEntry{std::move(types), std::move(d)});
    };
    add(typeid(Template), {"template", "scene"}, [](const AssetData& a) -> std::shared_ptr<void> {
        // The name takes part in the lookup because it can end up in the result: a nameless root
        // is named after its entry, so equal bytes under two names may give different templates.
        if (auto kept = KeptTemplates::Shared().Find(a.name, a.bytes)) return kept;
        nlohmann::json j = ParseBoundedJson(a.bytes, a.name);
        // A single root without a name takes the entry's name, as a file's does.
        if (j.is_object() && !j.contains("name")) j["name"] = AssetNames::Stem(a.name);
        return KeptTemplates::Shared().Keep(
            a.name, a.bytes, std::const_pointer_cast<Template>(Template::FromJson(j, a.name)));
    });
    add(typeid(Texture), {"texture"}, [](const AssetData& a) -> std::shared_ptr<void> {
        auto t = DecodedPictures::Shared().Get(a.bytes);
        t->SetName(AssetNames::LastSegment(a.name));
        return t;
    });
    add(typeid(TextAsset), {"bytes", "template", "scene", "texture", "atlas", "audio"},
        [](const AssetData& a) -> std::shared_ptr<void> {
            auto t = std::make_shared<TextAsset>();
            t->name = AssetNames::LastSegment(a.name);
            // Copies the bytes, since the span is only good for the duration of the decoder call
            // while the asset lives on.
            t->bytes.assign(a.bytes.begin(), a.bytes.end());
            return t;
        });
}

TypeRegistry& Types() {
    static TypeRegistry* r = [] {
        auto* reg = new TypeRegistry;
        RegisterBuiltInTypes(*reg);
        return reg;
    }();
    return *r;
}

// Returns shared ownership, so the decoder runs without the registry lock held and survives being
// replaced meanwhile. A decoder may therefore load other assets or register types without
// deadlocking on this mutex.
std::shared_ptr<const DecoderEntry> FindDecoder(std::type_index t) {
    auto& r = Types();
    std::lock_guard lock(r.mu);
    auto it = r.decoders.find(t);
    return it == r.decoders.end() ? nullptr : it->second;
}

bool ReadsType(const DecoderEntry& d, std::string_view type) {
    return std::find(d.entryTypes.begin(), d.entryTypes.end(), type) != d.entryTypes.end();
}

}  // namespace

void AssetTypes::RegisterErased(std::type_index type, std::vector<std::string> entryTypes,
                                ErasedDecoder decoder) {
    if (!decoder) throw ArgumentNullException("decoder");
    auto& r = Types();
    std::lock_guard lock(r.mu);
    r.decoders[type] = std::make_shared<const DecoderEntry>(
        DecoderEntry{std::move(entryTypes), std::move(decoder)});
}

bool AssetTypes::IsRegisteredErased(std::type_index type) {
    return FindDecoder(type) != nullptr;
}

bool AssetTypes::ReadsErased(std::type_index type, std::string_view entryType) {
    auto d = FindDecoder(type);
    return d && ReadsType(*d, entryType);
}

// Sources

void AssetSource::AddEntry(Entry entry) {
    // Runs before the push, so size() is the index the entry is about to get (the third entry gets
    // 2), and before the move, while entry.name is still filled.
    byName_.emplace(entry.name, entries_.size());
    entries_.push_back(std::move(entry));
}

// All three tables go together: decoded objects are keyed by entry index, so leaving them would
// let a new entry 0 return the object of the old one.
void AssetSource::ClearEntries() {
    entries_.clear();
    byName_.clear();
    loaded_.clear();
}

bool AssetSource::Contains(std::string_view name) const {
    AssetNames::Check(name);
    return byName_.count(std::string(name)) != 0;
}

std::vector<AssetSource::EntryInfo> AssetSource::Entries(std::string_view folder) const {
    std::vector<EntryInfo> out;
    for (const auto& e : entries_)
        if (AssetNames::IsUnder(e.name, folder)) out.push_back({e.name, e.type, e.meta});
    return out;
}

// Reads the stored bytes afresh without decoding or keeping anything; out is left untouched when
// the name is not listed.
bool AssetSource::ReadBytes(std::string_view name, AssetBytes& out) {
    AssetNames::Check(name);
    CheckUsable();
    auto it = byName_.find(std::string(name));
    if (it == byName_.end()) return false;
    const Data d = Read(entries_[it->second]);
    out.assign(d.bytes.begin(), d.bytes.end());
    return true;
}

std::size_t AssetSource::ReleaseUnused() {
    std::size_t n = 0;
    for (auto it = loaded_.begin(); it != loaded_.end();) {
        // A count of one means that this table is the last holder. An object held by another
        // decoded object counts as used, so it may take a further call to go once its holder was
        // released.
        if (it->second.use_count() == 1) {
            it = loaded_.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

namespace {

// Width x height x 4 as a PNG's header announces it; 0 when the bytes do not
// start like a PNG (the decoder then says what is wrong).
std::uint64_t AnnouncedPixelBytes(std::span<const std::uint8_t> png) {
    // Width and height are big-endian 32-bit numbers at offsets 16 and 20, hence the minimum of 24
    // bytes. A header announcing 512 by 256 gives 524288.
    static constexpr std::uint8_t kHead[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                             0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    if (png.size() < 24 || !std::equal(std::begin(kHead), std::end(kHead), png.begin())) return 0;
    const auto be32 = [&](std::size_t at) {
        return std::uint64_t{png[at]} << 24 | std::uint64_t{png[at + 1]} << 16 |
               std::uint64_t{png[at + 2]} << 8 | std::uint64_t{png[at + 3]};
    };
    return be32(16) * be32(20) * 4;
}

}  // namespace

// Expects a valid index and a type that has a decoder; both callers check this first. Returns the
// kept object when there is one. A failure is logged and gives null without being remembered, so
// the next load tries again.
std::shared_ptr<void> AssetSource::Decode(std::size_t index, std::type_index type) {
    const auto key = std::make_pair(index, type);
    if (auto it = loaded_.find(key); it != loaded_.end()) return it->second;
    const Entry& e = entries_[index];
    auto decoder = FindDecoder(type);
    // decoding_ is the stack of loads in progress. Meeting the same entry and type again means a
    // decoder came back to it through related entries, which would otherwise recurse without end.
    if (std::find(decoding_.begin(), decoding_.end(), key) != decoding_.end()) {
        Log::Error("Asset '" + e.name + "' of " + sourceName_ + " refers to itself");
        return nullptr;
    }
    decoding_.push_back(key);
    // Takes the key off on each way out, including the error return. Nested loads finish in
    // reverse order, so the last element is the one pushed here.
    struct Pop {
        std::vector<std::pair<std::size_t, std::type_index>>& v;
        ~Pop() { v.pop_back(); }
    } pop{decoding_};
    std::shared_ptr<void> asset;
    try {
        const Data d = Read(e);
        // Judged from the PNG header before decoding, so a refused picture does not get its pixels
        // allocated.
        if (const std::uint64_t bound = MaxDecodedTextureBytes();
            bound != 0 && type == typeid(Texture)) {
            std::uint64_t kept = 0;
            for (const auto& [k, object] : loaded_)
                if (k.second == typeid(Texture)) {
                    // The key's type is what makes this cast valid: objects are stored as void
                    // pointers and have to be cast back to the type they were decoded as.
                    const auto& t = *std::static_pointer_cast<Texture>(object);
                    kept += std::uint64_t(t.Width()) * std::uint64_t(t.Height()) * 4;
                }
            const std::uint64_t more = AnnouncedPixelBytes(d.bytes);
            // The first test keeps bound - more from wrapping below zero, and the subtraction
            // avoids overflow in a sum. With bound 100 and kept 60, more = 50 is refused because
            // 60 > 50, and more = 40 still fits.
            if (more > bound || kept > bound - more)
                throw FormatException("its pixels would take the textures of " + sourceName_ +
                                      " beyond " + std::to_string(bound) + " bytes");
        }
        asset = decoder->decode(AssetData{e.name, e.type, e.meta, d.bytes, *this});
    } catch (const std::exception& ex) {
        Log::Error("Asset '" + e.name + "' (" + e.type + ") of " + sourceName_ +
                   " cannot be loaded: " + ex.what());
        return nullptr;
    }
    // The type is part of the key, so one entry loaded both as Texture and as TextAsset gives two
    // separate objects.
    if (asset) loaded_[key] = asset;
    return asset;
}

std::shared_ptr<void> AssetSource::LoadErased(std::string_view name, std::type_index type) {
    AssetNames::Check(name);
    CheckUsable();
    auto decoder = FindDecoder(type);
    if (!decoder) throw NotSupportedException(std::string("No asset decoder for ") + type.name());
    // Entries of one name are tried in listed order.
    std::vector<std::size_t> candidates;
    auto [lo, hi] = byName_.equal_range(std::string(name));
    for (auto it = lo; it != hi; ++it) candidates.push_back(it->second);
    // An unordered multimap does not promise the order of equal keys; sorting the indexes restores
    // the listed order.
    std::sort(candidates.begin(), candidates.end());
    // The first readable entry decides: when it fails to decode the result is null, and later
    // entries of that name are not tried.
    for (std::size_t i : candidates)
        if (ReadsType(*decoder, entries_[i].type)) return Decode(i, type);
    return nullptr;
}

std::vector<std::shared_ptr<void>> AssetSource::LoadAllErased(std::string_view folder,
                                                              std::type_index type) {
    // The empty folder stands for the whole source and has to skip the check, which refuses empty
    // names.
    if (!folder.empty()) AssetNames::Check(folder, "folder");
    CheckUsable();
    auto decoder = FindDecoder(type);
    if (!decoder) throw NotSupportedException(std::string("No asset decoder for ") + type.name());
    std::vector<std::shared_ptr<void>> out;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (!AssetNames::IsUnder(e.name, folder) || !ReadsType(*decoder, e.type)) continue;
        // An entry that fails to decode was already logged and is left out, so the result holds no
        // nulls and may be shorter than the number of matching entries.
        if (auto a = Decode(i, type)) out.push_back(std::move(a));
    }
    return out;
}

// Built-in resources

namespace {}  // namespace

AssetBytes ReadAssetFile(const fs::path& file, std::uintmax_t maxBytes) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw IOException("'" + file.string() + "' is not a file");
    const auto size = fs::file_size(file, ec);
    if (ec) throw IOException("'" + file.string() + "' cannot be read: " + ec.message());
    if (size > maxBytes) throw IOException("'" + file.string() + "' is too large");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw IOException("'" + file.string() + "' cannot be opened");
    // One read of the size found above; a file that shrank meanwhile gives
    // what it still holds.
    AssetBytes bytes(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    // A short read sets the fail and end-of-file flags but not bad, so a shrunken file passes here
    // and is cut to gcount below.
    if (in.bad()) throw IOException("'" + file.string() + "' cannot be read");
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

namespace {

class BuiltInSource final : public AssetSource {
  public:
    BuiltInSource() : AssetSource("resources") {}

    void Index() {
        ClearEntries();
        // Set before the index is read, so an absent or unusable index leaves an empty source and
        // is not tried again until Reload.
        indexed_ = true;
        const fs::path root = Resources::Root();
        const fs::path indexFile = root / Resources::kIndexFile;
        std::error_code ec;
        if (!fs::is_regular_file(indexFile, ec)) return;
        try {
            const AssetBytes bytes = ReadAssetFile(indexFile, Resources::kMaxFileBytes);
            const auto j = ParseBoundedJson(bytes, indexFile.string());
            const auto entries = j.is_object() ? j.find("entries") : j.end();
            if (entries == j.end() || !entries->is_array())
                throw FormatException("expected {\"entries\": [...]}");
            std::size_t i = 0;
            // One bad entry throws and gives up the whole index; the handler below also removes
            // the entries added before it.
            for (const auto& e : *entries) ReadIndexEntry(root, e, i++);
        } catch (const std::exception& e) {
            Log::Error("The resource index " + indexFile.string() + " is not usable: " + e.what());
            ClearEntries();
        }
    }

    void EnsureIndexed() {
        if (!indexed_) Index();
    }

  protected:
    Data Read(const Entry& entry) const override {
        // The span points into this vector, so owner has to travel with it to keep the bytes alive
        // while they are decoded.
        auto bytes =
            std::make_shared<const AssetBytes>(ReadAssetFile(entry.file, Resources::kMaxFileBytes));
        return {bytes, std::span<const std::uint8_t>(*bytes)};
    }

  private:
    void ReadIndexEntry(const fs::path& root, const nlohmann::json& e, std::size_t i) {
        const std::string where = "entry " + std::to_string(i);
        // An absent key reads as empty text, which the checks below then judge; a value of another
        // type is an error at once.
        auto text = [&](const char* key) -> std::string {
            auto it = e.find(key);
            if (it == e.end()) return {};
            if (!it->is_string()) throw FormatException(where + ": \"" + key + "\" must be text");
            return it->get<std::string>();
        };
        if (!e.is_object()) throw FormatException(where + " must be an object");
        const std::string name = text("name");
        const std::string type = text("type");
        const std::string file = text("file");
        const std::string folder = text("folder");
        if (!AssetNames::IsValid(name)) throw FormatException(where + ": bad name '" + name + "'");
        if (!AssetNames::IsEntryType(type))
            throw FormatException(where + ": unknown type '" + type + "'");
        std::string meta;
        if (auto m = e.find("meta"); m != e.end()) {
            if (!m->is_object()) throw FormatException(where + ": \"meta\" must be an object");
            meta = m->dump();
        }
        // Both sides are equal when both keys are given or both are absent, and either case is
        // refused.
        if (!file.empty() == !folder.empty())
            throw FormatException(where + ": needs exactly one of \"file\" and \"folder\"");
        if (!file.empty()) {
            if (!AssetNames::IsValid(file))
                throw FormatException(where + ": bad file '" + file + "'");
            AddEntry({name, type, meta, 0, 0, root / file});
            return;
        }
        if (!AssetNames::IsValid(folder))
            throw FormatException(where + ": bad folder '" + folder + "'");
        const std::string extension = text("extension");
        const fs::path dir = root / folder;
        std::error_code ec;
        // A folder that does not exist adds nothing and is no error, unlike a malformed entry.
        if (!fs::is_directory(dir, ec)) return;
        std::vector<std::string> found;
        for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
             it.increment(ec)) {
            if (!it->is_regular_file(ec)) continue;
            std::string rel = fs::relative(it->path(), dir, ec).generic_string();
            if (ec) continue;
            if (!extension.empty()) {
                // With extension ".png", "a/b.png" becomes "a/b". A file called just ".png" is
                // skipped, as nothing would be left to name it.
                if (rel.size() <= extension.size() ||
                    rel.compare(rel.size() - extension.size(), extension.size(), extension) != 0)
                    continue;
                rel.resize(rel.size() - extension.size());
            }
            found.push_back(std::move(rel));
        }
        // Directory iteration has no fixed order; sorting makes the listed order, and so the order
        // LoadAll returns, the same on each run.
        std::sort(found.begin(), found.end());
        for (const auto& rel : found) {
            const std::string entryName = name + "/" + rel;
            if (!AssetNames::IsValid(entryName)) {
                Log::Warning("Resource file '" + folder + "/" + rel +
                             "' has no plain name; skipped");
                continue;
            }
            // Puts the extension back to reach the file on disk. Offset and size stay 0 because
            // this source reads whole files.
            AddEntry({entryName, type, meta, 0, 0, dir / (rel + extension)});
        }
    }

    bool indexed_ = false;
};

BuiltInSource& BuiltInInstance() {
    static BuiltInSource s;
    return s;
}

}  // namespace

AssetSource& Resources::BuiltIn() {
    auto& s = BuiltInInstance();
    s.EnsureIndexed();
    return s;
}

// Reads the index even if it was read before and forgets the decoded objects. The source itself
// stays the same object, so references from BuiltIn remain valid, and holders of assets keep
// theirs.
void Resources::Reload() {
    BuiltInInstance().Index();
}

fs::path Resources::Root() {
    return Templates::Root();
}

}  // namespace platform::engine
