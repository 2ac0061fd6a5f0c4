#pragma once
// Templates: object trees kept as data. A template file is JSON: one node, or
// an array of nodes (scene files). A node:
//
//   {
//     "name": "Dialog",                   text (a file's single root defaults
//                                         to the file name)
//     "active": true,                     optional, default true
//     "layer": 5 | "UI",                  number 0..31 or a defined layer name
//     "tag": "Player",                    optional, default "Untagged"
//     "transform": { "position": [x, y, z], "rotation": [x, y, z],
//                    "scale": [x, y, z] },  each optional; 2 numbers give z = 0
//                                         (scale z = 1)
//     "components": [ { "type": "Label", "enabled": true, ...properties } ],
//     "children": [ node, ... ]
//   }
//
// Component types are registered by name (ComponentRegistry); each component
// reads its own properties (Component::ReadProperties gets the whole component
// object). Instantiating builds the whole tree first, reads every component's
// properties, and only then runs the creation steps, parents before children.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/Math.h"
#include "platform/engine/Component.h"

namespace platform::engine {

class SceneObject;

class ComponentRegistry {
  public:
    using Factory = std::function<std::shared_ptr<Component>()>;

    template <class T>
    static void Register(const std::string& typeName) {
        RegisterFactory(typeName, [] {
            auto c = std::make_shared<T>();
            detail::UpdateProbe::Mark<T>(*c);
            return c;
        });
    }
    // Registering a name again replaces its factory.
    static void RegisterFactory(const std::string& typeName, Factory factory);
    static bool IsRegistered(const std::string& typeName);
    // A new component of that type; an unknown name is a KeyNotFoundException.
    static std::shared_ptr<Component> Create(const std::string& typeName);
};

struct TemplateNode {
    struct ComponentSpec {  // NOLINT(bugprone-exception-escape): its moves do not throw
        std::string type;
        bool enabled = true;
        // The component's whole JSON object, kept as CBOR: a parsed object
        // takes several times its text, and a kept template holds thousands.
        std::vector<std::uint8_t> packedProperties;
        // The object as the component reads it.
        nlohmann::json Properties() const;
    };
    std::string name;
    bool active = true;
    std::int32_t layer = 0;
    std::string tag = "Untagged";
    Vector3 position = Vector3::Zero();
    Vector3 rotation = Vector3::Zero();
    Vector3 scale = Vector3::One();
    std::vector<ComponentSpec> components;
    std::vector<TemplateNode> children;
};

class Template {
  public:
    // Parses and checks a template; bad JSON or a bad node is a FormatException
    // naming the source and the place.
    static std::shared_ptr<const Template> Parse(std::string_view jsonText,
                                                 const std::string& sourceName);
    static std::shared_ptr<const Template> FromJson(const nlohmann::json& json,
                                                    const std::string& sourceName);

    const std::string& SourceName() const { return source_; }
    const std::vector<TemplateNode>& Roots() const { return roots_; }

    // Instantiates the template's single root under the parent (null: at the
    // root of the scene being built or the active scene), keeping the template's
    // local transform. A template with several roots is an InvalidOperation-
    // Exception here. A component that cannot be made or fails to read its
    // properties is a FormatException; nothing of the tree is left then.
    SceneObject* Instantiate(SceneObject* parent = nullptr) const;
    std::vector<SceneObject*> InstantiateAll(SceneObject* parent = nullptr) const;

    // Nesting deeper than this is refused.
    static constexpr int kMaxDepth = 64;

  private:
    std::string source_;
    std::vector<TemplateNode> roots_;
};

class Templates {
  public:
    // Loads "<root>/<path>.json" (".json" may be given). The path must be
    // relative and stay inside the root (ArgumentException); a missing or
    // unreadable file is an IOException, bad content a FormatException.
    // Parsed templates are kept by file and read again only when the file's
    // size or time changed.
    static std::shared_ptr<const Template> Load(const std::string& path);
    static void ClearCache();
    static SceneObject* Instantiate(const std::string& path, SceneObject* parent = nullptr);
    static bool Exists(const std::string& path);

    // The resources folder: by default $TARVEL_SOURCE_DIR/resources when that
    // variable is set, else the source tree's resources folder.
    static std::filesystem::path Root();
    static void SetRoot(std::filesystem::path root);
    static void ResetRoot();

    // Largest template file read.
    static constexpr std::uintmax_t kMaxFileBytes = 16u << 20;
};

}  // namespace platform::engine
