/*
 * Issues a certificate authority and a server certificate for loopback use, then stores them as
 * PEM files. MakeTestCa creates the folder and hands each text to WritePem, which gives a file its
 * final name only after a complete write, so a failed write leaves an earlier file of that name
 * untouched.
 */
#include "tools/server/TestCa.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "platform/net/TestCertificates.h"

namespace Tarvel::Server {

namespace {

// Writes through a temporary file renamed into place; a secret is owner-only
// before any byte of it is written.
void WritePem(const std::filesystem::path& path, bool secret, const std::string& text) {
    const std::filesystem::path tmp = path.string() + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) throw std::runtime_error("test CA: cannot write " + path.string());
    if (secret) ::chmod(tmp.c_str(), 0600);
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // The close is checked as well, since buffered bytes may reach the disk, and fail, only then.
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed) {
        std::filesystem::remove(tmp);
        throw std::runtime_error("test CA: cannot write " + path.string());
    }
    // The temporary file lies beside its target, so the rename stays within one file system.
    std::filesystem::rename(tmp, path);
}

}  // namespace

TestCaFiles MakeTestCa(const std::filesystem::path& dir, int days) {
    std::filesystem::create_directories(dir);
    const platform::net::TestCertificateAuthority ca("Tarvel loopback CA");
    const platform::net::PemCertificate server = ca.IssueServer(
        {"127.0.0.1", "localhost"}, -std::chrono::hours(1), std::chrono::hours(24) * days);

    TestCaFiles files{dir / "ca.pem", dir / "server.pem", dir / "server-key.pem"};
    WritePem(files.caCert, false, ca.Root().certificatePem);
    WritePem(files.serverCert, false, server.certificatePem);
    // Of the three files only this one holds a private key, so only it is written as secret.
    WritePem(files.serverKey, true, server.privateKeyPem);
    return files;
}

}  // namespace Tarvel::Server
