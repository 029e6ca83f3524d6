// The supplier open-item worklist on a large creditor book: one tenant with
// 10,000 supplier invoices and their open items in the active year, two
// thirds paid by single AC-03 payments (every sixth of them partly), every
// tenth credited by an AC-05 credit, every seventh with a draft payment that
// does not count. Timed: get_local_supplier_open_items with an empty request
// through the dispatcher, the answer written as the shell writes it. Before
// timing, the answer is compared byte for byte with a list built the slow
// way: the items read one by one, each allocation tested by its own queries
// against the realized rule, sorted in C++.
//
// Also timed: get_local_supplier_credits through the dispatcher over the
// book's credits and 2,000 further posted standalone credits (accrual, and
// the cash method with its refund origins). Every ninth invoice carries a
// posted CA-01 entry, so that the cash method finds realized expenses, and
// every 25th standalone credit a draft refund attributed to one of them.
// Before timing the cash list, each row's refund eligibility is compared
// with the origins listed for that credit alone.
//
// Also timed: get_local_private_expense_worklist through the dispatcher
// over 5,000 posted private expenses on an employee clearing account, every
// second one partly reimbursed by a posted AC-08 payment, every tenth with a
// further draft reimbursement that does not count. Before timing, the sum of
// the outstanding amounts is compared with the one the book was built with.
//
// Also timed: get_local_supplier_open_items through the dispatcher on a
// second book of the same size on the income/expense method: every invoice
// a draft with its open item and its IE-02 record, two thirds paid (every
// fourth of those by an IE-04 batch payment, the rest by IE-03, every sixth
// partly), every tenth credited by an IE-05 credit, every seventh with a
// draft payment that does not count. Its counter ratio_to_accrual compares
// it with the accrual book's worklist, both timed alternately in the run.
//
// Knobs: CREDITOR_BENCH_INVOICES (book size, default 10000),
// CREDITOR_BENCH_CREDITS (standalone credits, default 2000),
// CREDITOR_BENCH_PRIVATE_EXPENSES (private expenses, default 5000),
// CREDITOR_BENCH_SKIP_CHECK (skip the byte comparison).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "authorization/desktop_session.h"
#include "commands/command.h"
#include "database/store.h"
#include "commands/app_state.h"
#include "fixtures/book_rows.h"
#include "payments/open_item_worklist.h"
#include "expenses/expense_commands.h"
#include "payments/payment_commands.h"
#include "payments/supplier_credits.h"
#include "shared/json_strict.h"
#include "shared/money.h"
#include "shared/time.h"

#include "bench_support.h"

namespace {

const int kInvoices =
    std::getenv("CREDITOR_BENCH_INVOICES") ? std::atoi(std::getenv("CREDITOR_BENCH_INVOICES")) : 10'000;
constexpr int kSuppliers = 200;
const int kStandaloneCredits =
    std::getenv("CREDITOR_BENCH_CREDITS") ? std::atoi(std::getenv("CREDITOR_BENCH_CREDITS")) : 2'000;

const int kPrivateExpenses = std::getenv("CREDITOR_BENCH_PRIVATE_EXPENSES")
                                ? std::atoi(std::getenv("CREDITOR_BENCH_PRIVATE_EXPENSES"))
                                : 5'000;

using vt::bench::ScratchHome;

std::string row_id(char kind, int n) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%c%07d-0000-4000-8000-000000000000", kind, n);
  return buffer;
}

std::string date_of(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "2026-%02d-%02d", 1 + (n / 28) % 12, 1 + n % 28);
  return buffer;
}

bool run(vt::sql::Statement& st, auto&&... values) { return st.reset() && st.bind_all(values...).run(); }

