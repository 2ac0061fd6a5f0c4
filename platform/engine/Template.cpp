/*
 * Turns JSON text into checked trees of node data and builds live scene objects from them. Text
 * goes through ParseJson to Template::FromJson, whose parser stops at the first wrong value and
 * names its place; InstantiateAll later walks the kept nodes and makes the objects and their
 * components, using factories looked up by type name. For files, a relative path is checked,
 * resolved under the resources root, and its parsed result cached. The factories, the root folder
 * and the cache are shared state, each behind its own mutex. A component type must be registered
 * before a template using it is instantiated, but not before it is parsed.
 */
#include "platform/engine/Template.h"
#include "platform/engine/JsonParse.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "platform/base/Errors.h"
#include "platform/engine/Engine.h"
#include "platform/engine/EngineInternal.h"
#include "platform/engine/Layers.h"
#include "platform/engine/SceneObject.h"

namespace platform::engine {

using nlohmann::json;

// Component registry

namespace {

// The mutex guards the map. It is held for a lookup or a change, not while a factory runs.
struct Registry {
    std::mutex mu;
    std::unordered_map<std::string, ComponentRegistry::Factory> factories;
};

// A function-local static is built on first use, so a registration made from another file's static
// initializer finds the registry ready.
Registry& Reg() {
    static Registry r;
    return r;
}

}  // namespace

// Both checks come before the map is touched, so a refused call leaves an earlier factory of that
// name in place.
void ComponentRegistry::RegisterFactory(const std::string& typeName, Factory factory) {
    if (typeName.empty()) throw ArgumentException("A component type name cannot be empty");
    if (!factory) throw ArgumentNullException("factory");
    std::lock_guard lock(Reg().mu);
    Reg().factories[typeName] = std::move(factory);
}

bool ComponentRegistry::IsRegistered(const std::string& typeName) {
    std::lock_guard lock(Reg().mu);
    return Reg().factories.count(typeName) != 0;
}

// Copies the factory under the lock and runs the copy after unlocking. A std::mutex is not
// recursive, so a factory that itself used the registry would otherwise deadlock.
std::shared_ptr<Component> ComponentRegistry::Create(const std::string& typeName) {
    Factory f;
    {
        std::lock_guard lock(Reg().mu);
        auto it = Reg().factories.find(typeName);
        if (it == Reg().factories.end())
            throw KeyNotFoundException("Unknown component type '" + typeName + "'");
        f = it->second;
    }
    auto c = f();
    // Null is refused here, which lets BuildNode use the result unchecked.
    if (!c) throw InvalidOperationException("The factory of '" + typeName + "' made nothing");
    return c;
}

// Parsing

json TemplateNode::ComponentSpec::Properties() const {
    // Decodes the bytes afresh on each call, so the caller gets an object of its own and the
    // shared template stays as it was. "type" and "enabled" are still in it beside the component's
    // own keys.
    return json::from_cbor(packedProperties);
}

namespace {

// Checks JSON nodes while copying them into TemplateNode values. It holds the source name by
// reference, so it must not outlive that string; FromJson uses it within a single call.
class Parser {
  public:
    explicit Parser(const std::string& source) : source_(source) {}

    [[noreturn]] void Fail(const std::string& where, const std::string& what) const {
        throw FormatException("Template '" + source_ + "'" + (where.empty() ? "" : " at " + where) +
                              ": " + what);
    }

    // A missing third number leaves defaultZ in place: with defaultZ 1, [2, 3] becomes (2, 3, 1),
    // so a flat scale does not squash the object to zero depth.
    Vector3 ReadVector(const json& j, const std::string& where, float defaultZ) const {
        if (!j.is_array() || j.size() < 2 || j.size() > 3)
            Fail(where, "expected an array of 2 or 3 numbers");
        float v[3] = {0, 0, defaultZ};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) Fail(where, "expected numbers");
            v[i] = j[i].get<float>();
        }
        return {v[0], v[1], v[2]};
    }

