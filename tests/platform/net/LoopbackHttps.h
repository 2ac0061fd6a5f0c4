#pragma once
// Loopback servers for tests and benchmarks of the HTTPS client: a cpp-httplib
// HTTPS server on 127.0.0.1 with a certificate made at run time, and raw TCP
// listeners that misbehave on purpose (reset every connection, or accept and
// never answer).
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/pem.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/TestCertificates.h"

namespace platform::net::testing {

inline X509* ParseCertificate(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return cert;
}

inline EVP_PKEY* ParseKey(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return key;
}

// An HTTPS server on 127.0.0.1 and a free port. Add routes through Server() before
// Start(); Stop() (or the destructor) ends it.
class LoopbackHttpsServer {
  public:
    explicit LoopbackHttpsServer(const PemCertificate& identity, int threads = 24) {
        X509* cert = ParseCertificate(identity.certificatePem);
        EVP_PKEY* key = ParseKey(identity.privateKeyPem);
        server_ = std::make_unique<httplib::SSLServer>(cert, key);
        X509_free(cert);
        EVP_PKEY_free(key);
        server_->new_task_queue = [threads] {
            return new httplib::ThreadPool(static_cast<size_t>(threads));
        };
        server_->set_keep_alive_max_count(1000);
        server_->set_tcp_nodelay(true);
        server_->set_socket_options([this](int fd) {
            int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
            listenFd_ = fd;
        });
    }
    ~LoopbackHttpsServer() { Stop(); }

    httplib::SSLServer& Server() { return *server_; }

    void Start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("no loopback port");
        // The library listens with a backlog of 5: twenty clients connecting at
        // once would see dropped handshakes and a one-second retry. Listening
        // again on the bound socket raises the backlog.
        if (listenFd_ >= 0) ::listen(listenFd_, 128);
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void Stop() {
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }
    int Port() const { return port_; }
    // "https://<host>:<port><path>"
    std::string Url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return "https://" + host + ":" + std::to_string(port_) + path;
    }

  private:
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    int listenFd_ = -1;
};

// A raw TCP listener on 127.0.0.1. `reset` true: every connection is closed at
// once with a reset; false: connections are accepted and left silent until Stop.
class RawListener {
  public:
    explicit RawListener(bool reset) : reset_(reset) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(fd_, 16) != 0) {
            throw std::runtime_error("raw listener");
        }
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this] { Run(); });
    }
    ~RawListener() { Stop(); }

    void Stop() {
        if (stopping_.exchange(true)) return;
        ::shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
        for (int c : held_) ::close(c);
        held_.clear();
    }
    int Port() const { return port_; }
    std::string Url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(port_) + path;
    }

  private:
    void Run() {
        while (!stopping_.load()) {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            if (reset_) {
                linger l{1, 0};
                ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
                ::close(c);
            } else {
                held_.push_back(c);
            }
        }
    }

    bool reset_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<int> held_;
};

// A port on 127.0.0.1 on which nothing listens (bound once, then closed).
inline int UnusedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

}  // namespace platform::net::testing
