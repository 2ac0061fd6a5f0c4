#pragma once
// The server's players in SQLite: WAL mode, prepared statements only, one
// transaction per request.
//
// Each worker borrows a connection from a small pool for the length of one
// request. Writing requests also hold one process-wide writer lock, so two
// writers never meet inside SQLite and nobody spins on a busy database.
#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Tarvel::Server {

using Blob = std::vector<std::uint8_t>;

class Connection;

// One prepared statement bound to positional parameters (?1, ?2 ...).
class Statement {
  public:
    Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::int64_t v);
    Statement& Bind(int index, std::string_view v);
    Statement& Bind(int index, const Blob& v);
    Statement& BindNull(int index);

    // Steps once: true while a row is available.
    bool Step();
    // Steps to the end (statements without rows).
    void Run();

    std::int64_t Int(int column) const;
    std::string Text(int column) const;
    Blob Bytes(int column) const;
    bool IsNull(int column) const;

  private:
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

class Connection {
  public:
    explicit Connection(const std::string& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The cached statement of this SQL text, reset and with its bindings
    // cleared.
    Statement Prepare(std::string_view sql);
    void Exec(const char* sql);
    std::int64_t LastInsertId() const { return sqlite3_last_insert_rowid(db_); }
    int Changes() const { return sqlite3_changes(db_); }

  private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

class Database {
  public:
    // Opens (creating when missing) "<folder>/players.sqlite3" and its schema.
    explicit Database(const std::string& folder);
    ~Database();

    class Transaction {
      public:
        Transaction(Database& db, bool write);
        ~Transaction();  // rolls back unless committed
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        Connection& operator*() { return *conn_; }
        Connection* operator->() { return conn_.get(); }
        void Commit();

      private:
        Database& db_;
        std::unique_ptr<Connection> conn_;
        std::unique_lock<std::mutex> writer_;
        bool done_ = false;
    };

    const std::string& Path() const { return path_; }

  private:
    std::unique_ptr<Connection> Acquire();
    void Release(std::unique_ptr<Connection> c);

    std::string path_;
    std::mutex poolMu_;
    std::vector<std::unique_ptr<Connection>> pool_;
    std::mutex writerMu_;
};

}  // namespace Tarvel::Server
