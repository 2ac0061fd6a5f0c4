#pragma once
// Certificates made at run time for loopback servers in tests and the local play
// server: a throw-away certificate authority and server certificates it signs
// (EC P-256 keys, SHA-256 signatures). Nothing is written to disk unless the caller
// does it with the PEM texts.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace platform::net {

struct PemCertificate {
    std::string certificatePem;
    std::string privateKeyPem;
};

class TestCertificateAuthority {
  public:
    explicit TestCertificateAuthority(const std::string& commonName = "Tarvel Test CA");
    ~TestCertificateAuthority();
    TestCertificateAuthority(TestCertificateAuthority&&) noexcept;
    TestCertificateAuthority& operator=(TestCertificateAuthority&&) noexcept;

    // The authority's own certificate (what a client trusts) and key.
    const PemCertificate& Root() const;

    // A server certificate for `names` (host names, or IP addresses such as
    // "127.0.0.1", put in the subject alternative names), valid from `notBefore`
    // to `notAfter`, both relative to now.
    PemCertificate IssueServer(const std::vector<std::string>& names,
                               std::chrono::seconds notBefore = -std::chrono::hours(1),
                               std::chrono::seconds notAfter = std::chrono::hours(24 * 30)) const;
    // A server certificate naming `name` in its common name only, without
    // subject alternative names (which a client must refuse).
    PemCertificate IssueCommonNameOnly(const std::string& name) const;
    // For 127.0.0.1 and localhost, valid now.
    PemCertificate IssueLoopback() const;
    // For 127.0.0.1 and localhost, expired yesterday.
    PemCertificate IssueExpiredLoopback() const;

  private:
    PemCertificate Issue(const std::vector<std::string>& names, std::chrono::seconds notBefore,
                         std::chrono::seconds notAfter, bool alternativeNames) const;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::net
