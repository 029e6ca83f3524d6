// The records of the cash book: one movement as stored and answered, one
// movement about to be stored, and the rows the recording paths check.
//
// A movement row of `local_cash_book_method_records` is append-only: no
// operation updates or deletes it, a wrong one is undone by a CB-09 row in
// the opposite direction. Every row carries the cash balance after it,
// computed from the year's opening balance of its cash account, and that
// balance is never below zero.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/sqlite.h"

namespace vt {

// Case codes, reference versions and source kinds as stored.
inline constexpr const char* kCashExpenseCase = "CB-01";
inline constexpr const char* kCashRefundCase = "CB-02";
inline constexpr const char* kCashSupplierPaymentCase = "CB-05";
inline constexpr const char* kCashReimbursementCase = "CB-07";
inline constexpr const char* kCashReversalCase = "CB-09";
inline constexpr const char* kWbsCashReceiptCase = "WBS-CB-01";
inline constexpr const char* kCashBookReferenceVersion = "phase6-approved-v1.0";
inline constexpr const char* kWbsCashReceiptReferenceVersion = "phase7-wbs-v1.0";

// One movement as read back and as the recording and reversal commands
// answer it (every key written, absent values as null).
struct CashBookMovementRecord {
  std::string movement_id;
  std::string reference_case_id;
  std::string cash_account_id;
  std::string direction;  // "in" or "out"
  std::int64_t amount_minor = 0;
  std::int64_t balance_after_minor = 0;
  std::string occurred_on;
  std::string source_kind;
  std::string source_record_id;
  std::optional<std::string> payment_id;
  std::string receipt_reference;
  std::optional<std::string> origin_movement_id;
  std::optional<std::string> reversal_of_movement_id;
  std::optional<std::string> correction_reason;

  bool operator==(const CashBookMovementRecord&) const = default;

  static constexpr auto columns() {
    using M = CashBookMovementRecord;
    return sql::columns(&M::movement_id, &M::reference_case_id, &M::cash_account_id, &M::direction,
                        &M::amount_minor, &M::balance_after_minor, &M::occurred_on, &M::source_kind,
                        &M::source_record_id, &M::payment_id, &M::receipt_reference, &M::origin_movement_id,
                        &M::reversal_of_movement_id, &M::correction_reason);
  }
  static constexpr auto decoding() {
    using decode::field;
    using M = CashBookMovementRecord;
    return decode::record<M>(
        "CashBookMovementRecord", decode::UnknownKeys::Reject, field("movementId", &M::movement_id),
        field("referenceCaseId", &M::reference_case_id), field("cashAccountId", &M::cash_account_id),
        field("direction", &M::direction), field("amountMinor", &M::amount_minor),
        field("balanceAfterMinor", &M::balance_after_minor), field("occurredOn", &M::occurred_on),
        field("sourceKind", &M::source_kind), field("sourceRecordId", &M::source_record_id),
        field("paymentId", &M::payment_id), field("receiptReference", &M::receipt_reference),
        field("originMovementId", &M::origin_movement_id),
        field("reversalOfMovementId", &M::reversal_of_movement_id),
        field("correctionReason", &M::correction_reason));
  }
};

// A built movement, handed by value to the insert, which adds the id,
// tenant, year, reference version, key, actor and time stamp.
struct NewCashBookMovement {
  std::string reference_case_id;
  std::string cash_account_id;
  std::string direction;
  std::int64_t amount_minor = 0;
  std::int64_t balance_after_minor = 0;
  std::string occurred_on;
  std::string source_kind;
  std::string source_record_id;
  std::optional<std::string> payment_id;
  std::string receipt_reference;
  std::optional<std::string> origin_movement_id;
  std::optional<std::string> reversal_of_movement_id;
  std::optional<std::string> correction_reason;

  bool operator==(const NewCashBookMovement&) const = default;
};

// The year's cash account: its id, its label ("1000 – Kasse") and its
// opening balance.
struct CashBookAccount {
  std::string account_id;
  std::string label;
  std::int64_t opening_balance_minor = 0;
};

// Id and label of the year's cash account, before its opening balance.
struct CashBookAccountLabel {
  std::string account_id;
  std::string label;
};

// First and last day of the tenant's active year.
struct CashBookFiscalYear {
  std::string starts_on;
  std::string ends_on;
};

// One row of local_payments as the recording paths check it.
struct CashBookPaymentRow {
  std::string fiscal_year_id;
  std::string payment_date;
  std::string direction;
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  std::optional<std::string> supplier_contact_id;
  std::string source;
  std::optional<std::string> external_source_id;
  std::string posting_status;

  static constexpr auto columns() {
    using P = CashBookPaymentRow;
    return sql::columns(&P::fiscal_year_id, &P::payment_date, &P::direction, &P::amount_minor,
                        &P::payment_account_id, &P::supplier_contact_id, &P::source, &P::external_source_id,
                        &P::posting_status);
  }
};

// One row of local_creditor_documents as the recording paths check it; a
// NULL supplier reads as the empty text.
struct CashBookDocumentRow {
  std::string fiscal_year_id;
  std::string document_type;
  std::string document_status;
  std::int64_t total_minor = 0;
  std::string supplier_id;
  std::optional<std::string> clearing_account_id;
  std::string created_by;
  std::string review_status;
};

}  // namespace vt