bool fill_book(vt::sql::Connection& db) {
  namespace rows = vt::testing::rows;
  if (!rows::insert_tenant(db, {.tenant_id = "t1", .display_name = "Bench", .base_currency = "CHF"}) ||
      !rows::insert_fiscal_year(db, {"fy2026", "t1", "2026-01-01", "2026-12-31"}) ||
      !rows::activate_fiscal_year(db, "t1", "fy2026") ||
      !rows::insert_accounting_profile(db, "t1", "fy2026", "accrual") ||
      !rows::insert_account(db, {.id = "a1020", .tenant_id = "t1", .number = "1020", .name = "Bank"}) ||
      !rows::insert_account(
          db, {.id = "a2000", .tenant_id = "t1", .number = "2000", .name = "Kreditoren", .kind = "liability"}))
    return false;
  auto tx = vt::sql::Transaction::begin(db);
  if (!tx) return false;
  auto contact = db.prepare("INSERT INTO local_contacts (contact_id, tenant_id, display_name, created_by, created_at, "
                            "updated_by, updated_at) VALUES (?1, 't1', ?2, 'u', '1', 'u', '1')");
  auto document = db.prepare(
      "INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, invoice_number, "
      "invoice_date, due_date, currency, total_minor, document_status, created_by, created_at, updated_by, updated_at, "
      "document_type, planned_payment_date) VALUES (?1, 't1', 'fy2026', ?2, ?3, '2026-01-05', ?4, 'CHF', ?5, ?6, "
      "'u', '1', 'u', '1', ?7, ?4)");
  auto item = db.prepare(
      "INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
      "supplier_contact_id, currency, original_amount_minor, invoice_date, due_date, created_by, created_at, "
      "updated_by, updated_at) VALUES (?1, 't1', 'fy2026', ?2, ?3, 'CHF', ?4, '2026-01-05', ?5, 'u', '1', 'u', '1')");
  auto payment = db.prepare(
      "INSERT INTO local_payments (payment_id, tenant_id, fiscal_year_id, direction, payment_date, currency, "
      "amount_minor, payment_account_id, supplier_contact_id, source, external_source_id, posting_status, "
      "allocation_status, journal_entry_id, created_by, created_at, updated_by, updated_at) VALUES (?1, 't1', "
      "'fy2026', 'supplier_payment', '2026-02-01', 'CHF', ?2, 'a1020', ?3, 'manual', ?4, ?5, ?6, ?7, 'u', '1', 'u', '1')");
  auto allocation = db.prepare(
      "INSERT INTO local_payment_allocations (payment_allocation_id, tenant_id, payment_id, open_item_id, "
      "amount_minor, created_by, created_at) VALUES (?1, 't1', ?2, ?3, ?4, 'u', '1')");
  auto entry = db.prepare(
      "INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, description, reference, "
      "status, created_at, posted_at) VALUES (?1, 't1', 'fy2026', '2026-02-01', ?2, ?3, 'posted', '1', '1')");
  auto source = db.prepare(
      "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, entry_id, source_kind, "
      "source_reference, created_at) VALUES (?1, 't1', ?2, ?3, ?4, '1')");
  auto credit = db.prepare(
      "INSERT INTO local_supplier_credits (supplier_credit_id, tenant_id, document_id, supplier_id, "
      "original_document_id, currency, total_minor, created_by, created_at, updated_by, updated_at) "
      "VALUES (?1, 't1', ?2, ?3, ?4, 'CHF', ?5, 'u', '1', 'u', '1')");
  auto credit_allocation = db.prepare(
      "INSERT INTO local_credit_allocations (credit_allocation_id, tenant_id, supplier_credit_id, open_item_id, "
      "amount_minor, created_by, created_at) VALUES (?1, 't1', ?2, ?3, ?4, 'u', '1')");
  auto refund = db.prepare(
      "INSERT INTO local_payments (payment_id, tenant_id, fiscal_year_id, direction, payment_date, currency, "
      "amount_minor, payment_account_id, supplier_contact_id, source, external_source_id, posting_status, "
      "allocation_status, created_by, created_at, updated_by, updated_at) VALUES (?1, 't1', 'fy2026', "
      "'supplier_refund', '2026-03-01', 'CHF', ?2, 'a1020', ?3, 'manual', ?4, 'draft', 'unallocated', 'u', '1', 'u', "
      "'1')");
  auto refund_allocation = db.prepare(
      "INSERT INTO local_credit_refund_allocations (credit_refund_allocation_id, tenant_id, supplier_credit_id, "
      "refund_payment_id, amount_minor, created_by, created_at, realized_origin_document_id) "
      "VALUES (?1, 't1', ?2, ?3, ?4, 'u', '1', ?5)");
  if (!contact || !document || !item || !payment || !allocation || !entry || !source || !credit ||
      !credit_allocation || !refund || !refund_allocation)
    return false;
  for (int s = 0; s < kSuppliers; ++s)
    if (!run(*contact, row_id('s', s), "Lieferant " + std::to_string(1000 + (s * 37) % kSuppliers))) return false;
  int sources = 0;
  for (int n = 0; n < kInvoices; ++n) {
    const std::string doc = row_id('d', n), open = row_id('o', n), supplier = row_id('s', n % kSuppliers);
    const std::int64_t total = 10'000 + (n % 97) * 1'000;
    const std::optional<std::string> due = n % 50 == 0 ? std::nullopt : std::optional<std::string>(date_of(n));
    const char* status = n % 400 == 0 ? "reversed" : "posted";
    if (!run(*document, doc, supplier, "R-" + std::to_string(n), due, total, status, "supplier_invoice") ||
        !run(*item, open, doc, supplier, total, due))
      return false;
    if (n % 3 != 0) {
      const std::string pay = row_id('p', n), journal = row_id('e', n), alloc = row_id('a', n);
      const std::int64_t amount = n % 6 == 1 ? total / 2 : total;
      if (!run(*payment, pay, amount, supplier, doc, "posted", "fully_allocated", journal) ||
          !run(*allocation, alloc, pay, open, amount) ||
          !run(*entry, journal, "AC-03 Zahlung einer Lieferantenrechnung", "AC-03") ||
          !run(*source, row_id('r', sources++), journal, "creditor_payment", pay) ||
          !run(*source, row_id('r', sources++), journal, "payment_allocation", alloc))
        return false;
    }
    if (n % 9 == 4) {
      const std::string journal = row_id('x', n);
      if (!run(*entry, journal, "CA-01 Direkt bezahlte Ausgabe", "CA-01") ||
          !run(*source, row_id('r', sources++), journal, "creditor_document", doc))
        return false;
    }
    if (n % 7 == 0) {
      const std::string pay = row_id('q', n);
      if (!run(*payment, pay, std::int64_t{500}, supplier, doc, "draft", "unallocated", std::optional<std::string>()) ||
          !run(*allocation, row_id('b', n), pay, open, std::int64_t{500}))
        return false;
    }
    if (n % 10 == 0) {
      const std::string credit_id = row_id('c', n), credit_doc = row_id('g', n), journal = row_id('f', n);
      if (!run(*document, credit_doc, supplier, "G-" + std::to_string(n), std::optional<std::string>(), total / 10,
               "posted", "supplier_credit") ||
          !run(*credit, credit_id, credit_doc, supplier, doc, total / 10) ||
          !run(*credit_allocation, row_id('k', n), credit_id, open, total / 10) ||
          !run(*entry, journal, "AC-05 Lieferantengutschrift mit Rechnungsbezug", "AC-05") ||
          !run(*source, row_id('r', sources++), journal, "supplier_credit", credit_id))
        return false;
    }
  }
  // The standalone credits of the credit list: posted by AC-05, every
  // second one partly allocated to an open item of its supplier, every
  // fifth fully.
  for (int m = 0; m < kStandaloneCredits; ++m) {
    const std::string credit_id = row_id('j', m), credit_doc = row_id('h', m), journal = row_id('m', m);
    const int n = (m * 13) % kInvoices;
    const std::string supplier = row_id('s', n % kSuppliers), open = row_id('o', n);
    const std::int64_t total = 2'000 + (m % 31) * 100;
    if (!run(*document, credit_doc, supplier, "GS-" + std::to_string(m), std::optional<std::string>(), total, "posted",
             "supplier_credit") ||
        !run(*credit, credit_id, credit_doc, supplier, std::optional<std::string>(), total) ||
        !run(*entry, journal, "AC-05 Lieferantengutschrift", "AC-05") ||
        !run(*source, row_id('r', sources++), journal, "supplier_credit", credit_id))
      return false;
    const std::int64_t used = m % 5 == 0 ? total : m % 2 == 0 ? total / 4 : 0;
    if (used > 0 && !run(*credit_allocation, row_id('l', m), credit_id, open, used)) return false;
    // A draft refund of the rest, attributed to the supplier's first invoice
    // with a CA-01 entry (s + 200 k with s + 2 k = 4 modulo 9): it counts
    // against that origin.
    const int s = n % kSuppliers;
    const int origin = s + kSuppliers * ((((4 - s) % 9 + 9) * 5) % 9);
    if (m % 25 == 1 && origin < kInvoices && origin % 9 == 4 && used < total) {
      const std::string refund_id = row_id('y', m);
      if (!run(*refund, refund_id, total - used, supplier, credit_doc) ||
          !run(*refund_allocation, row_id('z', m), credit_id, refund_id, total - used, row_id('d', origin)))
        return false;
    }
  }
  return tx->commit().has_value();
}

