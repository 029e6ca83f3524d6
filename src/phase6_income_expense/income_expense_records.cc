#include "phase6_income_expense/income_expense_records.h"

#include <utility>

#include "fiscal_years/fiscal_year.h"
#include "shared/json_strict.h"
#include "shared/json_text.h"

namespace vt {

namespace {

constexpr AccountingError kStore = AccountingError::InvalidDoubleEntry;

const std::string& record_select_by_year() {
  static const std::string sql = "SELECT " + std::string(kIncomeExpenseRecordColumns) +
                                 " FROM local_income_expense_method_records WHERE tenant_id=?1 AND fiscal_year_id=?2 "
                                 "AND record_id=?3";
  return sql;
}

const std::string& records_of_year_select() {
  static const std::string sql = "SELECT " + std::string(kIncomeExpenseRecordColumns) +
                                 " FROM local_income_expense_method_records WHERE tenant_id=?1 AND fiscal_year_id=?2 "
                                 "ORDER BY created_at,record_id";
  return sql;
}

// One element of a stored allocation list.
std::optional<IncomeExpenseAllocation> read_allocation(const json::Value& value) {
  IncomeExpenseAllocation out;
  if (const auto* object = value.object()) {
    bool category = false, document = false, amount = false;
    for (std::size_t i = 0; i < object->members.size(); ++i) {
      const auto& member = object->members[i];
      for (std::size_t j = 0; j < i; ++j)
        if (object->members[j].key == member.key) return std::nullopt;
      if (member.key == "categoryId") {
        const auto* text = member.value.string();
        if (!text) return std::nullopt;
        out.category_id = *text;
        category = true;
      } else if (member.key == "documentId") {
        if (member.value.is_null()) {
          out.document_id.reset();
        } else if (const auto* text = member.value.string()) {
          out.document_id = *text;
        } else {
          return std::nullopt;
        }
        document = true;
      } else if (member.key == "amountMinor") {
        const auto* number = std::get_if<std::int64_t>(&member.value.v);
        if (!number) return std::nullopt;
        out.amount_minor = *number;
        amount = true;
      }
    }
    (void)document;
    if (!category || !amount) return std::nullopt;
    return out;
  }
  if (const auto* array = value.array()) {
    if (array->size() != 3) return std::nullopt;
    const json::Value category = json::array_element(*array, 0);
    const json::Value document = json::array_element(*array, 1);
    const json::Value amount = json::array_element(*array, 2);
    const auto* category_text = category.string();
    const auto* number = std::get_if<std::int64_t>(&amount.v);
    if (!category_text || !number) return std::nullopt;
    out.category_id = *category_text;
    if (const auto* text = document.string())
      out.document_id = *text;
    else if (!document.is_null())
      return std::nullopt;
    out.amount_minor = *number;
    return out;
  }
  return std::nullopt;
}

// The list exactly as the insert writes it (compact, keys in the written
// order, strings without escapes, plain integers), read without a tree: the
// entry view reads one list per record. Anything else, nothing: the general
// reader then decides, so both give one answer for every text.
class StoredForm {
 public:
  explicit StoredForm(std::string_view text) : text_(text) {}

  std::optional<std::vector<IncomeExpenseAllocation>> read() {
    std::vector<IncomeExpenseAllocation> out;
    if (!take("[")) return std::nullopt;
    if (take("]")) return at_end() ? std::optional(std::move(out)) : std::nullopt;
    do {
      IncomeExpenseAllocation a;
      std::string_view category, document;
      if (!take(R"({"categoryId":)") || !string(category) || !take(R"(,"documentId":)")) return std::nullopt;
      if (take("null")) {
        a.document_id.reset();
      } else if (string(document)) {
        a.document_id = std::string(document);
      } else {
        return std::nullopt;
      }
      if (!take(R"(,"amountMinor":)") || !integer(a.amount_minor) || !take("}")) return std::nullopt;
      a.category_id = std::string(category);
      out.push_back(std::move(a));
    } while (take(","));
    if (!take("]") || !at_end()) return std::nullopt;
    return out;
  }

 private:
  bool take(std::string_view token) {
    if (!text_.substr(at_).starts_with(token)) return false;
    at_ += token.size();
    return true;
  }
  bool at_end() const { return at_ == text_.size(); }
  // A string without escapes, of well-formed UTF-8 (as the parser requires).
  bool string(std::string_view& into) {
    if (!take("\"")) return false;
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] != '"') {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '\\' || c < 0x20) return false;
      ++at_;
    }
    if (at_ == text_.size()) return false;
    into = text_.substr(start, at_ - start);
    ++at_;
    return json_text::is_valid_utf8(into);
  }
  // An integer without a leading zero, fraction or exponent, within 64 bits.
  bool integer(std::int64_t& into) {
    const bool negative = take("-");
    const std::size_t start = at_;
    std::uint64_t magnitude = 0;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      if (magnitude > (std::uint64_t{1} << 63) / 10) return false;
      magnitude = magnitude * 10 + static_cast<std::uint64_t>(text_[at_] - '0');
      ++at_;
    }
    const std::size_t digits = at_ - start;
    if (digits == 0 || (digits > 1 && text_[start] == '0') || (negative && magnitude == 0)) return false;
    if (magnitude > (negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1)) return false;
    into = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

