// The schema chain as a whole: order, records, idempotence, failures that stop
// it, and the schema it builds (checked against a listing kept in the tree).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "database/store.h"
#include "fixtures/store_fixture.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

void exec(LocalStore& store, const std::string& sql) {
  auto r = store.db.exec(sql);
  ASSERT_TRUE(r) << sql << ": " << r.error().message;
}

std::int64_t count(LocalStore& store, const std::string& sql) {
  auto r = sql::query_int64(store.db, sql);
  EXPECT_TRUE(r) << sql << ": " << (r ? "" : r.error().message);
  return r ? *r : -1;
}

std::vector<std::int64_t> recorded_versions(LocalStore& store) {
  std::vector<std::int64_t> out;
  auto st = store.db.prepare("SELECT version FROM local_schema_migrations ORDER BY rowid");
  EXPECT_TRUE(st);
  while (st && st->step().value_or(false)) out.push_back(st->int64(0));
  return out;
}

// The schema as text: one line per object, type, name, table and its SQL with
// white space runs collapsed, ordered by type and name.
std::string normalised_schema(LocalStore& store) {
  std::ostringstream out;
  auto st = store.db.prepare(
      "SELECT type, name, tbl_name, COALESCE(sql, '') FROM sqlite_master "
      "WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name");
  EXPECT_TRUE(st);
  while (st && st->step().value_or(false)) {
    std::string sql;
    bool space = false;
    for (char c : st->text(3)) {
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r') {
        space = true;
        continue;
      }
      if (space && !sql.empty()) sql.push_back(' ');
      space = false;
      sql.push_back(c);
    }
    out << st->text(0) << " " << st->text(1) << " ON " << st->text(2) << "\n  " << sql << "\n";
  }
  return out.str();
}

std::string marker_text(const std::string& captured) {
  std::string out;
  std::istringstream in(captured);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VANTORINE_STARTUP ", 0) == 0) out += line.substr(18) + "\n";
  return out;
}

TEST(MigrationRunner, EmptyStoreGetsEveryVersionInOrderAndTheMarkers) {
  testing::TempHome home;
  auto store = open_encrypted_store(testing::test_data_dir(home));
  ASSERT_TRUE(store) << store.error().text;
  ::setenv("VANTORINE_STARTUP_TRACE", "1", 1);
  ::testing::internal::CaptureStderr();
  auto migrated = run_schema_migrations(*store);
  const std::string markers = marker_text(::testing::internal::GetCapturedStderr());
  ::unsetenv("VANTORINE_STARTUP_TRACE");
  ASSERT_TRUE(migrated) << migrated.error().text;
  EXPECT_EQ(markers, "START migrations\nMigrations done\n");
  std::vector<std::int64_t> expected;
  for (std::int64_t v = 2; v <= 47; ++v) expected.push_back(v);
  EXPECT_EQ(recorded_versions(*store), expected);
  for (const char* table : {"bookings", "receipts", "desktop_authorization", "local_chart_template_selections"})
    EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" +
                                std::string(table) + "'"),
              1)
        << table;
  EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM account_roles"), 15);
  EXPECT_EQ(count(*store, "SELECT COUNT(*) FROM local_chart_variant_accounts"), 0);
  EXPECT_EQ(count(*store, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(count(*store, "PRAGMA legacy_alter_table"), 0);
}

TEST(MigrationRunner, SecondRunChangesNothing) {
  testing::TempHome home;
  auto store = testing::open_fresh_store(home);
  ASSERT_TRUE(store.db.is_open());
  const std::string schema = normalised_schema(store);
  const auto applied = count(store, "SELECT SUM(CAST(applied_at AS INTEGER)) FROM local_schema_migrations");
  const int before = sqlite3_total_changes(store.db.raw());
  ASSERT_TRUE(run_schema_migrations(store));
  EXPECT_EQ(sqlite3_total_changes(store.db.raw()), before);
  EXPECT_EQ(normalised_schema(store), schema);
  EXPECT_EQ(count(store, "SELECT SUM(CAST(applied_at AS INTEGER)) FROM local_schema_migrations"), applied);
}

TEST(MigrationRunner, SchemaEqualsTheCheckedInListing) {
  testing::TempHome home;
  auto store = testing::open_fresh_store(home);
  ASSERT_TRUE(store.db.is_open());
  const std::string actual = normalised_schema(store);
  const fs::path golden = fs::path(VANTORINE_SOURCE_DIR) / "tests/database/golden_schema.txt";
  if (std::getenv("VANTORINE_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::trunc) << actual;
    GTEST_SKIP() << "listing rewritten";
  }
  std::ifstream in(golden);
  ASSERT_TRUE(in) << "missing " << golden << " (run once with VANTORINE_UPDATE_GOLDEN=1)";
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(actual, expected.str()) << "The schema changed; if deliberate, rewrite the listing with "
                                       "VANTORINE_UPDATE_GOLDEN=1 and review the difference.";
}

TEST(MigrationRunner, FailingBodyStopsTheChainLeavesEarlierVersionsAndIsRetried) {
  testing::TempHome home;
  auto store = testing::open_store_at_version(home, 34);
  ASSERT_TRUE(store.db.is_open());
  exec(store, "CREATE TABLE local_wbs_connection_keys (x TEXT)");
  auto r = run_schema_migrations(store);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "WBS-Connect-Migration konnte nicht anwenden: table local_wbs_connection_keys already exists");
  EXPECT_EQ(r.error().kind, FailureKind::Store);
  EXPECT_EQ(count(store, "SELECT MAX(version) FROM local_schema_migrations"), 34);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'local_wbs_connections'"), 0);
  EXPECT_FALSE(store.db.in_transaction());
  // The same text at the next start, until the obstacle is gone.
  auto again = run_schema_migrations(store);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().text, r.error().text);
  exec(store, "DROP TABLE local_wbs_connection_keys");
  ASSERT_TRUE(run_schema_migrations(store));
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_schema_migrations"), 46);
}

