// The worklist of supplier open items of the active fiscal year: each item
// with its supplier, invoice, dates, total, paid and realized open amount, a
// status and a due indicator against today, plus the open amounts by due
// bucket. Built by one statement over the open items, their documents and
// suppliers with the realized rule of open_balances.h.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/session.h"
#include "shared/failure.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/sqlite.h"

namespace vt {


enum class SupplierOpenItemStatus : std::uint8_t { Open, Partial, Settled, Reversed };
// "open", "partial", "settled", "reversed".
std::string_view supplier_open_item_status_text(SupplierOpenItemStatus status);
std::optional<SupplierOpenItemStatus> supplier_open_item_status_from_text(std::string_view text);

// "overdue", "within_7_days", "within_30_days", "later", "none".
enum class OpenItemDueIndicator : std::uint8_t { Overdue, Within7Days, Within30Days, Later, None };
std::string_view open_item_due_indicator_text(OpenItemDueIndicator indicator);

struct SupplierOpenItemWorklistFilter {
  std::optional<std::string> query;
  // Missing, null or empty: open, partial and settled.
  std::optional<std::vector<SupplierOpenItemStatus>> statuses;

  static constexpr auto decoding() {
    return decode::record<SupplierOpenItemWorklistFilter>(
        "SupplierOpenItemWorklistFilter", decode::UnknownKeys::Reject,
        decode::field("query", &SupplierOpenItemWorklistFilter::query),
        decode::field("statuses", &SupplierOpenItemWorklistFilter::statuses));
  }
};

struct SupplierOpenItemRow {
  std::string open_item_id;
  std::string document_id;
  std::string supplier_contact_id;
  std::string supplier_name;
  std::optional<std::string> internal_number;  // always none
  std::string invoice_number;
  std::optional<std::string> archived_at;
  SupplierOpenItemStatus status = SupplierOpenItemStatus::Open;
  std::optional<std::string> due_date;
  std::optional<std::string> planned_payment_date;
  OpenItemDueIndicator due_indicator = OpenItemDueIndicator::None;
  std::int64_t total_minor = 0;
  std::int64_t paid_minor = 0;
  std::int64_t open_minor = 0;

  static constexpr auto decoding() {
    using decode::field;
    using R = SupplierOpenItemRow;
    return decode::record<R>(
        "SupplierOpenItemRow", decode::UnknownKeys::Reject, field("openItemId", &R::open_item_id),
        field("documentId", &R::document_id), field("supplierContactId", &R::supplier_contact_id),
        field("supplierName", &R::supplier_name), field("internalNumber", &R::internal_number),
        field("invoiceNumber", &R::invoice_number), field("archivedAt", &R::archived_at), field("status", &R::status),
        field("dueDate", &R::due_date), field("plannedPaymentDate", &R::planned_payment_date),
        field("dueIndicator", &R::due_indicator), field("totalMinor", &R::total_minor),
        field("paidMinor", &R::paid_minor), field("openMinor", &R::open_minor));
  }
};

// Sums of openMinor over the listed open and partial rows.
struct SupplierOpenItemSummary {
  std::int64_t open_minor = 0;
  std::int64_t overdue_minor = 0;
  std::int64_t due_within_7_days_minor = 0;
  std::int64_t due_within_30_days_minor = 0;

  static constexpr auto decoding() {
    using decode::field;
    using S = SupplierOpenItemSummary;
    return decode::record<S>("SupplierOpenItemSummary", decode::UnknownKeys::Reject,
                             field("openMinor", &S::open_minor), field("overdueMinor", &S::overdue_minor),
                             field("dueWithin7DaysMinor", &S::due_within_7_days_minor),
                             field("dueWithin30DaysMinor", &S::due_within_30_days_minor));
  }
};

struct SupplierOpenItemWorklist {
  std::vector<SupplierOpenItemRow> items;
  SupplierOpenItemSummary summary;

  static constexpr auto decoding() {
    using decode::field;
    using W = SupplierOpenItemWorklist;
    return decode::record<W>("SupplierOpenItemWorklist", decode::UnknownKeys::Reject, field("items", &W::items),
                             field("summary", &W::summary));
  }
};

// The open item's status and due indicator from its amounts and dates, and
// whether the query (trimmed, lower-cased by Unicode rules) matches it: the
// rules of the worklist, for one row.
SupplierOpenItemStatus open_item_status(bool document_reversed, std::int64_t open_minor, std::int64_t total_minor);
OpenItemDueIndicator open_item_due_indicator(SupplierOpenItemStatus status, const std::optional<std::string>& due_date,
                                             std::string_view today);
bool open_item_matches_query(const SupplierOpenItemRow& row, std::string_view query);

// Lower case by Unicode rules (ICU, root locale); invalid UTF-8 bytes are
// kept as they are.
std::string unicode_lower(std::string_view text);

// The answer of a list whose sum meets a stored amount too large to add up
// (a store written before amounts were bounded where they enter): the list
// is refused naming the cause, never with the creditor action's general text.
inline constexpr std::string_view kStoredAmountTooLargeToSum =
    "Ein gespeicherter Betrag ist zu gross, um summiert zu werden.";
// Whether a failed statement is the engine's overflow of an integer SUM.
bool is_sum_overflow(const sql::Error& error);

// Ordered by due date (none last), supplier name, open item id. Error: the
// failure text (a today that does not parse, a failed statement), or
// `kStoredAmountTooLargeToSum` for an overflow of an item's amounts or the
// summary.
Outcome<SupplierOpenItemWorklist> list_supplier_open_items(sql::Connection& db, std::string_view tenant_id,
                                                           std::string_view fiscal_year_id,
                                                           const SupplierOpenItemWorklistFilter& filter,
                                                           std::string_view today);

// Command body, under the read permission and the open active fiscal year;
// today is the local date.
Outcome<SupplierOpenItemWorklist> get_local_supplier_open_items(Session& session,
                                                                SupplierOpenItemWorklistFilter filter);

}  // namespace vt

// Status texts in requests: exactly one of the four, else refused.
template <>
struct vt::decode::Decoder<vt::SupplierOpenItemStatus> {
  static std::string_view expected() { return "variant identifier"; }
  static Result<vt::SupplierOpenItemStatus> read(const json::Value& v) {
    const auto* text = v.string();
    if (!text) return std::unexpected(invalid_type(v, expected()));
    if (auto status = vt::supplier_open_item_status_from_text(*text)) return *status;
    return std::unexpected(unknown_variant(*text, {"open", "partial", "settled", "reversed"}));
  }
};

template <>
struct vt::decode::Encoder<vt::OpenItemDueIndicator> {
  static nlohmann::ordered_json write(vt::OpenItemDueIndicator v) {
    return std::string(vt::open_item_due_indicator_text(v));
  }
};

template <>
struct vt::decode::Encoder<vt::SupplierOpenItemStatus> {
  static nlohmann::ordered_json write(vt::SupplierOpenItemStatus v) {
    return std::string(vt::supplier_open_item_status_text(v));
  }
};
