#include "journal/double_entry.h"

#include <cstdio>
#include <limits>

#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "journal/journal_store.h"
#include "journal/journal_validation.h"
#include "shared/money.h"
#include "shared/time.h"
#include "shared/uuid.h"

namespace vt {
namespace {

bool lines_balance(const std::vector<JournalLineInput>& lines) {
  if (lines.size() < 2) return false;
  std::int64_t debit_sum = 0;
  std::int64_t credit_sum = 0;
  for (const auto& line : lines) {
    if (trim_unicode_white_space(line.account_id).empty()) return false;
    if (line.debit_minor < 0 || line.credit_minor < 0) return false;
    if ((line.debit_minor > 0) == (line.credit_minor > 0)) return false;
    auto debit = checked_add(debit_sum, line.debit_minor);
    auto credit = checked_add(credit_sum, line.credit_minor);
    if (!debit || !credit) return false;
    debit_sum = *debit;
    credit_sum = *credit;
  }
  return debit_sum == credit_sum;
}

// The columns of an account that a posted line tests.
struct BookableAccount {
  std::string tenant_id;
  std::int64_t is_active = 0;
  std::int64_t is_directly_bookable = 0;
  static constexpr auto columns() {
    return sql::columns(&BookableAccount::tenant_id, &BookableAccount::is_active,
                        &BookableAccount::is_directly_bookable);
  }
};

}  // namespace

std::string document_number_text(int year, std::int64_t sequence) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "BE-%04d-%06lld", year, static_cast<long long>(sequence));
  return buffer;
}

Outcome<PostedDoubleEntry> post_double_entry(sql::Connection& db, const AccessContext& access,
                                             const std::string& fiscal_year_id, const std::string& case_code,
                                             const DoubleEntryPosting& posting) {
  const std::string& tenant_id = access.tenant_id;
  if (!lines_balance(posting.lines)) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);

  // The date must be a real calendar date in its stored form; only then does
  // the text comparison with the year's bounds order like the calendar.
  if (!has_booking_date_form(posting.booked_on) || !parse_calendar_date(posting.booked_on))
    return fail<AccountingError>(AccountingError::FiscalYearAssignmentRequired);
  std::string starts_on;
  {
    auto r = sql::query_optional_text(db,
                                      "SELECT fiscal.starts_on FROM local_active_fiscal_years AS active "
                                      "JOIN local_tenant_fiscal_years AS fiscal "
                                      "ON fiscal.tenant_id = active.tenant_id "
                                      "AND fiscal.fiscal_year_id = active.fiscal_year_id "
                                      "WHERE active.tenant_id = ?1 AND active.fiscal_year_id = ?2 "
                                      "AND fiscal.status = 'open' "
                                      "AND fiscal.starts_on <= ?3 AND fiscal.ends_on >= ?3",
                                      tenant_id, fiscal_year_id, posting.booked_on);
    if (!r || !*r) return fail<AccountingError>(AccountingError::FiscalYearAssignmentRequired);
    starts_on = std::move(**r);
  }

  {
    auto st = db.prepare("SELECT tenant_id, is_active, is_directly_bookable FROM local_accounting_accounts WHERE id = ?1");
    if (!st) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    for (const auto& line : posting.lines) {
      if (!st->reset()) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
      st->bind(1, line.account_id);
      auto has = st->step();
      if (!has) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
      if (!*has) return fail<AccountingError>(AccountingError::AccountNotDirectlyBookable);
      auto account = sql::read_row<BookableAccount>(*st);
      if (!account) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
      if (account->tenant_id != tenant_id) return fail<AccountingError>(AccountingError::CrossTenantReference);
      if (account->is_active != 1 || account->is_directly_bookable != 1)
        return fail<AccountingError>(AccountingError::AccountNotDirectlyBookable);
    }
  }

  const std::string now = unix_seconds_text();
  if (!sql::execute(db,
                    "INSERT OR IGNORE INTO local_document_number_sequences "
                    "(tenant_id, fiscal_year_id, next_sequence, created_at, updated_at) VALUES (?1, ?2, 1, ?3, ?3)",
                    tenant_id, fiscal_year_id, now))
    return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  auto counter = sql::query_int64(db,
                                  "SELECT next_sequence FROM local_document_number_sequences "
                                  "WHERE tenant_id = ?1 AND fiscal_year_id = ?2",
                                  tenant_id, fiscal_year_id);
  if (!counter) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  const std::int64_t n = *counter;
  if (n < 1 || n > std::numeric_limits<std::int64_t>::max() - 1) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  auto advanced = sql::execute(db,
                               "UPDATE local_document_number_sequences SET next_sequence = next_sequence + 1, "
                               "updated_at = ?1 WHERE tenant_id = ?2 AND fiscal_year_id = ?3 AND next_sequence = ?4",
                               now, tenant_id, fiscal_year_id, n);
  if (!advanced || *advanced != 1) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);

  const auto start = parse_calendar_date(starts_on);
  if (!start) return fail<AccountingError>(AccountingError::FiscalYearAssignmentRequired);
  const std::string document_number = document_number_text(static_cast<int>(start->year()), n);

  const std::string entry_id = new_uuid_v4();
  const JournalEntryRow row{.id = entry_id,
                            .tenant_id = tenant_id,
                            .fiscal_year_id = fiscal_year_id,
                            .document_number = document_number,
                            .booked_on = posting.booked_on,
                            .description = posting.description,
                            .reference = case_code,
                            .status = JournalEntryStatus::Posted,
                            .created_at = now};
  if (!insert_journal_entry(db, row, posting.lines)) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);

  for (const auto& link : posting.source_references) {
    if (trim_unicode_white_space(link.source_reference).empty())
      return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    if (!sql::execute(db,
                      "INSERT INTO local_journal_source_references "
                      "(journal_source_reference_id, tenant_id, entry_id, source_kind, source_reference, created_at) "
                      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                      new_uuid_v4(), tenant_id, entry_id, link.source_kind, link.source_reference, now))
      return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  }
  if (!insert_journal_audit_event(db, tenant_id, entry_id, access.user_id, "phase6.double_entry_posted",
                                  document_number, now))
    return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
  return PostedDoubleEntry{entry_id, tenant_id, fiscal_year_id, document_number};
}

