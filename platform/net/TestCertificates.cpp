/*
 * Makes X.509 certificates in memory with OpenSSL and hands them out as PEM text, certificate and
 * private key together. Constructing an authority creates a P-256 key and a self-signed root, and
 * Issue later signs server certificates with that same key. Both paths start from NewCertificate,
 * which leaves the issuer and extensions open, then fill these in and sign last, because the
 * signature covers everything before it. A failed step that is checked throws through Fail, and
 * the owning pointers release the OpenSSL objects on the way out.
 */
#include "platform/net/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

#include <atomic>

#include "platform/base/Errors.h"

namespace platform::net {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
struct BioFree {
    void operator()(BIO* b) const { BIO_free(b); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;
using BioPtr = std::unique_ptr<BIO, BioFree>;

[[noreturn]] void Fail(const char* what) {
    throw InvalidOperationException(std::string("certificate: ") + what);
}

KeyPtr NewKey() {
    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) Fail("key generation failed");
    return key;
}

std::string ToPem(X509* cert) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), cert) != 1) Fail("PEM encoding failed");
    char* data = nullptr;
    // The bytes still belong to the BIO, so they are copied into the string before it is freed on
    // return.
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// Passing no cipher and no passphrase writes the private key unencrypted.
std::string ToPem(EVP_PKEY* key) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    if (!bio ||
        PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        Fail("PEM encoding failed");
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(n));
}

// The value is in OpenSSL's extension syntax. The context supplies what some values are computed
// from: "hash" reads the public key of cert, and "keyid:always" reads the key identifier of
// issuer, so those must be set beforehand.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    if (!ext) Fail("bad extension");
    // The certificate stores its own copy, so ext is still freed here; -1 appends it after the
    // existing ones.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

bool IsIpAddress(const std::string& name) {
    unsigned char buf[16];
    return inet_pton(AF_INET, name.c_str(), buf) == 1 ||
           inet_pton(AF_INET6, name.c_str(), buf) == 1;
}

// A certificate with a random serial, the given subject and validity, not yet signed.
CertPtr NewCertificate(const std::string& commonName, EVP_PKEY* key, std::chrono::seconds notBefore,
                       std::chrono::seconds notAfter) {
    CertPtr cert(X509_new());
    if (!cert) Fail("out of memory");
    // The field counts from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    unsigned char serial[16];
    RAND_bytes(serial, sizeof serial);
    // Clearing the top bit (0xff becomes 0x7f) keeps the serial within 16 bytes when encoded, as a
    // set bit would need an extra leading zero byte.
    serial[0] &= 0x7f;
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
    BN_free(bn);
    // Both limits are offsets in seconds from the current time; a negative one lies in the past.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(notBefore.count()));
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(notAfter.count()));
    X509_set_pubkey(cert.get(), key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>("Tarvel Test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    return cert;
}

}  // namespace

struct TestCertificateAuthority::Impl {
    KeyPtr key;
    CertPtr cert;
    PemCertificate root;
};

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName)
    : impl_(std::make_unique<Impl>()) {
    impl_->key = NewKey();
    impl_->cert = NewCertificate(commonName, impl_->key.get(), -std::chrono::hours(24),
                                 std::chrono::hours(24 * 365));
    X509* c = impl_->cert.get();
    // Issuer equal to subject makes this a self-issued root.
    X509_set_issuer_name(c, X509_get_subject_name(c));
    AddExtension(c, c, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(c, c, NID_key_usage, "critical,keyCertSign,cRLSign");
    // Issue depends on this identifier: "keyid:always" there fails if the root has none.
    AddExtension(c, c, NID_subject_key_identifier, "hash");
    if (X509_sign(c, impl_->key.get(), EVP_sha256()) == 0) Fail("signing failed");
    impl_->root = {ToPem(c), ToPem(impl_->key.get())};
}

// Defaulted here because destroying Impl needs its complete type. A moved-from authority has no
// Impl left and must not issue or return a root.
TestCertificateAuthority::~TestCertificateAuthority() = default;
TestCertificateAuthority::TestCertificateAuthority(TestCertificateAuthority&&) noexcept = default;
TestCertificateAuthority& TestCertificateAuthority::operator=(TestCertificateAuthority&&) noexcept =
    default;

const PemCertificate& TestCertificateAuthority::Root() const {
    return impl_->root;
}

PemCertificate TestCertificateAuthority::IssueServer(const std::vector<std::string>& names,
                                                     std::chrono::seconds notBefore,
                                                     std::chrono::seconds notAfter) const {
    return Issue(names, notBefore, notAfter, true);
}

// The name goes only into the subject's CN, with no alternative-name extension; valid from one
// hour ago for 30 days.
PemCertificate TestCertificateAuthority::IssueCommonNameOnly(const std::string& name) const {
    return Issue({name}, -std::chrono::hours(1), std::chrono::hours(24 * 30), false);
}

PemCertificate TestCertificateAuthority::Issue(const std::vector<std::string>& names,
                                               std::chrono::seconds notBefore,
                                               std::chrono::seconds notAfter,
                                               bool alternativeNames) const {
    // Must come first, since names.front() below supplies the CN.
    if (names.empty()) throw ArgumentException("a server certificate needs a name", "names");
    KeyPtr key = NewKey();
    CertPtr cert = NewCertificate(names.front(), key.get(), notBefore, notAfter);
    X509* c = cert.get();
    X509_set_issuer_name(c, X509_get_subject_name(impl_->cert.get()));
    std::string san;
    for (const auto& n : names) {
        if (!san.empty()) san += ",";
        san += (IsIpAddress(n) ? "IP:" : "DNS:") + n;
    }
    AddExtension(c, impl_->cert.get(), NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(c, impl_->cert.get(), NID_key_usage, "critical,digitalSignature,keyAgreement");
    AddExtension(c, impl_->cert.get(), NID_ext_key_usage, "serverAuth");
    if (alternativeNames) AddExtension(c, impl_->cert.get(), NID_subject_alt_name, san);
    AddExtension(c, impl_->cert.get(), NID_authority_key_identifier, "keyid:always");
    if (X509_sign(c, impl_->key.get(), EVP_sha256()) == 0) Fail("signing failed");
    return {ToPem(c), ToPem(key.get())};
}

PemCertificate TestCertificateAuthority::IssueLoopback() const {
    return IssueServer({"127.0.0.1", "localhost"});
}

PemCertificate TestCertificateAuthority::IssueExpiredLoopback() const {
    // The window runs from 30 days ago to one day ago, so it has already closed when the
    // certificate is signed.
    return IssueServer({"127.0.0.1", "localhost"}, -std::chrono::hours(24 * 30),
                       -std::chrono::hours(24));
}

}  // namespace platform::net
