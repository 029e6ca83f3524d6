#include "payments/open_item_worklist.h"

#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <chrono>
#include <utility>

#include "shared/text_rules.h"
#include "fiscal_years/fiscal_year.h"
#include "creditor_records/open_balances.h"
#include "creditor_records/record_readers.h"
#include "shared/money.h"
#include "shared/time.h"

namespace vt {

namespace {

constexpr std::pair<SupplierOpenItemStatus, std::string_view> kStatuses[] = {
    {SupplierOpenItemStatus::Open, "open"},
    {SupplierOpenItemStatus::Partial, "partial"},
    {SupplierOpenItemStatus::Settled, "settled"},
    {SupplierOpenItemStatus::Reversed, "reversed"},
};

// Lower-cases one run of valid UTF-8.
void append_lower(std::string& out, std::string_view run) {
  if (run.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strFromUTF8(nullptr, 0, &length, run.data(), static_cast<int32_t>(run.size()), &status);
  status = U_ZERO_ERROR;
  std::u16string wide(static_cast<std::size_t>(length), u'\0');
  u_strFromUTF8(wide.data(), length, nullptr, run.data(), static_cast<int32_t>(run.size()), &status);
  if (U_FAILURE(status)) {
    out.append(run);
    return;
  }
  status = U_ZERO_ERROR;
  int32_t lower_length = u_strToLower(nullptr, 0, wide.data(), length, "", &status);
  status = U_ZERO_ERROR;
  std::u16string lower(static_cast<std::size_t>(lower_length), u'\0');
  u_strToLower(lower.data(), lower_length, wide.data(), length, "", &status);
  if (U_FAILURE(status)) {
    out.append(run);
    return;
  }
  status = U_ZERO_ERROR;
  int32_t utf8_length = 0;
  u_strToUTF8(nullptr, 0, &utf8_length, lower.data(), lower_length, &status);
  status = U_ZERO_ERROR;
  std::string utf8(static_cast<std::size_t>(utf8_length), '\0');
  u_strToUTF8(utf8.data(), utf8_length, nullptr, lower.data(), lower_length, &status);
  if (U_FAILURE(status)) {
    out.append(run);
    return;
  }
  out += utf8;
}

std::chrono::sys_days days_of(const std::chrono::year_month_day& date) { return std::chrono::sys_days(date); }

struct Candidate {
  SupplierOpenItemRow row;
  std::string document_status;
  std::int64_t realized_payments = 0;
  std::int64_t realized_credits = 0;
};

sql::Result<Candidate> read_candidate(const sql::Statement& st) {
  Candidate c;
  std::string* texts[] = {&c.row.open_item_id, &c.row.document_id, &c.row.supplier_contact_id, &c.row.supplier_name,
                          &c.row.invoice_number, &c.document_status};
  for (int i = 0; i < 6; ++i) {
    auto value = sql::text_column(st, i);
    if (!value) return std::unexpected(value.error());
    *texts[i] = std::move(*value);
  }
  std::optional<std::string>* optionals[] = {&c.row.archived_at, &c.row.due_date, &c.row.planned_payment_date};
  for (int i = 0; i < 3; ++i) {
    auto value = sql::nullable_text_column(st, 6 + i);
    if (!value) return std::unexpected(value.error());
    *optionals[i] = std::move(*value);
  }
  std::int64_t* integers[] = {&c.row.total_minor, &c.realized_payments, &c.realized_credits};
  for (int i = 0; i < 3; ++i) {
    auto value = sql::integer_column(st, 9 + i);
    if (!value) return std::unexpected(value.error());
    *integers[i] = *value;
  }
  return c;
}

Failure too_large_to_sum() { return Failure::refused(kStoredAmountTooLargeToSum); }

bool add_to(std::int64_t& sum, std::int64_t amount) {
  auto next = checked_add(sum, amount);
  if (!next) return false;
  sum = *next;
  return true;
}

}  // namespace

bool is_sum_overflow(const sql::Error& error) { return error.message == "integer overflow"; }

std::string_view supplier_open_item_status_text(SupplierOpenItemStatus status) {
  for (const auto& [s, text] : kStatuses)
    if (s == status) return text;
  return "open";
}

std::optional<SupplierOpenItemStatus> supplier_open_item_status_from_text(std::string_view text) {
  for (const auto& [s, t] : kStatuses)
    if (t == text) return s;
  return std::nullopt;
}

std::string_view open_item_due_indicator_text(OpenItemDueIndicator indicator) {
  switch (indicator) {
    case OpenItemDueIndicator::Overdue: return "overdue";
    case OpenItemDueIndicator::Within7Days: return "within_7_days";
    case OpenItemDueIndicator::Within30Days: return "within_30_days";
    case OpenItemDueIndicator::Later: return "later";
    case OpenItemDueIndicator::None: return "none";
  }
  return "none";
}

std::string unicode_lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Valid runs are lower-cased; a byte that starts no valid sequence is kept.
  std::size_t run_start = 0;
  int32_t i = 0;
  const auto size = static_cast<int32_t>(text.size());
  while (i < size) {
    const int32_t at = i;
    UChar32 c;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, size, c);
    if (c < 0) {
      append_lower(out, text.substr(run_start, static_cast<std::size_t>(at) - run_start));
      out.append(text.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(i - at)));
      run_start = static_cast<std::size_t>(i);
    }
  }
  append_lower(out, text.substr(run_start));
  return out;
}