// The private expenses; returns the sum of their outstanding amounts, or -1.
std::int64_t fill_private_expenses(vt::sql::Connection& db) {
  namespace rows = vt::testing::rows;
  if (!rows::insert_account(db, {.id = "a2100",
                                 .tenant_id = "t1",
                                 .number = "2100",
                                 .name = "Verrechnung Mitarbeitende",
                                 .kind = "liability"}) ||
      !rows::insert_account(db,
                            {.id = "a6000", .tenant_id = "t1", .number = "6000", .name = "Aufwand", .kind = "expense"}))
    return -1;
  auto tx = vt::sql::Transaction::begin(db);
  if (!tx) return -1;
  auto document = db.prepare(
      "INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, invoice_number, invoice_date, "
      "currency, total_minor, document_status, created_by, created_at, updated_by, updated_at, document_type, "
      "clearing_account_id) VALUES (?1, 't1', 'fy2026', ?2, ?3, 'CHF', ?4, 'posted', 'u', '1', 'u', '1', "
      "'private_expense', 'a2100')");
  auto line = db.prepare(
      "INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, tenant_id, line_index, "
      "account_id, amount_minor, created_at, updated_at) VALUES (?1, ?2, 't1', 0, 'a6000', ?3, '1', '1')");
  auto payment = db.prepare(
      "INSERT INTO local_reimbursement_payments (reimbursement_payment_id, tenant_id, fiscal_year_id, payment_date, "
      "currency, amount_minor, payment_account_id, source, posting_status, created_by, created_at, updated_by, "
      "updated_at) VALUES (?1, 't1', 'fy2026', '2026-06-30', 'CHF', ?2, 'a1020', 'manual', ?3, 'u', '1', 'u', '1')");
  auto allocation = db.prepare(
      "INSERT INTO local_reimbursement_allocations (reimbursement_allocation_id, tenant_id, reimbursement_payment_id, "
      "private_expense_document_id, clearing_account_id, amount_minor, created_by, created_at) "
      "VALUES (?1, 't1', ?2, ?3, 'a2100', ?4, 'u', '1')");
  auto entry = db.prepare(
      "INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, description, reference, "
      "status, created_at, posted_at) VALUES (?1, 't1', 'fy2026', '2026-06-30', ?2, ?3, 'posted', '1', '1')");
  auto source = db.prepare(
      "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, entry_id, source_kind, "
      "source_reference, created_at) VALUES (?1, 't1', ?2, ?3, ?4, '1')");
  if (!document || !line || !payment || !allocation || !entry || !source) return -1;
  std::int64_t outstanding = 0;
  for (int n = 0; n < kPrivateExpenses; ++n) {
    const std::string doc = row_id('x', n);
    const std::int64_t total = 5'000 + (n % 53) * 100;
    if (!run(*document, doc, "P-" + std::to_string(n), date_of(n), total) || !run(*line, row_id('y', n), doc, total))
      return -1;
    std::int64_t realized = 0;
    if (n % 2 == 0) {
      const std::string pay = row_id('z', n), journal = row_id('w', n);
      realized = total / 3;
      if (!run(*payment, pay, realized, "posted") || !run(*allocation, row_id('v', n), pay, doc, realized) ||
          !run(*entry, journal, "AC-08 Rückzahlung privater Auslagen", "AC-08") ||
          !run(*source, row_id('u', n), journal, "reimbursement_payment", pay))
        return -1;
    }
    if (n % 10 == 0) {
      const std::string pay = row_id('t', n);
      if (!run(*payment, pay, std::int64_t{100}, "draft") || !run(*allocation, row_id('i', n), pay, doc, std::int64_t{100}))
        return -1;
    }
    outstanding += total - realized;
  }
  if (!tx->commit()) return -1;
  return outstanding;
}

