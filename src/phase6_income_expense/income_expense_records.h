// The append-only method records of the income/expense method: one row of
// local_income_expense_method_records per business event, never changed or
// deleted, undone at most once by a reversal record that points to it.
//
// Every function of this folder answers an AccountingError kind and nothing
// else: a failed statement is InvalidDoubleEntry (the default text), never
// the engine's message. Reads and writes bind the access context's tenant
// and, where a record belongs to a year, the method context's fiscal year;
// none of them opens a transaction unless it says so.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "shared/accounting_error.h"
#include "shared/decode.h"
#include "shared/encode_text.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

template <class T>
using MethodOutcome = std::expected<T, AccountingError>;

inline constexpr std::string_view kIncomeExpenseReferenceVersion = "phase6-approved-v1.0";

// One share of a record: the expense account, the creditor document it
// belongs to (if any) and the signed amount (negative for refunds and for
// the old category of a reclassification).
struct IncomeExpenseAllocation {
  std::string category_id;
  std::optional<std::string> document_id;
  std::int64_t amount_minor = 0;

  bool operator==(const IncomeExpenseAllocation&) const = default;

  static constexpr auto decoding() {
    using A = IncomeExpenseAllocation;
    return decode::record<A>("IncomeExpenseAllocation", decode::UnknownKeys::Reject,
                             decode::field("categoryId", &A::category_id), decode::field("documentId", &A::document_id),
                             decode::field("amountMinor", &A::amount_minor));
  }
};

// A stored record as the system reads it and the commands answer it. The
// effects are signed changes: expense, bank, cash (always 0),
// administrative open items, owner clearing.
struct IncomeExpenseMethodRecord {
  std::string record_id;
  std::string reference_case_id;
  std::string record_kind;
  std::int64_t amount_minor = 0;
  std::int64_t expense_effect_minor = 0;
  std::int64_t bank_effect_minor = 0;
  std::int64_t cash_effect_minor = 0;
  std::int64_t administrative_open_item_effect_minor = 0;
  std::int64_t owner_clearing_effect_minor = 0;
  std::optional<std::string> payment_source;
  std::string occurred_on;
  std::string source_record_id;
  std::optional<std::string> payment_id;
  std::optional<std::string> origin_record_id;
  std::optional<std::string> category_account_id;
  std::optional<std::string> payment_account_id;
  std::optional<std::string> clearing_account_id;
  std::optional<std::string> correction_reason;
  std::optional<std::string> reversal_of_record_id;
  std::vector<IncomeExpenseAllocation> allocations;

  bool operator==(const IncomeExpenseMethodRecord&) const = default;

  static constexpr auto decoding() {
    using decode::field;
    using R = IncomeExpenseMethodRecord;
    return decode::record<R>(
        "IncomeExpenseMethodRecord", decode::UnknownKeys::Reject, field("recordId", &R::record_id),
        field("referenceCaseId", &R::reference_case_id), field("recordKind", &R::record_kind),
        field("amountMinor", &R::amount_minor), field("expenseEffectMinor", &R::expense_effect_minor),
        field("bankEffectMinor", &R::bank_effect_minor), field("cashEffectMinor", &R::cash_effect_minor),
        field("administrativeOpenItemEffectMinor", &R::administrative_open_item_effect_minor),
        field("ownerClearingEffectMinor", &R::owner_clearing_effect_minor), field("paymentSource", &R::payment_source),
        field("occurredOn", &R::occurred_on), field("sourceRecordId", &R::source_record_id),
        field("paymentId", &R::payment_id), field("originRecordId", &R::origin_record_id),
        field("categoryAccountId", &R::category_account_id), field("paymentAccountId", &R::payment_account_id),
        field("clearingAccountId", &R::clearing_account_id), field("correctionReason", &R::correction_reason),
        field("reversalOfRecordId", &R::reversal_of_record_id), field("allocations", &R::allocations));
  }
};

// A record before it is stored, as the case engine and the reversal builder
// hand it to insert_income_expense_record: no id, key, creator or time
// stamp, and no cash effect (stored as 0).
struct NewIncomeExpenseRecord {
  std::string occurred_on;
  std::string source_record_id;
  std::vector<IncomeExpenseAllocation> allocations;
  std::optional<std::string> payment_id;
  std::optional<std::string> origin_record_id;
  std::optional<std::string> category_account_id;
  std::optional<std::string> payment_account_id;
  std::optional<std::string> clearing_account_id;
  std::optional<std::string> correction_reason;
  std::optional<std::string> reversal_of_record_id;
  std::string reference_case_id;  // "IE-01" .. "IE-09"; the standalone credit is "IE-05"
  std::string record_kind;
  std::int64_t amount_minor = 0;
  std::int64_t expense_effect_minor = 0;
  std::int64_t bank_effect_minor = 0;
  std::int64_t administrative_open_item_effect_minor = 0;
  std::int64_t owner_clearing_effect_minor = 0;
  std::optional<std::string> payment_source;  // "bank" or "private"

