// Screen layouts as the client loads them: the input is a scene's layout (one
// root object or an array of them), loaded singly as a scene bundle's scene is
// (every object of the scene before destroyed, those kept across loads stay),
// then run for a few frames. One process loads input after input, as a player
// goes from screen to screen, so a load must never depend on the one before.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string_view>

#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"
#include "ui/Services.h"

namespace {

namespace engine = platform::engine;

std::shared_ptr<const engine::Template> current;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Tarvel::UI::InstallClient();
    engine::Scenes::Register("Fuzz", [](engine::Scene&) {
        if (current) current->InstantiateAll(nullptr);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        current = engine::Template::Parse(
            std::string_view(reinterpret_cast<const char*>(data), size), "fuzz");
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return 0;
    }
    try {
        engine::Scenes::Load("Fuzz");
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
    for (int i = 0; i < 3; ++i) engine::Engine::Frame();
    return 0;
}
