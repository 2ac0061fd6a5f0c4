#pragma once
// The server-certificate check that HttpClient consults once for every new
// HTTPS connection, during the handshake. The TLS stack's own checks (trusted
// root, validity periods, host name) always run and stay in force: a verifier
// can refuse a connection the stack accepted, never accept one it refused.
#include <memory>
#include <string>
#include <vector>

namespace platform::net {

// What the TLS stack found about the server's certificates.
struct PeerCertificates {
    std::string host;                   // the host of the address
    std::vector<std::string> chainPem;  // the verified chain, leaf first
    // The chain leads to a trusted root and every certificate is within its
    // validity period.
    bool chainValid = false;
    // The leaf names the host (DNS name or IP address) in its subject
    // alternative names. A leaf that does not is refused before any verifier
    // is asked.
    bool hostValid = false;
};

class ICertificateVerifier {
  public:
    virtual ~ICertificateVerifier() = default;
    // True when the connection may go on.
    virtual bool IsValid(const PeerCertificates& peer) const = 0;
};

// The verifier every client consults; null (the start) leaves the stack's
// checks alone. Thread-safe.
void SetDefaultCertificateVerifier(std::shared_ptr<const ICertificateVerifier> verifier);
std::shared_ptr<const ICertificateVerifier> DefaultCertificateVerifier();

namespace detail {
// Trusted roots read once from PEM text and shared by the TLS contexts of
// one client, so that a new connection does not read them again.
class TrustedRoots;
// Null when the text holds no certificate (or cannot be read).
std::shared_ptr<const TrustedRoots> ReadTrustedRoots(const std::string& pem) noexcept;

// HttpClient: makes a new TLS context of one connection (an OpenSSL SSL_CTX)
// require a leaf that names `host` in its subject alternative names and
// consult `verifier` (when set); the context keeps both until it is freed.
// With `useRoots` the context trusts `roots` and no others (none when null);
// it keeps them as long as it lives.
void InstallCertificateCheck(void* sslContext, std::string host,
                             std::shared_ptr<const ICertificateVerifier> verifier,
                             const TrustedRoots* roots = nullptr, bool useRoots = false);
}  // namespace detail

}  // namespace platform::net