// The income/expense book: the invoices of fill_book as drafts with their
// open items and IE-02 records, paid and credited through method records.
bool fill_income_expense_book(vt::sql::Connection& db) {
  namespace rows = vt::testing::rows;
  if (!rows::insert_tenant(db, {.tenant_id = "t1", .display_name = "Bench", .base_currency = "CHF"}) ||
      !rows::insert_fiscal_year(db, {"fy2026", "t1", "2026-01-01", "2026-12-31"}) ||
      !rows::activate_fiscal_year(db, "t1", "fy2026") ||
      !rows::insert_accounting_profile(db, "t1", "fy2026", "income_expense") ||
      !rows::insert_account(db, {.id = "a1020", .tenant_id = "t1", .number = "1020", .name = "Bank"}) ||
      !rows::insert_account(
          db, {.id = "a6000", .tenant_id = "t1", .number = "6000", .name = "Aufwand", .kind = "expense"}))
    return false;
  auto tx = vt::sql::Transaction::begin(db);
  if (!tx) return false;
  auto contact = db.prepare("INSERT INTO local_contacts (contact_id, tenant_id, display_name, created_by, created_at, "
                            "updated_by, updated_at) VALUES (?1, 't1', ?2, 'u', '1', 'u', '1')");
  auto document = db.prepare(
      "INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, invoice_number, "
      "invoice_date, due_date, currency, total_minor, document_status, created_by, created_at, updated_by, updated_at, "
      "document_type, planned_payment_date) VALUES (?1, 't1', 'fy2026', ?2, ?3, '2026-01-05', ?4, 'CHF', ?5, ?6, "
      "'u', '1', 'u', '1', ?7, ?4)");
  auto item = db.prepare(
      "INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
      "supplier_contact_id, currency, original_amount_minor, invoice_date, due_date, created_by, created_at, "
      "updated_by, updated_at) VALUES (?1, 't1', 'fy2026', ?2, ?3, 'CHF', ?4, '2026-01-05', ?5, 'u', '1', 'u', '1')");
  auto payment = db.prepare(
      "INSERT INTO local_payments (payment_id, tenant_id, fiscal_year_id, direction, payment_date, currency, "
      "amount_minor, payment_account_id, supplier_contact_id, source, external_source_id, posting_status, "
      "allocation_status, created_by, created_at, updated_by, updated_at) VALUES (?1, 't1', 'fy2026', "
      "'supplier_payment', '2026-02-01', 'CHF', ?2, 'a1020', ?3, 'manual', ?4, ?5, 'unallocated', 'u', '1', 'u', '1')");
  auto allocation = db.prepare(
      "INSERT INTO local_payment_allocations (payment_allocation_id, tenant_id, payment_id, open_item_id, "
      "amount_minor, created_by, created_at) VALUES (?1, 't1', ?2, ?3, ?4, 'u', '1')");
  auto record = db.prepare(
      "INSERT INTO local_income_expense_method_records (record_id, tenant_id, fiscal_year_id, reference_case_id, "
      "reference_version, record_kind, amount_minor, expense_effect_minor, bank_effect_minor, cash_effect_minor, "
      "administrative_open_item_effect_minor, owner_clearing_effect_minor, payment_source, occurred_on, "
      "source_record_id, payment_id, origin_record_id, category_account_id, payment_account_id, idempotency_key, "
      "allocations_json, created_by, created_at) VALUES (?1, 't1', 'fy2026', ?2, 'phase6-approved-v1.0', ?3, ?4, 0, "
      "0, 0, 0, 0, 'bank', '2026-02-01', ?5, ?6, ?7, 'a6000', 'a1020', ?8, '[]', 'u', '2026-02-01T00:00:00.000Z')");
  auto credit = db.prepare(
      "INSERT INTO local_supplier_credits (supplier_credit_id, tenant_id, document_id, supplier_id, "
      "original_document_id, currency, total_minor, created_by, created_at, updated_by, updated_at) "
      "VALUES (?1, 't1', ?2, ?3, ?4, 'CHF', ?5, 'u', '1', 'u', '1')");
  auto credit_allocation = db.prepare(
      "INSERT INTO local_credit_allocations (credit_allocation_id, tenant_id, supplier_credit_id, open_item_id, "
      "amount_minor, created_by, created_at) VALUES (?1, 't1', ?2, ?3, ?4, 'u', '1')");
  if (!contact || !document || !item || !payment || !allocation || !record || !credit || !credit_allocation)
    return false;
  for (int s = 0; s < kSuppliers; ++s)
    if (!run(*contact, row_id('s', s), "Lieferant " + std::to_string(1000 + (s * 37) % kSuppliers))) return false;
  const std::optional<std::string> none;
  for (int n = 0; n < kInvoices; ++n) {
    const std::string doc = row_id('d', n), open = row_id('o', n), supplier = row_id('s', n % kSuppliers);
    const std::string invoice_record = row_id('i', n);
    const std::int64_t total = 10'000 + (n % 97) * 1'000;
    const std::optional<std::string> due = n % 50 == 0 ? std::nullopt : std::optional<std::string>(date_of(n));
    const char* status = n % 400 == 0 ? "reversed" : "draft";
    if (!run(*document, doc, supplier, "R-" + std::to_string(n), due, total, status, "supplier_invoice") ||
        !run(*item, open, doc, supplier, total, due) ||
        !run(*record, invoice_record, "IE-02", "administrative_open_item", total, doc, none, none,
             "administrative:" + doc))
      return false;
    if (n % 3 != 0) {
      const std::string pay = row_id('p', n), alloc = row_id('a', n);
      const std::int64_t amount = n % 6 == 1 ? total / 2 : total;
      const bool batch = n % 12 == 2;
      if (!run(*payment, pay, amount, supplier, doc, "posted") || !run(*allocation, alloc, pay, open, amount) ||
          !run(*record, row_id('e', n), batch ? "IE-04" : "IE-03", batch ? "batch_expense_flow" : "expense_flow",
               amount, batch ? pay : doc, std::optional<std::string>(pay),
               batch ? none : std::optional<std::string>(invoice_record),
               (batch ? "batch:" : "partial:") + pay))
        return false;
    }
    if (n % 7 == 0) {
      const std::string pay = row_id('q', n);
      if (!run(*payment, pay, std::int64_t{500}, supplier, doc, "draft") ||
          !run(*allocation, row_id('b', n), pay, open, std::int64_t{500}))
        return false;
    }
    if (n % 10 == 0) {
      const std::string credit_id = row_id('c', n), credit_doc = row_id('g', n);
      if (!run(*document, credit_doc, supplier, "G-" + std::to_string(n), std::optional<std::string>(), total / 10,
               "posted", "supplier_credit") ||
          !run(*credit, credit_id, credit_doc, supplier, doc, total / 10) ||
          !run(*credit_allocation, row_id('k', n), credit_id, open, total / 10) ||
          !run(*record, row_id('f', n), "IE-05", "credit_flow", total / 10, credit_id, none,
               std::optional<std::string>(invoice_record), "credit:" + credit_id))
        return false;
    }
  }
  return tx->commit().has_value();
}

