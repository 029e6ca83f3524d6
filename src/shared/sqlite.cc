#include "shared/sqlite.h"

#include <atomic>
#include <cstring>
#include <unordered_map>

#include "shared/storage_cause.h"

namespace vt::sql {

// Idle compiled statements of one connection by their SQL text.
// The idle compiled statements of one SQL text. A slot, once made, lives as
// long as its cache (the map's nodes do not move), so a statement taken from
// it goes back to it without looking its text up again.
struct StatementSlot {
  std::vector<sqlite3_stmt*> idle;
};

struct StatementCache {
  // More distinct texts than any book's commands use; beyond it a finished
  // statement is finalized.
  static constexpr std::size_t kMaxIdle = 512;

  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, StatementSlot, TextHash, std::equal_to<>> slots;
  std::size_t idle_count = 0;

  StatementCache() = default;
  StatementCache(const StatementCache&) = delete;
  StatementCache& operator=(const StatementCache&) = delete;
  ~StatementCache() {
    for (auto& [text, slot] : slots)
      for (sqlite3_stmt* stmt : slot.idle) sqlite3_finalize(stmt);
  }

  // The slot of `text`, made when there is none; none beyond kMaxSlots
  // texts (their statements are then finalized when done).
  static constexpr std::size_t kMaxSlots = 4 * kMaxIdle;
  StatementSlot* slot_of(std::string_view text) {
    auto it = slots.find(text);
    if (it != slots.end()) return &it->second;
    if (slots.size() >= kMaxSlots) return nullptr;
    return &slots.emplace(std::string(text), StatementSlot{}).first->second;
  }

  sqlite3_stmt* take(StatementSlot& slot) {
    if (slot.idle.empty()) return nullptr;
    sqlite3_stmt* stmt = slot.idle.back();
    slot.idle.pop_back();
    --idle_count;
    return stmt;
  }

  void give_back(sqlite3_stmt* stmt, StatementSlot& slot) {
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (idle_count >= kMaxIdle) {
      sqlite3_finalize(stmt);
      return;
    }
    slot.idle.push_back(stmt);
    ++idle_count;
  }
};

// What the engine reports of one connection's work: statements compiled and
// rows changed per table.
struct ConnectionWatch {
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::uint64_t serial = 0;
  std::uint64_t compiled = 0;
  std::unordered_map<std::string, std::uint64_t, TextHash, std::equal_to<>> changed_rows;

  // The engine calls this for every row a statement of the connection
  // inserts, updates or deletes in a rowid table, before the transaction
  // ends. (A DELETE without WHERE that the engine would carry out by
  // emptying the table wholesale does not call it; the store's foreign keys
  // rule that out for the tables whose rows readers remember.)
  static void on_row_change(void* self, int, const char*, const char* table, sqlite3_int64) {
    auto& watch = *static_cast<ConnectionWatch*>(self);
    const std::string_view name(table);
    auto it = watch.changed_rows.find(name);
    if (it == watch.changed_rows.end()) it = watch.changed_rows.emplace(std::string(name), 0).first;
    ++it->second;
  }
};

namespace {

std::atomic<std::uint64_t> next_connection_serial{1};

}  // namespace

Error no_rows_error() { return Error{Error::kNoRows, "Query returned no rows"}; }

// ---------------------------------------------------------------- Connection

Connection::Connection(sqlite3* db) : db_(db) { watch(); }

void Connection::watch() {
  if (db_ == nullptr) return;
  watch_ = std::make_shared<ConnectionWatch>();
  watch_->serial = next_connection_serial.fetch_add(1, std::memory_order_relaxed);
  sqlite3_update_hook(db_, &ConnectionWatch::on_row_change, watch_.get());
}

Connection& Connection::operator=(Connection&& o) noexcept {
  if (this != &o) {
    close();
    db_ = std::exchange(o.db_, nullptr);
    cache_ = std::move(o.cache_);
    watch_ = std::move(o.watch_);
  }
  return *this;
}

Connection::~Connection() { close(); }

void Connection::close() {
  // Statements still out are finalized by their holders (sqlite3_close_v2
  // waits for them).
  cache_.reset();
  if (db_ != nullptr) {
    sqlite3_update_hook(db_, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
  }
  watch_.reset();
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
  // As sqlite3_exec runs a text: each statement compiled, stepped to its end
  // and finalized in turn; the first failure ends the text with the
  // engine's code and message.
  const char* at = sql.data();
  const char* const end = sql.data() + sql.size();
  while (at < end) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v2(db_, at, static_cast<int>(end - at), &stmt, &tail);
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      return std::unexpected(last_error(rc));
    }
    if (watch_) ++watch_->compiled;
    at = tail != nullptr ? tail : end;
    if (stmt == nullptr) continue;  // white space or a comment
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
      rc = sqlite3_finalize(stmt);
      return std::unexpected(last_error(rc));
    }
    sqlite3_finalize(stmt);
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  if (db_ == nullptr) return std::unexpected(Error{Error::kMisuse, "Database connection is closed"});
  if (!cache_) cache_ = std::make_shared<StatementCache>();
  StatementSlot* slot = cache_->slot_of(sql);
  if (slot != nullptr)
    if (sqlite3_stmt* reused = cache_->take(*slot)) return Statement(db_, reused, cache_, slot);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                    &tail);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::unexpected(last_error(rc));
  }
  if (watch_) ++watch_->compiled;
  if (stmt == nullptr) return std::unexpected(Error{Error::kMisuse, "Empty SQL statement"});
  // Only a text that is exactly one statement is found again by its text.
  const bool whole = tail == sql.data() + sql.size() && std::strlen(sqlite3_sql(stmt)) == sql.size();
  if (!whole || slot == nullptr) return Statement(db_, stmt);
  return Statement(db_, stmt, cache_, slot);
}