SupplierOpenItemStatus open_item_status(bool document_reversed, std::int64_t open_minor, std::int64_t total_minor) {
  if (document_reversed) return SupplierOpenItemStatus::Reversed;
  if (open_minor < 1) return SupplierOpenItemStatus::Settled;
  if (open_minor < total_minor) return SupplierOpenItemStatus::Partial;
  return SupplierOpenItemStatus::Open;
}

OpenItemDueIndicator open_item_due_indicator(SupplierOpenItemStatus status, const std::optional<std::string>& due_date,
                                             std::string_view today) {
  if (status == SupplierOpenItemStatus::Settled || status == SupplierOpenItemStatus::Reversed || !due_date)
    return OpenItemDueIndicator::None;
  const auto due = parse_calendar_date(*due_date);
  const auto now = parse_calendar_date(today);
  if (!due || !now) return OpenItemDueIndicator::None;
  const auto due_day = days_of(*due);
  const auto today_day = days_of(*now);
  if (due_day < today_day) return OpenItemDueIndicator::Overdue;
  if (due_day <= today_day + std::chrono::days(7)) return OpenItemDueIndicator::Within7Days;
  if (due_day <= today_day + std::chrono::days(30)) return OpenItemDueIndicator::Within30Days;
  return OpenItemDueIndicator::Later;
}

bool open_item_matches_query(const SupplierOpenItemRow& row, std::string_view query) {
  const std::string needle = unicode_lower(trim_unicode_white_space(query));
  if (needle.empty()) return true;
  std::string haystack = row.supplier_name;
  haystack += ' ';
  haystack += row.invoice_number;
  haystack += ' ';
  haystack += row.open_item_id;
  haystack += ' ';
  haystack += supplier_open_item_status_text(row.status);
  return unicode_lower(haystack).find(needle) != std::string::npos;
}