TEST(MigrationRunner, LastVersionReportsTheEngineTextAlone) {
  testing::TempHome home;
  auto store = testing::open_store_at_version(home, 46);
  ASSERT_TRUE(store.db.is_open());
  exec(store, "CREATE TABLE local_year_end_workpapers (x TEXT)");
  auto r = run_schema_migrations(store);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "table local_year_end_workpapers already exists");
  EXPECT_EQ(r.error().kind, FailureKind::Store);
}

TEST(MigrationRunner, ChartTemplateStepRunsAtEveryStartAndRestoresItsTable) {
  testing::TempHome home;
  auto store = testing::open_fresh_store(home);
  ASSERT_TRUE(store.db.is_open());
  exec(store, "DROP TABLE local_chart_template_selections");
  ASSERT_TRUE(run_schema_migrations(store));
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                         "('local_chart_template_selections', 'local_chart_template_selections_tenant')"),
            2);
  // Up to version 10 the table does not exist yet; from 11 on it does.
  testing::TempHome other;
  auto at_ten = testing::open_store_at_version(other, 10);
  EXPECT_EQ(count(at_ten, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'local_chart_template_selections'"), 0);
}

// A step that rebuilds a referenced table checks the references before it
// commits: a violation leaves the step unrecorded, foreign keys on, and the
// same text at every start until the rows are repaired.
TEST(MigrationRunner, ForeignKeyViolationAfterARebuildLeavesTheStepUnrecorded) {
  testing::TempHome home;
  auto store = testing::open_store_at_version(home, 42);
  ASSERT_TRUE(store.db.is_open());
  exec(store, "PRAGMA foreign_keys = OFF");
  exec(store,
       "INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, status, created_at) "
       "VALUES ('e1', 't1', '2024-01-01', 'x', 'draft', '1')");
  exec(store,
       "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, debit_minor, credit_minor) "
       "VALUES ('l1', 'e1', 0, 'missing-account', 100, 0)");
  exec(store, "PRAGMA foreign_keys = ON");
  for (int start = 0; start < 2; ++start) {
    auto r = run_schema_migrations(store);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, "Reporting-Budget-Migration verletzt eine Fremdschlüsselbeziehung: local_accounting_journal_lines");
    EXPECT_EQ(r.error().kind, FailureKind::Refused);  // the rows need repair, the store answered
    EXPECT_EQ(count(store, "SELECT MAX(version) FROM local_schema_migrations"), 42);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'local_accounting_monthly_budgets'"), 0);
    EXPECT_EQ(count(store, "PRAGMA foreign_keys"), 1);
  }
  exec(store, "DELETE FROM local_accounting_journal_lines");
  ASSERT_TRUE(run_schema_migrations(store));
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_schema_migrations"), 46);
}

