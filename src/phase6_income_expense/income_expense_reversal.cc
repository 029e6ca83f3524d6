#include "phase6_income_expense/income_expense_reversal.h"

#include <utility>

#include "shared/text_rules.h"
#include "fiscal_years/counter_booking_day.h"
#include "phase6_income_expense/income_expense_recording.h"
#include "shared/money.h"
#include "shared/time.h"

namespace vt {

namespace {

constexpr AccountingError kStore = AccountingError::InvalidDoubleEntry;
constexpr AccountingError kNotReversible = AccountingError::DocumentNotReversible;

bool is_reversible_case(std::string_view case_id) {
  for (std::string_view c : {"IE-01", "IE-02", "IE-03", "IE-04", "IE-05", "IE-06", "IE-07", "IE-08", "IE-09"})
    if (c == case_id) return true;
  return false;
}

template <class... A>
MethodOutcome<bool> exists(sql::Connection& db, std::string_view sql_text, A&&... args) {
  auto value = sql::query_int64(db, sql_text, std::forward<A>(args)...);
  if (!value) return std::unexpected(kStore);
  return *value != 0;
}

MethodOutcome<std::int64_t> negated(std::int64_t amount) {
  auto value = checked_neg(amount);
  if (!value) return std::unexpected(kStore);
  return *value;
}

}  // namespace

MethodOutcome<IncomeExpenseMethodRecord> load_income_expense_record_by_id(sql::Connection& db,
                                                                          std::string_view tenant_id,
                                                                          std::string_view record_id) {
  static const std::string sql = "SELECT " + std::string(kIncomeExpenseRecordColumns) +
                                 " FROM local_income_expense_method_records WHERE tenant_id=?1 AND record_id=?2";
  auto st = db.prepare(sql);
  if (!st) return std::unexpected(kStore);
  st->bind_all(tenant_id, record_id);
  auto has = st->step();
  if (!has) return std::unexpected(kStore);
  if (!*has) return std::unexpected(AccountingError::CrossTenantReference);
  return read_income_expense_record_row(*st);
}

MethodOutcome<bool> has_live_income_expense_refund(sql::Connection& db, std::string_view tenant_id,
                                                   std::string_view record_id) {
  return exists(db,
                "SELECT EXISTS(SELECT 1 FROM local_income_expense_method_records AS refund WHERE refund.tenant_id=?1 "
                "AND refund.reference_case_id='IE-06' AND refund.origin_record_id=?2 AND "
                "refund.reversal_of_record_id IS NULL AND NOT EXISTS(SELECT 1 FROM "
                "local_income_expense_method_records AS reversal WHERE reversal.tenant_id=refund.tenant_id AND "
                "reversal.reversal_of_record_id=refund.record_id))",
                tenant_id, record_id);
}

MethodOutcome<bool> has_live_credit_refund_allocation(sql::Connection& db, std::string_view tenant_id,
                                                      std::string_view supplier_credit_id) {
  return exists(db,
                "SELECT EXISTS(SELECT 1 FROM local_credit_refund_allocations AS allocation JOIN "
                "local_income_expense_method_records AS refund ON refund.tenant_id=allocation.tenant_id AND "
                "refund.payment_id=allocation.refund_payment_id WHERE allocation.tenant_id=?1 AND "
                "allocation.supplier_credit_id=?2 AND allocation.voided_at IS NULL AND "
                "refund.reference_case_id='IE-06' AND refund.reversal_of_record_id IS NULL AND NOT EXISTS(SELECT 1 "
                "FROM local_income_expense_method_records AS reversal WHERE reversal.tenant_id=refund.tenant_id AND "
                "reversal.reversal_of_record_id=refund.record_id))",
                tenant_id, supplier_credit_id);
}

std::optional<std::vector<IncomeExpenseAllocation>> negate_income_expense_allocations(
    const std::vector<IncomeExpenseAllocation>& allocations) {
  std::vector<IncomeExpenseAllocation> out = allocations;
  for (auto& a : out) {
    auto negated = checked_neg(a.amount_minor);
    if (!negated) return std::nullopt;
    a.amount_minor = *negated;
  }
  return out;
}

MethodOutcome<IncomeExpenseMethodRecord> reverse_income_expense_record(sql::Connection& db, const AccessContext& access,
                                                                       const AccountingMethodContext& method,
                                                                       std::string_view record_id,
                                                                       std::string_view reason,
                                                                       std::string_view reversal_date) {
  const std::string trimmed(trim_unicode_white_space(reason));
  if (trimmed.empty()) return std::unexpected(kNotReversible);
  auto original = load_income_expense_record_by_id(db, access.tenant_id, record_id);
  if (!original) return std::unexpected(original.error());
  if (original->reversal_of_record_id) return std::unexpected(kNotReversible);
  const std::string key = "reversal:" + original->record_id;
  auto reversed = exists(db,
                         "SELECT EXISTS(SELECT 1 FROM local_income_expense_method_records WHERE tenant_id=?1 AND "
                         "reversal_of_record_id=?2)",
                         access.tenant_id, original->record_id);
  if (!reversed) return std::unexpected(reversed.error());
  if (*reversed) return std::unexpected(kNotReversible);
  const std::string& case_id = original->reference_case_id;
  if (case_id.size() != 5) return std::unexpected(kNotReversible);
  // A paid expense stays while a live refund draws on it, a credit while a
  // live refund drew on the credit; reversing that refund first frees them.
  if (case_id == "IE-01" || case_id == "IE-03") {
    auto refunded = has_live_income_expense_refund(db, access.tenant_id, original->record_id);
    if (!refunded) return std::unexpected(refunded.error());
    if (*refunded) return std::unexpected(kNotReversible);
  }
  if (case_id == "IE-05") {
    auto refunded = has_live_credit_refund_allocation(db, access.tenant_id, original->source_record_id);
    if (!refunded) return std::unexpected(refunded.error());
    if (*refunded) return std::unexpected(kNotReversible);
  }
  if (!is_reversible_case(case_id)) return std::unexpected(kNotReversible);

  auto expense = negated(original->expense_effect_minor);
  auto bank = negated(original->bank_effect_minor);
  auto open_item = negated(original->administrative_open_item_effect_minor);
  auto owner_clearing = negated(original->owner_clearing_effect_minor);
  auto allocations = negate_income_expense_allocations(original->allocations);
  if (!expense || !bank || !open_item || !owner_clearing || !allocations) return std::unexpected(kStore);

  NewIncomeExpenseRecord reversal;
  reversal.occurred_on = std::string(reversal_date);
  reversal.source_record_id = original->source_record_id;
  reversal.allocations = std::move(*allocations);
  reversal.payment_id = original->payment_id;
  reversal.origin_record_id = original->record_id;
  reversal.category_account_id = original->category_account_id;
  reversal.payment_account_id = original->payment_account_id;
  reversal.clearing_account_id = original->clearing_account_id;
  reversal.correction_reason = trimmed;
  reversal.reversal_of_record_id = original->record_id;
  reversal.reference_case_id = case_id;
  reversal.record_kind = "reversal";
  reversal.amount_minor = original->amount_minor;
  reversal.expense_effect_minor = *expense;
  reversal.bank_effect_minor = *bank;
  reversal.administrative_open_item_effect_minor = *open_item;
  reversal.owner_clearing_effect_minor = *owner_clearing;
  return insert_income_expense_record(db, access, method, reversal, key, rfc3339_millis_utc());
}

MethodOutcome<IncomeExpenseReversalDay> income_expense_reversal_day(sql::Connection& db, const AccessContext& access,
                                                                    std::string_view record_id,
                                                                    std::string_view today) {
  auto found = db.prepare(
      "SELECT fiscal_year_id,occurred_on FROM local_income_expense_method_records WHERE tenant_id=?1 AND "
      "record_id=?2");
  if (!found) return std::unexpected(kStore);
  found->bind_all(access.tenant_id, record_id);
  auto has_record = found->step();
  if (!has_record) return std::unexpected(kStore);
  if (!*has_record) return std::unexpected(AccountingError::CrossTenantReference);
  auto year_id = sql::text_column(*found, 0);
  auto occurred_on = sql::text_column(*found, 1);
  if (!year_id || !occurred_on) return std::unexpected(kStore);
  auto day = counter_booking_day(db, access.tenant_id, *year_id, *occurred_on, today);
  if (!day) return std::unexpected(accounting_kind_of(day.error()));
  AccountingMethodContext method{access.tenant_id, std::move(*year_id), kAccountingProfileVersion,
                                 AccountingMethod::IncomeExpense};
  // A year without a profile of the method keeps no books on it.
  if (auto gate = check_income_expense_reversal_gate(db, access, method); !gate)
    return std::unexpected(gate.error() == AccountingError::CrossTenantReference
                               ? AccountingError::UnsupportedAccountingOperation
                               : gate.error());
  return IncomeExpenseReversalDay{std::move(method), std::move(day->date)};
}

MethodOutcome<IncomeExpenseMethodRecord> reverse_native_income_expense_record(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    const IncomeExpenseReversalRequest& request) {
  if (auto allowed = check_accounting_permission(access, kPermissionBook); !allowed)
    return std::unexpected(allowed.error());
  if (!names_income_expense_method(method)) return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  // As every operation of the method: a context of another tenant is refused
  // before anything is read.
  if (method.tenant_id != access.tenant_id) return std::unexpected(AccountingError::CrossTenantReference);
  if (trim_unicode_white_space(request.reason).empty()) return std::unexpected(kNotReversible);
  auto transaction = sql::Transaction::begin(db, sql::Transaction::Mode::Immediate);
  if (!transaction) return std::unexpected(kStore);
  if (auto gate = check_income_expense_method_context(db, access, method); !gate) return std::unexpected(gate.error());
  auto day = income_expense_reversal_day(db, access, request.original_record_id, utc_date_text(now()));
  if (!day) return std::unexpected(day.error());
  auto reversal = reverse_income_expense_record(db, access, day->method, request.original_record_id,
                                                trim_unicode_white_space(request.reason), day->date);
  if (!reversal) return std::unexpected(reversal.error());
  if (!transaction->commit()) return std::unexpected(kStore);
  return reversal;
}

}  // namespace vt
