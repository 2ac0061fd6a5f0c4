#include "platform/net/CertificateVerifier.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <mutex>

namespace platform::net {

namespace {

std::mutex& Mu() {
    static std::mutex m;
    return m;
}
std::shared_ptr<const ICertificateVerifier>& Default() {
    static std::shared_ptr<const ICertificateVerifier> v;
    return v;
}

// What one context checks: kept in the context's extra data, freed with it.
struct Check {
    std::string host;
    std::shared_ptr<const ICertificateVerifier> verifier;
};

int CheckIndex() {
    static const int index = SSL_CTX_get_ex_new_index(
        0, nullptr, nullptr, nullptr,
        [](void*, void* p, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<Check*>(p); });
    return index;
}

std::string Pem(X509* cert) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (!bio) return {};
    std::string out;
    if (PEM_write_bio_X509(bio, cert) == 1) {
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        if (n > 0) out.assign(data, static_cast<std::size_t>(n));
    }
    BIO_free(bio);
    return out;
}

bool NamesHost(X509* leaf, const std::string& host) {
    // An address literal is matched against the IP entries, a name against
    // the DNS entries of the subject alternative names; a common name alone
    // names nothing.
    if (X509_check_ip_asc(leaf, host.c_str(), 0) == 1) return true;
    return X509_check_host(leaf, host.c_str(), host.size(), X509_CHECK_FLAG_NEVER_CHECK_SUBJECT,
                           nullptr) == 1;
}

int Verify(int preverified, X509_STORE_CTX* store) {
    // The stack's verdict on every certificate stands; the verifier is asked
    // once, for the leaf, after the whole chain has been checked.
    if (!preverified) return 0;
    if (X509_STORE_CTX_get_error_depth(store) != 0) return 1;
    auto* ssl =
        static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    auto* check = ssl ? static_cast<Check*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), CheckIndex()))
                      : nullptr;
    if (!check) return 1;
    X509* leaf = X509_STORE_CTX_get_current_cert(store);
    const bool hostValid = leaf && !check->host.empty() && NamesHost(leaf, check->host);
    // The leaf must name the host in its subject alternative names (the
    // stack's own host check would also take the common name).
    if (!hostValid) {
        X509_STORE_CTX_set_error(store, X509_V_ERR_HOSTNAME_MISMATCH);
        return 0;
    }
    if (!check->verifier) return 1;
    PeerCertificates peer;
    peer.host = check->host;
    peer.chainValid = true;
    if (STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(store))
        for (int i = 0; i < sk_X509_num(chain); ++i)
            peer.chainPem.push_back(Pem(sk_X509_value(chain, i)));
    peer.hostValid = hostValid;
    try {
        return check->verifier->IsValid(peer) ? 1 : 0;
    } catch (...) {
        return 0;  // a verifier that fails refuses
    }
}

}  // namespace

void SetDefaultCertificateVerifier(std::shared_ptr<const ICertificateVerifier> verifier) {
    std::lock_guard lock(Mu());
    Default() = std::move(verifier);
}

std::shared_ptr<const ICertificateVerifier> DefaultCertificateVerifier() {
    std::lock_guard lock(Mu());
    return Default();
}

namespace detail {

class TrustedRoots {
  public:
    explicit TrustedRoots(X509_STORE* store) : store_(store) {}
    TrustedRoots(const TrustedRoots&) = delete;
    TrustedRoots& operator=(const TrustedRoots&) = delete;
    ~TrustedRoots() { X509_STORE_free(store_); }
    X509_STORE* Store() const { return store_; }

  private:
    X509_STORE* store_;
};

std::shared_ptr<const TrustedRoots> ReadTrustedRoots(const std::string& pem) noexcept {
    if (pem.empty() || pem.size() > static_cast<std::size_t>(INT32_MAX)) return nullptr;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return nullptr;
    STACK_OF(X509_INFO)* items = PEM_X509_INFO_read_bio(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    if (!items) return nullptr;
    // Certificates and revocation lists, as the TLS stack takes them from a
    // bundle of its own.
    X509_STORE* store = X509_STORE_new();
    int certificates = 0;
    bool ok = store != nullptr;
    for (int i = 0; ok && i < sk_X509_INFO_num(items); ++i) {
        const X509_INFO* item = sk_X509_INFO_value(items, i);
        if (item->x509) {
            ok = X509_STORE_add_cert(store, item->x509) == 1;
            ++certificates;
        }
        if (ok && item->crl) ok = X509_STORE_add_crl(store, item->crl) == 1;
    }
    sk_X509_INFO_pop_free(items, X509_INFO_free);
    if (!ok || certificates == 0) {
        X509_STORE_free(store);
        return nullptr;
    }
    try {
        return std::make_shared<const TrustedRoots>(store);
    } catch (...) {
        X509_STORE_free(store);
        return nullptr;
    }
}

void InstallCertificateCheck(void* sslContext, std::string host,
                             std::shared_ptr<const ICertificateVerifier> verifier,
                             const TrustedRoots* roots, bool useRoots) {
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    if (!ctx) return;
    if (useRoots) {
        // The shared roots stand in for the context's own store, with the
        // verification flags the stack gave that store; without them an
        // empty store of those flags trusts nothing.
        const X509_STORE* own = SSL_CTX_get_cert_store(ctx);
        const unsigned long flags =
            own ? X509_VERIFY_PARAM_get_flags(X509_STORE_get0_param(own)) : 0;
        if (roots) {
            X509_STORE_set_flags(roots->Store(), flags);
            SSL_CTX_set1_cert_store(ctx, roots->Store());
        } else if (X509_STORE* none = X509_STORE_new()) {
            X509_STORE_set_flags(none, flags);
            SSL_CTX_set_cert_store(ctx, none);  // the context takes it over
        }
    }
    auto* previous = static_cast<Check*>(SSL_CTX_get_ex_data(ctx, CheckIndex()));
    delete previous;
    SSL_CTX_set_ex_data(ctx, CheckIndex(), new Check{std::move(host), std::move(verifier)});
    // Peer verification stays on; only the callback is ours.
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, &Verify);
}

}  // namespace detail

}  // namespace platform::net