struct IncomeExpenseBench {
  ScratchHome home{"vantorine-creditor-bench-income-expense"};
  std::unique_ptr<vt::AppState> state;
  vt::CommandRegistry registry;
  std::string error;

  IncomeExpenseBench() {
    auto opened = vt::bench::open_signed_in_store(home);
    if (!opened) {
      error = opened.error();
      return;
    }
    if (!fill_income_expense_book(opened->db)) {
      error = "filling the income/expense book failed: " + opened->db.last_error(0).message;
      return;
    }
    state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
    vt::register_payment_commands(registry);
  }

  std::string worklist_through_dispatcher() {
    return vt::bench::dispatch_text(registry, *state, "get_local_supplier_open_items", R"({"request":{}})");
  }
};

struct Bench {
  ScratchHome home{"vantorine-creditor-bench"};
  std::unique_ptr<vt::AppState> state;
  vt::CommandRegistry registry;
  std::string error;
  std::int64_t private_outstanding = 0;

  Bench() {
    auto opened = vt::bench::open_signed_in_store(home);
    if (!opened) {
      error = opened.error();
      return;
    }
    if (!fill_book(opened->db)) {
      error = "filling the book failed: " + opened->db.last_error(0).message;
      return;
    }
    private_outstanding = fill_private_expenses(opened->db);
    if (private_outstanding < 0) {
      error = "filling the private expenses failed: " + opened->db.last_error(0).message;
      return;
    }
    state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
    vt::register_payment_commands(registry);
    vt::register_expense_commands(registry);
  }

