/*
 * Keeps replays, their games and the hashes of their saves, and works out places on the boards by
 * counting the entries ahead. Each public call that reads or writes takes a Lease, which borrows a
 * pooled connection or, for writes where writers take turns, the one writing connection, and gives
 * it back on every way out. The first connection applies the missing migrations before anything
 * else runs. A new replay is stored in one transaction, in which its proved saves may also lift
 * earlier games onto the boards. mutex_ guards the pool and the flags of the tidying thread;
 * writing_ is held for the whole of a serialized write.
 */
#include "server/store.h"

#include <chrono>
#include <cstdlib>
#include <set>
#include <stdexcept>

namespace kl::server {
namespace {

// Numbered migrations: each runs once, in order, in one transaction with
// its number; a database is never changed except by adding one here.
// The types are spelled so that SQLite and PostgreSQL read them alike.
// NOLINTBEGIN(bugprone-suspicious-missing-comma): statements run over lines.
const std::vector<std::vector<std::string>>& migrations() {
  // The list at index n is version n + 1, and the latest version is the length of the outer list.
  // The partial indexes repeat the condition in kRanked and the orders in orderOf(), so a change
  // to either needs a new migration with indexes to match.
  static const std::vector<std::vector<std::string>> kMigrations = {
      // 1: replays, their games, and the saves verified games wrote.
      {"CREATE TABLE replays ("
       " hash TEXT PRIMARY KEY,"
       " bytes TEXT NOT NULL,"
       " version TEXT NOT NULL,"
       " arrived TEXT NOT NULL)",
       "CREATE TABLE entries ("
       " replay TEXT NOT NULL REFERENCES replays (hash),"
       " game INTEGER NOT NULL,"
       " name TEXT NOT NULL,"
       " ending TEXT NOT NULL,"
       " month DOUBLE PRECISION NOT NULL,"
       " year DOUBLE PRECISION NOT NULL,"
       " cash DOUBLE PRECISION NOT NULL,"
       " bank DOUBLE PRECISION NOT NULL,"
       " debt DOUBLE PRECISION NOT NULL,"
       " net_worth DOUBLE PRECISION NOT NULL,"
       " months INTEGER NOT NULL,"
       " play_seconds DOUBLE PRECISION NOT NULL,"
       " version TEXT NOT NULL,"
       " arrived TEXT NOT NULL,"
       " resumed_from TEXT,"
       " clock_agrees INTEGER NOT NULL,"
       " unranked TEXT,"
       " removed INTEGER NOT NULL DEFAULT 0,"
       " PRIMARY KEY (replay, game))",
       "CREATE INDEX entries_richest ON entries (net_worth DESC, arrived, replay, game)"
       " WHERE unranked IS NULL AND removed = 0",
       "CREATE INDEX entries_fastest ON entries (months, arrived, replay, game)"
       " WHERE unranked IS NULL AND removed = 0",
       "CREATE INDEX entries_recent ON entries (arrived, replay, game) WHERE removed = 0",
       "CREATE INDEX entries_resumed ON entries (resumed_from) WHERE resumed_from IS NOT NULL",
       "CREATE TABLE saves ("
       " hash TEXT NOT NULL,"
       " replay TEXT NOT NULL REFERENCES replays (hash),"
       " proved INTEGER NOT NULL,"
       " PRIMARY KEY (hash, replay))"},
  };
  return kMigrations;
}
// NOLINTEND(bugprone-suspicious-missing-comma)

const std::string kColumns =
    "replay, game, name, ending, month, year, cash, bank, debt, net_worth, months, play_seconds,"
    " version, arrived, resumed_from, clock_agrees, unranked, removed";
// Has to imply the condition of the partial indexes, or the database cannot use them for the
// boards.
const std::string kRanked = "unranked IS NULL AND removed = 0";

double number(const std::optional<std::string>& text) {
  return text ? std::strtod(text->c_str(), nullptr) : 0;
}
int whole(const std::optional<std::string>& text) {
  return text ? static_cast<int>(std::strtol(text->c_str(), nullptr, 10)) : 0;
}
std::string textOf(const std::optional<std::string>& text) {
  return text.value_or("");
}

// The positions follow kColumns, so the two change together: net_worth is the tenth name there and
// is read at 9. A null becomes 0 or an empty string.
Entry entryOf(const SqlRow& row) {
  Entry entry;
  entry.replay = textOf(row.at(0));
  entry.game = whole(row.at(1));
  entry.name = textOf(row.at(2));
  entry.ending = textOf(row.at(3));
  entry.month = number(row.at(4));
  entry.year = number(row.at(5));
  entry.cash = number(row.at(6));
  entry.bank = number(row.at(7));
  entry.debt = number(row.at(8));
  entry.netWorth = number(row.at(9));
  entry.months = whole(row.at(10));
  entry.playSeconds = number(row.at(11));
  entry.version = textOf(row.at(12));
  entry.arrived = textOf(row.at(13));
  entry.resumedFrom = textOf(row.at(14));
  entry.clockAgrees = whole(row.at(15)) != 0;
  entry.unranked = textOf(row.at(16));
  entry.removed = whole(row.at(17)) != 0;
  return entry;
}

// Ranked entries are found by "unranked IS NULL", so an empty reason has to be stored as null;
// textOf() turns it back into an empty string.
SqlValue nullIfEmpty(const std::string& text) {
  if (text.empty()) return nullptr;
  return text;
}

// The board's order, and the condition "comes before this entry" on it.
std::string orderOf(Board board) {
  return board == Board::richest ? "net_worth DESC, arrived, replay, game"
                                 : "months, arrived, replay, game";
}
// The entries ahead of one on a board: those with a better key, and the ties
// that arrived before it, counted apart so that each count is one range of
// the board's index.
int aheadOf(SqlConnection& db, Board board, const std::vector<SqlValue>& key) {
  const std::string column = board == Board::richest ? "net_worth" : "months";
  const std::string better = board == Board::richest ? " > " : " < ";
  const auto count = [&](const std::string& where, const std::vector<SqlValue>& params) {
    const auto rows =
        db.query("SELECT COUNT(*) FROM entries WHERE " + kRanked + " AND " + where, params);
    return rows.empty() ? 0 : whole(rows[0].at(0));
  };
  // With net worths 900, 500, 500 and 200, the later of the two 500s has one better key and one
  // earlier tie, so 2 are ahead and its place is 3.
  return count(column + better + "$1", {key.at(0)}) +
         count(column + " = $1 AND (arrived, replay, game) < ($2, $3, $4)", key);
}

// The same order as orderOf(), turned into a condition. The first key is compared apart from the
// others because net worth falls while arrival, replay and game rise.
std::string after(Board board) {
  return board == Board::richest
             ? "(net_worth < $1 OR (net_worth = $1 AND (arrived, replay, game) > ($2, $3, $4)))"
             : "(months > $1 OR (months = $1 AND (arrived, replay, game) > ($2, $3, $4)))";
}
// The values for $1 to $4 in aheadOf() and after(), in that order; board() adds its limit as $5.
std::vector<SqlValue> keyOf(Board board, const Entry& entry) {
  const SqlValue first =
      board == Board::richest ? SqlValue(entry.netWorth) : SqlValue(std::int64_t{entry.months});
  return {first, entry.arrived, entry.replay, std::int64_t{entry.game}};
}

// Several replays may have written the same save, and one proved row among them is enough.
bool isProved(SqlConnection& db, const std::string& save) {
  return !db.query("SELECT 1 FROM saves WHERE hash = $1 AND proved = 1 LIMIT 1", {save}).empty();
}

}  // namespace

// A connection taken from the pool for one piece of work; given back unless
// it broke, and rolled back if a transaction was left open by an error.
// Where writers take turns (SQLite), a write takes the turn and the one
// connection kept for writing, whose cache of the database stays warm.
class Store::Lease {
 public:
  enum class For { reading, writing };
  explicit Lease(Store& store, For use = For::reading) : store_(store) {
    // Where writers need no turns, a lease for writing is an ordinary one from the pool.
    if (use == For::writing && store.serialWrites_) {
      turn_ = std::unique_lock(store.writing_);
      writer_ = true;
      // Opened on the first write, outside the pool and its capacity. It needs no migration, since
      // the constructor's own lease has already seen to that.
      if (!store.writer_) store.writer_ = store.factory_();
      db_ = std::move(store.writer_);
    } else {
      db_ = store.acquire();
    }
  }
  ~Lease() {
    if (inTransaction_) {
      try {
        db_->query("ROLLBACK");
      } catch (const StoreUnavailable&) {
        // A connection that cannot roll back is dropped, so that the next borrower does not land
        // in the open transaction.
        db_.reset();
      }
    }
    const bool good = db_ && db_->healthy();
    if (writer_) {
      // The turn is still held here, because turn_ is released only after this body ends. A broken
      // writer is not put back, which leaves store_.writer_ null, and the next write opens a new
      // one.
      if (good) store_.writer_ = std::move(db_);
    } else {
      // A null connection tells release() to free the slot instead of keeping the connection.
      store_.release(good ? std::move(db_) : nullptr);
    }
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  SqlConnection& operator*() { return *db_; }
  SqlConnection* operator->() { return db_.get(); }
  void begin() {
    db_->query(db_->beginWrite());
    // Set only once BEGIN has succeeded, so the destructor does not roll back a transaction that
    // never started.
    inTransaction_ = true;
  }
  void commit() {
    db_->query("COMMIT");
    // If COMMIT throws, the flag stays set and the destructor rolls back.
    inTransaction_ = false;
  }
  void rollback() {
    db_->query("ROLLBACK");
    inTransaction_ = false;
  }

 private:
  Store& store_;
  std::unique_lock<std::mutex> turn_;
  bool writer_ = false;
  std::unique_ptr<SqlConnection> db_;
  bool inTransaction_ = false;
};

Store::Store(ConnectionFactory factory, int connections)
    : factory_(std::move(factory)), capacity_(connections < 1 ? 1 : connections) {
  // Opens and migrates the first connection, so a database that cannot be reached makes the
  // constructor throw. The capacity is at least 1, or this would wait forever.
  Lease db(*this);
  serialWrites_ = db->oneWriterAtATime();
  if (serialWrites_) tidier_ = std::thread([this] { tidyAlong(); });
}

Store::~Store() {
  {
    std::lock_guard guard(mutex_);
    // Changed under the mutex, so the thread cannot miss it between testing its condition and
    // falling asleep.
    stopping_ = true;
  }
  stop_.notify_all();
  if (tidier_.joinable()) tidier_.join();
}

// After writes, at most four times a second; asleep while nothing is written.
void Store::tidyAlong() {
  // The thread's own connection, outside the pool, so tidying takes none away from the requests.
  std::unique_ptr<SqlConnection> db;
  std::unique_lock lock(mutex_);
  for (;;) {
    stop_.wait(lock, [this] { return stopping_ || written_; });
    // Lets the writes of a quarter second gather into one tidy, but returns at once when the store
    // is closing.
    if (stop_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; })) return;
    // Cleared before the work: a write that commits during tidy() sets it again and gets a round
    // of its own.
    written_ = false;
    // The pool uses the same mutex, so holding it through the disk sync would stop every request.
    lock.unlock();
    try {
      if (!db) db = factory_();
      db->tidy();
    } catch (const StoreUnavailable&) {
      // The flag is already cleared, so a new connection is opened after the next write rather
      // than in a tight loop.
      db.reset();
    }
    lock.lock();
  }
}