std::optional<std::string> write_income_expense_allocations(const std::vector<IncomeExpenseAllocation>& allocations) {
  std::string out = "[";
  for (std::size_t i = 0; i < allocations.size(); ++i) {
    const auto& a = allocations[i];
    if (i > 0) out += ',';
    out += "{\"categoryId\":";
    if (!json_text::append_string(out, a.category_id)) return std::nullopt;
    out += ",\"documentId\":";
    if (a.document_id) {
      if (!json_text::append_string(out, *a.document_id)) return std::nullopt;
    } else {
      out += "null";
    }
    out += ",\"amountMinor\":";
    json_text::append_integer(out, a.amount_minor);
    out += '}';
  }
  out += ']';
  return out;
}

std::optional<std::vector<IncomeExpenseAllocation>> parse_income_expense_allocations(std::string_view text) {
  if (auto stored = StoredForm(text).read()) return stored;
  // Only the four JSON blanks may stand after the closing bracket; the
  // parser allows exactly those around a value.
  auto value = json::parse(text);
  if (!value) return std::nullopt;
  const auto* array = value->array();
  if (!array) return std::nullopt;
  std::vector<IncomeExpenseAllocation> out;
  out.reserve(array->size());
  for (std::size_t i = 0; i < array->size(); ++i) {
    auto allocation = i < array->leading.size() ? std::optional<IncomeExpenseAllocation>{}
                                                : read_allocation(array->rest[i - array->leading.size()]);
    if (!allocation) return std::nullopt;
    out.push_back(std::move(*allocation));
  }
  return out;
}

MethodOutcome<IncomeExpenseMethodRecord> read_income_expense_record_row(const sql::Statement& st) {
  IncomeExpenseMethodRecord r;
  auto text = [&](int col, std::string& into) {
    auto v = sql::text_column(st, col);
    if (!v) return false;
    into = std::move(*v);
    return true;
  };
  auto integer = [&](int col, std::int64_t& into) {
    auto v = sql::integer_column(st, col);
    if (!v) return false;
    into = *v;
    return true;
  };
  auto optional = [&](int col, std::optional<std::string>& into) {
    auto v = sql::nullable_text_column(st, col);
    if (!v) return false;
    into = std::move(*v);
    return true;
  };
  if (!text(0, r.record_id) || !text(1, r.reference_case_id) || !text(2, r.record_kind) ||
      !integer(3, r.amount_minor) || !integer(4, r.expense_effect_minor) || !integer(5, r.bank_effect_minor) ||
      !integer(6, r.cash_effect_minor) || !integer(7, r.administrative_open_item_effect_minor) ||
      !integer(8, r.owner_clearing_effect_minor) || !optional(9, r.payment_source) || !text(10, r.occurred_on) ||
      !text(11, r.source_record_id) || !optional(12, r.payment_id) || !optional(13, r.origin_record_id) ||
      !optional(14, r.category_account_id) || !optional(15, r.payment_account_id) ||
      !optional(16, r.clearing_account_id) || !optional(17, r.correction_reason) ||
      !optional(18, r.reversal_of_record_id))
    return std::unexpected(kStore);
  auto allocations_text = sql::text_view_column(st, 19);
  if (!allocations_text) return std::unexpected(kStore);
  auto allocations = parse_income_expense_allocations(*allocations_text);
  if (!allocations) return std::unexpected(kStore);
  r.allocations = std::move(*allocations);
  return r;
}

MethodOutcome<IncomeExpenseMethodRecord> load_income_expense_record(sql::Connection& db, const AccessContext& access,
                                                                    const AccountingMethodContext& method,
                                                                    std::string_view record_id) {
  auto st = db.prepare(record_select_by_year());
  if (!st) return std::unexpected(kStore);
  st->bind_all(access.tenant_id, method.fiscal_year_id, record_id);
  auto has = st->step();
  if (!has) return std::unexpected(kStore);
  if (!*has) return std::unexpected(AccountingError::CrossTenantReference);
  return read_income_expense_record_row(*st);
}

MethodOutcome<std::vector<IncomeExpenseMethodRecord>> collect_income_expense_records(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method,
    const std::vector<std::string>& record_ids) {
  std::vector<IncomeExpenseMethodRecord> out;
  out.reserve(record_ids.size());
  for (const auto& id : record_ids) {
    auto record = load_income_expense_record(db, access, method, id);
    if (!record) return std::unexpected(record.error());
    out.push_back(std::move(*record));
  }
  return out;
}

