// The creditor documents that a journal entry's payment links reach: a link
// to one allocation ("payment_allocation") or to a whole payment
// ("creditor_payment"), each through the live allocations to the open items'
// documents. The creditor display of the journal shows them
// (creditors/creditor_source_display.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// "payment_allocation" or "creditor_payment", exactly.
bool is_payment_link_kind(std::string_view kind);

struct PaymentLinkedDocument {
  std::string entry_id;
  std::string document_id;
  std::optional<std::string> invoice_number;
  std::optional<std::string> supplier_display_name;  // the supplier contact's name, when there is one
};

// The documents of existing creditor documents, ordered by entry, then
// allocation links before payment links, then link id and document id: the
// first row of an entry is always the same one. Over the whole tenant, or
// only the links of `source_entry`. A failed read fails with kind Store.
Outcome<std::vector<PaymentLinkedDocument>> documents_shown_for_payment_links(
    sql::Connection& db, const std::string& tenant_id, const std::optional<std::string>& source_entry);

struct PaymentLinkedDocumentId {
  std::string entry_id;
  std::string document_id;
};

// Every (entry, document) pair the payment links reach, whether or not the
// document row exists (its receipts are counted by its id).
Outcome<std::vector<PaymentLinkedDocumentId>> documents_reached_by_payment_links(
    sql::Connection& db, const std::string& tenant_id, const std::optional<std::string>& source_entry);

}  // namespace vt
