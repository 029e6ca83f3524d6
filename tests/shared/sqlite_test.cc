#include <gtest/gtest.h>

#include "shared/accounting_error.h"
#include "shared/sqlite.h"

namespace vt::sql {
namespace {

TEST(SqlCipher, EngineIsTheBundledCipherBuild) {
  auto db = Connection::open_memory();
  ASSERT_TRUE(db);
  auto cipher = query_text(*db, "PRAGMA cipher_version");
  ASSERT_TRUE(cipher) << cipher.error().message;
  EXPECT_FALSE(cipher->empty());
  EXPECT_EQ(cipher->rfind("4.5.5", 0), 0u) << *cipher;
  EXPECT_EQ(query_text(*db, "SELECT sqlite_version()").value(), "3.42.0");
}

TEST(Sqlite, BindsAndReadsEveryKind) {
  auto db = Connection::open_memory();
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->exec("CREATE TABLE t (i INTEGER, s TEXT, b BLOB, n TEXT)"));
  const std::vector<std::uint8_t> blob{1, 2, 3};
  ASSERT_EQ(execute(*db, "INSERT INTO t VALUES (?, ?, ?, ?)", std::int64_t{-5}, std::string("ä"),
                    Blob{blob}, std::optional<std::string>{}).value(), 1);
  auto st = db->prepare("SELECT i, s, b, n FROM t");
  ASSERT_TRUE(st);
  ASSERT_TRUE(st->step().value());
  EXPECT_EQ(st->int64(0), -5);
  EXPECT_EQ(st->text(1), "ä");
  EXPECT_EQ(st->blob(2), blob);
  EXPECT_FALSE(st->opt_text(3));
  EXPECT_FALSE(st->step().value());
}

TEST(Sqlite, SingleRowQueryWithoutRowsSaysSo) {
  auto db = Connection::open_memory();
  ASSERT_TRUE(db);
  auto r = query_int64(*db, "SELECT 1 WHERE 0");
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().no_rows());
  EXPECT_EQ(sqlite_error_text(r.error()), "Query returned no rows");
  EXPECT_EQ(query_optional_int64(*db, "SELECT 1 WHERE 0").value(), std::nullopt);
}

TEST(Sqlite, EngineErrorsCarryTheEngineMessage) {
  auto db = Connection::open_memory();
  ASSERT_TRUE(db);
  auto r = db->exec("SELECT * FROM missing_table");
  ASSERT_FALSE(r);
  EXPECT_EQ(sqlite_error_text(r.error()), "no such table: missing_table");
}

TEST(StatementCache, ATextIsCompiledOnceAndComesBackResetWithoutItsBindings) {
  auto db = Connection::open_memory();
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->exec("CREATE TABLE t (i INTEGER)"));
  sqlite3_stmt* first = nullptr;
  for (std::int64_t i = 0; i < 3; ++i) {
    auto st = db->prepare("INSERT INTO t VALUES (?1)");
    ASSERT_TRUE(st);
    if (first == nullptr) first = st->raw();
    EXPECT_EQ(st->raw(), first);
    if (i != 1) st->bind(1, i);  // the second insert leaves the parameter unbound: NULL, not 0
    ASSERT_TRUE(st->run());
  }
  EXPECT_EQ(db->cached_statement_count(), 1u);
  EXPECT_EQ(query_int64(*db, "SELECT COUNT(*) FROM t WHERE i IS NULL").value(), 1);

  // A statement left in the middle of its rows holds no read lock once done,
  // and two of one text at once are two statements.
  {
    auto a = db->prepare("SELECT i FROM t ORDER BY i");
    auto b = db->prepare("SELECT i FROM t ORDER BY i");
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->raw(), b->raw());
    ASSERT_TRUE(a->step().value());
    ASSERT_TRUE(b->step().value());
  }
  EXPECT_TRUE(execute(*db, "DROP TABLE t"));
  // The cached statements on the dropped table fail when they run again.
  auto again = db->prepare("SELECT i FROM t ORDER BY i");
  ASSERT_TRUE(again);
  auto stepped = again->step();
  ASSERT_FALSE(stepped);
  EXPECT_EQ(stepped.error().message, "no such table: t");
}

TEST(StatementCache, SeveralStatementsInOneTextAreNotKeptAndTheCacheEndsWithTheConnection) {
  auto db = Connection::open_memory();
  ASSERT_TRUE(db);
  { ASSERT_TRUE(db->prepare("SELECT 1; SELECT 2")); }
  EXPECT_EQ(db->cached_statement_count(), 0u);
  auto outliving = db->prepare("SELECT 3");
  ASSERT_TRUE(outliving);
  db->close();
  EXPECT_EQ(db->cached_statement_count(), 0u);
  // Finalized by its holder after the connection closed.
}

TEST(Transaction, RollsBackUnlessCommitted) {
  auto db = Connection::open_memory();
  ASSERT_TRUE(db);
  ASSERT_TRUE(db->exec("CREATE TABLE t (i INTEGER)"));
  {
    auto tx = Transaction::begin(*db);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(execute(*db, "INSERT INTO t VALUES (1)"));
  }
  EXPECT_EQ(query_int64(*db, "SELECT count(*) FROM t").value(), 0);
  {
    auto tx = Transaction::begin(*db);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(execute(*db, "INSERT INTO t VALUES (2)"));
    ASSERT_TRUE(tx->commit());
  }
  EXPECT_EQ(query_int64(*db, "SELECT count(*) FROM t").value(), 1);
  EXPECT_FALSE(db->in_transaction());
}

}  // namespace
}  // namespace vt::sql
