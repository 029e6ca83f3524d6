// WBS rows written straight into a migrated store for the tests of the sync
// store, the observations, the document views and the historical marking:
// a connection row (no sealed credentials; nothing here decrypts), document
// revisions, local sales documents, payments, journal links and receipts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shared/sqlite.h"
#include "wbs/wbs_normalize.h"

namespace vt::testing::wbs_rows {

void connection(sql::Connection& db, const std::string& tenant_id = "t1", const std::string& company_id = "firma-7",
                const std::optional<std::string>& lease_token = std::nullopt);

struct Revision {
  std::string tenant_id = "t1";
  std::string company_id = "firma-7";
  std::string document_id = "17";
  std::string hash = "h1";
  std::string number = "R-17";
  std::string type = "D";
  std::string customer = "Muster AG";
  std::optional<std::string> date = "2025-03-01";
  std::optional<std::string> due_date;
  std::optional<std::int64_t> amount_cents = 90000;
  std::string currency = "CHF";
  std::string status = "OPEN";
  std::string detail_json = "{}";
  std::string imported_at = "1740000000";
  bool current = true;
  std::string revision_id;  // empty: "rev-<document>-<hash>"
};
void revision(sql::Connection& db, const Revision& r);

// Written with foreign keys off (no fiscal year is needed).
void sales_document(sql::Connection& db, const std::string& sales_document_id, const std::string& hash,
                    const std::string& lifecycle = "posted", const std::string& document_id = "17",
                    std::int64_t amount_cents = 90000, int requires_review = 0);

void payment(sql::Connection& db, const std::string& payment_id, const std::string& sales_document_id,
             std::int64_t amount_cents, const std::optional<std::string>& reversal = std::nullopt);

// A journal entry linking the sales document, with a receipt in the given
// storage status (none: no receipt).
void journal_link(sql::Connection& db, const std::string& entry_id, const std::string& sales_document_id,
                  const std::optional<std::string>& receipt_status = std::nullopt);

// A revision as the normalisation would hand it to the store.
WbsDocumentRevision normalized(const std::string& id, const std::string& status = "OPEN",
                               const std::string& extra_members = "");

}  // namespace vt::testing::wbs_rows