void Store::wrote() {
  // Without serialized writes there is no tidying thread to wake.
  if (!serialWrites_) return;
  {
    std::lock_guard guard(mutex_);
    written_ = true;
  }
  stop_.notify_all();
}

int Store::latestSchemaVersion() {
  return static_cast<int>(migrations().size());
}

int Store::schemaVersion() {
  Lease db(*this);
  const auto rows = db->query("SELECT MAX(version) FROM schema_migrations");
  // MAX over an empty table gives one row holding null, which whole() reads as 0.
  return rows.empty() ? 0 : whole(rows[0].at(0));
}

std::unique_ptr<SqlConnection> Store::acquire() {
  std::unique_lock lock(mutex_);
  returned_.wait(lock, [this] { return !idle_.empty() || open_ < capacity_; });
  if (!idle_.empty()) {
    std::unique_ptr<SqlConnection> db = std::move(idle_.back());
    idle_.pop_back();
    return db;
  }
  // The slot is counted before the mutex is let go, so that others cannot pass the capacity while
  // this connection is being opened, which may be slow.
  ++open_;
  lock.unlock();
  try {
    std::unique_ptr<SqlConnection> db = factory_();
    bool migrated = false;
    {
      std::lock_guard guard(mutex_);
      migrated = migrated_;
    }
    // The constructor's lease comes through here first, so connections opened later skip the
    // migrations.
    if (!migrated) {
      migrate(*db);
      std::lock_guard guard(mutex_);
      migrated_ = true;
    }
    return db;
  } catch (...) {
    // Gives the reserved slot back and wakes a waiter, who may try to open one; otherwise each
    // failure would shrink the pool for good.
    std::lock_guard guard(mutex_);
    --open_;
    returned_.notify_one();
    throw;
  }
}

