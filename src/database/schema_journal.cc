// Journal entries, document numbers, source references and accounting profiles.
#include <map>
#include <string>
#include <vector>

#include "shared/accounting_error.h"
#include "database/calendar_date.h"
#include "database/migration_bodies.h"
#include "shared/time.h"

namespace vt::migrations {
namespace {

std::unexpected<Failure> fail(std::string_view text, const sql::Error& e) {
  return std::unexpected(Failure::store(std::string(text) + sqlite_error_text(e)));
}

struct EntryDate {
  std::string id, tenant_id, booked_on;
};

struct YearSpan {
  std::string fiscal_year_id;
  CalendarDate starts_on, ends_on;
};

// Three text columns of an older store, where a NULL reads as an empty text,
// as it always has.
struct NullableTexts {
  std::optional<std::string> a, b, c;
  static constexpr auto columns() { return sql::columns(&NullableTexts::a, &NullableTexts::b, &NullableTexts::c); }
};

}  // namespace

StepResult v7_fiscal_year_assignment(sql::Connection& db) {
  if (auto r = batch(db, R"sql(
ALTER TABLE local_accounting_journal_entries ADD COLUMN fiscal_year_id TEXT;
ALTER TABLE local_accounting_journal_entries ADD COLUMN fiscal_year_assignment_required INTEGER NOT NULL DEFAULT 0 CHECK(fiscal_year_assignment_required IN (0, 1));
CREATE INDEX IF NOT EXISTS local_accounting_entries_tenant_fiscal_year
  ON local_accounting_journal_entries(tenant_id, fiscal_year_id);
CREATE TABLE IF NOT EXISTS local_accounting_profiles (
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  accounting_method TEXT CHECK(accounting_method IS NULL OR accounting_method IN ('accrual', 'cash', 'income_expense', 'cash_book')),
  profile_version INTEGER NOT NULL CHECK(profile_version > 0),
  approval_state TEXT NOT NULL CHECK(approval_state IN ('awaiting_external_approval', 'approved')),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, fiscal_year_id),
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id)
);
CREATE INDEX IF NOT EXISTS local_accounting_profiles_approval_state
  ON local_accounting_profiles(tenant_id, approval_state);
)sql",
                     "Phase-6-Grundmigration fehlgeschlagen: ");
      !r)
    return r;

  const char* read_failure = "Phase-6-Geschäftsjahrzuordnung konnte nicht gelesen werden: ";
  std::vector<EntryDate> entries;
  {
    auto st = db.prepare("SELECT id, tenant_id, booked_on FROM local_accounting_journal_entries");
    if (!st) return fail(read_failure, st.error());
    auto done = sql::for_each_row<NullableTexts>(*st, [&](NullableTexts row) {
      entries.push_back({row.a.value_or(""), row.b.value_or(""), row.c.value_or("")});
    });
    if (!done) return fail(read_failure, done.error());
  }

  // Years of each tenant, read once; only well-formed spans can be chosen.
  std::map<std::string, std::vector<YearSpan>> years_of;
  for (const EntryDate& entry : entries) {
    const auto booked = parse_calendar_date(entry.booked_on);
    if (!booked) continue;
    auto found = years_of.find(entry.tenant_id);
    if (found == years_of.end()) {
      std::vector<YearSpan> spans;
      auto st = db.prepare("SELECT fiscal_year_id, starts_on, ends_on FROM local_tenant_fiscal_years WHERE tenant_id = ?1");
      if (!st) return fail(read_failure, st.error());
      st->bind(1, entry.tenant_id);
      auto done = sql::for_each_row<NullableTexts>(*st, [&](NullableTexts row) {
        auto start = parse_calendar_date(row.b.value_or(""));
        auto end = parse_calendar_date(row.c.value_or(""));
        if (start && end && *start <= *end) spans.push_back({row.a.value_or(""), *start, *end});
      });
      if (!done) return fail(read_failure, done.error());
      found = years_of.emplace(entry.tenant_id, std::move(spans)).first;
    }
    const YearSpan* chosen = nullptr;
    int matches = 0;
    for (const YearSpan& span : found->second)
      if (span.starts_on <= *booked && *booked <= span.ends_on) {
        chosen = &span;
        ++matches;
      }
    if (matches != 1) continue;
    auto r = sql::execute(db,
                          "UPDATE local_accounting_journal_entries SET fiscal_year_id = ?2, "
                          "fiscal_year_assignment_required = 0 WHERE id = ?1 AND tenant_id = ?3",
                          entry.id, chosen->fiscal_year_id, entry.tenant_id);
    if (!r) return fail("Phase-6-Geschäftsjahrzuordnung fehlgeschlagen: ", r.error());
  }

  if (auto r = db.exec("UPDATE local_accounting_journal_entries SET fiscal_year_assignment_required = 1 "
                       "WHERE fiscal_year_id IS NULL");
      !r)
    return fail("Phase-6-Geschäftsjahrprüfung fehlgeschlagen: ", r.error());
  if (auto r = sql::execute(db,
                            "INSERT OR IGNORE INTO local_accounting_profiles (tenant_id, fiscal_year_id, "
                            "accounting_method, profile_version, approval_state, created_at, updated_at) "
                            "SELECT tenant_id, fiscal_year_id, NULL, 1, 'approved', ?1, ?1 FROM local_tenant_fiscal_years",
                            unix_seconds_text());
      !r)
    return fail("Phase-6-Profile konnten nicht vorbereitet werden: ", r.error());
  return {};
}

StepResult v11_journal_orchestrator(sql::Connection& db) {
  return batch(db, R"sql(
ALTER TABLE local_accounting_journal_entries ADD COLUMN document_number TEXT;
CREATE UNIQUE INDEX IF NOT EXISTS local_accounting_entries_document_number_idx
  ON local_accounting_journal_entries(tenant_id, fiscal_year_id, document_number) WHERE document_number IS NOT NULL;
CREATE TABLE IF NOT EXISTS local_document_number_sequences (
  tenant_id TEXT NOT NULL,
  fiscal_year_id TEXT NOT NULL,
  next_sequence INTEGER NOT NULL CHECK(next_sequence > 0),
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  PRIMARY KEY(tenant_id, fiscal_year_id),
  FOREIGN KEY(tenant_id, fiscal_year_id) REFERENCES local_tenant_fiscal_years(tenant_id, fiscal_year_id)
);
CREATE TABLE IF NOT EXISTS local_journal_source_references (
  journal_source_reference_id TEXT PRIMARY KEY NOT NULL,
  tenant_id TEXT NOT NULL,
  entry_id TEXT NOT NULL,
  source_kind TEXT NOT NULL,
  source_reference TEXT NOT NULL,
  created_at TEXT NOT NULL,
  UNIQUE(tenant_id, source_kind, source_reference),
  FOREIGN KEY(entry_id) REFERENCES local_accounting_journal_entries(id)
);
CREATE INDEX IF NOT EXISTS local_journal_source_references_entry_idx
  ON local_journal_source_references(tenant_id, entry_id);
)sql",
               "Phase-6-Journalorchestrator-Migration fehlgeschlagen: ");
}

}  // namespace vt::migrations
