#include "year_end/close_preview.h"

#include <utility>

#include "reporting/method_postings.h"
#include "shared/text_rules.h"
#include "shared/accounting_error.h"
#include "journal/journal_texts.h"
#include "shared/money.h"
#include "year_end/preflight.h"

namespace vt {
namespace {

Outcome<std::vector<YearEndAccountBalance>> load_result_account_balances(sql::Connection& db,
                                                                         std::string_view tenant_id,
                                                                         std::string_view fiscal_year_id) {
  // The entry conditions stand in the join: lines of drafts and of other
  // years add 0, and every result account of the chart is listed.
  auto st = db.prepare(
      "SELECT account.id, COALESCE(SUM(CASE WHEN entry.id IS NOT NULL "
      "THEN line.debit_minor - line.credit_minor ELSE 0 END), 0) "
      "FROM local_accounting_accounts account "
      "JOIN local_fiscal_year_chart_configurations chart ON chart.tenant_id = account.tenant_id AND "
      "chart.chart_version_id = account.chart_version_id "
      "LEFT JOIN local_accounting_journal_lines line ON line.account_id = account.id "
      "LEFT JOIN local_accounting_journal_entries entry ON entry.id = line.entry_id AND "
      "entry.tenant_id = account.tenant_id AND entry.fiscal_year_id = ?2 AND "
      "entry.status IN ('posted', 'reversed') "
      "WHERE account.tenant_id = ?1 AND chart.fiscal_year_id = ?2 AND account.kind IN ('revenue', 'expense') "
      "GROUP BY account.id, account.number ORDER BY CAST(account.number AS INTEGER), account.number");
  if (!st) return std::unexpected(AccountingError::InvalidDoubleEntry);
  st->bind_all(tenant_id, fiscal_year_id);
  std::vector<YearEndAccountBalance> rows;
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(AccountingError::InvalidDoubleEntry);
    if (!*has) break;
    auto id = sql::text_column(*st, 0);
    auto balance = sql::integer_column(*st, 1);
    if (!id || !balance) return std::unexpected(AccountingError::InvalidDoubleEntry);
    rows.push_back({std::move(*id), *balance});
  }
  return rows;
}

// The balances of the year's result accounts. The whole-year snapshot has
// just summed the same lines (its opening takes those booked before the
// year's start), so its closing balances are taken, unless a counted entry
// of the year is booked after the year's end, which it leaves out: then
// the statement above gives them. Only the snapshot's accounts are looked up.
Outcome<std::vector<YearEndAccountBalance>> result_account_balances(sql::Connection& db, std::string_view tenant_id,
                                                                    const TenantFiscalYear& year,
                                                                    const LocalReportingSnapshot& snapshot) {
  auto later = sql::query_optional_int64(db,
                                         "SELECT 1 FROM local_accounting_journal_entries WHERE tenant_id = ?1 AND "
                                         "fiscal_year_id = ?2 AND status IN ('posted', 'reversed') AND "
                                         "booked_on > ?3 LIMIT 1",
                                         tenant_id, year.fiscal_year_id, year.ends_on);
  if (!later) return std::unexpected(AccountingError::InvalidDoubleEntry);
  if (*later || snapshot.to != year.ends_on || snapshot.from != year.starts_on) {
    auto rows = load_result_account_balances(db, tenant_id, year.fiscal_year_id);
    if (!rows) return rows;
    // The records a year on the income/expense or cash-book method keeps
    // outside the journal count as the postings they stand for, wherever
    // they are dated, as the journal's lines are counted above.
    auto postings = reporting::load_method_postings(db, tenant_id, year.fiscal_year_id);
    if (!postings) return std::unexpected(AccountingError::InvalidDoubleEntry);
    for (const auto& entry : postings->entries)
      for (const auto& line : entry.lines)
        for (auto& row : *rows) {
          if (row.account_id != line.account_id) continue;
          if (__builtin_add_overflow(row.balance_minor, line.debit_minor, &row.balance_minor) ||
              __builtin_sub_overflow(row.balance_minor, line.credit_minor, &row.balance_minor))
            return std::unexpected(AccountingError::InvalidDoubleEntry);
          break;
        }
    return rows;
  }
  std::vector<YearEndAccountBalance> rows;
  for (const auto& account : snapshot.accounts)
    if (account.kind == "revenue" || account.kind == "expense")
      rows.push_back({account.account_id, account.closing_balance_minor});
  return rows;
}

// The entries of the loaded snapshot whose debits and credits differ,
// counted as the preflight's statement counts them (an entry without lines
// has no sums; a sum leaving int64 fails).
Outcome<std::int64_t> count_unbalanced_entries(const std::vector<LocalJournalEntry>& entries) {
  std::int64_t count = 0;
  for (const auto& entry : entries) {
    // The preflight counts the journal's entries; a posting that stands
    // for a method record is none of them.
    if (entry.lines.empty() || reporting::is_method_posting(entry)) continue;
    std::int64_t debit = 0, credit = 0;
    for (const auto& line : entry.lines)
      if (__builtin_add_overflow(debit, line.debit_minor, &debit) ||
          __builtin_add_overflow(credit, line.credit_minor, &credit))
        return std::unexpected(AccountingError::InvalidDoubleEntry);
    if (debit != credit) ++count;
  }
  return count;
}

YearEndClosingLine closing_line(std::string id, std::string number, std::string name, std::int64_t debit_positive) {
  // A debit balance is taken back by a credit, a credit balance by a debit.
  YearEndClosingLine line{std::move(id), std::move(number), std::move(name), 0, 0};
  if (debit_positive < 0) line.debit_minor = -debit_positive;
  else line.credit_minor = debit_positive;
  return line;
}

}  // namespace