void Store::release(std::unique_ptr<SqlConnection> connection) {
  std::lock_guard guard(mutex_);
  if (connection) {
    idle_.push_back(std::move(connection));
  } else {
    --open_;
  }
  returned_.notify_one();
}

void Store::migrate(SqlConnection& db) {
  // A schema up to date is only read, so that an instance can serve the
  // boards from a read-only replica.
  try {
    // Read outside a transaction, so that a missing table leaves nothing to roll back.
    const auto rows = db.query("SELECT MAX(version) FROM schema_migrations");
    const int have = rows.empty() ? 0 : whole(rows[0].at(0));
    // A newer version than this server knows is not accepted here; it goes on to the check below,
    // which throws.
    if (have == latestSchemaVersion()) return;
  } catch (const StoreUnavailable&) {
    // No table yet: made below.
  }
  db.query(db.beginWrite());
  try {
    db.lockForMigration();
    db.query("CREATE TABLE IF NOT EXISTS schema_migrations (version INTEGER PRIMARY KEY)");
    // Read again under the lock, since another instance may have migrated after the first look.
    const auto rows = db.query("SELECT MAX(version) FROM schema_migrations");
    const int have = rows.empty() ? 0 : whole(rows[0].at(0));
    if (have > latestSchemaVersion())
      throw StoreUnavailable("the database's schema is version " + std::to_string(have) +
                             ", newer than this server's " + std::to_string(latestSchemaVersion()));
    // With have at 0 and one migration known, this runs the statements at index 0 and records
    // version 1. With nothing lacking, the loop does not run.
    for (int version = have + 1; version <= latestSchemaVersion(); ++version) {
      for (const std::string& statement : migrations()[static_cast<std::size_t>(version - 1)])
        db.query(statement);
      db.query("INSERT INTO schema_migrations (version) VALUES ($1)", {std::int64_t{version}});
    }
    db.query("COMMIT");
  } catch (...) {
    // A failed rollback is swallowed so that the caller gets the first error.
    try {
      db.query("ROLLBACK");
    } catch (const StoreUnavailable&) {
    }
    throw;
  }
}

