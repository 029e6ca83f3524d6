#include "phase6_income_expense/income_expense_entry_view.h"

#include <utility>

namespace vt {

namespace {

constexpr AccountingError kStore = AccountingError::InvalidDoubleEntry;

IncomeExpenseCaseField field(std::string key, std::string label, std::string input_type = "native_reference",
                             std::vector<IncomeExpenseCaseOption> options = {}) {
  return IncomeExpenseCaseField{std::move(key), std::move(label), std::move(input_type), true, std::move(options)};
}

}  // namespace

std::vector<IncomeExpenseCaseDescriptor> build_income_expense_case_catalogue(
    std::vector<IncomeExpenseCaseOption> category_options) {
  const auto record = [] { return field("originalRecordId", "Ursprungsdatensatz-ID"); };
  std::vector<IncomeExpenseCaseDescriptor> cases;
  cases.reserve(9);
  cases.push_back(
      {"IE-01", "Direkt bezahlte Ausgabe", {field("documentId", "Beleg-ID"), field("paymentId", "Zahlungs-ID")}});
  cases.push_back({"IE-02", "Administrative Rechnung", {field("documentId", "Beleg-ID")}});
  cases.push_back({"IE-03", "Teilzahlung", {record(), field("paymentId", "Zahlungs-ID")}});
  cases.push_back({"IE-04",
                   "Sammelzahlung",
                   {field("paymentId", "Zahlungs-ID"), field("allocationDocumentIdA", "Beleg-ID Zuordnung A"),
                    field("allocationAmountMinorA", "Betrag Zuordnung A", "money_minor"),
                    field("allocationDocumentIdB", "Beleg-ID Zuordnung B"),
                    field("allocationAmountMinorB", "Betrag Zuordnung B", "money_minor")}});
  cases.push_back({"IE-05", "Administrative Gutschrift", {record(), field("creditId", "Gutschrift-ID")}});
  cases.push_back({"IE-06", "Rückerstattung", {record(), field("refundPaymentId", "Rückerstattungszahlungs-ID")}});
  cases.push_back({"IE-07", "Private Auslage", {field("documentId", "Beleg-ID")}});
  cases.push_back(
      {"IE-08", "Rückzahlung private Auslage", {record(), field("reimbursementPaymentId", "Erstattungszahlungs-ID")}});
  cases.push_back(
      {"IE-09",
       "Kategorieberichtigung",
       {record(), field("correctCategoryAccountId", "Neue Aufwandskonto-ID", "category", std::move(category_options)),
        field("reason", "Korrekturgrund", "text")}});
  return cases;
}

MethodOutcome<std::vector<IncomeExpenseCaseOption>> list_income_expense_category_accounts(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method) {
  auto st = db.prepare(
      "SELECT a.id,a.number||' – '||a.name FROM local_accounting_accounts AS a JOIN account_role_assignments AS x "
      "ON x.tenant_id=a.tenant_id AND x.account_id=a.id AND x.chart_version_id=a.chart_version_id JOIN "
      "account_roles AS r ON r.role_id=x.role_id WHERE a.tenant_id=?1 AND x.fiscal_year_id=?2 AND "
      "r.role_key='expense' AND r.is_active=1 AND a.is_active=1 AND a.is_directly_bookable=1 "
      "ORDER BY a.number,a.id");
  if (!st) return std::unexpected(kStore);
  st->bind_all(access.tenant_id, method.fiscal_year_id);
  std::vector<IncomeExpenseCaseOption> out;
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(kStore);
    if (!*has) return out;
    auto id = sql::text_column(*st, 0);
    auto label = sql::text_column(*st, 1);
    if (!id || !label) return std::unexpected(kStore);
    out.push_back({std::move(*id), std::move(*label)});
  }
}

MethodOutcome<IncomeExpenseEntryViewModel> build_income_expense_entry_view_model(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method) {
  if (auto allowed = check_accounting_permission(access, kPermissionRead); !allowed)
    return std::unexpected(allowed.error());
  if (!names_income_expense_method(method)) return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  if (method.tenant_id != access.tenant_id) return std::unexpected(AccountingError::CrossTenantReference);
  // Never committed: the guard rolls the read back on every path.
  auto transaction = sql::Transaction::begin(db, sql::Transaction::Mode::Deferred);
  if (!transaction) return std::unexpected(kStore);
  if (auto gate = check_income_expense_method_context(db, access, method); !gate) return std::unexpected(gate.error());
  auto options = list_income_expense_category_accounts(db, access, method);
  if (!options) return std::unexpected(options.error());
  auto entries = list_income_expense_records_of_year(db, access, method);
  if (!entries) return std::unexpected(entries.error());
  transaction->rollback();
  return IncomeExpenseEntryViewModel{std::string(kIncomeExpenseReferenceVersion),
                                     build_income_expense_case_catalogue(std::move(*options)), std::move(*entries)};
}

}  // namespace vt
