#include "journal/journal_validation.h"

#include "accounts/posting_account_tests.h"
#include "shared/text_rules.h"
#include "shared/accounting_error.h"
#include "journal/journal_texts.h"
#include "shared/money.h"

namespace vt {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool has_booking_date_form(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (!is_digit(text[i])) return false;
  return true;
}

Outcome<void> validate_journal_draft_input(const JournalDraftInput& input) {
  if (!has_booking_date_form(input.booked_on)) return std::unexpected(std::string(journal_text::kDateInvalid));
  if (trim_unicode_white_space(input.description).empty())
    return std::unexpected(std::string(journal_text::kDescriptionMissing));
  if (input.lines.size() < 2) return std::unexpected(std::string(journal_text::kTwoLinesRequired));
  std::int64_t debit_sum = 0;
  std::int64_t credit_sum = 0;
  for (const auto& line : input.lines) {
    if (trim_unicode_white_space(line.account_id).empty())
      return std::unexpected(std::string(journal_text::kAccountMissing));
    if (line.debit_minor < 0 || line.credit_minor < 0)
      return std::unexpected(std::string(journal_text::kAmountsNegative));
    if ((line.debit_minor > 0) == (line.credit_minor > 0))
      return std::unexpected(std::string(journal_text::kOneSideRequired));
    if (!amounts_within_bound(line.debit_minor, line.credit_minor))
      return std::unexpected(std::string(journal_text::kAmountTooLarge));
    auto debit = checked_add(debit_sum, line.debit_minor);
    auto credit = checked_add(credit_sum, line.credit_minor);
    if (!debit || !credit) return std::unexpected(std::string(journal_text::kAmountTooLarge));
    debit_sum = *debit;
    credit_sum = *credit;
  }
  if (debit_sum != credit_sum) return std::unexpected(std::string(journal_text::kUnbalanced));
  return {};
}

Outcome<void> check_journal_accounts_bookable(sql::Connection& db, const std::string& tenant_id,
                                              const std::vector<JournalLineInput>& lines) {
  for (const auto& line : lines) {
    auto bookable = test_account_bookable(db, tenant_id, line.account_id);
    if (bookable) continue;
    // A store that cannot answer is not shown as a refused account.
    if (bookable.error().kind == FailureKind::Store) return std::unexpected(std::move(bookable.error()));
    // Unknown, inactive, group and foreign accounts all get the one sentence.
    return std::unexpected(std::string(journal_text::kAccountNotBookable));
  }
  return {};
}

Outcome<std::vector<LocalJournalLine>> check_journal_accounts_bookable_named(
    sql::Connection& db, const std::string& tenant_id, const std::vector<JournalLineInput>& lines) {
  std::vector<LocalJournalLine> named;
  named.reserve(lines.size());
  bool all_named = true;
  for (const auto& line : lines) {
    auto bookable = test_account_bookable_with_name(db, tenant_id, line.account_id);
    if (!bookable) {
      if (bookable.error().kind == FailureKind::Store) return std::unexpected(std::move(bookable.error()));
      return std::unexpected(std::string(journal_text::kAccountNotBookable));
    }
    if (!*bookable) all_named = false;
    else if (all_named)
      named.push_back({line.account_id, std::move((*bookable)->number), std::move((*bookable)->name), line.debit_minor,
                       line.credit_minor});
  }
  if (!all_named) named.clear();
  return named;
}

Outcome<TenantFiscalYear> resolve_booking_fiscal_year(sql::Connection& db, const std::string& tenant_id,
                                                      const std::string& booked_on,
                                                      const std::optional<std::string>& existing_fiscal_year_id) {
  auto loaded = load_active_fiscal_year(db, tenant_id);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (!*loaded) return std::unexpected(std::string(journal_text::kNoFiscalYear));
  TenantFiscalYear year = std::move(**loaded);
  if (year.tenant_id != tenant_id || year.status != "open")
    return std::unexpected(std::string(journal_text::kFiscalYearClosedOrInvalid));
  if (existing_fiscal_year_id && *existing_fiscal_year_id != year.fiscal_year_id)
    return std::unexpected(std::string(journal_text::kOtherFiscalYear));
  const auto date = parse_calendar_date(booked_on);
  if (!date) return std::unexpected(std::string(journal_text::kDateInvalid));
  const auto starts = parse_calendar_date(year.starts_on);
  const auto ends = parse_calendar_date(year.ends_on);
  if (!starts || !ends) return std::unexpected(std::string(journal_text::kFiscalYearMisconfigured));
  if (*date < *starts || *ends < *date) return std::unexpected(std::string(journal_text::kDateOutsideFiscalYear));
  return year;
}

}  // namespace vt
