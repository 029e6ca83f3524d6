// The cash-book commands: their requests, bodies and one registration.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "commands/command.h"
#include "shared/decode.h"

namespace vt {

struct CreateLocalCashBookExpenseDraftCommand {
  std::string supplier_id;
  std::optional<std::string> receipt_reference;
  std::string occurred_on;
  std::string description;
  std::int64_t amount_minor = 0;
  std::string category_account_id;

  static constexpr auto decoding() {
    using decode::field;
    using C = CreateLocalCashBookExpenseDraftCommand;
    return decode::record<C>("CreateLocalCashBookExpenseDraftCommand", decode::UnknownKeys::Reject,
                             field("supplierId", &C::supplier_id), field("receiptReference", &C::receipt_reference),
                             field("occurredOn", &C::occurred_on), field("description", &C::description),
                             field("amountMinor", &C::amount_minor),
                             field("categoryAccountId", &C::category_account_id));
  }
};

struct FinalizeLocalCashBookExpenseCommand {
  std::string document_id;
  static constexpr auto decoding() {
    return decode::record<FinalizeLocalCashBookExpenseCommand>(
        "FinalizeLocalCashBookExpenseCommand", decode::UnknownKeys::Reject,
        decode::field("documentId", &FinalizeLocalCashBookExpenseCommand::document_id));
  }
};

struct RecordLocalCashBookRefundCommand {
  std::string original_movement_id;
  std::string occurred_on;
  std::int64_t amount_minor = 0;
  std::optional<std::string> receipt_reference;
  static constexpr auto decoding() {
    using decode::field;
    using C = RecordLocalCashBookRefundCommand;
    return decode::record<C>("RecordLocalCashBookRefundCommand", decode::UnknownKeys::Reject,
                             field("originalMovementId", &C::original_movement_id),
                             field("occurredOn", &C::occurred_on), field("amountMinor", &C::amount_minor),
                             field("receiptReference", &C::receipt_reference));
  }
};

struct RecordLocalCashBookSupplierPaymentCommand {
  std::string open_item_id;
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::optional<std::string> receipt_reference;
  static constexpr auto decoding() {
    using decode::field;
    using C = RecordLocalCashBookSupplierPaymentCommand;
    return decode::record<C>("RecordLocalCashBookSupplierPaymentCommand", decode::UnknownKeys::Reject,
                             field("openItemId", &C::open_item_id), field("paymentDate", &C::payment_date),
                             field("amountMinor", &C::amount_minor),
                             field("receiptReference", &C::receipt_reference));
  }
};

struct RecordLocalCashBookPrivateReimbursementCommand {
  std::string private_expense_document_id;
  std::string payment_date;
  std::int64_t amount_minor = 0;
  std::optional<std::string> receipt_reference;
  static constexpr auto decoding() {
    using decode::field;
    using C = RecordLocalCashBookPrivateReimbursementCommand;
    return decode::record<C>("RecordLocalCashBookPrivateReimbursementCommand", decode::UnknownKeys::Reject,
                             field("privateExpenseDocumentId", &C::private_expense_document_id),
                             field("paymentDate", &C::payment_date), field("amountMinor", &C::amount_minor),
                             field("receiptReference", &C::receipt_reference));
  }
};

void register_cash_book_commands(CommandRegistry& registry);

}  // namespace vt
