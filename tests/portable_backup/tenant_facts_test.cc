// Tenant facts on the live store: which tenants have data, the counts of the
// export summary and the refusals of the profile.
#include <gtest/gtest.h>

#include "fixtures/backup_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "portable_backup/snapshot_check.h"
#include "portable_backup/tenant_facts.h"

namespace vt::backup {
namespace {

using vt::testing::BackupStore;

TEST(TenantFacts, LocalAccountingData) {
  vt::testing::TempHome home;
  BackupStore s(vt::testing::open_fresh_store(home));
  s.add_tenant("t1", "Eins");
  s.add_tenant("t2", "Zwei");
  s.add_tenant("t3", "Drei");
  s.add_fiscal_year("t1", "fy1", "2026-01-01", "2026-12-31");
  s.add_entry("t1", "e1", "fy1");
  s.add_fiscal_year("t3", "fy3", "2026-01-01", "2026-12-31");
  s.add_document("t3", "d3", "fy3");
  s.add_creditor_receipt("t3", "d3", "r.pdf", vt::testing::receipt_bytes(10));
  s.exec("DELETE FROM local_creditor_documents");  // only the receipt row is left
  EXPECT_TRUE(tenant_has_local_accounting_data(s.db(), "t1").value());
  EXPECT_FALSE(tenant_has_local_accounting_data(s.db(), "t2").value());
  EXPECT_TRUE(tenant_has_local_accounting_data(s.db(), "t3").value());
  // An old store without the tables: nothing to find, no error.
  s.exec("PRAGMA foreign_keys = OFF; DROP TABLE local_accounting_journal_lines; "
         "DROP TABLE local_journal_entry_attachments; DROP TABLE local_journal_source_references;"
         "DROP TABLE local_accounting_journal_entries; DROP TABLE local_creditor_attachment_cleanup_items;"
         "DROP TABLE local_creditor_attachments; PRAGMA foreign_keys = ON;");
  EXPECT_FALSE(tenant_has_local_accounting_data(s.db(), "t1").value());
  EXPECT_FALSE(tenant_has_local_accounting_data(s.db(), "t3").value());
}

TEST(TenantFacts, ProfileCountsAndSummary) {
  vt::testing::TempHome home;
  BackupStore s(vt::testing::open_fresh_store(home));
  s.add_tenant("t1", "Muster AG");
  s.add_fiscal_year("t1", "fy-b", "2026-01-01", "2026-06-30");
  s.add_fiscal_year("t1", "fy-a", "2026-01-01", "2026-12-31");
  s.add_entry("t1", "e1", "fy-a");
  s.add_entry("t1", "e2", "fy-a", "draft");
  s.add_document("t1", "d1", "fy-a", "draft");
  s.exec("INSERT INTO local_wbs_sales_documents (sales_document_id, tenant_id, fiscal_year_id, wbs_document_id, "
         "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
         "wbs_status, lifecycle_status, created_by, created_at, updated_by, updated_at) VALUES ('s1', 't1', 'fy-a', "
         "'w1', 'x', 'R1', 'invoice', 'Kunde', '2026-01-05', 100, 'CHF', 'OPEN', 'booking_draft', 'u', '0', 'u', '0')");
  s.exec("INSERT INTO local_wbs_revenue_drafts (revenue_draft_id, tenant_id, sales_document_id, booking_date, "
         "draft_status, created_by, created_at, updated_by, updated_at) VALUES ('r1', 't1', 's1', '2026-01-05', "
         "'draft', 'u', '0', 'u', '0')");
  s.exec("INSERT INTO local_wbs_payment_drafts (payment_draft_id, tenant_id, sales_document_id, payment_date, "
         "amount_cents, payment_account_id, draft_status, created_by, created_at, updated_by, updated_at) VALUES "
         "('p1', 't1', 's1', '2026-01-06', 100, 'acc', 'draft', 'u', '0', 'u', '0')");
  s.add_journal_receipt("t1", "e1", "a.pdf", vt::testing::receipt_bytes(1'000));
  s.add_journal_receipt("t1", "e1", "b.pdf", vt::testing::receipt_bytes(24));
  auto summary = load_portable_backup_export_summary(s.store(), s.config(), "t1");
  ASSERT_TRUE(summary) << summary.error().text;
  EXPECT_EQ(summary->journal_entry_count, 2u);
  EXPECT_EQ(summary->draft_count, 4u);
  EXPECT_EQ(summary->creditor_document_count, 1u);
  EXPECT_EQ(summary->attachment_count, 2u);
  EXPECT_EQ(summary->estimated_plaintext_bytes, 1'024u);
  ASSERT_EQ(summary->fiscal_years.size(), 2u);
  EXPECT_EQ(summary->fiscal_years[0].fiscal_year_id, "fy-a");  // same start: by id
  EXPECT_EQ(export_summary_json(*summary).dump().substr(0, 60),
            R"({"tenantDisplayName":"Muster AG","fiscalYears":[{"fiscalYear)");

  s.add_tenant("t2", "Ohne Jahr");
  EXPECT_EQ(load_backup_tenant_profile(s.db(), "t2").error().text, "Sicherungsdatei enthält keine Geschäftsjahre.");
  EXPECT_EQ(load_backup_tenant_profile(s.db(), "nobody").error().text,
            "Sicherungsdatei gehört nicht zum aktiven Mandanten.");
}

// A close that waits for its archive and a reopening under way are states a
// store may be backed up in: the summary names the year open until its
// archive is sealed, and closed until its reopening is done.
TEST(TenantFacts, AYearBeingClosedOrReopenedIsSummarised) {
  vt::testing::TempHome home;
  BackupStore s(vt::testing::open_fresh_store(home));
  s.add_tenant("t1", "Verein Alpenblick");
  s.add_fiscal_year("t1", "fy-2025", "2025-01-01", "2025-12-31");
  s.add_fiscal_year("t1", "fy-2026", "2026-01-01", "2026-12-31");
  const struct {
    const char* stored;
    FiscalYearStatus summarised;
  } cases[] = {{"closing", FiscalYearStatus::Open},
               {"reopening", FiscalYearStatus::Closed},
               {"closed", FiscalYearStatus::Closed},
               {"open", FiscalYearStatus::Open}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    ASSERT_TRUE(sql::execute(s.db(), "UPDATE local_tenant_fiscal_years SET status = ?1 WHERE fiscal_year_id = 'fy-2025'",
                             std::string(c.stored)));
    auto profile = load_backup_tenant_profile(s.db(), "t1");
    ASSERT_TRUE(profile) << profile.error().text;
    ASSERT_EQ(profile->fiscal_years.size(), 2u);
    EXPECT_EQ(profile->fiscal_years[0].status, c.summarised);
    EXPECT_EQ(profile->fiscal_years[1].status, FiscalYearStatus::Open);
  }
}

// A store that cannot answer fails with kind Store and the text it always
// had; what the data says stays a refusal.
TEST(TenantFacts, StoreFailuresKeepKindStore) {
  sql::Connection closed;
  const auto outcome = [](const auto& r) -> Outcome<void> {
    if (r) return {};
    return std::unexpected(r.error());
  };
  const struct {
    const char* name;
    Outcome<void> failed;
    const char* text;
  } cases[] = {
      {"data test", outcome(tenant_has_local_accounting_data(closed, "t1")),
       "Der Zustand der lokalen Sicherung konnte nicht geprüft werden."},
      {"profile", outcome(load_backup_tenant_profile(closed, "t1")),
       "Sicherungsdatei gehört nicht zum aktiven Mandanten."},
      {"snapshot check", verify_snapshot_database(closed, "t1", false),
       "Die Struktur der Sicherungsdatenbank konnte nicht gelesen werden."},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.failed) << c.name;
    EXPECT_EQ(c.failed.error().kind, FailureKind::Store) << c.name;
    EXPECT_EQ(c.failed.error().text, c.text) << c.name;
  }
  vt::testing::TempHome home;
  BackupStore s(vt::testing::open_fresh_store(home));
  auto unknown = load_backup_tenant_profile(s.db(), "nobody");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, FailureKind::Refused);
  EXPECT_EQ(unknown.error().text, "Sicherungsdatei gehört nicht zum aktiven Mandanten.");
}

}  // namespace
}  // namespace vt::backup
