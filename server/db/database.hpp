#pragma once
// The store database: SQLite (one file in the data directory, WAL, foreign keys on) or
// PostgreSQL (for chains), behind one SOCI connection pool. The same SQL runs on both;
// see server/README.md for the rules that keep it portable.
#include <soci/soci.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <utility>

#include "korva/result.hpp"

namespace korva::server {

enum class Dialect { kSqlite, kPostgres };

struct DbUrl {
  Dialect dialect = Dialect::kSqlite;
  std::string connect;  // SOCI connection string
  std::string display;  // for logs: without any password
};

// "" -> sqlite file <data_dir>/korva.db; "sqlite:PATH"; "postgresql://…" / "postgres://…".
korva::Result<DbUrl> parse_db_url(const std::string& url, const std::filesystem::path& data_dir);

class Database {
 public:
  static korva::Result<std::unique_ptr<Database>> open(const DbUrl& url, std::size_t pool_size);

  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database();

  [[nodiscard]] Dialect dialect() const { return dialect_; }
  [[nodiscard]] const std::string& display() const { return display_; }
  soci::connection_pool& pool() { return *pool_; }

  // State kept per pooled connection, made on first use as T(session): prepared statements
  // of hot queries with their bound variables. `sql` must be a session leased from pool();
  // the caller holds that lease while it uses the answer, so no other thread touches it.
  // T is made on the pool's own session, not on the lease: a lease is a stand-in that ends
  // with its request, and a statement keeps the session it was made on.
  template <typename T>
  T& per_connection(soci::session& sql) {
    const std::lock_guard lock(slots_mutex_);
    auto& slot = slots_[{sql.get_backend(), std::type_index(typeid(T))}];
    if (!slot) slot = std::make_shared<T>(pooled(sql));
    return *std::static_pointer_cast<T>(slot);
  }
  // The pool's own session behind a lease (the lease itself when it is not from this pool).
  soci::session& pooled(soci::session& lease);

 private:
  Database(Dialect dialect, std::string display, std::size_t size);
  Dialect dialect_;
  std::string display_;
  std::size_t size_;
  std::unique_ptr<soci::connection_pool> pool_;
  // Declared after the pool: the statements go before their connections.
  std::mutex slots_mutex_;
  std::map<std::pair<const void*, std::type_index>, std::shared_ptr<void>> slots_;
};

// A refusal that passes: SQLite busy or locked after its busy timeout, a PostgreSQL deadlock,
// serialisation failure or lock timeout. The transaction was rolled back; work with no
// effect outside the database may run again.
bool is_transient(const soci::soci_error& error);

// A write transaction. On SQLite it takes the write lock at once (BEGIN IMMEDIATE) so two
// writers queue on the busy timeout instead of failing on upgrade. Rolls back unless
// committed. The ledger writers (server/ledger/) take it instead of a session, so money,
// points, cards and stock never move outside a transaction.
class WriteTx {
 public:
  WriteTx(soci::session& sql, Dialect dialect);
  WriteTx(const WriteTx&) = delete;
  WriteTx& operator=(const WriteTx&) = delete;
  ~WriteTx();
  void commit();

  [[nodiscard]] soci::session& sql() const { return sql_; }
  [[nodiscard]] Dialect dialect() const { return dialect_; }

 private:
  soci::session& sql_;
  Dialect dialect_;
  bool open_ = true;
};

// A savepoint inside a WriteTx: rolls its writes back (and releases it) unless released, so
// one failing part of a transaction can be undone while the rest is kept.
class Savepoint {
 public:
  explicit Savepoint(WriteTx& tx);
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  ~Savepoint();
  void release();

 private:
  soci::session& sql_;
  bool open_ = true;
};

}  // namespace korva::server
