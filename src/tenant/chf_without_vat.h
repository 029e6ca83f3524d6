// The one tenant gate of the automatic postings: the tenant books in Swiss
// francs and is not VAT liable. One query, two ways of refusing it.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "shared/accounting_error.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt {

// True when the tenant's profile has `base_currency` 'CHF' and its setup row
// `vat_status` 'not_liable'; false when either row is missing or differs.
// Reads only and opens no transaction, so it sees the caller's writes.
// Error: the database text.
Outcome<bool> tenant_books_chf_without_vat(sql::Connection& db, std::string_view tenant_id);

// The posting cases' form: false and a failed read are both
// AccountingReferenceInvalid.
Outcome<void> tenant_is_chf_not_vat_liable(sql::Connection& db, std::string_view tenant_id);

// The revenue bookings' form: false is VatProcessingNotConfigured, a failed
// read AccountingReferenceInvalid.
Outcome<void> is_chf_tenant_without_vat(sql::Connection& db, std::string_view tenant_id);

}  // namespace vt
