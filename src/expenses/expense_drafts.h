// Private and direct expense drafts. A private expense is owed on a clearing
// account to the person who paid it; a direct expense carries a draft
// supplier payment (source "direct_expense") that mirrors its date, total
// and supplier. Each operation runs one transaction of its own.
#pragma once

#include <expected>
#include <string_view>

#include "authorization/access.h"
#include "creditor_records/creditor_documents.h"
#include "expenses/expense_inputs.h"
#include "shared/accounting_error.h"
#include "shared/sqlite.h"
#include "shared/failure.h"

namespace vt {

// "book", then create_private_expense_draft.
Outcome<CreditorDocument> guarded_create_private_expense_draft(sql::Connection& db, const AccessContext& access,
                                                               const CreatePrivateExpenseDraftRequest& input,
                                                               DraftOrigin origin = DraftOrigin::Saved);
// "book", then update_private_expense_draft.
Outcome<CreditorDocument> guarded_update_private_expense_draft(sql::Connection& db, const AccessContext& access,
                                                               std::string_view document_id,
                                                               const CreatePrivateExpenseDraftRequest& input);

// The input rules, the open active year of the date, then one transaction:
// supplier, clearing account (bookable, with a clearing role in the year),
// line accounts, document, lines, audit "creditor.private_expense_draft_created".
Outcome<CreditorDocument> create_private_expense_draft(sql::Connection& db, const AccessContext& access,
                                                       const CreatePrivateExpenseDraftRequest& input,
                                                       DraftOrigin origin = DraftOrigin::Saved);
// The same rules on the tenant's private expense draft of the open active
// year, by its creator or a reviewer; lines replaced, a missing supplier
// removes the stored one.
Outcome<CreditorDocument> update_private_expense_draft(sql::Connection& db, const AccessContext& access,
                                                       std::string_view document_id,
                                                       const CreatePrivateExpenseDraftRequest& input);

// "book", then create_direct_expense_draft.
Outcome<CreditorDocument> guarded_create_direct_expense_draft(sql::Connection& db, const AccessContext& access,
                                                              const CreateDirectExpenseDraftRequest& input,
                                                              DraftOrigin origin = DraftOrigin::Saved);
// "book", then update_direct_expense_draft.
Outcome<CreditorDocument> guarded_update_direct_expense_draft(sql::Connection& db, const AccessContext& access,
                                                              std::string_view document_id,
                                                              const CreateDirectExpenseDraftRequest& input);

// The input rules, the open active year of the date, then one transaction:
// supplier, line accounts, payment account with "bank" in the year,
// document, lines, draft payment, audit "creditor.direct_expense_draft_created".
Outcome<CreditorDocument> create_direct_expense_draft(sql::Connection& db, const AccessContext& access,
                                                      const CreateDirectExpenseDraftRequest& input,
                                                      DraftOrigin origin = DraftOrigin::Saved);
// The same rules on the tenant's direct expense draft; the document, its
// lines and its draft payment change together.
Outcome<CreditorDocument> update_direct_expense_draft(sql::Connection& db, const AccessContext& access,
                                                      std::string_view document_id,
                                                      const CreateDirectExpenseDraftRequest& input);

}  // namespace vt
