// The WBS commands:
// - `get_local_wbs_invoice_reversal_dependencies` needs the book code
//   (refused with "Die effektive Berechtigung erlaubt keine Stornierung."),
//   then lists the dependencies (wbs/wbs_invoice_reversal.h);
// - `save_local_wbs_connection` (read or review, then review) proves the five
//   credentials by a live login and stores them sealed (wbs/wbs_credentials.h);
// - `get_local_wbs_connection_status` (read or review) answers the state of
//   the connection (wbs/wbs_connection.h);
// - `sync_local_wbs_documents` (read or review) mirrors the tenant's WBS
//   documents (wbs/wbs_sync.h);
// - `get_local_wbs_documents` and `get_local_wbs_document_detail` (read or
//   review) show them (wbs/wbs_documents.h);
// - `set_local_wbs_document_historical` and
//   `mark_local_wbs_invoices_before_active_fiscal_year_historical` (read or
//   review, then book; review counts) mark invoices historical
//   (wbs/wbs_historical.h);
// - the five booking reads (read or review; the read rule again inside)
//   answer what stands open and which accounts a booking may use
//   (wbs/wbs_booking_views.h);
// - the revenue and payment drafts, their finalize and the direct bookings
//   (read or review, then book; review counts) book invoices and payments
//   (wbs/wbs_bookings.h);
// - `reverse_local_wbs_invoice_and_payments` needs the book code like the
//   dependencies and reverses a paid invoice with its payments
//   (wbs/wbs_invoice_reversal.h).
#pragma once

#include "commands/command.h"

namespace vt {

void register_wbs_commands(CommandRegistry& registry);

}  // namespace vt
