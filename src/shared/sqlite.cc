#include "shared/sqlite.h"

#include <cstring>
#include <unordered_map>

#include "shared/storage_cause.h"

namespace vt::sql {

// Idle compiled statements of one connection by their SQL text.
struct StatementCache {
  // More distinct texts than any book's commands use; beyond it a finished
  // statement is finalized.
  static constexpr std::size_t kMaxIdle = 512;

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_multimap<std::string, sqlite3_stmt*, TextHash, std::equal_to<>> idle;

  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() {
    for (auto& [text, stmt] : idle) sqlite3_finalize(stmt);
  }

  sqlite3_stmt* take(std::string_view text) {
    auto it = idle.find(text);
    if (it == idle.end()) return nullptr;
    sqlite3_stmt* stmt = it->second;
    idle.erase(it);
    return stmt;
  }

  void give_back(sqlite3_stmt* stmt) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    const char* text = sqlite3_sql(stmt);
    if (text == nullptr || idle.size() >= kMaxIdle) {
      sqlite3_finalize(stmt);
      return;
    }
    idle.emplace(std::string(text), stmt);
  }
};

Error no_rows_error() { return Error{Error::kNoRows, "Query returned no rows"}; }

// ---------------------------------------------------------------- Connection

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    close();
    db_ = std::exchange(o.db_, nullptr);
    cache_ = std::move(o.cache_);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  // Statements still out are finalized by their holders (sqlite3_close_v2
  // waits for them).
  cache_.reset();
  if (db_ != nullptr) {
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
}

Result<Connection> Connection::open_with_flags(const std::filesystem::path& path, int flags) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    Error e{rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
    if (db != nullptr) sqlite3_close_v2(db);
    return std::unexpected(std::move(e));
  }
  sqlite3_extended_result_codes(db, 1);
  // A short lock held by another connection is waited for, not answered
  // with "database is locked".
  sqlite3_busy_timeout(db, kBusyTimeoutMilliseconds);
  return Connection(db);
}

Result<Connection> Connection::open(const std::filesystem::path& path) {
  return open_with_flags(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
}

Result<Connection> Connection::open_memory() {
  return open_with_flags(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
}

Error Connection::last_error(int code) const {
  note_storage_cause_from_sqlite(code);
  if (db_ == nullptr) return Error{code, sqlite3_errstr(code)};
  return Error{code, sqlite3_errmsg(db_)};
}

Result<void> Connection::exec(std::string_view sql) {
  if (db_ == nullptr) return std::unexpected(Error{Error::kMisuse, "Database connection is closed"});
  std::string text(sql);
  char* msg = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &msg);
  if (rc != SQLITE_OK) {
    note_storage_cause_from_sqlite(rc);
    Error e{rc, msg != nullptr ? msg : sqlite3_errmsg(db_)};
    sqlite3_free(msg);
    return std::unexpected(std::move(e));
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  if (db_ == nullptr) return std::unexpected(Error{Error::kMisuse, "Database connection is closed"});
  if (!cache_) cache_ = std::make_shared<StatementCache>();
  if (sqlite3_stmt* reused = cache_->take(sql)) return Statement(db_, reused, cache_);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                    &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(last_error(rc));
  }
  if (stmt == nullptr) return std::unexpected(Error{Error::kMisuse, "Empty SQL statement"});
  // Only a text that is exactly one statement is found again by its text.
  const bool whole = tail == sql.data() + sql.size() && std::strlen(sqlite3_sql(stmt)) == sql.size();
  if (!whole) return Statement(db_, stmt);
  return Statement(db_, stmt, cache_);
}

std::size_t Connection::cached_statement_count() const { return cache_ ? cache_->idle.size() : 0; }

std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
int Connection::changes() const { return sqlite3_changes(db_); }
bool Connection::in_transaction() const { return db_ != nullptr && sqlite3_get_autocommit(db_) == 0; }

// ----------------------------------------------------------------- Statement

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    release();
    db_ = std::exchange(o.db_, nullptr);
    stmt_ = std::exchange(o.stmt_, nullptr);
    home_ = std::move(o.home_);
    bind_error_ = o.bind_error_;
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (stmt_ == nullptr) return;
  sqlite3_stmt* stmt = std::exchange(stmt_, nullptr);
  if (auto home = home_.lock()) {
    home_.reset();
    home->give_back(stmt);
    return;
  }
  sqlite3_finalize(stmt);
}

