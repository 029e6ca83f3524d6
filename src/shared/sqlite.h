// Thin RAII wrapper over the SQLCipher/SQLite C API: one connection, prepared
// statements with bound parameters, and a transaction guard that rolls back
// unless committed. SQL text is never built from input; values are bound.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace vt::sql {

// A failed database call: the engine's result code and message, or one of the
// binding's own conditions (kNoRows: a single-row query found nothing).
struct Error {
  static constexpr int kNoRows = -1;
  static constexpr int kMisuse = -2;
  int code = 0;
  std::string message;
  bool no_rows() const { return code == kNoRows; }
};

template <class T>
using Result = std::expected<T, Error>;

Error no_rows_error();

struct Blob {
  std::span<const std::uint8_t> bytes;
};

class Statement;
struct StatementCache;
struct StatementSlot;
struct ConnectionWatch;

// How long every connection waits for another connection's lock.
inline constexpr int kBusyTimeoutMilliseconds = 5000;

class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* db);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  Connection(Connection&& o) noexcept
      : db_(std::exchange(o.db_, nullptr)), cache_(std::move(o.cache_)), watch_(std::move(o.watch_)) {}
  Connection& operator=(Connection&& o) noexcept;
  ~Connection();

  // Opens (creating when absent) a database file read-write.
  static Result<Connection> open(const std::filesystem::path& path);
  // Opens an in-memory database (tests, scratch work).
  static Result<Connection> open_memory();
  static Result<Connection> open_with_flags(const std::filesystem::path& path, int flags);

  sqlite3* raw() const { return db_; }
  bool is_open() const { return db_ != nullptr; }
  void close();

  // Runs one or more statements without parameters (schema text, pragmas).
  Result<void> exec(std::string_view sql);
  // A statement of one SQL text is compiled once per connection: a finished
  // Statement goes back (reset, bindings cleared) to the connection's cache,
  // and the next prepare of the same text takes it from there. Text holding
  // more than one statement is compiled afresh each time.
  Result<Statement> prepare(std::string_view sql);
  // Compiled statements kept for reuse (tests, benchmarks).
  std::size_t cached_statement_count() const;
  // Statements this connection has compiled since it was opened: every
  // prepare the cache could not serve and every statement of an exec text
  // (tests, benchmarks; a command that runs on cached statements adds none).
  std::uint64_t compiled_statement_total() const;

  // What a reader needs to know that a table it read cannot have changed:
  // a number no other connection of the process is given, the rows of
  // `table` inserted, updated or deleted through this connection since it
  // was opened (counted whether or not their transaction committed), and the
  // engine's data version, which moves when another connection commits.
  std::uint64_t serial() const;
  std::uint64_t row_changes(std::string_view table) const;
  Result<std::int64_t> data_version();

  std::int64_t last_insert_rowid() const;
  int changes() const;
  bool in_transaction() const;  // false in autocommit mode

  // Last error of this connection as an Error value.
  Error last_error(int code) const;

 private:
  void watch();
  sqlite3* db_ = nullptr;
  std::shared_ptr<StatementCache> cache_;
  std::shared_ptr<ConnectionWatch> watch_;  // the engine's update hook writes into it
};

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  // A statement that goes back to `slot` of its connection's cache when done.
  Statement(sqlite3* db, sqlite3_stmt* stmt, std::weak_ptr<StatementCache> home, StatementSlot* slot)
      : db_(db), stmt_(stmt), home_(std::move(home)), slot_(slot) {}
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& o) noexcept
      : db_(std::exchange(o.db_, nullptr)),
        stmt_(std::exchange(o.stmt_, nullptr)),
        home_(std::move(o.home_)),
        slot_(std::exchange(o.slot_, nullptr)),
        bind_error_(o.bind_error_) {}
  Statement& operator=(Statement&& o) noexcept;
  ~Statement();

  // Parameters are 1-based, as in SQLite.
  Statement& bind(int index, std::nullptr_t);
  Statement& bind(int index, std::int64_t v);
  Statement& bind(int index, int v) { return bind(index, static_cast<std::int64_t>(v)); }
  Statement& bind(int index, unsigned v) { return bind(index, static_cast<std::int64_t>(v)); }
  Statement& bind(int index, bool v) { return bind(index, static_cast<std::int64_t>(v ? 1 : 0)); }
  Statement& bind(int index, double v);
  Statement& bind(int index, std::string_view v);
  Statement& bind(int index, const std::string& v) { return bind(index, std::string_view(v)); }
  Statement& bind(int index, const char* v) { return bind(index, std::string_view(v)); }
  Statement& bind(int index, Blob v);
  template <class T>
  Statement& bind(int index, const std::optional<T>& v) {
    if (v) return bind(index, *v);
    return bind(index, nullptr);
  }
  // Binds every argument in order, starting at parameter 1.
  template <class... A>
  Statement& bind_all(A&&... args) {
    int i = 0;
    (bind(++i, std::forward<A>(args)), ...);
    return *this;
  }

  // Advances: true when a row is available, false when done.
  Result<bool> step();
  // Steps to completion, expecting no rows (INSERT/UPDATE/DELETE/DDL).
  Result<void> run();
  Result<void> reset();

  int column_count() const;
  // Inline: the row readers call these once per value.
  bool is_null(int col) const { return column_type(col) == SQLITE_NULL; }
  std::int64_t int64(int col) const { return sqlite3_column_int64(stmt_, col); }
  int int32(int col) const { return static_cast<int>(int64(col)); }
  double real(int col) const;
  std::string text(int col) const;  // NULL reads as ""
  std::optional<std::string> opt_text(int col) const;
  std::optional<std::int64_t> opt_int64(int col) const;
  std::vector<std::uint8_t> blob(int col) const;
  std::string column_name(int col) const;
  int column_type(int col) const { return sqlite3_column_type(stmt_, col); }  // SQLITE_INTEGER, SQLITE_TEXT, ...

  sqlite3_stmt* raw() const { return stmt_; }

 private:
  Error error(int code) const;
  // Finalizes the statement, or hands it back to its connection's cache.
  void release();
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
  std::weak_ptr<StatementCache> home_;  // empty: finalized when done
  StatementSlot* slot_ = nullptr;       // the idle statements of its text in the cache
  int bind_error_ = SQLITE_OK;
};

