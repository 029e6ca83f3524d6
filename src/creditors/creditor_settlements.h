// What rests on a creditor document: the payments, refunds, reimbursements
// and credit allocations that settle it. The details show them so that a
// user can take back a payment that blocks the document's reversal, and
// then the document. It only reads, on the caller's connection.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/decode.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// One payment, refund, reimbursement or credit allocation resting on a
// document. `kind` is "supplier_payment" (on an invoice's open item),
// "supplier_refund" (of a credit), "reimbursement" (of a private expense) or
// "credit_allocation" (a credit set against an invoice: on the invoice it
// names the credit, on the credit the invoice). `id` is the payment's id
// for the payment kinds (what their reversals take) and the credit's id for
// an allocation; `related_document_id` is the other document of an
// allocation, or the credit's own document for a refund. `amount_minor` is
// what rests on this document, `payment_amount_minor` the whole payment
// (larger for a batch). `status` is the payment's posting status, or the
// credit document's status for an allocation; `live` tells whether the
// allocation still counts. Listed: what counts (a live allocation of a
// payment left unbooked as well, since it still holds the document), and
// what a reversal voided (status "reversed"); an allocation voided after a
// failed booking is not.
struct CreditorSettlement {
  std::string kind;
  std::string id;
  std::optional<std::string> related_document_id;
  std::optional<std::string> reference;
  std::string date;
  std::int64_t amount_minor = 0;
  std::optional<std::int64_t> payment_amount_minor;
  std::string status;
  bool live = false;
  static constexpr auto decoding() {
    using decode::field;
    using S = CreditorSettlement;
    return decode::record<S>("CreditorSettlement", decode::UnknownKeys::Reject, field("kind", &S::kind),
                             field("id", &S::id), field("relatedDocumentId", &S::related_document_id),
                             field("reference", &S::reference), field("date", &S::date),
                             field("amountMinor", &S::amount_minor),
                             field("paymentAmountMinor", &S::payment_amount_minor), field("status", &S::status),
                             field("live", &S::live));
  }
};

// The document's settlements, oldest date first, then in the order they
// were recorded.
// InvalidDoubleEntry on a failed read.
Outcome<std::vector<CreditorSettlement>> list_document_settlements(sql::Connection& db, std::string_view tenant_id,
                                                                   std::string_view document_id);

}  // namespace vt
