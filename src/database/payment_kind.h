// What kind of payment a `local_payments` row is. Its `source` holds the
// user's reference (the commands store "manual" or "batch" when none is
// given, "direct_expense" or "cash_book" for their own payments), so a
// reference can hold any of those words: the kind is read from what no
// reference reaches.
//   - The payment of a direct expense (and of a cash expense) pays a
//     creditor document of type "direct_expense": no open item exists for
//     such a document, so no payment command reaches one.
//   - A payment of the cash book is the payment of a cash movement, written
//     with it in one transaction.
// The fragments read the payment tables of this schema for every subsystem
// that must tell the kinds apart; they take the alias of the payment row and
// use aliases of their own ("kind_document", "kind_movement").
#pragma once

#define VT_PAYS_DIRECT_EXPENSE(P)                                                                                 \
  "(" P ".direction = 'supplier_payment' AND EXISTS(SELECT 1 FROM local_creditor_documents kind_document WHERE " \
  "kind_document.tenant_id = " P ".tenant_id AND kind_document.document_id = " P ".external_source_id AND "     \
  "kind_document.document_type = 'direct_expense'))"

#define VT_CASH_BOOK_PAYMENT(P)                                                                                 \
  "EXISTS(SELECT 1 FROM local_cash_book_method_records kind_movement WHERE kind_movement.tenant_id = " P        \
  ".tenant_id AND kind_movement.payment_id = " P ".payment_id AND kind_movement.source_kind = 'payment')"

// Neither of the two: a payment of the payment commands.
#define VT_PAYMENT_COMMANDS_PAYMENT(P) "(NOT " VT_PAYS_DIRECT_EXPENSE(P) " AND NOT " VT_CASH_BOOK_PAYMENT(P) ")"
