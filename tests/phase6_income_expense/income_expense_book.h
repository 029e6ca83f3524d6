// A PaymentBook on the income/expense method for the method's tests: the
// roles the cases ask for (expense on a6000, the owner clearing account
// a2850), a second expense account "a6500" (6500 Büroaufwand), the clock
// fixed at 2025-06-15T10:00:00Z, and the native rows of each case written
// directly. Every helper takes the ids it writes, so one book holds many
// independent cases.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "fixtures/book_rows.h"
#include "fixtures/payment_book.h"
#include "phase6_income_expense/income_expense_engine.h"
#include "phase6_income_expense/income_expense_recording.h"
#include "shared/time.h"

namespace vt::testing {

class IncomeExpenseBook : public PaymentBook {
 public:
  IncomeExpenseBook() : PaymentBook("income_expense") {
    using namespace std::chrono;
    set_clock_for_tests([] { return sys_days{year{2025} / 6 / 15} + hours{10}; });
    income_expense_roles();
    rows::insert_account(db(), {.id = "a6500",
                                .tenant_id = "t1",
                                .number = "6500",
                                .name = "Büroaufwand",
                                .kind = "expense",
                                .chart_version_id = "cv1"});
    rows::insert_role_assignment(db(), {"r-ie-6500", "t1", "fy2025", "cv1", "a6500", "expense", "template", "system"});
  }
  ~IncomeExpenseBook() { set_clock_for_tests({}); }

  static AccessContext access(const std::string& user = "user-1") { return {"t1", user, {"read", "book"}}; }
  static AccountingMethodContext method() {
    return {"t1", "fy2025", kAccountingProfileVersion, AccountingMethod::IncomeExpense};
  }

  MethodOutcome<IncomeExpenseMethodRecord> record(const IncomeExpenseReferenceCase& c) {
    return record_income_expense_case(db(), access(), method(), c);
  }
  MethodOutcome<NewIncomeExpenseRecord> evaluate(const IncomeExpenseReferenceCase& c,
                                                 IncomeExpenseMode mode = IncomeExpenseMode::New) {
    return evaluate_income_expense_case(db(), access(), method(), c, mode);
  }
  // The record id of a case that must record.
  std::string recorded(const IncomeExpenseReferenceCase& c) {
    auto r = record(c);
    EXPECT_TRUE(r.has_value()) << (r ? "" : accounting_error_name(r.error()));
    return r ? r->record_id : std::string();
  }

  // A draft direct expense "doc" of s1 on 2025-04-01 with its draft payment
  // "<doc>-p" of the same amount, from a1020, named by its source.
  void direct_expense(const std::string& doc, std::int64_t total = 100000) {
    add_invoice({.document_id = doc,
                 .total_minor = total,
                 .status = "draft",
                 .document_type = "direct_expense",
                 .open_item = false});
    payment({.payment_id = doc + "-p", .amount_minor = total, .date = "2025-04-01", .external_source_id = doc});
  }
  // A draft supplier invoice of s1 with its open item "oi-<doc>".
  void invoice_draft(const std::string& doc, std::int64_t total = 100000, const std::string& supplier = "s1") {
    add_invoice({.document_id = doc, .total_minor = total, .supplier = supplier, .status = "draft"});
  }
  // A draft payment "<payment>" of `amount` allocated to the invoice's open item.
  void paid_by(const std::string& payment_id, const std::string& doc, std::int64_t amount,
               const std::string& account = "a1020") {
    payment({.payment_id = payment_id, .amount_minor = amount, .account = account});
    allocate(payment_id + "-al-" + doc, payment_id, "oi-" + doc, amount);
  }
  // A draft private expense on the owner clearing account.
  void private_expense(const std::string& doc, std::int64_t total = 25000,
                       const std::optional<std::string>& clearing = std::string("a2850")) {
    add_invoice({.document_id = doc,
                 .total_minor = total,
                 .status = "draft",
                 .document_type = "private_expense",
                 .clearing_account_id = clearing,
                 .open_item = false});
  }
  // One line on the document (documents made by credit() have none).
  void line(const std::string& doc, const std::string& line_id, std::int64_t amount, int index = 0,
            const std::string& account = "a6000") {
    exec(
        "INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, tenant_id, line_index, "
        "account_id, amount_minor, created_at, updated_at) VALUES ('" +
        line_id + "', '" + doc + "', 't1', " + std::to_string(index) + ", '" + account + "', " +
        std::to_string(amount) + ", '1', '1')");
  }
};

}  // namespace vt::testing