    // Reads a node and, by recursion, its subtree. Unknown keys are refused, so a misspelt one is
    // reported instead of being dropped; absent keys keep the TemplateNode defaults.
    TemplateNode ReadNode(const json& j, const std::string& where, int depth) const {
        // Roots have depth 0, so depth 64 is still read and 65 is refused. The limit bounds the
        // recursion here and, through the tree it yields, in BuildNode.
        if (depth > Template::kMaxDepth) Fail(where, "nested too deeply");
        if (!j.is_object()) Fail(where, "expected an object");
        TemplateNode n;
        for (const auto& [key, value] : j.items()) {
            if (key == "name") {
                if (!value.is_string()) Fail(where, "\"name\" must be text");
                n.name = value.get<std::string>();
            } else if (key == "active") {
                if (!value.is_boolean()) Fail(where, "\"active\" must be true or false");
                n.active = value.get<bool>();
            } else if (key == "layer") {
                if (value.is_number_integer()) {
                    // Taken as 64 bits so that the range test precedes the narrowing: 4294967296
                    // is refused, where cutting it to 32 bits first would give layer 0.
                    const auto l = value.get<std::int64_t>();
                    if (l < 0 || l >= Layers::kCount) Fail(where, "\"layer\" must be 0 to 31");
                    n.layer = static_cast<std::int32_t>(l);
                } else if (value.is_string()) {
                    // The name becomes a number during parsing, so the layer has to be defined
                    // before the template is loaded.
                    n.layer = Layers::NameToLayer(value.get<std::string>());
                    if (n.layer < 0)
                        Fail(where, "unknown layer '" + value.get<std::string>() + "'");
                } else {
                    Fail(where, "\"layer\" must be a number or a layer name");
                }
            } else if (key == "tag") {
                if (!value.is_string()) Fail(where, "\"tag\" must be text");
                n.tag = value.get<std::string>();
            } else if (key == "transform") {
                ReadTransform(value, where, n);
            } else if (key == "components") {
                if (!value.is_array()) Fail(where, "\"components\" must be an array");
                for (const auto& c : value) n.components.push_back(ReadComponent(c, where));
            } else if (key == "children") {
                if (!value.is_array()) Fail(where, "\"children\" must be an array");
                continue;  // read below, once the name is known
            } else {
                Fail(where, "unknown key \"" + key + "\"");
            }
        }
        // The loop above has already refused "children" that is not an array, so the iteration
        // needs no check of its own.
        if (auto it = j.find("children"); it != j.end()) {
            std::size_t i = 0;
            for (const auto& c : *it) {
                // A child without a text name is placed by its index, so the second child of
                // Dialog is reported as "Dialog/[1]".
                const std::string childWhere =
                    where + "/" +
                    (c.is_object() && c.contains("name") && c["name"].is_string()
                         ? c["name"].get<std::string>()
                         : "[" + std::to_string(i) + "]");
                n.children.push_back(ReadNode(c, childWhere, depth + 1));
                ++i;
            }
        }
        return n;
    }

  private:
    void ReadTransform(const json& t, const std::string& where, TemplateNode& n) const {
        if (!t.is_object()) Fail(where, "\"transform\" must be an object");
        for (const auto& [key, value] : t.items()) {
            if (key == "position")
                n.position = ReadVector(value, where + " (position)", 0);
            else if (key == "rotation")
                n.rotation = ReadVector(value, where + " (rotation)", 0);
            else if (key == "scale")
                n.scale = ReadVector(value, where + " (scale)", 1);
            else
                Fail(where, "unknown transform key \"" + key + "\"");
        }
    }

