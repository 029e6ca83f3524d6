// The cash-book screen's view of the active year: the cash account, the
// current balance, every movement by date (one day's movements in
// recording order) with its German description, the cash after it in that
// order, its status and whether it can be reversed now (and why not), and
// the cash expenses that can still be refunded.
//
// A movement may be dated before movements recorded earlier, so the balance
// stored with a movement (the cash on hand when it was recorded, which the
// recording commands answer) is not the cash on its date; each row carries
// the cash after it in the listing's order instead, and the last row's is
// the current balance.
//
// The view only reads, in one transaction, so balance, rows and candidates
// describe one state of the store: the state a reversal or refund would see
// next. Within that transaction the facts of the reversal decision that do
// not depend on the row (the book right, the year, the cash account, its
// balance, today) cannot change, and the rows' own facts are read for all
// rows at once; the decision itself is the reversal command's
// (`decide_cash_book_reversal`), so every row says exactly what the command
// would answer. `describe_cash_book_movement_row` reads one row with the
// per-row queries and gives the same row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_cash_book/cash_book_error.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/encode_text.h"
#include "shared/sqlite.h"

namespace vt {

struct CashBookMovementRow {
  std::string movement_id;
  std::string document_id;  // the source record: a creditor document, or a WBS sales document
  std::string occurred_on;
  std::string description;
  std::string direction;
  std::int64_t amount_minor = 0;
  std::int64_t balance_after_minor = 0;  // the cash after this row in the listing's order
  std::string receipt_reference;
  std::string status;  // "storniert" or "erfasst"
  bool can_reverse = false;
  std::optional<std::string> reversal_block_reason;

  bool operator==(const CashBookMovementRow&) const = default;
  static constexpr auto decoding() {
    using decode::field;
    using R = CashBookMovementRow;
    return decode::record<R>(
        "CashBookMovementRow", decode::UnknownKeys::Reject, field("movementId", &R::movement_id),
        field("documentId", &R::document_id), field("occurredOn", &R::occurred_on),
        field("description", &R::description), field("direction", &R::direction),
        field("amountMinor", &R::amount_minor), field("balanceAfterMinor", &R::balance_after_minor),
        field("receiptReference", &R::receipt_reference), field("status", &R::status),
        field("canReverse", &R::can_reverse), field("reversalBlockReason", &R::reversal_block_reason));
  }
};

struct CashBookRefundCandidate {
  std::string movement_id;
  std::string label;  // "<date> · <text>"
  std::int64_t remaining_refundable_minor = 0;

  bool operator==(const CashBookRefundCandidate&) const = default;
  static constexpr auto decoding() {
    using decode::field;
    using C = CashBookRefundCandidate;
    return decode::record<C>("CashBookRefundCandidate", decode::UnknownKeys::Reject,
                             field("movementId", &C::movement_id), field("label", &C::label),
                             field("remainingRefundableMinor", &C::remaining_refundable_minor));
  }
};

struct CashBookMovementViewModel {
  std::string cash_account_label;
  std::int64_t balance_minor = 0;
  bool opening_balance_configured = false;
  std::vector<CashBookMovementRow> movements;
  std::vector<CashBookRefundCandidate> refund_candidates;

  static constexpr auto decoding() {
    using decode::field;
    using V = CashBookMovementViewModel;
    return decode::record<V>("CashBookMovementViewModel", decode::UnknownKeys::Reject,
                             field("cashAccountLabel", &V::cash_account_label), field("balanceMinor", &V::balance_minor),
                             field("openingBalanceConfigured", &V::opening_balance_configured),
                             field("movements", &V::movements), field("refundCandidates", &V::refund_candidates));
  }
};

// The view of a large year is answered in one pass, without a value tree.
template <>
inline constexpr bool decode::answer_written_in_one_pass<CashBookMovementViewModel> = true;

// The view. Refusals: the read right; not the cash book
// (UnsupportedAccountingOperation); another tenant's context
// (CrossTenantReference); the method gate; no cash account
// (CashAccountNotConfigured); a row whose creditor document is missing or a
// failed statement (StorageInvalid). Without an opening balance: the label,
// balance 0 and no rows. A refused reversal is a row's block reason, never
// a failure.
CashBookResult<CashBookMovementViewModel> build_cash_book_movement_view_model(sql::Connection& db,
                                                                              const AccessContext& access,
                                                                              const AccountingMethodContext& method);

// The cash book of one year of the tenant as it stands, for reading only
// (a closed year chosen in the year switch): the same view the active year
// gets, built by the same code for that year, with nothing offered for a
// refund and no row reversible; a row not reversed says why with the
// year's status. None when the year's stored method is not the cash book.
// Refusals: the read right; a year of another tenant or unknown
// (CrossTenantReference); then as the view's.
CashBookResult<std::optional<CashBookMovementViewModel>> build_fiscal_year_cash_book_view_model(
    sql::Connection& db, const AccessContext& access, std::string_view fiscal_year_id);

// One row read with one query per fact, inside the caller's transaction.
CashBookResult<CashBookMovementRow> describe_cash_book_movement_row(sql::Connection& db, const AccessContext& access,
                                                                    const AccountingMethodContext& method,
                                                                    std::string_view movement_id);

// "WBS Zahlung <number> – <customer>", without the blank part, or
// "WBS-Barzahlung" when both are blank (both trimmed first).
std::string describe_wbs_cash_receipt(std::string_view document_number, std::string_view customer_name);

}  // namespace vt
