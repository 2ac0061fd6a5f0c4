// Screen layouts as the client loads them: the input is a scene's layout (one
// root object or an array of them), loaded singly as a scene bundle's scene is
// (every object of the scene before destroyed, those kept across loads stay),
// then run for a few frames. One process loads input after input, as a player
// goes from screen to screen, so a load must never depend on the one before.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <string_view>

#include "core/net/ObservableHttp.h"
#include "platform/base/Log.h"
#include "platform/device/Services.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Template.h"
#include "platform/net/FakeHttpTransport.h"
#include "platform/render/RenderList.h"
#include "ui/Install.h"

namespace {

namespace engine = platform::engine;

std::shared_ptr<const engine::Template> current;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Refused input is logged by the code under test: quiet, for speed.
    platform::engine::Log::SetSink([](platform::engine::LogLevel, const std::string&) {});
    // The client as tarvel-play starts it, with folders of its own and no
    // network: every request is answered 404 at once.
    namespace fs = std::filesystem;
    const fs::path home =
        fs::temp_directory_path() / ("tarvel-fuzz-layout-" + std::to_string(::getpid()));
    fs::create_directories(home / "private");
    fs::create_directories(home / "cache");
    engine::Application::SetPrivateFilesFolder((home / "private").string());
    engine::Application::SetTemporaryCacheFolder((home / "cache").string());
    engine::Application::SetScreenSize(1334, 750);
    engine::Application::SetPlaying(true);
    auto transport = std::make_shared<platform::net::FakeHttpTransport>();
    transport->SetResponder([](const platform::net::HttpRequest&) {
        platform::net::HttpResponse r;
        r.state = platform::net::HttpState::Finished;
        r.status = 404;
        return std::optional<platform::net::HttpResponse>(r);
    });
    platform::net::InstallTransport(transport);
    Tarvel::ObservableHttp::SetTransport(nullptr);
    platform::device::ResetDeviceServices();
    platform::render::RenderServer::Install();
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