bool Store::saveIsProved(const std::string& hash) {
  Lease db(*this);
  return isProved(*db, hash);
}

void Store::placeOf(SqlConnection& db, Entry& entry) {
  entry.richest = entry.fastest = 0;
  // Both places stay 0 for an entry that is on neither board.
  if (!entry.unranked.empty() || entry.removed) return;
  for (const Board board : {Board::richest, Board::fastest}) {
    const int place = 1 + aheadOf(db, board, keyOf(board, entry));
    (board == Board::richest ? entry.richest : entry.fastest) = place;
  }
}

// Saves now known to come from proved games: the games resumed from them
// rank if nothing else keeps them off, and the saves their replays wrote are
// proved in turn where the game that wrote them now is.
void Store::proveSaves(SqlConnection& db, const std::vector<std::string>& hashes) {
  // A list of work instead of recursion. Each hash must already be marked proved in the saves
  // table, because isProved() reads it there; seen handles each hash once, so saves that lead back
  // to each other still come to an end.
  std::vector<std::string> waiting = hashes;
  std::set<std::string> seen;
  while (!waiting.empty()) {
    const std::string hash = waiting.back();
    waiting.pop_back();
    if (!seen.insert(hash).second) continue;
    // Entries kept off for another reason are left as they are.
    const auto games =
        db.query("SELECT " + kColumns + " FROM entries WHERE resumed_from = $1 AND unranked = $2",
                 {hash, std::string(kUnprovedSave)});
    std::set<std::string> replays;
    for (const SqlRow& row : games) {
      Entry entry = entryOf(row);
      Game game;
      game.ending = entry.ending;
      game.clockAgrees = entry.clockAgrees;
      // The reason is worked out afresh, with the question about saves answered yes, because
      // something else may still keep the game off. An empty result is stored as null and the
      // entry ranks.
      const std::string reason = whyUnranked(game, [](const std::string&) { return true; });
      db.query("UPDATE entries SET unranked = $1 WHERE replay = $2 AND game = $3",
               {nullIfEmpty(reason), entry.replay, std::int64_t{entry.game}});
      replays.insert(entry.replay);
    }
    for (const std::string& replay : replays) {
      // The last game of a replay decides for all its saves, as add() does with games.back().
      const auto last = db.query(
          "SELECT resumed_from, clock_agrees FROM entries WHERE replay = $1"
          " ORDER BY game DESC LIMIT 1",
          {replay});
      if (last.empty()) continue;
      Game writer;
      writer.resumedFrom = textOf(last[0].at(0));
      writer.clockAgrees = whole(last[0].at(1)) != 0;
      if (!savesProvedBy(writer, [&](const std::string& save) { return isProved(db, save); }))
        continue;
      // RETURNING gives only the saves that changed just now. If save A is proved and a replay
      // resumed from A wrote B, B joins the list, and then the games resumed from B are looked at.
      for (const SqlRow& row :
           db.query("UPDATE saves SET proved = 1 WHERE replay = $1 AND proved = 0 RETURNING hash",
                    {replay}))
        waiting.push_back(textOf(row.at(0)));
    }
  }
}

