// Rows the store reads at start and for every session: a column of another
// storage class than its field is a store failure naming the column, never a
// value read as empty or zero.
#include <gtest/gtest.h>

#include "database/fiscal_year_row.h"
#include "database/startup_migrations.h"
#include "fixtures/store_fixture.h"

namespace vt {
namespace {

struct Case {
  const char* name;
  const char* setup;
  std::string expected;
};

Outcome<void> read_all(LocalStore& store) {
  auto year = load_active_fiscal_year(store.db, "t1");
  if (!year) return std::unexpected(std::move(year.error()));
  auto missing = inspect_schema_state(store);
  if (!missing) return std::unexpected(std::move(missing.error()));
  return {};
}

TEST(CheckedReads, ColumnOfTheWrongClassIsAStoreFailure) {
  // Tables without declared types keep each value's storage class as written.
  const std::vector<Case> cases = {
      {"year with an empty creation time",
       "DROP TABLE local_active_fiscal_years; ALTER TABLE local_tenant_fiscal_years RENAME TO old_years; "
       "CREATE TABLE local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, "
       "updated_at); CREATE TABLE local_active_fiscal_years (tenant_id, fiscal_year_id); "
       "INSERT INTO local_tenant_fiscal_years VALUES ('fy1', 't1', '2026-01-01', '2026-12-31', 'open', NULL, '1'); "
       "INSERT INTO local_active_fiscal_years VALUES ('t1', 'fy1');",
       "Invalid column type Null at index: 5, name: created_at"},
      {"year with a number as its end",
       "DROP TABLE local_active_fiscal_years; ALTER TABLE local_tenant_fiscal_years RENAME TO old_years; "
       "CREATE TABLE local_tenant_fiscal_years (fiscal_year_id, tenant_id, starts_on, ends_on, status, created_at, "
       "updated_at); CREATE TABLE local_active_fiscal_years (tenant_id, fiscal_year_id); "
       "INSERT INTO local_tenant_fiscal_years VALUES ('fy1', 't1', '2026-01-01', 20261231, 'open', '1', '1'); "
       "INSERT INTO local_active_fiscal_years VALUES ('t1', 'fy1');",
       "Invalid column type Integer at index: 3, name: ends_on"},
      {"schema version recorded as text",
       "ALTER TABLE local_schema_migrations RENAME TO old_versions; "
       "CREATE TABLE local_schema_migrations (version, applied_at); "
       "INSERT INTO local_schema_migrations VALUES ('2', '1');",
       "Lokale Migrationen konnten nicht geprüft werden: Invalid column type Text at index: 0, name: version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    auto store = testing::open_fresh_store(home);
    ASSERT_TRUE(store.db.exec(std::string("PRAGMA foreign_keys = OFF; ") + c.setup));
    auto read = read_all(store);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text, c.expected);
    EXPECT_EQ(read.error().kind, FailureKind::Store);
  }
}

}  // namespace
}  // namespace vt
