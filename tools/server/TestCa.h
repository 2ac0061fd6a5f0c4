#pragma once
// A throw-away certificate authority for loopback runs: a CA certificate and a
// server certificate signed by it for the names 127.0.0.1 and localhost, with
// the server's private key, issued by the network layer's test certificate
// authority and written as PEM files.
#include <filesystem>
#include <string>

namespace Tarvel::Server {

struct TestCaFiles {
    std::filesystem::path caCert;      // "ca.pem": the trust bundle clients are given
    std::filesystem::path serverCert;  // "server.pem"
    std::filesystem::path serverKey;   // "server-key.pem", owner-only
};

// Writes the three files into dir (created when missing) and returns their
// paths. The server certificate is valid from an hour ago for `days` days (the
// authority for a year). Throws std::runtime_error on any OpenSSL or file failure.
TestCaFiles MakeTestCa(const std::filesystem::path& dir, int days = 30);

}  // namespace Tarvel::Server