TEST(MigrationRunner, RebuiltTablesKeepTheReferencesOfOtherTables) {
  testing::TempHome home;
  auto store = testing::open_fresh_store(home);
  ASSERT_TRUE(store.db.is_open());
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM sqlite_master WHERE sql LIKE '%\\_v25%' ESCAPE '\\' "
                         "OR sql LIKE '%\\_v43%' ESCAPE '\\' OR sql LIKE '%\\_v45%' ESCAPE '\\' "
                         "OR sql LIKE '%\\_v41%' ESCAPE '\\'"),
            0);
  for (const char* table : {"local_creditor_document_lines", "local_supplier_open_items", "local_supplier_credits",
                            "local_reimbursement_allocations"})
    EXPECT_EQ(count(store, std::string("SELECT COUNT(*) FROM pragma_foreign_key_list('") + table +
                               "') WHERE \"table\" = 'local_creditor_documents'"),
              table == std::string("local_supplier_credits") ? 2 : 1)
        << table;
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM pragma_foreign_key_check"), 0);
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// The phrase of each failure point of a standard step, with the step's label.
TEST(MigrationRunner, EachFailurePointOfAStepHasItsText) {
  struct Case {
    const char* name;
    std::int64_t prepared_version;  // chain state before the failing run
    const char* setup;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"check", 0, "CREATE VIEW local_schema_migrations AS SELECT nope() AS version, '' AS applied_at",
       "Lokale Migration konnte nicht geprüft werden: no such function: nope"},
      {"start", 0, "BEGIN", "Lokale Migration konnte nicht gestartet werden: cannot start a transaction within a transaction"},
      {"record, first pair", 11,
       "CREATE TRIGGER block BEFORE INSERT ON local_schema_migrations WHEN NEW.version = 12 "
       "BEGIN SELECT RAISE(ABORT, 'blocked'); END",
       "Phase-6-Kreditorenmigration konnte nicht abgeschlossen werden: blocked"},
      {"record, second pair", 19,
       "CREATE TRIGGER block BEFORE INSERT ON local_schema_migrations WHEN NEW.version = 20 "
       "BEGIN SELECT RAISE(ABORT, 'blocked'); END",
       "Einnahmen-Ausgaben-Migration konnte nicht markiert werden: blocked"},
      {"record, third pair", 34,
       "CREATE TRIGGER block BEFORE INSERT ON local_schema_migrations WHEN NEW.version = 35 "
       "BEGIN SELECT RAISE(ABORT, 'blocked'); END",
       "WBS-Connect-Migration konnte nicht protokolliert werden: blocked"},
      {"record of the unlabelled last step", 46,
       "CREATE TRIGGER block BEFORE INSERT ON local_schema_migrations WHEN NEW.version = 47 "
       "BEGIN SELECT RAISE(ABORT, 'blocked'); END",
       "blocked"},
      // A row written by the record breaks a deferred foreign key, so COMMIT fails.
      {"commit", 11,
       "CREATE TABLE scratch (tenant_id TEXT REFERENCES local_tenant_profiles(tenant_id) "
       "DEFERRABLE INITIALLY DEFERRED); "
       "CREATE TRIGGER block AFTER INSERT ON local_schema_migrations WHEN NEW.version = 12 "
       "BEGIN INSERT INTO scratch VALUES ('ghost'); END",
       "Phase-6-Kreditorenmigration konnte nicht gesichert werden: FOREIGN KEY constraint failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    auto store = c.prepared_version == 0 ? open_encrypted_store(testing::test_data_dir(home))
                                         : Outcome<LocalStore>(testing::open_store_at_version(home, c.prepared_version));
    ASSERT_TRUE(store) << store.error().text;
    ASSERT_TRUE(store->db.is_open());
    exec(*store, c.setup);
    auto r = run_schema_migrations(*store);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.expected);
    if (std::string(c.name) != "start") {
      EXPECT_FALSE(store->db.in_transaction());
    }
    if (c.prepared_version > 0) {
      EXPECT_EQ(count(*store, "SELECT MAX(version) FROM local_schema_migrations"), c.prepared_version);
    }
  }
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

TEST(MigrationRunner, RebuildStepThatFailsSwitchesForeignKeysBackOn) {
  testing::TempHome home;
  auto store = testing::open_store_at_version(home, 25);
  ASSERT_TRUE(store.db.is_open());
  exec(store, "CREATE TABLE local_creditor_documents_v25 (x TEXT)");
  auto r = run_schema_migrations(store);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Private-Auslagenmigration fehlgeschlagen: there is already another table or index with this "
                       "name: local_creditor_documents_v25");
  EXPECT_EQ(count(store, "PRAGMA foreign_keys"), 1);
  EXPECT_EQ(count(store, "PRAGMA legacy_alter_table"), 0);
  EXPECT_EQ(count(store, "SELECT MAX(version) FROM local_schema_migrations"), 25);
  EXPECT_FALSE(store.db.in_transaction());
}

}  // namespace
}  // namespace vt