// Prepares, binds and runs a statement that returns no rows; answers the
// number of rows changed.
template <class... A>
Result<int> execute(Connection& db, std::string_view sql, A&&... args) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(st.error());
  st->bind_all(std::forward<A>(args)...);
  if (auto r = st->run(); !r) return std::unexpected(r.error());
  return db.changes();
}

// Single-value queries. query_int64/query_text fail with kNoRows when the
// query finds nothing; the optional variants answer nullopt instead. A NULL
// value in the first column reads as 0 / "".
template <class... A>
Result<std::optional<std::int64_t>> query_optional_int64(Connection& db, std::string_view sql, A&&... args) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(st.error());
  st->bind_all(std::forward<A>(args)...);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::optional<std::int64_t>{};
  return std::optional<std::int64_t>{st->int64(0)};
}

template <class... A>
Result<std::int64_t> query_int64(Connection& db, std::string_view sql, A&&... args) {
  auto r = query_optional_int64(db, sql, std::forward<A>(args)...);
  if (!r) return std::unexpected(r.error());
  if (!*r) return std::unexpected(no_rows_error());
  return **r;
}

template <class... A>
Result<std::optional<std::string>> query_optional_text(Connection& db, std::string_view sql, A&&... args) {
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(st.error());
  st->bind_all(std::forward<A>(args)...);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::optional<std::string>{};
  return std::optional<std::string>{st->text(0)};
}

template <class... A>
Result<std::string> query_text(Connection& db, std::string_view sql, A&&... args) {
  auto r = query_optional_text(db, sql, std::forward<A>(args)...);
  if (!r) return std::unexpected(r.error());
  if (!*r) return std::unexpected(no_rows_error());
  return **r;
}

