#pragma once
// The stand-in game server for screen tests over real HTTPS on the loopback
// interface: a certificate of the test CA for 127.0.0.1, the CA file the
// client is to trust, and the server's settings on a free port with its data
// and content folders under one root.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "data/player/User.h"
#include "foundation/Config.h"
#include "platform/net/HttpClient.h"
#include "platform/net/TestCertificates.h"
#include "tools/server/ServerConfig.h"

namespace Tarvel::UI::testing {

inline void WriteTextFile(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Writes server.pem, server-key.pem and ca.pem into root; the CA file is
// root / "ca.pem".
inline Server::ServerConfig LoopbackServerConfig(const std::filesystem::path& root,
                                                 platform::net::TestCertificateAuthority& ca,
                                                 const std::string& apiKey, int threads) {
    const platform::net::PemCertificate cert = ca.IssueLoopback();
    WriteTextFile(root / "server.pem", cert.certificatePem);
    WriteTextFile(root / "server-key.pem", cert.privateKeyPem);
    WriteTextFile(root / "ca.pem", ca.Root().certificatePem);
    Server::ServerConfig c;
    c.address = "127.0.0.1";
    c.port = 0;
    c.dataFolder = (root / "data").string();
    c.contentFolder = (root / "content").string();
    c.apiKey = apiKey;
    c.certFile = (root / "server.pem").string();
    c.keyFile = (root / "server-key.pem").string();
    c.threads = threads;
    return c;
}

// Points the client's settings at a loopback server: the default settings
// with its base URL for the game and content hosts, the key and the CA file
// root / "ca.pem", written to root / "client.json" and loaded.
inline void PointClientAt(const std::filesystem::path& root, const std::string& baseUrl,
                          const std::string& apiKey) {
    nlohmann::json j;
    std::ifstream(Config::DefaultPath()) >> j;
    j["game_server_base"] = baseUrl;
    j["content_host_base"] = baseUrl;
    j["apiKey"] = apiKey;
    j["caBundle"] = (root / "ca.pem").string();
    WriteTextFile(root / "client.json", j.dump());
    Config::Instance().LoadFile(root / "client.json");
}

// An HTTPS client that trusts the test CA written by LoopbackServerConfig.
inline std::shared_ptr<platform::net::HttpClient> LoopbackHttpClient(
    const std::filesystem::path& root) {
    platform::net::HttpClientSettings settings;
    settings.caBundleFile = (root / "ca.pem").string();
    return std::make_shared<platform::net::HttpClient>(settings);
}

// The login a new device sends (users/login, no UUID yet) with the record.
inline platform::net::HttpRequest LoginRequest(const std::string& apiUrl, const std::string& apiKey,
                                               const ::Data::User& record) {
    platform::net::HttpRequest r;
    r.method = platform::net::HttpMethod::Post;
    r.url = apiUrl + "/users/login";
    r.headers = {{"X-TARVEL-KEY", apiKey},
                 {"X-TARVEL-UUID", ""},
                 {"X-TARVEL-TICKS", "638000000000000000"},
                 {"X-TARVEL-PLATFORM", "LinuxPlayer"},
                 {"X-TARVEL-VERSION", "1.0.0"},
                 {"X-TARVEL-LANGUAGE", "Japanese"}};
    const auto bytes = record.SizedByteArray();
    r.body.assign(bytes.begin(), bytes.end());
    return r;
}

}  // namespace Tarvel::UI::testing