    // Checks "type" and "enabled" only. An unregistered type or a bad property shows up later,
    // when BuildNode creates the component and has it read its properties.
    TemplateNode::ComponentSpec ReadComponent(const json& c, const std::string& where) const {
        if (!c.is_object()) Fail(where, "a component must be an object");
        auto type = c.find("type");
        if (type == c.end() || !type->is_string() || type->get<std::string>().empty())
            Fail(where, "a component needs a \"type\"");
        TemplateNode::ComponentSpec spec;
        spec.type = type->get<std::string>();
        if (auto e = c.find("enabled"); e != c.end()) {
            if (!e->is_boolean())
                Fail(where, "\"enabled\" of " + spec.type + " must be true or false");
            spec.enabled = e->get<bool>();
        }
        spec.packedProperties = json::to_cbor(c);
        return spec;
    }

    const std::string& source_;
};

}  // namespace

// An array gives one root per element, anything else a single root. An empty array is accepted and
// gives no roots: InstantiateAll then returns an empty list, while Instantiate refuses the
// template.
std::shared_ptr<const Template> Template::FromJson(const json& j, const std::string& sourceName) {
    Parser p(sourceName);
    auto t = std::make_shared<Template>();
    t->source_ = sourceName;
    if (j.is_array()) {
        std::size_t i = 0;
        for (const auto& node : j) {
            const std::string where =
                node.is_object() && node.contains("name") && node["name"].is_string()
                    ? node["name"].get<std::string>()
                    : "[" + std::to_string(i) + "]";
            t->roots_.push_back(p.ReadNode(node, where, 0));
            ++i;
        }
    } else {
        const std::string where = j.is_object() && j.contains("name") && j["name"].is_string()
                                      ? j["name"].get<std::string>()
                                      : "root";
        t->roots_.push_back(p.ReadNode(j, where, 0));
    }
    return t;
}

std::shared_ptr<const Template> Template::Parse(std::string_view text,
                                                const std::string& sourceName) {
    json j;
    try {
        j = ParseJson(text, "Template '" + sourceName + "'");
    } catch (const json::exception& e) {
        throw FormatException("Template '" + sourceName + "' is not valid JSON: " + e.what());
    }
    return FromJson(j, sourceName);
}

// Instantiation

namespace {

struct BuildContext {
    const std::string& source;
    std::string where;
};

// Builds one object, then its components, then its children. When something throws, ctx.where is
// not restored and still names the failing spot, such as "Dialog/Title (Label)", for
// InstantiateAll to report.
SceneObject* BuildNode(const TemplateNode& n, SceneObject* parent, BuildContext& ctx,
                       SceneObject** slot) {
    SceneObject* o = Engine::CreateObject(n.name, parent);
    // Handed out before the later steps can throw, so the caller can destroy a half-built tree.
    // Children pass no slot because they hang under a root already recorded.
    if (slot) *slot = o;
    const std::string outer = ctx.where;
    ctx.where = outer.empty() ? n.name : outer + "/" + n.name;
    o->SetLayer(n.layer);
    o->SetTag(n.tag);
    Transform& t = o->GetTransform();
    t.SetLocalPosition(n.position);
    t.SetLocalEulerAngles(n.rotation);
    t.SetLocalScale(n.scale);
    // Comes before the components are added, so they join an object that already has its final
    // active flag.
    if (!n.active) o->SetActive(false);
    for (const auto& spec : n.components) {
        const std::string here = ctx.where;
        ctx.where = here + " (" + spec.type + ")";
        auto c = ComponentRegistry::Create(spec.type);
        // Set before attaching, so a component disabled in the template is not attached as an
        // enabled one.
        c->SetEnabled(spec.enabled);
        o->AddComponent(c)->ReadProperties(spec.Properties());
        ctx.where = here;
    }
    for (const auto& child : n.children) BuildNode(child, o, ctx, nullptr);
    ctx.where = outer;
    return o;
}

}  // namespace

