#pragma once
// A fresh store for a test, on SQLite in a temporary folder or, when the
// tests are given one (KL_TEST_POSTGRES_URL), on a new database of a real
// PostgreSQL; the PostgreSQL tests are skipped without it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "server/sql.h"
#include "server/store.h"
#include "server_process.h"

namespace kl::server::testing {

enum class Backend { sqlite, postgres };

inline std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::sqlite ? "SQLite" : "PostgreSQL";
}

inline const char* postgresUrl() {
  const char* url = std::getenv("KL_TEST_POSTGRES_URL");
  return url && *url ? url : nullptr;
}

// The address with another database named in it.
inline std::string withDatabase(const std::string& url, const std::string& name) {
  return url + (url.find('?') == std::string::npos ? "?" : "&") + "dbname=" + name;
}

// A database of its own on the test's PostgreSQL, dropped after.
class PostgresDatabase {
 public:
  PostgresDatabase() {
    static std::atomic<int> made{0};
    name_ = "kl_test_" + std::to_string(getpid()) + "_" + std::to_string(made++);
    admin().query("DROP DATABASE IF EXISTS " + name_, {});
    admin().query("CREATE DATABASE " + name_, {});
    url_ = withDatabase(postgresUrl(), name_);
  }
  ~PostgresDatabase() {
    try {
      admin().query("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)", {});
    } catch (const StoreUnavailable&) {
    }
  }
  PostgresDatabase(const PostgresDatabase&) = delete;
  PostgresDatabase& operator=(const PostgresDatabase&) = delete;
  const std::string& url() const { return url_; }
  const std::string& name() const { return name_; }
  SqlConnection& admin() {
    if (!admin_) admin_ = postgresConnections(postgresUrl())();
    return *admin_;
  }

 private:
  std::string name_, url_;
  std::unique_ptr<SqlConnection> admin_;
};

class StoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::postgres) {
      if (!postgresUrl()) GTEST_SKIP() << "no PostgreSQL: KL_TEST_POSTGRES_URL is not set";
      postgres_.emplace();
    }
  }
  ConnectionFactory connections() {
    if (postgres_) return postgresConnections(postgres_->url());
    return sqliteConnections(folder_.path() + "/hall-of-fame.sqlite3");
  }
  // The arguments that give the server program this test's database.
  std::vector<std::string> serverArgs() {
    if (postgres_) return {"--database", postgres_->url()};
    return {"--data", folder_.path()};
  }
  TempFolder folder_;
  std::optional<PostgresDatabase> postgres_;
};

}  // namespace kl::server::testing