std::size_t Connection::cached_statement_count() const { return cache_ ? cache_->idle_count : 0; }
std::uint64_t Connection::compiled_statement_total() const { return watch_ ? watch_->compiled : 0; }
std::uint64_t Connection::serial() const { return watch_ ? watch_->serial : 0; }

std::uint64_t Connection::row_changes(std::string_view table) const {
  if (!watch_) return 0;
  auto it = watch_->changed_rows.find(table);
  return it == watch_->changed_rows.end() ? 0 : it->second;
}

Result<std::int64_t> Connection::data_version() {
  auto st = prepare("PRAGMA main.data_version");
  if (!st) return std::unexpected(st.error());
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::unexpected(no_rows_error());
  return st->int64(0);
}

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
    slot_ = std::exchange(o.slot_, nullptr);
    bind_error_ = o.bind_error_;
  }
  return *this;
}

Statement::~Statement() { release(); }

void Statement::release() {
  if (stmt_ == nullptr) return;
  sqlite3_stmt* stmt = std::exchange(stmt_, nullptr);
  StatementSlot* slot = std::exchange(slot_, nullptr);
  if (auto home = home_.lock(); home && slot) {
    home_.reset();
    home->give_back(stmt, *slot);
    return;
  }
  home_.reset();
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
  // One call into the statement for the column; its text and length are
  // read from the value (the connection is used by one thread at a time).
  sqlite3_value* value = sqlite3_column_value(stmt_, col);
  const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
  if (p == nullptr) return {};
  return std::string(p, static_cast<std::size_t>(sqlite3_value_bytes(value)));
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

namespace {

// BEGIN, COMMIT and ROLLBACK run on the connection's cached statements: a
// command's transaction compiles nothing once the connection has run one.
Result<void> run_control(Connection& db, std::string_view sql) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(st.error());
  return st->run();
}

}  // namespace

// A transaction that writes begins IMMEDIATE: it waits (the busy timeout)
// for another connection's write lock at its start, while a deferred one that
// has read and then writes is refused at once ("database is locked") when
// another connection holds that lock, since the engine calls no busy handler
// for that upgrade. Deferred is for transactions that only read.
Result<Transaction> Transaction::begin(Connection& db, Mode mode) {
  const char* sql = mode == Mode::Immediate   ? "BEGIN IMMEDIATE"
                    : mode == Mode::Exclusive ? "BEGIN EXCLUSIVE"
                                              : "BEGIN";
  if (auto r = run_control(db, sql); !r) return std::unexpected(r.error());
  return Transaction(db);
}

Transaction::~Transaction() { rollback(); }

Result<void> Transaction::commit() {
  if (db_ == nullptr) return std::unexpected(Error{Error::kMisuse, "Transaction is not active"});
  auto r = run_control(*db_, "COMMIT");
  if (!r) {
    rollback();
    return r;
  }
  db_ = nullptr;
  return {};
}

void Transaction::rollback() {
  if (db_ != nullptr) {
    if (db_->in_transaction()) (void)run_control(*db_, "ROLLBACK");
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
