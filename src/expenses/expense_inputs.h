// The requests of the expense commands: private and direct expense drafts,
// their updates and the one-step direct bookings with receipts. Lines,
// receipts and suppliers are the creditor documents' records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "creditor_records/creditor_inputs.h"
#include "creditor_records/supplier_contacts.h"
#include "shared/decode.h"

namespace vt {

// The private expense as the create command sends it: no supplier.
struct CreateLocalPrivateExpenseDraftCommand {
  std::string reference;
  std::string document_date;
  std::int64_t total_minor = 0;
  std::string clearing_account_id;
  std::vector<CreditorDocumentLineInput> lines;
  static constexpr auto decoding() {
    using R = CreateLocalPrivateExpenseDraftCommand;
    return decode::record<R>("CreateLocalPrivateExpenseDraftCommand", decode::UnknownKeys::Reject,
                             decode::field("reference", &R::reference),
                             decode::field("documentDate", &R::document_date),
                             decode::field("totalMinor", &R::total_minor),
                             decode::field("clearingAccountId", &R::clearing_account_id),
                             decode::field("lines", &R::lines));
  }
};

// The content of a private expense draft; an absent or null supplier is none
// (the array form still carries its element).
struct CreatePrivateExpenseDraftRequest {
  std::optional<SupplierReference> supplier;
  std::string reference;
  std::string document_date;
  std::int64_t total_minor = 0;
  std::string clearing_account_id;
  std::vector<CreditorDocumentLineInput> lines;
  static constexpr auto decoding() {
    using R = CreatePrivateExpenseDraftRequest;
    return decode::record<R>("CreatePrivateExpenseDraftRequest", decode::UnknownKeys::Reject,
                             decode::field("supplier", &R::supplier), decode::field("reference", &R::reference),
                             decode::field("documentDate", &R::document_date),
                             decode::field("totalMinor", &R::total_minor),
                             decode::field("clearingAccountId", &R::clearing_account_id),
                             decode::field("lines", &R::lines));
  }
};

// The create command's request as a draft without a supplier.
CreatePrivateExpenseDraftRequest private_expense_draft_input(CreateLocalPrivateExpenseDraftCommand command);

struct UpdateLocalPrivateExpenseDraftCommand {
  std::string document_id;
  CreatePrivateExpenseDraftRequest input;
  static constexpr auto decoding() {
    using R = UpdateLocalPrivateExpenseDraftCommand;
    return decode::record<R>("UpdateLocalPrivateExpenseDraftCommand", decode::UnknownKeys::Reject,
                             decode::field("documentId", &R::document_id), decode::field("input", &R::input));
  }
};

// A direct expense: the supplier is required (null refused); reference and
// note may be absent or null.
struct CreateDirectExpenseDraftRequest {
  SupplierReference supplier;
  std::string document_date;
  std::string description;
  std::optional<std::string> reference;
  std::optional<std::string> note;
  std::int64_t total_minor = 0;
  std::string payment_account_id;
  std::vector<CreditorDocumentLineInput> lines;
  static constexpr auto decoding() {
    using R = CreateDirectExpenseDraftRequest;
    return decode::record<R>("CreateDirectExpenseDraftRequest", decode::UnknownKeys::Reject,
                             decode::field("supplier", &R::supplier),
                             decode::field("documentDate", &R::document_date),
                             decode::field("description", &R::description),
                             decode::field("reference", &R::reference), decode::field("note", &R::note),
                             decode::field("totalMinor", &R::total_minor),
                             decode::field("paymentAccountId", &R::payment_account_id),
                             decode::field("lines", &R::lines));
  }
};
// The create command sends the same eight fields.
using CreateLocalDirectExpenseDraftCommand = CreateDirectExpenseDraftRequest;

struct UpdateLocalDirectExpenseDraftCommand {
  std::string document_id;
  CreateDirectExpenseDraftRequest input;
  static constexpr auto decoding() {
    using R = UpdateLocalDirectExpenseDraftCommand;
    return decode::record<R>("UpdateLocalDirectExpenseDraftCommand", decode::UnknownKeys::Reject,
                             decode::field("documentId", &R::document_id), decode::field("input", &R::input));
  }
};

struct BookLocalPrivateExpenseDirectCommand {
  CreateLocalPrivateExpenseDraftCommand input;
  std::vector<DirectCreditorAttachmentInput> attachments;
  static constexpr auto decoding() {
    using R = BookLocalPrivateExpenseDirectCommand;
    return decode::record<R>("BookLocalPrivateExpenseDirectCommand", decode::UnknownKeys::Reject,
                             decode::field("input", &R::input), decode::field("attachments", &R::attachments));
  }
};

struct BookLocalDirectExpenseDirectCommand {
  CreateLocalDirectExpenseDraftCommand input;
  std::vector<DirectCreditorAttachmentInput> attachments;
  static constexpr auto decoding() {
    using R = BookLocalDirectExpenseDirectCommand;
    return decode::record<R>("BookLocalDirectExpenseDirectCommand", decode::UnknownKeys::Reject,
                             decode::field("input", &R::input), decode::field("attachments", &R::attachments));
  }
};

}  // namespace vt