  std::string private_expenses_through_dispatcher() {
    return vt::bench::dispatch_text(registry, *state, "get_local_private_expense_worklist", "{}");
  }

  std::string credits_through_dispatcher() {
    return vt::bench::dispatch_text(registry, *state, "get_local_supplier_credits", "{}");
  }

  void set_method(const char* method) {
    auto store = state->store.lock();
    (void)vt::sql::execute((*store)->db, "UPDATE local_accounting_profiles SET accounting_method = ?1", method);
  }

  // Each standalone credit of the cash list against the origins listed for
  // it alone: a difference is described in `difference`. Gives the number of
  // rows with origins.
  std::size_t cash_origins_differ(const std::string& answer, std::string& difference) {
    auto parsed = nlohmann::ordered_json::parse(answer, nullptr, false);
    if (!parsed.is_array()) {
      difference = "the cash credit list failed: " + answer.substr(0, 200);
      return 0;
    }
    const vt::AccessContext access{"t1", "user-1", {"read", "book"}};
    auto store = state->store.lock();
    std::size_t with_origins = 0;
    for (const auto& row : parsed) {
      if (!row["isStandalone"].get<bool>()) continue;
      const std::string credit = row["supplierCreditId"];
      auto origins = vt::list_supplier_credit_refund_origins((*store)->db, access, "fy2026", credit,
                                                             vt::AccountingMethod::Cash);
      nlohmann::ordered_json expected = nlohmann::ordered_json::array();
      nlohmann::ordered_json reason = nullptr;
      if (!origins)
        reason = std::string(
            vt::accounting_error_name(origins.error().accounting.value_or(vt::AccountingError::InvalidDoubleEntry)));
      else if (origins->empty()) reason = "RefundOriginRequired";
      else
        for (const auto& origin : *origins) expected.push_back({{"documentId", origin.document_id}, {"label", origin.label}});
      if (row["refundOrigins"] != expected || row["refundBlockReason"] != reason ||
          row["canRefund"].get<bool>() != reason.is_null()) {
        difference = "credit " + credit + ": listed " + row.dump() + ", alone " + expected.dump() + " " + reason.dump();
        return 0;
      }
      if (!expected.empty()) ++with_origins;
    }
    return with_origins;
  }

  std::string worklist_through_dispatcher() {
    return vt::bench::dispatch_text(registry, *state, "get_local_supplier_open_items", R"({"request":{}})");
  }

  // The rule evaluated one allocation at a time.
  std::int64_t one(vt::sql::Connection& db, const std::string& sql, const std::string& a, const std::string& b = {}) {
    auto r = b.empty() ? vt::sql::query_int64(db, sql, a) : vt::sql::query_int64(db, sql, a, b);
    return r ? *r : -1;
  }

  bool payment_realized(vt::sql::Connection& db, const std::string& payment_id) {
    auto row = db.prepare("SELECT posting_status, COALESCE(journal_entry_id, ''), fiscal_year_id FROM local_payments "
                          "WHERE tenant_id = 't1' AND payment_id = ?1");
    row->bind_all(payment_id);
    if (!*row->step() || row->text(0) != "posted") return false;
    const std::string entry = row->text(1), year = row->text(2);
    if (one(db,
            "SELECT COUNT(*) FROM local_journal_source_references s JOIN local_accounting_journal_entries e "
            "ON e.id = s.entry_id WHERE s.tenant_id = 't1' AND s.source_kind = 'creditor_payment' AND "
            "s.source_reference = ?1 AND s.entry_id = ?2 AND e.status = 'posted' AND e.reference IN "
            "('AC-03','AC-04','CA-03','CA-04')",
            payment_id, entry) > 0)
      return true;
    if (one(db,
            "SELECT COUNT(*) FROM local_income_expense_method_records WHERE tenant_id = 't1' AND payment_id = ?1 "
            "AND reversal_of_record_id IS NULL AND ((reference_case_id = 'IE-03' AND record_kind = 'expense_flow') "
            "OR (reference_case_id = 'IE-04' AND record_kind = 'batch_expense_flow'))",
            payment_id) > 0)
      return true;
    return one(db,
               "SELECT COUNT(*) FROM local_cash_book_method_records m WHERE tenant_id = 't1' AND fiscal_year_id = ?2 "
               "AND reference_case_id = 'CB-05' AND direction = 'out' AND payment_id = ?1 AND "
               "reversal_of_movement_id IS NULL AND NOT EXISTS (SELECT 1 FROM local_cash_book_method_records u "
               "WHERE u.tenant_id = 't1' AND u.fiscal_year_id = m.fiscal_year_id AND u.reversal_of_movement_id = "
               "m.movement_id)",
               payment_id, year) > 0;
  }

