#pragma once
// The build's settings that the application core reads: keys and addresses.
// They come from the configuration (resources/config/default.json, or the file
// named by TARVEL_CONFIG, with TARVEL_CONFIG_OVERRIDE layered on top). Keys are
// secrets of the build: nothing logs, shows or stores them.
#include <string>

namespace Tarvel {

struct Settings {
    static constexpr const char* ApiKeyKey = "apiKey";
    static constexpr const char* GameServerKey = "game_server_base";
    static constexpr const char* ContentHostKey = "content_host_base";
    static constexpr const char* CaBundleKey = "caBundle";
    static constexpr const char* AttributionAccountKey = "attributionAccount";
    static constexpr const char* AttributionKeyKey = "attributionKey";

    // The client API key (32 printable ASCII characters).
    static std::string ApiKey();
    // The game server's API base: the configured server address + "/api/1.0".
    static std::string GameServerBase();
    // The content host's base address, without a trailing '/'.
    static std::string ContentHostBase();
    // A PEM file of trusted roots; empty: the system's roots.
    static std::string CaBundle();
    // The install-attribution account number and conversion key.
    static std::string AttributionAccount();
    static std::string AttributionKey();
};

}  // namespace Tarvel
