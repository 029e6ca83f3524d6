// Recording a reference case: the one road by which a business event under
// the income/expense method becomes a method record. The command
// submit_local_income_expense_entry passes the case the interface sent; the
// creditor, payment and expense flows call record_income_expense_case in
// place of a journal posting when their year is on the method.
//
// One transaction per recording: record_income_expense_case begins it and
// runs the method gate, the key lookup and the case engine; a new record is
// inserted, its linked drafts posted and its audit row written by
// commit_income_expense_record, which commits. A key that already has a
// record replays: the engine's record must equal the stored one, and the
// stored one is the answer, with nothing written. No journal entry is
// posted: under the method the record is the booking.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "authorization/access.h"
#include "fiscal_years/accounting_method_guards.h"
#include "phase6_income_expense/income_expense_cases.h"
#include "phase6_income_expense/income_expense_records.h"
#include "shared/sqlite.h"

namespace vt {

// The case's idempotency key, built before any store access: "direct:",
// "administrative:", "partial:", "batch:", "credit:", "credit:standalone:",
// "refund:", "private:", "reimbursement:" or "reclass:" with the case's ids
// separated by ":", each as it came except the reclassification's reason,
// which is trimmed.
std::string income_expense_idempotency_key(const IncomeExpenseReferenceCase& reference_case);

// The shares of a batch payment as key items: "document=amount", sorted by
// amount, then by document in byte order, joined with "|".
std::string format_income_expense_case_items(const std::vector<IncomeExpenseNativeAllocationInput>& allocations);

// Book permission, a method context of income_expense (else
// UnsupportedAccountingOperation) and of the access context's tenant (else
// CrossTenantReference), then the one transaction described above, begun
// here: a caller calls it outside any transaction of its own (its drafts
// already committed). Any refusal rolls it back and is answered unchanged.
MethodOutcome<IncomeExpenseMethodRecord> record_income_expense_case(sql::Connection& db, const AccessContext& access,
                                                                    const AccountingMethodContext& method,
                                                                    const IncomeExpenseReferenceCase& reference_case);

// The record with that key in the method's fiscal year, if any, loaded with
// load_income_expense_record (its kinds); a failed query InvalidDoubleEntry.
MethodOutcome<std::optional<IncomeExpenseMethodRecord>> find_income_expense_record_by_idempotency_key(
    sql::Connection& db, const AccessContext& access, const AccountingMethodContext& method, std::string_view key);

// The replay test: every stored value but the id, creator and time stamp
// equal to the new record's, a cash effect of 0 and no reversal link; else
// InvalidDoubleEntry.
MethodOutcome<void> income_expense_record_matches_new_record(const IncomeExpenseMethodRecord& stored,
                                                             const NewIncomeExpenseRecord& record);

// Inside the caller's transaction, which it neither begins nor commits: the
// row with a new id, posting of the linked rows still 'draft' (or, for a
// reversal record, the voiding of what the original allocated) and the
// audit row "income_expense.method_record_created". Every row it writes or
// updates carries `created_at`. A failed statement (a constraint among
// them) is InvalidDoubleEntry; the kinds of the reversal cases are in the
// definition.
MethodOutcome<IncomeExpenseMethodRecord> insert_income_expense_record(sql::Connection& db, const AccessContext& access,
                                                                      const AccountingMethodContext& method,
                                                                      const NewIncomeExpenseRecord& record,
                                                                      std::string_view idempotency_key,
                                                                      std::string_view created_at);

// Posts a credit's document while it is still a draft.
MethodOutcome<void> post_income_expense_credit_document(sql::Connection& db, const AccessContext& access,
                                                        std::string_view created_at, std::string_view document_id);

// The last step of a new recording, on the transaction the caller began
// (and which this consumes): stamps the record with the current time,
// inserts it and commits. A failed insert rolls back and answers the
// insert's kind; a failed COMMIT rolls back and answers InvalidDoubleEntry.
MethodOutcome<IncomeExpenseMethodRecord> commit_income_expense_record(sql::Transaction transaction, sql::Connection& db,
                                                                      const AccessContext& access,
                                                                      const AccountingMethodContext& method,
                                                                      const NewIncomeExpenseRecord& record,
                                                                      std::string_view idempotency_key);

}  // namespace vt