// Transaction guard: BEGIN on creation (IMMEDIATE by default), ROLLBACK in
// the destructor unless commit() succeeded.
class Transaction {
 public:
  enum class Mode { Deferred, Immediate, Exclusive };
  static Result<Transaction> begin(Connection& db, Mode mode = Mode::Immediate);

  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  Transaction(Transaction&& o) noexcept : db_(std::exchange(o.db_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  ~Transaction();

  Result<void> commit();
  // Rolls back now (the destructor does nothing afterwards).
  void rollback();
  bool active() const { return db_ != nullptr; }

 private:
  explicit Transaction(Connection& db) : db_(&db) {}
  Connection* db_ = nullptr;
};

// ---------------------------------------------------------------------------
// Reading rows by their declared fields.
//
// A row type declares its columns once, in the order the query selects them:
//
//   struct AccountRow {
//     std::string id;
//     std::optional<std::string> name;
//     std::int64_t sort_order = 0;
//     static constexpr auto columns() {
//       return sql::columns(&AccountRow::id, &AccountRow::name, &AccountRow::sort_order);
//     }
//   };
//
//   auto st = db.prepare("SELECT id, name, sort_order FROM ...");
//   auto done = sql::for_each_row<AccountRow>(*st, [&](AccountRow row) { rows.push_back(std::move(row)); });
//
// Each column's storage class is checked against its field: std::string
// needs TEXT, std::int64_t and bool INTEGER, double REAL, Bytes BLOB, and
// std::optional<T> also takes NULL. A column of another class fails the read
// with "Invalid column type <Class> at index: <i>, name: <column>"; rows
// already handed to the callback stay handed.

template <class Row, class... M>
struct Columns {
  std::tuple<M Row::*...> members;
};

template <class Row, class... M>
constexpr Columns<Row, M...> columns(M Row::*... members) {
  return {std::tuple<M Row::*...>(members...)};
}

// The failure of a column whose storage class does not fit its field.
Error column_type_error(const Statement& st, int col);

template <class T>
struct ColumnReader;

// Each reader says which storage classes its field takes (`fits`) and reads
// a column known to be of one of them (`get`); `read` does both.
template <class T, class Reader>
struct CheckedColumn {
  static Result<T> read(const Statement& st, int col) {
    const int type = st.column_type(col);
    if (!Reader::fits(type)) return std::unexpected(column_type_error(st, col));
    return Reader::get(st, col, type);
  }
};

template <>
struct ColumnReader<std::string> : CheckedColumn<std::string, ColumnReader<std::string>> {
  static bool fits(int type) { return type == SQLITE_TEXT; }
  static std::string get(const Statement& st, int col, int) { return st.text(col); }
};
template <>
struct ColumnReader<std::int64_t> : CheckedColumn<std::int64_t, ColumnReader<std::int64_t>> {
  static bool fits(int type) { return type == SQLITE_INTEGER; }
  static std::int64_t get(const Statement& st, int col, int) { return st.int64(col); }
};
template <>
struct ColumnReader<bool> : CheckedColumn<bool, ColumnReader<bool>> {
  static bool fits(int type) { return type == SQLITE_INTEGER; }
  static bool get(const Statement& st, int col, int) { return st.int64(col) != 0; }
};
template <>
struct ColumnReader<double> : CheckedColumn<double, ColumnReader<double>> {
  static bool fits(int type) { return type == SQLITE_FLOAT; }
  static double get(const Statement& st, int col, int) { return st.real(col); }
};
template <>
struct ColumnReader<std::vector<std::uint8_t>>
    : CheckedColumn<std::vector<std::uint8_t>, ColumnReader<std::vector<std::uint8_t>>> {
  static bool fits(int type) { return type == SQLITE_BLOB; }
  static std::vector<std::uint8_t> get(const Statement& st, int col, int) { return st.blob(col); }
};
template <class T>
struct ColumnReader<std::optional<T>> : CheckedColumn<std::optional<T>, ColumnReader<std::optional<T>>> {
  static bool fits(int type) { return type == SQLITE_NULL || ColumnReader<T>::fits(type); }
  static std::optional<T> get(const Statement& st, int col, int type) {
    if (type == SQLITE_NULL) return std::nullopt;
    return ColumnReader<T>::get(st, col, type);
  }
};

// One column of the current row, its storage class checked as a row's
// declared column is.
inline Result<std::string> text_column(const Statement& st, int col) { return ColumnReader<std::string>::read(st, col); }
inline Result<std::int64_t> integer_column(const Statement& st, int col) {
  sqlite3_value* value = sqlite3_column_value(st.raw(), col);
  if (sqlite3_value_type(value) != SQLITE_INTEGER) return std::unexpected(column_type_error(st, col));
  return sqlite3_value_int64(value);
}
inline Result<std::optional<std::string>> nullable_text_column(const Statement& st, int col) {
  return ColumnReader<std::optional<std::string>>::read(st, col);
}
inline Result<std::vector<std::uint8_t>> blob_column(const Statement& st, int col) {
  return ColumnReader<std::vector<std::uint8_t>>::read(st, col);
}
// A TEXT column of the current row without a copy: the view lasts until the
// statement steps or resets. The column is taken from the statement once and
// read as a value (a connection is only ever used by one thread at a time),
// which spares the row loops two calls into the statement per column.
inline Result<std::string_view> text_view_column(const Statement& st, int col) {
  sqlite3_value* value = sqlite3_column_value(st.raw(), col);
  if (sqlite3_value_type(value) != SQLITE_TEXT) return std::unexpected(column_type_error(st, col));
  const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
  if (text == nullptr) return std::string_view{};
  return std::string_view(text, static_cast<std::size_t>(sqlite3_value_bytes(value)));
}

// The current row of `st` read by the declared columns `cols` into `into`,
// an object of the declaring type (or one derived from it), which need not
// be fresh: on a failure the columns before the failed one are assigned.
// The declared columns start at column `first` of the row (a query may
// select other values before them).
template <class Object, class Row, class... M>
Result<void> read_columns(const Statement& st, const Columns<Row, M...>& cols, Object& into, int first = 0) {
  std::optional<Error> failure;
  int col = first;
  std::apply(
      [&](auto... member) {
        (
            [&] {
              if (failure) return;
              using T = std::remove_cvref_t<decltype(into.*member)>;
              const int type = st.column_type(col);
              if (ColumnReader<T>::fits(type)) into.*member = ColumnReader<T>::get(st, col, type);
              else failure = column_type_error(st, col);
              ++col;
            }(),
            ...);
      },
      cols.members);
  if (failure) return std::unexpected(std::move(*failure));
  return {};
}

// The current row of `st` read into a Row by its declared columns.
template <class Row>
Result<Row> read_row(const Statement& st) {
  Result<Row> row{std::in_place};
  if (auto r = read_columns(st, Row::columns(), *row); !r) return std::unexpected(std::move(r.error()));
  return row;
}

// Steps through every row of `st`, reads it and hands it to `f`; stops at
// the first failed step or read. `f` may return void or Result<void> (a
// failure it returns ends the walk with that failure).
template <class Row, class F>
Result<void> for_each_row(Statement& st, F&& f) {
  while (true) {
    auto has = st.step();
    if (!has) return std::unexpected(std::move(has.error()));
    if (!*has) return {};
    auto row = read_row<Row>(st);
    if (!row) return std::unexpected(std::move(row.error()));
    if constexpr (std::is_void_v<std::invoke_result_t<F, Row>>) {
      f(std::move(*row));
    } else {
      if (auto r = f(std::move(*row)); !r) return std::unexpected(std::move(r.error()));
    }
  }
}

// Every row of `st` in query order; no partial list on a failure.
template <class Row>
Result<std::vector<Row>> read_rows(Statement& st) {
  std::vector<Row> rows;
  auto done = for_each_row<Row>(st, [&](Row row) { rows.push_back(std::move(row)); });
  if (!done) return std::unexpected(std::move(done.error()));
  return rows;
}

// The first column of every row of `st` in query order, its storage class
// checked as a row's declared column is; no partial list on a failure.
template <class T>
Result<std::vector<T>> read_column(Statement& st) {
  std::vector<T> values;
  while (true) {
    auto has = st.step();
    if (!has) return std::unexpected(std::move(has.error()));
    if (!*has) return values;
    auto v = ColumnReader<T>::read(st, 0);
    if (!v) return std::unexpected(std::move(v.error()));
    values.push_back(std::move(*v));
  }
}

}  // namespace vt::sql
