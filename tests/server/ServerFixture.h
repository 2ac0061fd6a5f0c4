#pragma once
// A stand-in server on a free loopback port with a test CA, a small content
// folder and a clock the test sets; an HTTPS client that trusts only that CA.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "data/player/User.h"
#include "tools/server/GameServer.h"
#include "tools/server/TestCa.h"

namespace servertest {

using Bytes = std::vector<std::uint8_t>;
using UserPtr = std::shared_ptr<Data::User>;

inline constexpr const char* kApiKey = "test-key-0123456789abcdefghijklm";

struct Reply {
    int status = 0;  // 0: no reply
    std::string body;
    int code() const;  // the JSON error code, -1 without one
};

// A player as the client knows it.
struct Client {
    std::string uuid;
    std::int64_t id = 0;
    UserPtr record;
};

// A trade request for the seller's wagon slot.
std::string EncodePost(std::int64_t seller, std::int32_t index);
// A wagon slot on sale ("wagon-1").
Data::Wagon OnSale(const char* code, std::int64_t count, std::int64_t coin);
// Adds an inventory entry of the code to the record.
void Stock(const UserPtr& u, const char* code, std::int64_t count);

class ServerFixture : public ::testing::Test {
  protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Starts (again) with the current config; the data folder stays.
    void Restart();

    Reply Get(const std::string& path, const std::string& uuid, const std::string& key = kApiKey);
    Reply Post(const std::string& path, const std::string& uuid, const std::string& body,
               std::int64_t ticks = -1, const std::string& key = kApiKey);
    Reply Raw(const std::string& path);  // the content host, no headers

    // A record as a new client makes it, then logged in.
    static UserPtr FreshRecord(const std::string& name = "たろう");
    Client Register(const std::string& name = "たろう");
    // Uploads the client's record with the given ticks; expects success.
    void Upload(const Client& c, std::int64_t ticks);
    // The login of a known player with the client's record; the record it
    // answers.
    UserPtr LogIn(const Client& c);
    UserPtr Sync(const Client& c);
    // Rows of a table (to check that nothing was stored).
    std::int64_t Rows(const char* table);

    static std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
    static UserPtr Decode(const std::string& body);

    static std::filesystem::path root_;
    static Tarvel::Server::TestCaFiles ca_;
    std::filesystem::path dir_;
    Tarvel::Server::ServerConfig config_;
    std::shared_ptr<std::atomic<std::int64_t>> clockMs_;
    std::unique_ptr<Tarvel::Server::GameServer> server_;
    std::unique_ptr<httplib::SSLClient> http_;
};

}  // namespace servertest
