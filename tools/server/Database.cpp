/*
 * Wraps SQLite for the request handlers. Database prepares the folder and the schema once, then
 * lends pooled connections to Transaction objects, which begin on construction and roll back on
 * destruction unless Commit succeeded. Inside a transaction, Connection::Prepare hands out a
 * short-lived Statement over a cached sqlite3_stmt, to be bound, stepped and read in that order.
 * SQLite errors surface as std::runtime_error, which unwinds through the transaction and so undoes
 * its work.
 */
#include "tools/server/Database.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace Tarvel::Server {

namespace {

// sqlite3_errmsg describes the connection's most recent failure, so this must be called right
// after the failing call, before another one on the same handle.
[[noreturn]] void Fail(sqlite3* db, const char* what) {
    throw std::runtime_error(std::string("database: ") + what + ": " +
                             (db ? sqlite3_errmsg(db) : "out of memory"));
}

// Run at each start, so every statement has IF NOT EXISTS; a changed column list here does not
// alter a table that already exists. The two-column keys of follows and liked allow one row per
// pair, and captures keeps one picture per player. AUTOINCREMENT keeps a deleted player's id from
// being given out again.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  uuid TEXT NOT NULL UNIQUE,
  transfer_code TEXT NOT NULL UNIQUE,
  record BLOB NOT NULL,
  ticks INTEGER NOT NULL,
  likes INTEGER NOT NULL DEFAULT 0,
  incentives INTEGER NOT NULL DEFAULT 0,
  created INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS players_likes ON players(likes DESC, id DESC);
CREATE TABLE IF NOT EXISTS follows(
  follower INTEGER NOT NULL,
  followee INTEGER NOT NULL,
  entry_id TEXT,
  PRIMARY KEY(follower, followee));
CREATE INDEX IF NOT EXISTS follows_followee ON follows(followee, follower);
CREATE TABLE IF NOT EXISTS presents(
  player INTEGER NOT NULL,
  present_id TEXT NOT NULL,
  record BLOB NOT NULL,
  PRIMARY KEY(player, present_id));
CREATE TABLE IF NOT EXISTS sales(
  seller INTEGER NOT NULL,
  wagon_id TEXT NOT NULL,
  created INTEGER NOT NULL,
  code TEXT NOT NULL,
  count INTEGER NOT NULL,
  buyer INTEGER NOT NULL,
  time INTEGER NOT NULL,
  PRIMARY KEY(seller, wagon_id, created));
CREATE TABLE IF NOT EXISTS captures(
  player INTEGER PRIMARY KEY,
  sign TEXT NOT NULL UNIQUE,
  png BLOB NOT NULL,
  time INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS behavior(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  player INTEGER NOT NULL,
  time INTEGER NOT NULL,
  payload BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS login_bonus(
  player INTEGER NOT NULL,
  series INTEGER NOT NULL,
  day INTEGER NOT NULL,
  last_day INTEGER NOT NULL,
  PRIMARY KEY(player, series));
CREATE TABLE IF NOT EXISTS login_bonus_shown(
  player INTEGER NOT NULL,
  series INTEGER NOT NULL,
  shown_day INTEGER NOT NULL,
  PRIMARY KEY(player, series));
CREATE TABLE IF NOT EXISTS draws(
  player INTEGER NOT NULL,
  ticks INTEGER NOT NULL,
  present_id TEXT NOT NULL,
  record BLOB NOT NULL,
  PRIMARY KEY(player, present_id));
CREATE TABLE IF NOT EXISTS summaries(
  player INTEGER PRIMARY KEY,
  record BLOB NOT NULL);
CREATE TABLE IF NOT EXISTS liked(
  liker INTEGER NOT NULL,
  likee INTEGER NOT NULL,
  PRIMARY KEY(liker, likee));
)sql";

// Creates the file owner-only when it is missing and makes an existing one so:
// the database holds every player's credential. SQLite gives its -wal and -shm
// files the mode of the database file.
void OwnerOnlyFile(const std::string& path) {
    // O_NOFOLLOW makes the open fail when the last path component is a symbolic link, so the mode
    // change below cannot land on a file elsewhere.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) throw std::runtime_error("database: cannot create " + path);
    // The mode given to open counts only when the file is created, so one that already existed
    // needs this call. It works on the descriptor, hence on the very file just opened.
    const int rc = ::fchmod(fd, 0600);
    ::close(fd);
    if (rc != 0) throw std::runtime_error("database: cannot restrict " + path);
}

}  // namespace

// The sqlite3_stmt belongs to the connection's cache, so it is reset for the next user and not
// finalized. Two live Statements of the same SQL text would share one cursor and its bindings: let
// the first go out of scope before preparing the second.
Statement::~Statement() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Statement& Statement::Bind(int index, std::int64_t v) {
    if (sqlite3_bind_int64(stmt_, index, v) != SQLITE_OK) Fail(db_, "bind");
    return *this;
}

// SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's buffer may be gone by the time
// the statement is stepped.
Statement& Statement::Bind(int index, std::string_view v) {
    if (sqlite3_bind_text(stmt_, index, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        Fail(db_, "bind");
    return *this;
}

Statement& Statement::Bind(int index, const Blob& v) {
    // A zero-length blob must still be a blob, not NULL.
    static const std::uint8_t kEmpty = 0;
    const void* data = v.empty() ? &kEmpty : v.data();
    if (sqlite3_bind_blob(stmt_, index, data, static_cast<int>(v.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        Fail(db_, "bind");
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) Fail(db_, "bind");
    return *this;
}

bool Statement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail(db_, "step");
}

void Statement::Run() {
    while (Step()) {
    }
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

std::string Statement::Text(int column) const {
    // The text is fetched before its length, because the fetch may convert the value and change
    // its byte count. NULL comes back as an empty string.
    const auto* p = sqlite3_column_text(stmt_, column);
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string();
}

// NULL and a zero-length blob both come back empty; IsNull tells them apart.
Blob Statement::Bytes(int column) const {
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, column));
    const int n = sqlite3_column_bytes(stmt_, column);
    return p ? Blob(p, p + n) : Blob();
}

// Ask this before reading the column with another getter: SQLite leaves the reported type
// undefined after a conversion.
bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Connection::Connection(const std::string& path) {
    // NOMUTEX drops SQLite's own locking of the handle, so one connection may serve only one
    // thread at a time. The pool keeps to this by lending it to a single Transaction.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        // A failed open can still yield a handle that must be closed, and the message lives in it,
        // so it is copied first.
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw std::runtime_error("database: cannot open " + path + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    Exec("PRAGMA journal_mode=WAL");
    // Unlike the WAL mode, which is stored in the database file, this setting and the next belong
    // to the connection and have to be made on every new one.
    Exec("PRAGMA synchronous=NORMAL");
    Exec("PRAGMA foreign_keys=ON");
}

Connection::~Connection() {
    // sqlite3_close refuses a handle with unfinalized statements, so the cache is emptied first.
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
}

Statement Connection::Prepare(std::string_view sql) {
    // The key is the exact SQL text and entries stay until the connection closes. Values therefore
    // belong in bindings; pasted into the text, each would add another cached statement.
    auto it = cache_.find(std::string(sql));
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                               SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK)
            Fail(db_, "prepare");
        it = cache_.emplace(std::string(sql), stmt).first;
    }
    return Statement(db_, it->second);
}

void Connection::Exec(const char* sql) {
    // Fixed texts of this file only; never built from outside input.
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "error";
        sqlite3_free(err);
        throw std::runtime_error("database: " + msg);
    }
}

Database::Database(const std::string& folder) {
    namespace fs = std::filesystem;
    // The folder is made owner-only: it holds every player's credential. An
    // existing folder is taken only when it holds nothing but the database,
    // so that pointing the server at a shared folder does not silently
    // change who may read the files in it.
    std::error_code ec;
    if (fs::exists(folder, ec)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name != "players.sqlite3" && name != "players.sqlite3-wal" &&
                name != "players.sqlite3-shm" && name != "players.sqlite3-journal")
                throw std::runtime_error("database: the data folder " + folder + " holds " + name +
                                         ", which is not the server's; give a folder of its own");
        }
        const fs::perms mode = fs::status(folder).permissions() & fs::perms::mask;
        if (mode != fs::perms::owner_all) {
            fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
            std::cerr << "tarvel-server: the data folder " << folder
                      << " is now readable by its owner only\n";
        }
    } else {
        fs::create_directories(folder);
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace);
    }
    path_ = (fs::path(folder) / "players.sqlite3").string();
    OwnerOnlyFile(path_);
    // Files left by an earlier run get the same mode. They are tested for first because
    // OwnerOnlyFile would create a missing one.
    for (const char* suffix : {"-wal", "-shm"}) {
        std::error_code ec;
        if (fs::exists(path_ + suffix, ec)) OwnerOnlyFile(path_ + suffix);
    }
    // This connection only sets up the schema and closes at the end of the constructor; the pool
    // starts empty.
    Connection c(path_);
    c.Exec(kSchema);
}