  bool operator==(const NewIncomeExpenseRecord&) const = default;
};

// The list in its stored form: compact, keys categoryId, documentId (null
// when absent), amountMinor; "[]" for none. Nothing when a text is not
// well-formed UTF-8.
std::optional<std::string> write_income_expense_allocations(const std::vector<IncomeExpenseAllocation>& allocations);

// The stored list back: an array of objects (keys in any order, unknown keys
// skipped, documentId may be missing or null, categoryId and amountMinor
// required, a repeated key refused) or of three-element arrays
// [categoryId, documentId, amountMinor]; only blanks, tabs, carriage returns
// and line feeds after it. Nothing when it does not read.
std::optional<std::vector<IncomeExpenseAllocation>> parse_income_expense_allocations(std::string_view text);

// The 20 columns every reader selects, in the record's field order.
inline constexpr std::string_view kIncomeExpenseRecordColumns =
    "record_id,reference_case_id,record_kind,amount_minor,expense_effect_minor,bank_effect_minor,"
    "cash_effect_minor,administrative_open_item_effect_minor,owner_clearing_effect_minor,payment_source,"
    "occurred_on,source_record_id,payment_id,origin_record_id,category_account_id,payment_account_id,"
    "clearing_account_id,correction_reason,reversal_of_record_id,allocations_json";

// The current row of a statement that selected kIncomeExpenseRecordColumns
// from column 0: a column of the wrong type, a NULL in a required column or
// an allocation list that does not read is InvalidDoubleEntry.
MethodOutcome<IncomeExpenseMethodRecord> read_income_expense_record_row(const sql::Statement& st);

// The record of the tenant and the method's fiscal year. No row:
// CrossTenantReference; any other failure: InvalidDoubleEntry.
MethodOutcome<IncomeExpenseMethodRecord> load_income_expense_record(sql::Connection& db, const AccessContext& access,
                                                                    const AccountingMethodContext& method,
                                                                    std::string_view record_id);

// Each id loaded in list order with load_income_expense_record; the first
// failure is the answer and no partial list survives.
MethodOutcome<std::vector<IncomeExpenseMethodRecord>> collect_income_expense_records(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    const std::vector<std::string>& record_ids);

// Every record of the method's fiscal year ORDER BY created_at, record_id,
// read by one statement: the same list collect_income_expense_records gives
// for the ids in that order.
MethodOutcome<std::vector<IncomeExpenseMethodRecord>> list_income_expense_records_of_year(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method);

// The method gate, inside the caller's transaction: the method context's
// year must be the tenant's active year with a profile of version 1, a
// tenant profile and a set-up row (else CrossTenantReference), and the four
// texts must read exactly "income_expense", "CHF", "not_liable" and "open"
// (else UnsupportedAccountingOperation). A failed statement or a NULL:
// InvalidDoubleEntry.
MethodOutcome<void> check_income_expense_method_context(sql::Connection& db, const AccessContext& access,
                                                        const AccountingMethodContext& method);

// The same gate on the year a reversal is filed in, the reversed record's
// own, which need not be the active year (the reversing road has required
// an open active year before): a profile of version 1 of that year with a
// tenant profile and a set-up row (else CrossTenantReference), the four
// texts as above (else UnsupportedAccountingOperation); InvalidDoubleEntry
// as above.
MethodOutcome<void> check_income_expense_reversal_gate(sql::Connection& db, const AccessContext& access,
                                                       const AccountingMethodContext& method);

// The date ("%Y-%m-%d") must lie in the method context's fiscal year, both
// bounds included, and that year must be the tenant's active one
// (FiscalYearAssignmentRequired otherwise, also for a date that does not
// read) and open (AccountingPeriodClosed). A failed statement:
// InvalidDoubleEntry.
MethodOutcome<void> check_income_expense_fiscal_year_date(sql::Connection& db, const AccessContext& access,
                                                          const AccountingMethodContext& method, std::string_view date);

// Whether the method context is valid (profile version 1) and names the
// method income_expense: every operation of the method refuses any other
// context with UnsupportedAccountingOperation before it reads.
bool names_income_expense_method(const AccountingMethodContext& method);

// The kind a Failure of another subsystem carries (InvalidDoubleEntry when
// it carries none).
AccountingError accounting_kind_of(const Failure& failure);

}  // namespace vt

// Records are answered in one pass (the entry view lists a year's records).
template <>
inline constexpr bool vt::decode::answer_written_in_one_pass<vt::IncomeExpenseMethodRecord> = true;
