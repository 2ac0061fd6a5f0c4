#pragma once
// The game's dialog types: their names in registration order (92), and the
// table that each screen module fills at start-up with the classes it builds
// (name to component type). A screen registers every name; a name whose class
// has not been registered yet still resolves through a screen child or a
// layout whose root names its own component.
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/engine/Template.h"

namespace Tarvel::UI {

class DialogRegistry {
  public:
    // The 92 dialog names, in the order a screen registers them.
    static const std::vector<std::string>& Names();
    static bool IsDialogName(std::string_view name);

    // Registers dialog class T under its class name (also as the template
    // component type of that name).
    template <class T>
    static void Register(const std::string& name) {
        platform::engine::ComponentRegistry::Register<T>(name);
        Bind(std::type_index(typeid(T)), name);
    }
    // The class name registered for T, if any.
    template <class T>
    static std::optional<std::string> NameOf() {
        return NameOf(std::type_index(typeid(T)));
    }
    static std::optional<std::string> NameOf(std::type_index type);

    // The layout path of a dialog: "Dialog/Tutorial/{0}" for names containing
    // "Tutorial", else "Dialog/{0}".
    static std::string TemplatePath(std::string_view name);

  private:
    static void Bind(std::type_index type, const std::string& name);
};

}  // namespace Tarvel::UI