Database::~Database() = default;

std::unique_ptr<Connection> Database::Acquire() {
    {
        std::lock_guard lock(poolMu_);
        if (!pool_.empty()) {
            auto c = std::move(pool_.back());
            pool_.pop_back();
            return c;
        }
    }
    // Opened outside the lock, so a slow open does not hold up others. The pool thus grows to the
    // highest number of transactions that ran at once.
    return std::make_unique<Connection>(path_);
}

void Database::Release(std::unique_ptr<Connection> c) {
    std::lock_guard lock(poolMu_);
    pool_.push_back(std::move(c));
}

Database::Transaction::Transaction(Database& db, bool write) : db_(db) {
    // The lock comes before the connection, so a writer waiting its turn does not keep one out of
    // the pool.
    if (write) writer_ = std::unique_lock(db.writerMu_);
    conn_ = db.Acquire();
    // IMMEDIATE takes SQLite's write lock at once, so a transaction that reads first cannot fail
    // later when it turns to writing.
    conn_->Exec(write ? "BEGIN IMMEDIATE" : "BEGIN");
}

// The body runs before the members are destroyed, so a writer still holds the lock during the
// rollback and the return to the pool. No Statement may outlive the transaction, since the
// connection can then pass to another thread.
Database::Transaction::~Transaction() {
    if (!conn_) return;
    if (!done_) {
        try {
            conn_->Exec("ROLLBACK");
        } catch (...) {
            // A connection that cannot roll back is not reused.
            conn_.reset();
            return;
        }
    }
    db_.Release(std::move(conn_));
}

void Database::Transaction::Commit() {
    // If this throws, done_ stays false and the destructor rolls back.
    conn_->Exec("COMMIT");
    done_ = true;
}

}  // namespace Tarvel::Server