Outcome<void> posted_source_reference_exists(sql::Connection& db, const std::string& tenant_id,
                                             const std::string& fiscal_year_id, const std::string& case_code,
                                             const std::string& source_kind, const std::string& source_reference) {
  auto r = sql::query_int64(db,
                            "SELECT EXISTS(SELECT 1 FROM local_journal_source_references AS source "
                            "JOIN local_accounting_journal_entries AS entry ON entry.id = source.entry_id "
                            "WHERE source.tenant_id = ?1 AND entry.tenant_id = source.tenant_id "
                            "AND entry.fiscal_year_id = ?2 AND entry.status = 'posted' AND entry.reference = ?3 "
                            "AND source.source_kind = ?4 AND source.source_reference = ?5)",
                            tenant_id, fiscal_year_id, case_code, source_kind, source_reference);
  if (!r || *r == 0) return fail<AccountingError>(AccountingError::AccountingReferenceInvalid);
  return {};
}

Outcome<bool> booked_source_reference_exists(sql::Connection& db, const std::string& tenant_id,
                                             const std::string& source_kind, const std::string& source_reference,
                                             const std::vector<std::string>& case_codes) {
  for (const auto& code : case_codes) {
    auto r = sql::query_int64(db,
                              "SELECT EXISTS(SELECT 1 FROM local_journal_source_references AS source "
                              "JOIN local_accounting_journal_entries AS entry ON entry.id = source.entry_id "
                              "WHERE source.tenant_id = ?1 AND source.source_kind = ?2 "
                              "AND source.source_reference = ?3 AND entry.tenant_id = ?1 "
                              "AND entry.reference = ?4 AND entry.status IN ('posted', 'reversed'))",
                              tenant_id, source_kind, source_reference, code);
    if (!r) return fail<AccountingError>(AccountingError::InvalidDoubleEntry);
    if (*r != 0) return true;
  }
  return false;
}

}  // namespace vt