Outcome<SupplierOpenItemWorklist> list_supplier_open_items(sql::Connection& db, std::string_view tenant_id,
                                                           std::string_view fiscal_year_id,
                                                           const SupplierOpenItemWorklistFilter& filter,
                                                           std::string_view today) {
  if (!parse_calendar_date(today)) return std::unexpected("Ungültiges Tagesdatum: " + std::string(today));
  bool requested[4] = {true, true, true, false};
  if (filter.statuses && !filter.statuses->empty()) {
    for (bool& r : requested) r = false;
    for (auto status : *filter.statuses) requested[static_cast<std::size_t>(status)] = true;
  }
  const std::string query = filter.query.value_or("");

  auto st = db.prepare(
      "SELECT item.open_item_id, item.document_id, item.supplier_contact_id, "
      "COALESCE(item.supplier_display_name, document.supplier_display_name, contact.display_name) AS supplier_name, "
      "document.invoice_number, document.document_status, document.archived_at, item.due_date, "
      "document.planned_payment_date, item.original_amount_minor, " +
      realized_allocation_sums_sql() +
      " FROM local_supplier_open_items AS item "
      "JOIN local_creditor_documents AS document ON document.document_id = item.document_id "
      "AND document.tenant_id = item.tenant_id "
      "JOIN local_contacts AS contact ON contact.contact_id = item.supplier_contact_id "
      "AND contact.tenant_id = item.tenant_id "
      "WHERE item.tenant_id = ?1 AND item.fiscal_year_id = ?2 "
      "ORDER BY item.due_date IS NULL, item.due_date, supplier_name, item.open_item_id");
  if (!st) return std::unexpected(st.error());
  st->bind_all(tenant_id, fiscal_year_id);

  SupplierOpenItemWorklist out;
  while (true) {
    auto has = st->step();
    if (!has) return std::unexpected(is_sum_overflow(has.error()) ? too_large_to_sum() : Failure(has.error()));
    if (!*has) break;
    auto candidate = read_candidate(*st);
    if (!candidate) return std::unexpected(candidate.error());
    auto& row = candidate->row;
    const bool reversed = candidate->document_status == "reversed";
    if (reversed) {
      row.open_minor = 0;
    } else {
      auto open = open_amount_after(row.total_minor, candidate->realized_payments, candidate->realized_credits);
      if (!open) return std::unexpected(too_large_to_sum());
      row.open_minor = *open;
    }
    row.status = open_item_status(reversed, row.open_minor, row.total_minor);
    if (!requested[static_cast<std::size_t>(row.status)]) continue;
    row.due_indicator = open_item_due_indicator(row.status, row.due_date, today);
    if (!open_item_matches_query(row, query)) continue;
    auto paid = checked_sub(row.total_minor, row.open_minor);
    if (!paid) return std::unexpected(too_large_to_sum());
    row.paid_minor = *paid > 0 ? *paid : 0;
    if (row.status == SupplierOpenItemStatus::Open || row.status == SupplierOpenItemStatus::Partial) {
      auto& s = out.summary;
      bool ok = add_to(s.open_minor, row.open_minor);
      if (row.due_indicator == OpenItemDueIndicator::Overdue) ok = ok && add_to(s.overdue_minor, row.open_minor);
      if (row.due_indicator == OpenItemDueIndicator::Within7Days)
        ok = ok && add_to(s.due_within_7_days_minor, row.open_minor);
      if (row.due_indicator == OpenItemDueIndicator::Within30Days)
        ok = ok && add_to(s.due_within_30_days_minor, row.open_minor);
      if (!ok) return std::unexpected(too_large_to_sum());
    }
    out.items.push_back(std::move(row));
  }
  return out;
}

Outcome<SupplierOpenItemWorklist> get_local_supplier_open_items(Session& session,
                                                                SupplierOpenItemWorklistFilter filter) {
  const std::string today = local_date_text();
  if (auto allowed = check_accounting_permission(session.access, kPermissionRead); !allowed)
    return std::unexpected(allowed.error());
  auto list = list_supplier_open_items(session.db(), session.tenant_id(), session.year().fiscal_year_id, filter, today);
  if (!list) {
    if (list.error().text == kStoredAmountTooLargeToSum) return std::unexpected(std::move(list.error()));
    return std::unexpected(AccountingError::InvalidDoubleEntry);
  }
  return std::move(*list);
}

}  // namespace vt