const YearEndAccountBalance* find_account_balance(const std::vector<YearEndAccountBalance>& rows,
                                                  std::string_view account_id) {
  for (const auto& row : rows)
    if (row.account_id == account_id) return &row;
  return nullptr;
}

Outcome<YearEndClosePreview> build_year_end_close_preview(sql::Connection& db, const AccessContext& access,
                                                          const std::string& fiscal_year_id,
                                                          const std::string& closing_account_id) {
  auto preflight = get_year_end_preflight(db, access, fiscal_year_id, YearEndImbalanceScope::OutsideTheYearsDates);
  if (!preflight) return std::unexpected(std::move(preflight.error()));
  return build_year_end_close_preview_after(db, access, std::move(*preflight), closing_account_id);
}

Outcome<YearEndClosePreview> build_year_end_close_preview_after(sql::Connection& db, const AccessContext& access,
                                                                YearEndPreflight preflight,
                                                                const std::string& closing_account_id) {
  if (!preflight.can_close) return std::unexpected(AccountingError::InvalidDoubleEntry);
  const auto wanted = trim_unicode_white_space(closing_account_id);
  const YearEndAccountOption* chosen = nullptr;
  for (const auto& option : preflight.closing_account_options) {
    if (option.account_id == wanted) {
      chosen = &option;
      break;
    }
  }
  const bool whole_preflight = preflight.imbalance_scope == YearEndImbalanceScope::AllEntries;
  if (!chosen && whole_preflight) return std::unexpected(AccountingError::AccountNotDirectlyBookable);

  // The preflight loaded the open year of this id under the same lock; it
  // is the year the preview is of.
  const TenantFiscalYear& year = preflight.fiscal_year;
  auto snapshot = reporting::build_reporting_snapshot(db, access.tenant_id, year, year.starts_on, year.ends_on);
  if (!whole_preflight) {
    // The snapshot holds the year's counted entries within its dates with
    // their lines; without it their balances are read. The preflight's
    // answer comes before the closing account's and the snapshot's.
    auto unbalanced = snapshot ? count_unbalanced_entries(snapshot->journal_entries)
                               : count_unbalanced_entries_within_dates(db, access.tenant_id, year);
    if (!unbalanced) return std::unexpected(std::move(unbalanced.error()));
    if (auto completed = complete_imbalance_check(preflight, *unbalanced); !completed)
      return std::unexpected(std::move(completed.error()));
    if (!preflight.can_close) return std::unexpected(AccountingError::InvalidDoubleEntry);
    if (!chosen) return std::unexpected(AccountingError::AccountNotDirectlyBookable);
  }
  // A sum the report cannot form (an old store's amounts) is named as such.
  if (!snapshot) {
    if (snapshot.error().kind == FailureKind::Refused) return std::unexpected(std::move(snapshot.error()));
    return std::unexpected(AccountingError::InvalidDoubleEntry);
  }
  auto balances = result_account_balances(db, access.tenant_id, year, *snapshot);
  if (!balances) return std::unexpected(std::move(balances.error()));

  YearEndClosePreview preview;
  preview.closing_account = *chosen;
  std::int64_t result = 0;
  for (const auto& account : snapshot->accounts) {
    if (account.kind != "revenue" && account.kind != "expense") continue;
    const auto* row = find_account_balance(*balances, account.account_id);
    if (!row || row->balance_minor == 0) continue;
    // The negation of INT64_MIN has no value: such a balance cannot be closed.
    if (row->balance_minor == INT64_MIN || __builtin_sub_overflow(result, row->balance_minor, &result))
      return std::unexpected(AccountingError::InvalidDoubleEntry);
    preview.closing_lines.push_back(
        closing_line(account.account_id, account.number, account.name, row->balance_minor));
  }
  if (result != 0) {
    if (result == INT64_MIN) return std::unexpected(AccountingError::InvalidDoubleEntry);
    // A profit is credited to the closing account, a loss debited.
    preview.closing_lines.push_back(closing_line(chosen->account_id, chosen->number, chosen->name, result));
  }
  // The closing entry and the opening entry are bookings like any other:
  // a line beyond the bound of an amount is refused here, so that the
  // preview and the close answer alike, before anything is written.
  for (const auto& line : preview.closing_lines)
    if (!amounts_within_bound(line.debit_minor, line.credit_minor))
      return std::unexpected(Failure(journal_text::kAmountTooLarge));
  for (const auto& account : snapshot->accounts) {
    if (!reporting::is_balance_account_kind(account.kind)) continue;
    std::int64_t amount = account.closing_balance_minor;
    // The closing account opens with the year's result added.
    if (account.account_id == chosen->account_id && __builtin_sub_overflow(amount, result, &amount))
      return std::unexpected(Failure(journal_text::kAmountTooLarge));
    if (!amount_within_bound(amount)) return std::unexpected(Failure(journal_text::kAmountTooLarge));
  }
  std::int64_t debit = 0, credit = 0;
  for (const auto& line : preview.closing_lines) {
    if (__builtin_add_overflow(debit, line.debit_minor, &debit) ||
        __builtin_add_overflow(credit, line.credit_minor, &credit))
      return std::unexpected(AccountingError::InvalidDoubleEntry);
  }
  if (debit != credit) return std::unexpected(AccountingError::InvalidDoubleEntry);
  preview.result_minor = result;
  preview.fiscal_year_id = year.fiscal_year_id;
  preview.report_snapshot = std::move(*snapshot);
  return preview;
}

}  // namespace vt