Added Store::add(const NewReplay& replay) {
  Added added;
  {
    // The inner block returns the lease before held() asks for another; with a pool of one
    // connection, holding both would wait forever.
    Lease db(*this, Lease::For::writing);
    db.begin();
    // No row comes back when the hash is held already. Nothing more is written then, and the
    // entries held are returned with created false.
    const auto inserted = db->query(
        "INSERT INTO replays (hash, bytes, version, arrived) VALUES ($1, $2, $3, $4)"
        " ON CONFLICT (hash) DO NOTHING RETURNING hash",
        {replay.hash, replay.bytes, replay.version, replay.arrived});
    if (inserted.empty()) {
      db.rollback();
    } else {
      const auto proved = [&](const std::string& save) { return isProved(*db, save); };
      // Decided before this replay's own saves are inserted, so it rests on what was stored
      // earlier. A replay without games proves nothing.
      const bool savesProved = !replay.games.empty() && savesProvedBy(replay.games.back(), proved);
      int number = 0;
      for (const Game& game : replay.games) {
        // Games count from 1, which leaves 0 free to mean every game in remove().
        ++number;
        const std::string reason = whyUnranked(game, proved);
        db->query("INSERT INTO entries (" + kColumns +
                      ") VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14, $15,"
                      " $16, $17, 0)",
                  {replay.hash, std::int64_t{number}, game.name, game.ending,
                   static_cast<double>(game.month), static_cast<double>(game.year),
                   static_cast<double>(game.cash), static_cast<double>(game.bank),
                   static_cast<double>(game.debt), static_cast<double>(game.netWorth),
                   std::int64_t{game.monthsPlayed}, game.playSeconds, replay.version,
                   replay.arrived, nullIfEmpty(game.resumedFrom),
                   std::int64_t{game.clockAgrees ? 1 : 0}, nullIfEmpty(reason)});
      }
      // A save listed twice by the replay is stored once.
      const std::set<std::string> saves(replay.savesWritten.begin(), replay.savesWritten.end());
      for (const std::string& save : saves)
        db->query(
            "INSERT INTO saves (hash, replay, proved) VALUES ($1, $2, $3)"
            " ON CONFLICT (hash, replay) DO NOTHING",
            {save, replay.hash, std::int64_t{savesProved ? 1 : 0}});
      // Replays can arrive out of order: a game resumed from one of these saves may have been
      // stored before, as unproved.
      if (savesProved) proveSaves(*db, {saves.begin(), saves.end()});
      db.commit();
      // Called after the commit, so that the tidying thread finds the new pages in the log.
      wrote();
      added.created = true;
    }
  }
  // The entries are read back in both cases, so a replay sent again gets its places as they are
  // now.
  std::optional<Added> now = held(replay.hash);
  if (!now) throw StoreUnavailable("the replay just stored cannot be read back");
  now->created = added.created;
  return *now;
}

std::optional<Added> Store::held(const std::string& hash) {
  Lease db(*this);
  if (db->query("SELECT 1 FROM replays WHERE hash = $1", {hash}).empty()) return std::nullopt;
  Added added;
  for (const SqlRow& row :
       db->query("SELECT " + kColumns + " FROM entries WHERE replay = $1 ORDER BY game", {hash})) {
    Entry entry = entryOf(row);
    placeOf(*db, entry);
    // When every game has been taken down the result is an empty list, not nullopt, because the
    // replay itself is still held.
    if (!entry.removed) added.entries.push_back(std::move(entry));
  }
  return added;
}

