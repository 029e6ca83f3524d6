// What WBS reports as paid, noted once per distinct situation: after a sync
// stored its revisions, each document's current revision is read for the
// status "PAID" or "PARTIAL_PAID"; an observation records that status, the
// paid amount and payment date WBS gave, links the one posted local sales
// document of the document when there is exactly one, and proposes the
// amount still missing locally (a candidate). Nothing is ever booked here.
//
// Observations are keyed (revision hash, status, paid amount, date, kind),
// only inserted, and a repeated one is not stored twice, so a run that finds
// the same situation adds nothing and one that a kill cut short is completed
// by the next.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

inline constexpr std::string_view kWbsObservationFailedText = "WBS-Zahlungsstatus konnte nicht sicher geprüft werden.";

struct WbsNotPaid {};
struct WbsPaid {
  std::optional<std::string> payment_date;
};
struct WbsPartiallyPaid {
  std::optional<std::int64_t> paid_cents;
  std::optional<std::string> payment_date;
};
using WbsPaymentStatus = std::variant<WbsNotPaid, WbsPaid, WbsPartiallyPaid>;

// The status text exactly "PAID" or "PARTIAL_PAID"; the detail's top-level
// "payment_date" counts when it is a string of the form DDDD-DD-DD (the
// calendar is not checked), the paid amount of "paid_amount"
// (parse_wbs_paid_amount).
WbsPaymentStatus parse_wbs_payment_status(std::string_view status, const nlohmann::json& detail);

// The tenant's unreversed local payments of the sales document, summed.
sql::Result<std::int64_t> sum_unreversed_wbs_payments(sql::Connection& db, std::string_view tenant_id,
                                                      std::string_view sales_document_id);

// One transaction for the document `wbs_document_id` (as the sync stored
// it): its current revision read, an observation inserted when it reports a
// payment and the situation is new, with its audit row. Any failure is
// kWbsObservationFailedText and rolled back.
Outcome<void> record_wbs_payment_observation(sql::Connection& db, std::string_view tenant_id,
                                             std::string_view actor_id, std::string_view wbs_document_id);

// The same inside the caller's open transaction (the sync's revision store),
// as a savepoint of its own: a failure undoes this observation's writes and
// nothing else.
Outcome<void> record_wbs_payment_observation_within(sql::Connection& db, std::string_view tenant_id,
                                                    std::string_view actor_id, std::string_view wbs_document_id);

// A stored JSON text read by the strict reader (one value, nesting capped,
// a repeated member refused), as a library value.
std::optional<nlohmann::json> read_stored_wbs_json(std::string_view text);

// One current revision of a document id, as a statement over the tenant
// (?1) and the id (?2) selecting `columns` (of the alias `r`): when the
// tenant holds current rows of the id under two companies (after the
// connection was saved with another company id), the connected company's
// row, else the latest import, then the larger revision id. The connected
// company's row is found through the revision key (tenant, company, id);
// only without it are the other companies' rows looked at.
std::string wbs_current_revision_select(std::string_view columns);
// The same over the connected company's row alone, through the revision key
// (what a sync has just stored); no row when the company has none.
std::string wbs_connected_revision_select(std::string_view columns);

}  // namespace vt