// Builds all roots or leaves none. Whatever exception a step throws, the caller gets a
// FormatException with the template, the place and the original message.
std::vector<SceneObject*> Template::InstantiateAll(SceneObject* parent) const {
    if (parent && parent->IsDestroyed())
        throw InvalidOperationException("Cannot instantiate under a destroyed object");
    BuildContext ctx{source_, {}};
    std::vector<SceneObject*> built;
    detail::Core::BeginBuild();
    // Destroys the roots made so far, closes the build and throws, so code after a call to it is
    // not reached. The success path has its own EndBuild, which keeps BeginBuild paired on both
    // ways out.
    auto fail = [&](const std::string& what) {
        for (SceneObject* o : built)
            if (o) Engine::DestroyImmediate(o);
        detail::Core::EndBuild();
        throw FormatException("Template '" + source_ + "' at " + ctx.where + ": " + what);
    };
    try {
        for (const auto& root : roots_) {
            // The slot is added first, as null, so a failing CreateObject leaves an entry that the
            // clean-up skips. Its address stays good during BuildNode because the vector grows
            // again only for the next root.
            built.push_back(nullptr);
            BuildNode(root, parent, ctx, &built.back());
        }
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("unknown error");
    }
    detail::Core::EndBuild();
    return built;
}

SceneObject* Template::Instantiate(SceneObject* parent) const {
    // Zero roots are refused as well, so front() below has an element to return.
    if (roots_.size() != 1)
        throw InvalidOperationException("Template '" + source_ + "' has " +
                                        std::to_string(roots_.size()) + " roots, not one");
    return InstantiateAll(parent).front();
}

// Files

namespace {

// The flag is separate from the path, so even an empty path given to SetRoot counts as a chosen
// root.
struct RootSetting {
    std::mutex mu;
    bool set = false;
    std::filesystem::path root;
};

RootSetting& RootS() {
    static RootSetting r;
    return r;
}

// Takes an unsigned char so that UTF-8 bytes compare as 128 and up, not as negative values.
// Backslash and colon are not in the list, which rules out Windows separators and drive letters.
bool AllowedChar(unsigned char c) {
    if (c >= 0x80) return true;  // UTF-8 names
    if (c < 0x20 || c == 0x7f) return false;
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    switch (c) {
        case '_':
        case '-':
        case '.':
        case ' ':
        case '(':
        case ')':
        case '@':
        case '+':
            return true;
        default:
            return false;
    }
}

// Splits the path at its slashes and refuses empty, "." and ".." segments. That turns away "/a",
// "a//b" and "../a" before the path is joined to the root.
std::filesystem::path CheckedFile(const std::string& path) {
    if (path.empty()) throw ArgumentException("A template path cannot be empty", "path");
    std::size_t start = 0;
    // The test includes the end position so that a trailing slash is caught: for "a/" the second
    // round starts at 2, the path's size, and finds an empty segment.
    while (start <= path.size()) {
        const auto slash = path.find('/', start);
        const std::string seg =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg.empty() || seg == "." || seg == "..")
            throw ArgumentException("Template path '" + path + "' must be relative and plain",
                                    "path");
        for (unsigned char c : seg)
            if (!AllowedChar(c))
                throw ArgumentException("Template path '" + path + "' has a character not allowed",
                                        "path");
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string file = path;
    // The length is tested first because size() - 5 would wrap on a shorter path. "ui/Dialog" and
    // "ui/Dialog.json" end as the same file and share one cache entry.
    if (file.size() < 5 || file.compare(file.size() - 5, 5, ".json") != 0) file += ".json";
    return Templates::Root() / file;
}

// "ui/Dialog.json" gives "Dialog". A name that is just ".json" is kept whole, so the default
// object name does not end up empty.
std::string FileStem(const std::string& path) {
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0)
        name.resize(name.size() - 5);
    return name;
}

}  // namespace

