#pragma once
// The hall of fame's database: the replays by their hash, one entry for each
// game in a replay, and the hash of every save file a verified game wrote.
// The same schema and statements on SQLite and PostgreSQL; the database
// itself keeps a replay unique, whichever instance sends it.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "server/sql.h"
#include "server/verification.h"

namespace kl::server {

struct Entry {
  std::string replay;
  int game = 0;      // from 1
  std::string name;  // UTF-8, as the game's screen draws it
  std::string ending;
  double month = 0, year = 0;
  double cash = 0, bank = 0, debt = 0, netWorth = 0;
  int months = 0;
  double playSeconds = 0;
  std::string version;
  std::string arrived;      // ISO 8601, UTC
  std::string resumedFrom;  // empty: a new game
  bool clockAgrees = true;
  std::string unranked;  // empty: ranked
  bool removed = false;
  // Places on the boards, where asked for; 0: not on that board or not asked.
  int richest = 0, fastest = 0;
};

enum class Board { richest, fastest };

struct NewReplay {
  std::string hash;
  std::string bytes;
  std::string version;
  std::string arrived;
  std::vector<Game> games;
  std::vector<std::string> savesWritten;
};

struct Added {
  bool created = false;        // false: the replay was held already
  std::vector<Entry> entries;  // with their places
};

class Store {
 public:
  // Opens up to `connections` connections as they are needed; the first one
  // applies the migrations the database lacks.
  Store(ConnectionFactory factory, int connections);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The schema's version after the migrations.
  int schemaVersion();
  static int latestSchemaVersion();

  // The replay and its games in one transaction; nothing of it when it fails.
  Added add(const NewReplay& replay);
  // The entries of a replay held, with their places; empty when it is not.
  std::optional<Added> held(const std::string& hash);
  std::optional<std::string> replayBytes(const std::string& hash);
  std::optional<Entry> entry(const std::string& hash, int game);
  // A page of a board after the entry named by `after` (empty: from the
  // top), each with its place on that board; and whether more follow.
  std::vector<Entry> board(Board board, int limit, const std::optional<std::string>& afterReplay,
                           int afterGame, bool& more);
  std::vector<Entry> recent(int limit);
  // Takes an entry down (game 0: every game of the replay); how many.
  int remove(const std::string& hash, int game);
  bool saveIsProved(const std::string& hash);
  // A statement answered.
  bool reachable();

 private:
  class Lease;
  friend class Lease;
  std::unique_ptr<SqlConnection> acquire();
  void release(std::unique_ptr<SqlConnection> connection);
  void migrate(SqlConnection& db);
  void placeOf(SqlConnection& db, Entry& entry);
  void proveSaves(SqlConnection& db, const std::vector<std::string>& hashes);

  ConnectionFactory factory_;
  int capacity_;
  int open_ = 0;
  bool migrated_ = false;
  std::mutex mutex_, writing_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<SqlConnection>> idle_;
  // Where writers take turns: the connection that writes, and whose turn.
  bool serialWrites_ = false;
  std::unique_ptr<SqlConnection> writer_;
  // Tidies the database after writes (SQLite's checkpoints).
  void tidyAlong();
  void wrote();
  bool stopping_ = false, written_ = false;
  std::condition_variable stop_;
  std::thread tidier_;
};

}  // namespace kl::server
