/*
 * Runs SQL on PostgreSQL through libpq. A statement is prepared the first time its text is seen on
 * a connection and run by name afterwards; parameters and results travel as text. Failures of the
 * database are thrown as StoreUnavailable with a one-line message. There is no lock, and libpq
 * does not allow two threads to use one connection at a time, so the caller must keep a connection
 * to one thread.
 */
#include <libpq-fe.h>

#include <charconv>
#include <unordered_map>

#include "server/sql.h"

namespace kl::server {
namespace {

class PostgresConnection final : public SqlConnection {
 public:
  explicit PostgresConnection(const std::string& url) {
    // A database that does not answer is given up on in a few seconds.
    const char* keys[] = {"dbname", "connect_timeout", nullptr};
    const char* values[] = {url.c_str(), "5", nullptr};
    // The final 1 makes libpq read the value of dbname as a whole connection address.
    conn_ = PQconnectdbParams(keys, values, 1);
    if (PQstatus(conn_) != CONNECTION_OK) {
      const std::string message = oneLine(PQerrorMessage(conn_));
      // A constructor that throws gets no destructor call, so the connection is closed here. The
      // message was copied first because its memory goes with the connection.
      PQfinish(conn_);
      conn_ = nullptr;
      throw StoreUnavailable("PostgreSQL: " + message);
    }
    // By default libpq prints notices to standard error; this drops them.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    // A statement that hangs (a lock held elsewhere, a database in trouble)
    // fails the request instead of holding its thread.
    try {
      // In milliseconds: ten seconds for a statement.
      query("SET statement_timeout = 10000", {});
    } catch (const StoreUnavailable&) {
      PQfinish(conn_);
      conn_ = nullptr;
      throw;
    }
  }
  ~PostgresConnection() override { PQfinish(conn_); }
  PostgresConnection(const PostgresConnection&) = delete;
  PostgresConnection& operator=(const PostgresConnection&) = delete;

  std::vector<SqlRow> query(const std::string& sql, const std::vector<SqlValue>& params) override {
    const std::string& name = prepared(sql);
    // Sized once and not resized after, since the pointers refer to the characters inside these
    // strings.
    std::vector<std::string> texts(params.size());
    std::vector<const char*> pointers(params.size(), nullptr);
    for (std::size_t i = 0; i < params.size(); ++i) {
      const SqlValue& value = params[i];
      // The pointer stays null, which libpq sends as SQL NULL.
      if (std::holds_alternative<std::nullptr_t>(value)) continue;
      if (const auto* whole = std::get_if<std::int64_t>(&value)) {
        texts[i] = std::to_string(*whole);
      } else if (const auto* real = std::get_if<double>(&value)) {
        char digits[64];
        // Writes the shortest digits that read back as the same double, whatever the locale; 64
        // characters are ample.
        const auto written = std::to_chars(digits, digits + sizeof digits, *real);
        texts[i].assign(digits, written.ptr);
      } else {
        texts[i] = std::get<std::string>(value);
      }
      // Text parameters end at the first zero byte, as no lengths are passed.
      pointers[i] = texts[i].c_str();
    }
    PGresult* result = PQexecPrepared(conn_, name.c_str(), static_cast<int>(params.size()),
                                      pointers.data(), nullptr, nullptr, 0);
    const ExecStatusType status = PQresultStatus(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const std::string message = oneLine(PQresultErrorMessage(result));
      PQclear(result);
      throw StoreUnavailable("PostgreSQL: " + message);
    }
    std::vector<SqlRow> rows;
    const int count = PQntuples(result), columns = PQnfields(result);
    for (int r = 0; r < count; ++r) {
      SqlRow row;
      for (int c = 0; c < columns; ++c) {
        // NULL is asked for separately because PQgetvalue returns an empty string for it.
        if (PQgetisnull(result, r, c)) {
          row.emplace_back();
        } else {
          row.emplace_back(std::string(PQgetvalue(result, r, c),
                                       static_cast<std::size_t>(PQgetlength(result, r, c))));
        }
      }
      rows.push_back(std::move(row));
    }
    PQclear(result);
    return rows;
  }

  std::string beginWrite() const override { return "BEGIN"; }
  // The lock lasts until the transaction ends, so this has to be called inside one. A second
  // server that asks for the same key waits, up to the statement timeout.
  void lockForMigration() override { query("SELECT pg_advisory_xact_lock(2424)", {}); }
  bool isPostgres() const override { return true; }
  // Reports the state libpq last saw and sends nothing: a lost connection shows after a query has
  // failed on it.
  bool healthy() override { return PQstatus(conn_) == CONNECTION_OK; }

 private:
  static std::string oneLine(const char* text) {
    std::string line = text ? text : "";
    for (char& c : line)
      if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }

  // Names are s0, s1 and so on, from the map's size; a failed prepare adds no entry, so its name
  // is used again. Entries are not dropped, so values belong in the parameters, not in the SQL
  // text.
  const std::string& prepared(const std::string& sql) {
    const auto found = statements_.find(sql);
    if (found != statements_.end()) return found->second;
    std::string name = "s" + std::to_string(statements_.size());
    PGresult* result = PQprepare(conn_, name.c_str(), sql.c_str(), 0, nullptr);
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string message = ok ? "" : oneLine(PQresultErrorMessage(result));
    PQclear(result);
    if (!ok) throw StoreUnavailable("PostgreSQL: " + message);
    return statements_.emplace(sql, std::move(name)).first->second;
  }

  PGconn* conn_ = nullptr;
  // Kept per connection, as a prepared statement exists only in the session that made it.
  std::unordered_map<std::string, std::string> statements_;
};

}  // namespace

// The address is copied into the factory, and a call opens a new connection or throws.
ConnectionFactory postgresConnections(const std::string& url) {
  return [url] { return std::make_unique<PostgresConnection>(url); };
}

}  // namespace kl::server
