#pragma once
// One connection to a database, the same few calls on SQLite and on
// PostgreSQL: statements with $1, $2, ... parameters (each first used in
// order), rows of text. Every value is bound, never spliced into the text.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kl::server {

// The database cannot be reached or refused a statement: the request is
// answered 503 and nothing of it is kept.
class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using SqlValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using SqlRow = std::vector<std::optional<std::string>>;

class SqlConnection {
 public:
  virtual ~SqlConnection() = default;
  // The rows a statement returns; throws StoreUnavailable.
  virtual std::vector<SqlRow> query(const std::string& sql,
                                    const std::vector<SqlValue>& params = {}) = 0;
  // The start of a transaction that will write.
  virtual std::string beginWrite() const = 0;
  // Taken for the migrations, so that instances starting together apply
  // each once.
  virtual void lockForMigration() {}
  virtual bool isPostgres() const = 0;
  // Whether the writers of one process had better take turns: SQLite lets
  // one write at a time, and a writer that finds it busy sleeps.
  virtual bool oneWriterAtATime() const { return false; }
  // Work the database leaves for later, done off the path of the requests:
  // SQLite's copy of its write-ahead log into the database, with its sync.
  virtual void tidy() {}
  // Whether the connection is still good after an error.
  virtual bool healthy() = 0;
};

using ConnectionFactory = std::function<std::unique_ptr<SqlConnection>()>;

// The file hall-of-fame.sqlite3 in the folder.
ConnectionFactory sqliteConnections(const std::string& file);
// A postgresql:// address, as libpq takes it.
ConnectionFactory postgresConnections(const std::string& url);

}  // namespace kl::server