// A root from SetRoot wins, then the environment variable, then the folder fixed at build time,
// and last a path relative to the working directory. The variable is read again on each call until
// a root is set.
std::filesystem::path Templates::Root() {
    std::lock_guard lock(RootS().mu);
    if (RootS().set) return RootS().root;
    if (const char* src = std::getenv("TARVEL_SOURCE_DIR"); src && *src)
        return std::filesystem::path(src) / "resources";
#ifdef TARVEL_SOURCE_DIR
    return std::filesystem::path(TARVEL_SOURCE_DIR) / "resources";
#else
    return std::filesystem::path("resources");
#endif
}

void Templates::SetRoot(std::filesystem::path root) {
    std::lock_guard lock(RootS().mu);
    RootS().set = true;
    RootS().root = std::move(root);
}

void Templates::ResetRoot() {
    std::lock_guard lock(RootS().mu);
    RootS().set = false;
    RootS().root.clear();
}

// A file that cannot be examined counts as missing, but a malformed path still throws from
// CheckedFile.
bool Templates::Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(CheckedFile(path), ec);
}

namespace {

std::shared_ptr<const Template> LoadFile(const std::string& path,
                                         const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec))
        throw IOException("Template '" + path + "' not found (" + file.string() + ")");
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) throw IOException("Template '" + path + "' cannot be read: " + ec.message());
    // Tested before the contents are read, so an oversized file is not pulled into memory.
    if (size > Templates::kMaxFileBytes) throw IOException("Template '" + path + "' is too large");
    std::ifstream in(file, std::ios::binary);
    if (!in) throw IOException("Template '" + path + "' cannot be opened");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw IOException("Template '" + path + "' cannot be read");
    json j;
    try {
        j = ParseJson(text.str(), "Template '" + path + "'");
    } catch (const json::exception& e) {
        throw FormatException("Template '" + path + "' is not valid JSON: " + e.what());
    }
    // Applies to a file holding one object; the nodes of an array get no default name from the
    // file.
    if (j.is_object() && !j.contains("name")) j["name"] = FileStem(path);
    return Template::FromJson(j, path);
}

// Parsed templates by file, checked against the file's size and time so that a
// changed file is read again.
struct CachedTemplate {
    std::filesystem::file_time_type time;
    std::uintmax_t size = 0;
    std::shared_ptr<const Template> parsed;
};

struct TemplateCache {
    std::mutex mu;
    std::unordered_map<std::string, CachedTemplate> byFile;
};

TemplateCache& Cache() {
    static TemplateCache c;
    return c;
}

}  // namespace

// Time and size are taken before the file is read. If it changes in between, the entry carries the
// old stamp and the next Load reads it again; a stamp taken afterwards could tie old content to
// the new file.
std::shared_ptr<const Template> Templates::Load(const std::string& path) {
    const auto file = CheckedFile(path);
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(file, ec);
    const auto size = ec ? 0 : std::filesystem::file_size(file, ec);
    const std::string key = file.string();
    // When the file cannot be examined, the cache is skipped here and below, and LoadFile reports
    // the error.
    if (!ec) {
        std::lock_guard lock(Cache().mu);
        auto it = Cache().byFile.find(key);
        if (it != Cache().byFile.end() && it->second.time == time && it->second.size == size)
            return it->second.parsed;
    }
    // Runs outside the lock so that a slow file does not hold up other loads. Two threads may then
    // parse the same file, and the later result stays in the cache.
    auto parsed = LoadFile(path, file);
    if (!ec) {
        std::lock_guard lock(Cache().mu);
        Cache().byFile[key] = {time, size, parsed};
    }
    return parsed;
}

// Templates already handed out live on through their shared pointers.
void Templates::ClearCache() {
    std::lock_guard lock(Cache().mu);
    Cache().byFile.clear();
}

// The pointer returned by Load lasts until the whole expression ends, so clearing the cache during
// the build does not free the template.
SceneObject* Templates::Instantiate(const std::string& path, SceneObject* parent) {
    return Load(path)->Instantiate(parent);
}

}  // namespace platform::engine