std::optional<std::string> Store::replayBytes(const std::string& hash) {
  Lease db(*this);
  // The bytes are given out while at least one of the replay's games has not been taken down.
  const auto rows = db->query(
      "SELECT bytes FROM replays WHERE hash = $1 AND EXISTS"
      " (SELECT 1 FROM entries WHERE replay = $1 AND removed = 0)",
      {hash});
  if (rows.empty()) return std::nullopt;
  return textOf(rows[0].at(0));
}

std::optional<Entry> Store::entry(const std::string& hash, int game) {
  Lease db(*this);
  const auto rows = db->query(
      "SELECT " + kColumns + " FROM entries WHERE replay = $1 AND game = $2 AND removed = 0",
      {hash, std::int64_t{game}});
  if (rows.empty()) return std::nullopt;
  Entry found = entryOf(rows[0]);
  placeOf(*db, found);
  return found;
}

std::vector<Entry> Store::board(Board board, int limit,
                                const std::optional<std::string>& afterReplay, int afterGame,
                                bool& more) {
  Lease db(*this);
  std::vector<SqlRow> rows;
  const std::string head = "SELECT " + kColumns + " FROM entries WHERE " + kRanked;
  const std::string tail = " ORDER BY " + orderOf(board) + " LIMIT ";
  if (afterReplay) {
    // Found even if it has been removed or is unranked, so that paging can go on from an entry
    // that has since left the board; only its key is needed.
    const auto mark =
        db->query("SELECT " + kColumns + " FROM entries WHERE replay = $1 AND game = $2",
                  {*afterReplay, std::int64_t{afterGame}});
    if (mark.empty()) throw std::invalid_argument("no such entry");
    std::vector<SqlValue> params = keyOf(board, entryOf(mark[0]));
    // One row more than asked for shows whether the board goes on: with a limit of 20, a 21st row
    // sets more and is then dropped.
    params.emplace_back(std::int64_t{limit + 1});
    rows = db->query(head + " AND " + after(board) + tail + "$5", params);
  } else {
    rows = db->query(head + tail + "$1", {std::int64_t{limit + 1}});
  }
  more = rows.size() > static_cast<std::size_t>(limit);
  if (more) rows.pop_back();
  std::vector<Entry> entries;
  int place = 0;
  for (const SqlRow& row : rows) {
    Entry entry = entryOf(row);
    // Only the first row's place is counted. The rows follow each other on the board, so if the
    // first is 41 the next are 42 and 43.
    if (place == 0) {
      place = 1 + aheadOf(*db, board, keyOf(board, entry));
    }
    (board == Board::richest ? entry.richest : entry.fastest) = place++;
    entries.push_back(std::move(entry));
  }
  return entries;
}

// Places are not worked out here and stay 0. All three sort keys run backwards together, so
// entries_recent can be read from its end.
std::vector<Entry> Store::recent(int limit) {
  Lease db(*this);
  std::vector<Entry> entries;
  for (const SqlRow& row :
       db->query("SELECT " + kColumns +
                     " FROM entries WHERE removed = 0 ORDER BY arrived DESC, replay DESC, game DESC"
                     " LIMIT $1",
                 {std::int64_t{limit}}))
    entries.push_back(entryOf(row));
  return entries;
}

int Store::remove(const std::string& hash, int game) {
  Lease db(*this, Lease::For::writing);
  db.begin();
  // Entries already taken down do not match and are not counted again. The replay's own row stays,
  // so sending the same replay once more does not bring its entries back.
  const auto rows = db->query(
      "UPDATE entries SET removed = 1 WHERE replay = $1 AND removed = 0 AND (game = $2 OR $2 = 0)"
      " RETURNING game",
      {hash, std::int64_t{game}});
  db.commit();
  wrote();
  return static_cast<int>(rows.size());
}

bool Store::reachable() {
  try {
    // Taken inside the try, because opening a connection can throw as well.
    Lease db(*this);
    db->query("SELECT 1");
    return true;
  } catch (const StoreUnavailable&) {
    return false;
  }
}

}  // namespace kl::server