Error Statement::error(int code) const {
  note_storage_cause_from_sqlite(code);
  if (db_ == nullptr) return Error{code, sqlite3_errstr(code)};
  return Error{code, sqlite3_errmsg(db_)};
}

#define VT_BIND(call)                                   \
  do {                                                  \
    const int rc_ = (call);                             \
    if (rc_ != SQLITE_OK && bind_error_ == SQLITE_OK) bind_error_ = rc_; \
  } while (0)

Statement& Statement::bind(int index, std::nullptr_t) {
  VT_BIND(sqlite3_bind_null(stmt_, index));
  return *this;
}
Statement& Statement::bind(int index, std::int64_t v) {
  VT_BIND(sqlite3_bind_int64(stmt_, index, v));
  return *this;
}
Statement& Statement::bind(int index, double v) {
  VT_BIND(sqlite3_bind_double(stmt_, index, v));
  return *this;
}
Statement& Statement::bind(int index, std::string_view v) {
  VT_BIND(sqlite3_bind_text64(stmt_, index, v.data(), v.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}
Statement& Statement::bind(int index, Blob v) {
  static const std::uint8_t kEmpty = 0;
  const void* data = v.bytes.empty() ? &kEmpty : v.bytes.data();
  VT_BIND(sqlite3_bind_blob64(stmt_, index, data, v.bytes.size(), SQLITE_TRANSIENT));
  return *this;
}
#undef VT_BIND

Result<bool> Statement::step() {
  if (bind_error_ != SQLITE_OK) return std::unexpected(error(bind_error_));
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return std::unexpected(error(rc));
}

Result<void> Statement::run() {
  for (;;) {
    auto r = step();
    if (!r) return std::unexpected(r.error());
    if (!*r) return {};
  }
}

Result<void> Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  bind_error_ = SQLITE_OK;
  return {};
}

int Statement::column_count() const { return sqlite3_column_count(stmt_); }
double Statement::real(int col) const { return sqlite3_column_double(stmt_, col); }

std::string Statement::text(int col) const {
  const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
  if (p == nullptr) return {};
  return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)));
}

std::optional<std::string> Statement::opt_text(int col) const {
  if (is_null(col)) return std::nullopt;
  return text(col);
}

std::optional<std::int64_t> Statement::opt_int64(int col) const {
  if (is_null(col)) return std::nullopt;
  return int64(col);
}

std::vector<std::uint8_t> Statement::blob(int col) const {
  const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(stmt_, col));
  const int n = sqlite3_column_bytes(stmt_, col);
  if (p == nullptr || n <= 0) return {};
  return std::vector<std::uint8_t>(p, p + n);
}

std::string Statement::column_name(int col) const {
  const char* n = sqlite3_column_name(stmt_, col);
  return n != nullptr ? n : "";
}


// --------------------------------------------------------------- Transaction

Result<Transaction> Transaction::begin(Connection& db, Mode mode) {
  const char* sql = mode == Mode::Immediate   ? "BEGIN IMMEDIATE"
                    : mode == Mode::Exclusive ? "BEGIN EXCLUSIVE"
                                              : "BEGIN";
  if (auto r = db.exec(sql); !r) return std::unexpected(r.error());
  return Transaction(db);
}

Transaction::~Transaction() { rollback(); }

Result<void> Transaction::commit() {
  if (db_ == nullptr) return std::unexpected(Error{Error::kMisuse, "Transaction is not active"});
  auto r = db_->exec("COMMIT");
  if (!r) {
    rollback();
    return r;
  }
  db_ = nullptr;
  return {};
}

void Transaction::rollback() {
  if (db_ != nullptr) {
    if (db_->in_transaction()) (void)db_->exec("ROLLBACK");
    db_ = nullptr;
  }
}

namespace {

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    default: return "Blob";
  }
}

}  // namespace

Error column_type_error(const Statement& st, int col) {
  return Error{SQLITE_MISMATCH, std::string("Invalid column type ") + storage_class_name(st.column_type(col)) +
                                    " at index: " + std::to_string(col) + ", name: " + st.column_name(col)};
}

}  // namespace vt::sql
