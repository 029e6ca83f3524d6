// The entry view of the income/expense method: the reference version, the
// catalogue of the cases a user could enter with their input fields (the
// category field offering the year's expense accounts), and every method
// record of the active fiscal year in the order of recording. It only reads,
// inside a transaction it always rolls back.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_income_expense/income_expense_records.h"
#include "shared/decode.h"
#include "shared/encode_text.h"
#include "shared/sqlite.h"

namespace vt {

struct IncomeExpenseCaseOption {
  std::string value;  // the account id
  std::string label;  // number, " – ", name
  static constexpr auto decoding() {
    using O = IncomeExpenseCaseOption;
    return decode::record<O>("IncomeExpenseCaseOption", decode::UnknownKeys::Reject, decode::field("value", &O::value),
                             decode::field("label", &O::label));
  }
};

struct IncomeExpenseCaseField {
  std::string key;
  std::string label;
  std::string input_type;  // "native_reference", "money_minor", "category", "text"
  bool required = true;
  std::vector<IncomeExpenseCaseOption> options;
  static constexpr auto decoding() {
    using F = IncomeExpenseCaseField;
    return decode::record<F>("IncomeExpenseCaseField", decode::UnknownKeys::Reject, decode::field("key", &F::key),
                             decode::field("label", &F::label), decode::field("inputType", &F::input_type),
                             decode::field("required", &F::required), decode::field("options", &F::options));
  }
};

struct IncomeExpenseCaseDescriptor {
  std::string reference_case_id;
  std::string label;
  std::vector<IncomeExpenseCaseField> fields;
  static constexpr auto decoding() {
    using D = IncomeExpenseCaseDescriptor;
    return decode::record<D>("IncomeExpenseCaseDescriptor", decode::UnknownKeys::Reject,
                             decode::field("referenceCaseId", &D::reference_case_id), decode::field("label", &D::label),
                             decode::field("fields", &D::fields));
  }
};

struct IncomeExpenseEntryViewModel {
  std::string reference_version;
  std::vector<IncomeExpenseCaseDescriptor> cases;
  std::vector<IncomeExpenseMethodRecord> entries;
  static constexpr auto decoding() {
    using V = IncomeExpenseEntryViewModel;
    return decode::record<V>("IncomeExpenseEntryViewModel", decode::UnknownKeys::Reject,
                             decode::field("referenceVersion", &V::reference_version),
                             decode::field("cases", &V::cases), decode::field("entries", &V::entries));
  }
};

// The nine descriptors IE-01 to IE-09 (none for the standalone credit), every
// field required; only the IE-09 field `correctCategoryAccountId` carries
// options: the ones given, in their order. It reads nothing and cannot fail.
std::vector<IncomeExpenseCaseDescriptor> build_income_expense_case_catalogue(
    std::vector<IncomeExpenseCaseOption> category_options);

// The expense accounts of the method's fiscal year as options: active,
// directly bookable, with an active role 'expense' assigned in the year
// under the account's own chart version, ordered by number as text, then
// id. A failure: InvalidDoubleEntry.
MethodOutcome<std::vector<IncomeExpenseCaseOption>> list_income_expense_category_accounts(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method);

// Read permission, method context of income_expense and of the tenant, then
// between BEGIN DEFERRED and ROLLBACK: the method gate, the category
// accounts and the year's records (one ordered statement).
MethodOutcome<IncomeExpenseEntryViewModel> build_income_expense_entry_view_model(sql::Connection& db,
                                                                                 const AccessContext& access,
                                                                                 const AccountingMethodContext& method);

}  // namespace vt

// The view and a record are answered as compact JSON written in one pass
// (keys in the declared order, null for absent values): a year holds
// thousands of records.
template <>
inline constexpr bool vt::decode::answer_written_in_one_pass<vt::IncomeExpenseEntryViewModel> = true;
