// The technical close check of one open fiscal year: eleven checks in a
// fixed order (nine blocking counts of open work, two warnings on what the
// check does not cover), the accounts that may take the year's result and
// whether the year can be closed. It only reads. The preview and the start
// of a close run it again first; the reopen eligibility answers its issues
// in the same form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "database/fiscal_year_row.h"
#include "fiscal_years/fiscal_year_management.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"
#include "year_end_workpaper/closing_accounts.h"

namespace vt {

inline constexpr std::string_view kSeverityBlocking = "blocking";
inline constexpr std::string_view kSeverityWarning = "warning";

struct YearEndReadinessIssue {
  std::string code;
  std::string severity;  // "blocking" or "warning"
  std::string message;
  std::optional<std::string> action_key;
  std::int64_t count = 0;  // open cases of a blocking check; 0 for a warning

  bool operator==(const YearEndReadinessIssue&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    using I = YearEndReadinessIssue;
    return decode::record<I>("YearEndReadinessIssue", decode::UnknownKeys::Reject, field("code", &I::code),
                             field("severity", &I::severity), field("message", &I::message),
                             field("actionKey", &I::action_key), field("count", &I::count));
  }
};

YearEndReadinessIssue new_readiness_issue(std::string_view code, std::int64_t count, std::string_view severity,
                                          std::string_view message, std::optional<std::string_view> action_key);

// The entries whose balance the imbalance check looks at: all counted
// entries of the year, or only those booked outside its dates (the close
// counts the others from the year's snapshot, which loads their lines).
enum class YearEndImbalanceScope { AllEntries, OutsideTheYearsDates };

struct YearEndPreflight {
  TenantFiscalYear fiscal_year;
  std::vector<YearEndReadinessIssue> checks;
  std::vector<YearEndAccountOption> closing_account_options;
  bool can_close = false;  // with OutsideTheYearsDates: false only when the checks made already block
  YearEndImbalanceScope imbalance_scope = YearEndImbalanceScope::AllEntries;
};

// The preflight as its command answers it: the year's period in place of
// its row.
struct YearEndPreflightAnswer {
  FiscalYearPeriod fiscal_year;
  std::vector<YearEndReadinessIssue> checks;
  std::vector<YearEndAccountOption> closing_account_options;
  bool can_close = false;

  static constexpr auto decoding() {
    using decode::field;
    using A = YearEndPreflightAnswer;
    return decode::record<A>("YearEndPreflightAnswer", decode::UnknownKeys::Reject,
                             field("fiscalYear", &A::fiscal_year), field("checks", &A::checks),
                             field("closingAccountOptions", &A::closing_account_options),
                             field("canClose", &A::can_close));
  }
};

YearEndPreflightAnswer preflight_answer(YearEndPreflight preflight);

// False as soon as one check is "blocking" with a count other than 0.
bool year_end_can_close(const std::vector<YearEndReadinessIssue>& checks);

// The read rule (read or review), then the literal "close".
Outcome<void> check_year_end_rights(const AccessContext& access);

// The tenant's year with the trimmed id, which must be "open": blank or
// unknown CrossTenantReference, another status AccountingPeriodClosed, a
// failing list InvalidDoubleEntry.
Outcome<TenantFiscalYear> load_open_fiscal_year_of_tenant(sql::Connection& db, std::string_view tenant_id,
                                                          std::string_view fiscal_year_id);

// One COUNT statement with ?1 the tenant and ?2 the year; InvalidDoubleEntry
// on any failure.
Outcome<std::int64_t> count_year_end_rows(sql::Connection& db, std::string_view sql, std::string_view tenant_id,
                                          std::string_view fiscal_year_id);

// The tenant's vat_status; nothing when the tenant has no setup row; the
// engine's failure otherwise.
Outcome<std::optional<std::string>> load_tenant_vat_status(sql::Connection& db, std::string_view tenant_id);

// The workpaper view is read with the id as received (a padded id fails
// there and ends the preflight with InvalidDoubleEntry).
Outcome<YearEndPreflight> get_year_end_preflight(sql::Connection& db, const AccessContext& access,
                                                 const std::string& fiscal_year_id,
                                                 YearEndImbalanceScope scope = YearEndImbalanceScope::AllEntries);

// The year's counted entries booked from its start to its end whose debits
// and credits differ; InvalidDoubleEntry on any failure (a sum leaving
// int64 included).
Outcome<std::int64_t> count_unbalanced_entries_within_dates(sql::Connection& db, std::string_view tenant_id,
                                                            const TenantFiscalYear& year);

// A preflight made for the entries outside the year's dates completed with
// the count of those within them: the imbalance check's count and canClose
// as the whole preflight gives them. Nothing for a whole preflight.
Outcome<void> complete_imbalance_check(YearEndPreflight& preflight, std::int64_t unbalanced_within_dates);

// One case that a counted check counts, for the close screen to list and
// open: the row to open (`source_kind`, `source_id`), the document it
// belongs to (a creditor document, or for a WBS draft or debtor the WBS
// document, the id the income view opens it by), and what the user
// recognises it by.
struct YearEndPreflightCase {
  std::string code;
  std::string source_kind;  // "journal_entry", "supplier_payment", "creditor_document", ...
  std::string source_id;
  std::optional<std::string> document_id;
  std::optional<std::string> reference;
  std::optional<std::string> date;
  std::optional<std::int64_t> amount_minor;
  std::string description;  // a short German label

  static constexpr auto decoding() {
    using decode::field;
    using C = YearEndPreflightCase;
    return decode::record<C>("YearEndPreflightCase", decode::UnknownKeys::Reject, field("code", &C::code),
                             field("sourceKind", &C::source_kind), field("sourceId", &C::source_id),
                             field("documentId", &C::document_id), field("reference", &C::reference),
                             field("date", &C::date), field("amountMinor", &C::amount_minor),
                             field("description", &C::description));
  }
};

// Every case of the counted checks, in the checks' order: as many per code
// as the preflight counts. The same rights and year checks as the
// preflight; read-only.
Outcome<std::vector<YearEndPreflightCase>> list_year_end_preflight_cases(sql::Connection& db,
                                                                         const AccessContext& access,
                                                                         const std::string& fiscal_year_id);

}  // namespace vt