MethodOutcome<std::vector<IncomeExpenseMethodRecord>> list_income_expense_records_of_year(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method) {
  auto st = db.prepare(records_of_year_select());
  if (!st) return std::unexpected(kStore);
  st->bind_all(access.tenant_id, method.fiscal_year_id);
  std::vector<IncomeExpenseMethodRecord> out;
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(kStore);
    if (!*has) return out;
    auto record = read_income_expense_record_row(*st);
    if (!record) return std::unexpected(record.error());
    out.push_back(std::move(*record));
  }
}

namespace {

// The gate's one row for the tenant and the context's year; `active_only`
// joins the tenant's active year.
MethodOutcome<void> check_method_gate(sql::Connection& db, const AccessContext& access,
                                      const AccountingMethodContext& method, bool active_only) {
  auto st = db.prepare(
      active_only
          ? "SELECT ap.accounting_method,t.base_currency,s.vat_status,f.status FROM local_accounting_profiles ap "
            "JOIN local_tenant_profiles t ON t.tenant_id=ap.tenant_id JOIN local_tenant_setup s ON "
            "s.tenant_id=ap.tenant_id JOIN local_tenant_fiscal_years f ON f.tenant_id=ap.tenant_id AND "
            "f.fiscal_year_id=ap.fiscal_year_id JOIN local_active_fiscal_years a ON a.tenant_id=ap.tenant_id AND "
            "a.fiscal_year_id=ap.fiscal_year_id WHERE ap.tenant_id=?1 AND ap.fiscal_year_id=?2 AND ap.profile_version=1"
          : "SELECT ap.accounting_method,t.base_currency,s.vat_status,f.status FROM local_accounting_profiles ap "
            "JOIN local_tenant_profiles t ON t.tenant_id=ap.tenant_id JOIN local_tenant_setup s ON "
            "s.tenant_id=ap.tenant_id JOIN local_tenant_fiscal_years f ON f.tenant_id=ap.tenant_id AND "
            "f.fiscal_year_id=ap.fiscal_year_id WHERE ap.tenant_id=?1 AND ap.fiscal_year_id=?2 AND "
            "ap.profile_version=1");
  if (!st) return std::unexpected(kStore);
  st->bind_all(access.tenant_id, method.fiscal_year_id);
  auto has = st->step();
  if (!has) return std::unexpected(kStore);
  if (!*has) return std::unexpected(AccountingError::CrossTenantReference);
  auto accounting_method = sql::text_column(*st, 0);
  auto currency = sql::text_column(*st, 1);
  auto vat_status = sql::text_column(*st, 2);
  auto status = sql::text_column(*st, 3);
  if (!accounting_method || !currency || !vat_status || !status) return std::unexpected(kStore);
  if (*accounting_method != "income_expense" || *currency != "CHF" || *vat_status != "not_liable" || *status != "open")
    return std::unexpected(AccountingError::UnsupportedAccountingOperation);
  return {};
}

}  // namespace

MethodOutcome<void> check_income_expense_method_context(sql::Connection& db, const AccessContext& access,
                                                        const AccountingMethodContext& method) {
  return check_method_gate(db, access, method, true);
}

MethodOutcome<void> check_income_expense_reversal_gate(sql::Connection& db, const AccessContext& access,
                                                       const AccountingMethodContext& method) {
  return check_method_gate(db, access, method, false);
}

MethodOutcome<void> check_income_expense_fiscal_year_date(sql::Connection& db, const AccessContext& access,
                                                          const AccountingMethodContext& method,
                                                          std::string_view date) {
  auto st = db.prepare(
      "SELECT f.status,f.starts_on,f.ends_on FROM local_tenant_fiscal_years f JOIN local_active_fiscal_years a ON "
      "a.tenant_id=f.tenant_id AND a.fiscal_year_id=f.fiscal_year_id WHERE a.tenant_id=?1 AND a.fiscal_year_id=?2");
  if (!st) return std::unexpected(kStore);
  st->bind_all(access.tenant_id, method.fiscal_year_id);
  auto has = st->step();
  if (!has) return std::unexpected(kStore);
  if (!*has) return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  auto status = sql::text_column(*st, 0);
  auto starts_on = sql::text_column(*st, 1);
  auto ends_on = sql::text_column(*st, 2);
  if (!status || !starts_on || !ends_on) return std::unexpected(kStore);
  if (*status != "open") return std::unexpected(AccountingError::AccountingPeriodClosed);
  const auto day = parse_calendar_date(date);
  const auto first = parse_calendar_date(*starts_on);
  const auto last = parse_calendar_date(*ends_on);
  if (!day || !first || !last || *day < *first || *day > *last)
    return std::unexpected(AccountingError::FiscalYearAssignmentRequired);
  return {};
}

bool names_income_expense_method(const AccountingMethodContext& method) {
  return method.profile_version == kAccountingProfileVersion && method.method == AccountingMethod::IncomeExpense;
}

AccountingError accounting_kind_of(const Failure& failure) {
  return failure.accounting.value_or(AccountingError::InvalidDoubleEntry);
}

}  // namespace vt
