#include <sqlite3.h>

#include <unordered_map>

#include "server/sql.h"

namespace kl::server {
namespace {

class SqliteConnection final : public SqlConnection {
 public:
  explicit SqliteConnection(const std::string& file) {
    // NOMUTEX leaves out SQLite's lock on the connection, so two threads must not use one
    // SqliteConnection at the same time.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // A failed open usually still yields a handle, which holds the message and has to be closed;
      // it is null only when SQLite had no memory for it.
      const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      db_ = nullptr;
      throw StoreUnavailable("SQLite: " + file + ": " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    // WAL lets the boards be read while a game is written; NORMAL syncs at
    // each checkpoint, and a transaction is still all or nothing.
    query("PRAGMA journal_mode=WAL", {});
    query("PRAGMA synchronous=NORMAL", {});
    query("PRAGMA foreign_keys=ON", {});
    // The log is copied into the database by the store's own thread
    // (tidy), not by the writer that happens to fill it, which would sync
    // the disk while every other writer waits.
    query("PRAGMA wal_autocheckpoint=0", {});
    // A log grown in a burst is cut back once it starts over.
    query("PRAGMA journal_size_limit=67108864", {});
  }
  ~SqliteConnection() override {
    // Statements go first: sqlite3_close refuses to close a connection that still has some.
    for (auto& [text, statement] : statements_) sqlite3_finalize(statement);
    sqlite3_close(db_);
  }
  SqliteConnection(const SqliteConnection&) = delete;
  SqliteConnection& operator=(const SqliteConnection&) = delete;

  std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) override {
    sqlite3_stmt* statement = prepared(sql);
    // A statement from the cache must be reset before it can be bound again, and a reset alone
    // keeps the old values.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (static_cast<std::size_t>(sqlite3_bind_parameter_count(statement)) != params.size())
      throw StoreUnavailable("SQLite: wrong number of parameters for: " + sql);
    for (std::size_t i = 0; i < params.size(); ++i) {
      // SQLite reads $1 as a name and numbers names by first use, from 1. A name used twice counts
      // once, so "game = $2 OR $2 = 0" needs one value for $2.
      const int at = static_cast<int>(i) + 1;
      const SqlValue& value = params[i];
      int status = SQLITE_OK;
      if (std::holds_alternative<std::nullptr_t>(value)) {
        status = sqlite3_bind_null(statement, at);
      } else if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        status = sqlite3_bind_int64(statement, at, *whole);
      } else if (const auto* real = std::get_if<double>(&value)) {
        status = sqlite3_bind_double(statement, at, *real);
      } else {
        const std::string& text = std::get<std::string>(value);
        // TRANSIENT makes SQLite copy the text, because the binding outlives the caller's params
        // in the cached statement.
        status = sqlite3_bind_text64(statement, at, text.data(), text.size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
      }
      if (status != SQLITE_OK) fail(sql);
    }
    std::vector<SqlRow> rows;
    for (;;) {
      const int step = sqlite3_step(statement);
      if (step == SQLITE_DONE) break;
      if (step != SQLITE_ROW) {
        // Frees the locks of the half-run statement; the reset reports the step's error again, so
        // fail() still finds its message.
        sqlite3_reset(statement);
        fail(sql);
      }
      SqlRow row;
      const int columns = sqlite3_column_count(statement);
      for (int c = 0; c < columns; ++c) {
        if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
          row.emplace_back();
        } else {
          // The text is asked for before its length: the call may convert a number to text, and
          // the length must be that of the result.
          const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
          row.emplace_back(
              std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    // Without this the cached statement could keep its read open and hold back the checkpoints.
    sqlite3_reset(statement);
    return rows;
  }

  // Takes the write lock at the start, where the busy timeout applies, instead of at the first
  // write after a read.
  std::string beginWrite() const override { return "BEGIN IMMEDIATE"; }
  bool isPostgres() const override { return false; }
  bool oneWriterAtATime() const override { return true; }
  // PASSIVE copies what it can without waiting for readers or writers.
  void tidy() override { query("PRAGMA wal_checkpoint(PASSIVE)", {}); }
  bool healthy() override { return true; }

 private:
  sqlite3_stmt* prepared(const std::string& sql) {
    const auto found = statements_.find(sql);
    if (found != statements_.end()) return found->second;
    sqlite3_stmt* statement = nullptr;
    // Only a statement that compiled enters the cache, where it stays until the connection closes;
    // values belong in parameters, or each one would add an entry.
    if (sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()),
                           SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK)
      fail(sql);
    statements_.emplace(sql, statement);
    return statement;
  }
  [[noreturn]] void fail(const std::string& sql) {
    throw StoreUnavailable(std::string("SQLite: ") + sqlite3_errmsg(db_) + " in: " + sql);
  }

  sqlite3* db_ = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

ConnectionFactory sqliteConnections(const std::string& file) {
  // The path is captured by value, since the factory outlives this call.
  return [file] { return std::make_unique<SqliteConnection>(file); };
}

}  // namespace kl::server