  bool credit_realized(vt::sql::Connection& db, const std::string& credit_id) {
    auto row = db.prepare("SELECT c.document_id, d.document_status FROM local_supplier_credits c JOIN "
                          "local_creditor_documents d ON d.document_id = c.document_id AND d.tenant_id = c.tenant_id "
                          "WHERE c.tenant_id = 't1' AND c.supplier_credit_id = ?1");
    row->bind_all(credit_id);
    if (!*row->step() || row->text(1) != "posted") return false;
    const std::string doc = row->text(0);
    return one(db,
               "SELECT COUNT(*) FROM local_journal_source_references s JOIN local_accounting_journal_entries e ON "
               "e.id = s.entry_id WHERE s.tenant_id = 't1' AND s.source_kind = 'supplier_credit' AND "
               "s.source_reference = ?1 AND e.status = 'posted' AND e.reference = 'AC-05'",
               credit_id) > 0 ||
           one(db,
               "SELECT COUNT(*) FROM local_creditor_document_audit_events WHERE tenant_id = 't1' AND document_id = "
               "?1 AND event_type = 'creditor.cash_administrative_credit_recorded' AND details = 'CA-05'",
               doc) > 0 ||
           one(db,
               "SELECT COUNT(*) FROM local_income_expense_method_records r WHERE tenant_id = 't1' AND "
               "reference_case_id = 'IE-05' AND source_record_id = ?1 AND reversal_of_record_id IS NULL AND NOT "
               "EXISTS (SELECT 1 FROM local_income_expense_method_records u WHERE u.tenant_id = 't1' AND "
               "u.fiscal_year_id = r.fiscal_year_id AND u.reversal_of_record_id = r.record_id)",
               credit_id) > 0;
  }

