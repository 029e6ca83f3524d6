// The commands of supplier payments and open items: paying one open item
// (`record_local_supplier_payment`) and the open-item worklist
// (`get_local_supplier_open_items`, open_item_worklist.h).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "authorization/access.h"
#include "authorization/session.h"
#include "commands/command.h"
#include "fiscal_years/accounting_method_guards.h"
#include "creditor_records/record_readers.h"
#include "shared/failure.h"

namespace vt {

struct RecordLocalSupplierPaymentCommand {
  std::string open_item_id;
  std::string payment_date;  // "YYYY-MM-DD"
  std::int64_t amount_minor = 0;
  std::string payment_account_id;
  std::optional<std::string> reference;  // blank or absent: source "manual"

  static constexpr auto decoding() {
    using decode::field;
    return decode::record<RecordLocalSupplierPaymentCommand>(
        "RecordLocalSupplierPaymentCommand", decode::UnknownKeys::Reject,
        field("openItemId", &RecordLocalSupplierPaymentCommand::open_item_id),
        field("paymentDate", &RecordLocalSupplierPaymentCommand::payment_date),
        field("amountMinor", &RecordLocalSupplierPaymentCommand::amount_minor),
        field("paymentAccountId", &RecordLocalSupplierPaymentCommand::payment_account_id),
        field("reference", &RecordLocalSupplierPaymentCommand::reference));
  }
};

// The book permission, then by the context's method: accrual and cash post
// AC-03/CA-03; every other method is UnsupportedAccountingOperation.
Outcome<void> post_recorded_supplier_payment(sql::Connection& db, const AccessContext& access,
                                             const AccountingMethodContext& method, std::string_view payment_id);

// Pays one open item wholly or partly: the draft payment, its allocation of
// the whole amount, the posting, each committed on its own under the one
// store lock. A refused posting voids the allocation again ("Definitive
// Zahlung konnte nicht gebucht werden"); the draft stays. Income/expense
// and cash-book tenants are refused before anything is written.
Outcome<SupplierPaymentResult> record_local_supplier_payment(Session& session,
                                                             RecordLocalSupplierPaymentCommand request);

void register_payment_commands(CommandRegistry& registry);

}  // namespace vt