  std::string worklist_one_by_one() {
    auto store = state->store.lock();
    auto& db = (*store)->db;
    const std::string today = vt::local_date_text();
    auto items = db.prepare(
        "SELECT i.open_item_id, i.document_id, i.supplier_contact_id, COALESCE(i.supplier_display_name, "
        "d.supplier_display_name, c.display_name), d.invoice_number, d.document_status, d.archived_at, i.due_date, "
        "d.planned_payment_date, i.original_amount_minor FROM local_supplier_open_items i JOIN "
        "local_creditor_documents d ON d.document_id = i.document_id AND d.tenant_id = i.tenant_id JOIN "
        "local_contacts c ON c.contact_id = i.supplier_contact_id AND c.tenant_id = i.tenant_id "
        "WHERE i.tenant_id = 't1' AND i.fiscal_year_id = 'fy2026'");
    std::vector<vt::SupplierOpenItemRow> rows;
    while (*items->step()) {
      vt::SupplierOpenItemRow row{items->text(0), items->text(1), items->text(2), items->text(3), std::nullopt,
                                  items->text(4), items->opt_text(6), vt::SupplierOpenItemStatus::Open,
                                  items->opt_text(7), items->opt_text(8), vt::OpenItemDueIndicator::None,
                                  items->int64(9), 0, 0};
      const bool reversed = items->text(5) == "reversed";
      std::int64_t open = row.total_minor;
      auto allocations = db.prepare("SELECT payment_id, amount_minor FROM local_payment_allocations WHERE "
                                    "tenant_id = 't1' AND open_item_id = ?1 AND voided_at IS NULL");
      allocations->bind_all(row.open_item_id);
      while (*allocations->step())
        if (payment_realized(db, allocations->text(0))) open = *vt::checked_sub(open, allocations->int64(1));
      auto credits = db.prepare("SELECT supplier_credit_id, amount_minor FROM local_credit_allocations WHERE "
                                "tenant_id = 't1' AND open_item_id = ?1 AND voided_at IS NULL");
      credits->bind_all(row.open_item_id);
      while (*credits->step())
        if (credit_realized(db, credits->text(0))) open = *vt::checked_sub(open, credits->int64(1));
      row.open_minor = reversed ? 0 : open;
      row.status = vt::open_item_status(reversed, row.open_minor, row.total_minor);
      if (row.status == vt::SupplierOpenItemStatus::Reversed) continue;
      row.due_indicator = vt::open_item_due_indicator(row.status, row.due_date, today);
      row.paid_minor = std::max<std::int64_t>(row.total_minor - row.open_minor, 0);
      rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
      return std::tuple(!a.due_date.has_value(), a.due_date.value_or(""), a.supplier_name, a.open_item_id) <
             std::tuple(!b.due_date.has_value(), b.due_date.value_or(""), b.supplier_name, b.open_item_id);
    });
    vt::SupplierOpenItemWorklist out;
    for (auto& row : rows) {
      if (row.status == vt::SupplierOpenItemStatus::Open || row.status == vt::SupplierOpenItemStatus::Partial) {
        out.summary.open_minor += row.open_minor;
        if (row.due_indicator == vt::OpenItemDueIndicator::Overdue) out.summary.overdue_minor += row.open_minor;
        if (row.due_indicator == vt::OpenItemDueIndicator::Within7Days)
          out.summary.due_within_7_days_minor += row.open_minor;
        if (row.due_indicator == vt::OpenItemDueIndicator::Within30Days)
          out.summary.due_within_30_days_minor += row.open_minor;
      }
      out.items.push_back(std::move(row));
    }
    return nlohmann::ordered_json(out).dump();
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

void BM_SupplierOpenItemWorklist(benchmark::State& state) {
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  static const bool identical = [&] {
    if (std::getenv("CREDITOR_BENCH_SKIP_CHECK")) return true;
    const std::string fast = b.worklist_through_dispatcher();
    const std::string reference = b.worklist_one_by_one();
    if (fast != reference) {
      std::size_t at = 0;
      while (at < fast.size() && at < reference.size() && fast[at] == reference[at]) ++at;
      const std::size_t from = at > 200 ? at - 200 : 0;
      std::fprintf(stderr, "first difference at byte %zu of %zu/%zu:\n  list: %s\n  each: %s\n", at, fast.size(),
                   reference.size(), fast.substr(from, 400).c_str(), reference.substr(from, 400).c_str());
    }
    return fast == reference;
  }();
  if (!identical) {
    state.SkipWithError("worklist differs from the rule evaluated allocation by allocation");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string answer = b.worklist_through_dispatcher();
    bytes = answer.size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.counters["identical_to_one_by_one"] = 1;
}

// The worklist of the income/expense book; ratio_to_accrual divides its
// time by the accrual book's, both taken alternately after the timed loop.
void BM_SupplierOpenItemWorklistIncomeExpense(benchmark::State& state) {
  auto& accrual = bench();
  static IncomeExpenseBench method;
  if (!accrual.error.empty() || !method.error.empty()) {
    state.SkipWithError((accrual.error + method.error).c_str());
    return;
  }
  const std::string first = method.worklist_through_dispatcher();
  auto parsed = nlohmann::json::parse(first, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("items")) {
    state.SkipWithError(first.substr(0, 200).c_str());
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string answer = method.worklist_through_dispatcher();
    bytes = answer.size();
    benchmark::DoNotOptimize(answer);
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration accrual_time{}, method_time{};
  for (int round = 0; round < 5; ++round) {
    auto start = Clock::now();
    benchmark::DoNotOptimize(accrual.worklist_through_dispatcher());
    accrual_time += Clock::now() - start;
    start = Clock::now();
    benchmark::DoNotOptimize(method.worklist_through_dispatcher());
    method_time += Clock::now() - start;
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.counters["items"] = static_cast<double>(parsed["items"].size());
  state.counters["ratio_to_accrual"] =
      static_cast<double>(method_time.count()) / static_cast<double>(std::max<Clock::rep>(1, accrual_time.count()));
}

// The records only: the one statement and the rows, without the answer.
void BM_SupplierOpenItemRecordsOnly(benchmark::State& state) {
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  const std::string today = vt::local_date_text();
  for (auto _ : state) {
    auto store = b.state->store.lock();
    auto list = vt::list_supplier_open_items((*store)->db, "t1", "fy2026", {}, today);
    benchmark::DoNotOptimize(list);
  }
}

// The credit list: every posted credit's remaining amount, the listed rows
// with their refund eligibility, the answer as the shell writes it. Under
// the cash method every standalone credit also lists its refund origins.
void credit_list(benchmark::State& state, const char* method) {
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  b.set_method(method);
  if (std::string_view(method) == "cash" && !std::getenv("CREDITOR_BENCH_SKIP_CHECK")) {
    std::string difference;
    const std::size_t with_origins = b.cash_origins_differ(b.credits_through_dispatcher(), difference);
    if (!difference.empty()) {
      b.set_method("accrual");
      state.SkipWithError(difference.c_str());
      return;
    }
    state.counters["credits_with_origins"] = static_cast<double>(with_origins);
  }
  std::size_t bytes = 0;
  std::size_t rows = 0;
  for (auto _ : state) {
    std::string answer = b.credits_through_dispatcher();
    bytes = answer.size();
    benchmark::DoNotOptimize(answer);
  }
  const std::string last = b.credits_through_dispatcher();
  b.set_method("accrual");
  auto parsed = nlohmann::json::parse(last, nullptr, false);
  if (parsed.is_array()) rows = parsed.size();
  else state.SkipWithError(last.substr(0, 200).c_str());
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.counters["listed_credits"] = static_cast<double>(rows);
}
void BM_SupplierCreditList(benchmark::State& state) { credit_list(state, "accrual"); }
void BM_SupplierCreditListCashMethod(benchmark::State& state) { credit_list(state, "cash"); }

void BM_PrivateExpenseWorklist(benchmark::State& state) {
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  b.set_method("accrual");
  const auto answer = nlohmann::json::parse(b.private_expenses_through_dispatcher(), nullptr, false);
  std::int64_t sum = 0;
  if (answer.is_array())
    for (const auto& row : answer) sum += row["outstandingMinor"].get<std::int64_t>();
  if (!answer.is_array() || static_cast<int>(answer.size()) != kPrivateExpenses || sum != b.private_outstanding) {
    state.SkipWithError("the private expense worklist differs from the book");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string text = b.private_expenses_through_dispatcher();
    bytes = text.size();
    benchmark::DoNotOptimize(text);
  }
  state.counters["rows"] = static_cast<double>(answer.size());
  state.counters["answer_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_PrivateExpenseWorklist)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SupplierCreditList)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SupplierCreditListCashMethod)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SupplierOpenItemRecordsOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SupplierOpenItemWorklist)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SupplierOpenItemWorklistIncomeExpense)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
