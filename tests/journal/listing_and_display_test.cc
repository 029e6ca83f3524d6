// The journal list (order, filter, fiscal-year condition), the display values
// of automatic postings and receipt counts, and the set-based list loading
// giving exactly what loading each entry on its own gives.
#include <gtest/gtest.h>

#include "journal/journal_drafts.h"
#include "journal/journal_listing.h"
#include "journal/journal_loader.h"
#include "journal/journal_posting.h"
#include "journal/journal_reversal.h"
#include "journal/journal_store.h"
#include "journal/source_display.h"
#include "fixtures/journal_book.h"
#include "shared/time.h"

namespace vt {
namespace {

using testing::JournalBook;

// A read that failed as the store fails: kind Store with the engine's text.
template <class T>
void expect_store_failure(const Outcome<T>& read, std::string_view text) {
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error().text, text);
  EXPECT_EQ(read.error().kind, FailureKind::Store);
}

void run(JournalBook& book, const std::string& sql) {
  auto r = book.db().exec(sql);
  ASSERT_TRUE(r.has_value()) << r.error().message << "\n" << sql;
}

// Entry rows written directly, for display cases that only automatic
// postings produce.
void entry(JournalBook& book, const std::string& id, const std::string& description,
           const std::string& reference_sql, const std::string& reversal_of_sql = "NULL",
           const std::string& status = "posted", const std::string& booked_on = "2025-05-01") {
  run(book, "INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, description, "
            "reference, note, status, reversal_of_id, created_at, posted_at) VALUES ('" +
                id + "', 't1', 'fy2025', '" + booked_on + "', '" + description + "', " + reference_sql + ", NULL, '" +
                status + "', " + reversal_of_sql + ", '100', '100');"
                "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, debit_minor, "
                "credit_minor) VALUES ('" + id + "-l0', '" + id + "', 0, 'a1000', 700, 0), ('" + id + "-l1', '" + id +
                "', 1, 'a1020', 0, 700);");
}

void link(JournalBook& book, const std::string& entry_id, const std::string& kind, const std::string& reference) {
  run(book, "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, entry_id, "
            "source_kind, source_reference, created_at) VALUES ('" + entry_id + "-" + kind + "-" + reference +
                "', 't1', '" + entry_id + "', '" + kind + "', '" + reference + "', '100');");
}

std::string list_ids(JournalBook& book, const JournalFilter& filter) {
  auto r = list_journal_entries(book.store(), "t1", filter);
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
  std::string out;
  for (const auto& e : r.value_or(std::vector<LocalJournalEntry>{})) out += (out.empty() ? "" : " ") + e.description;
  return out;
}

TEST(JournalListing, OrderFilterAndFiscalYearCondition) {
  JournalBook book;
  book.standard_tenant();
  book.add_account("t1", "a4000", "4000", "Aufwand", "expense");
  auto access = book.session();
  auto make = [&](const std::string& date, const std::string& text, bool post, const std::string& debit = "a1000") {
    auto input = JournalBook::draft(date, 100, debit);
    input.description = text;
    auto r = post ? post_new_journal_entry_with_new_id(access, input)
                  : create_journal_draft(access, input);
    EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().text);
    return r.value_or(LocalJournalEntry{});
  };
  using namespace std::chrono;
  auto at = [](int seconds) {
    set_clock_for_tests([seconds] { return sys_days{year{2025} / 6 / 15} + hours{10} + std::chrono::seconds{seconds}; });
  };
  at(1);
  make("2025-03-01", "M1", true);
  at(2);
  make("2025-03-05", "D5", false);
  at(3);
  auto expense = make("2025-03-01", "M1b", true, "a4000");
  at(4);
  auto reversed = make("2025-02-01", "F1", true);
  at(5);
  ASSERT_TRUE(reverse_journal_entry(access, reversed.id, "falsch"));

  EXPECT_EQ(list_ids(book, {}), "Storno: falsch D5 M1b M1 F1");
  EXPECT_EQ(list_ids(book, {"2025-03-01", "2025-03-01", {}, {}}), "M1b M1");
  EXPECT_EQ(list_ids(book, {"2025-03-02", "2025-03-01", {}, {}}), "");
  EXPECT_EQ(list_ids(book, {{}, {}, {}, "posted"}), "Storno: falsch M1b M1");
  EXPECT_EQ(list_ids(book, {{}, {}, {}, "reversed"}), "F1");
  {
    // The counter-entry is left out by the status, the link to it is not.
    auto reversed_only = list_journal_entries(book.store(), "t1", {{}, {}, {}, "reversed"});
    ASSERT_TRUE(reversed_only.has_value() && reversed_only->size() == 1u);
    EXPECT_TRUE(reversed_only->front().reversed_by_id.has_value());
  }
  EXPECT_EQ(list_ids(book, {{}, {}, {}, "unknown"}), "");
  EXPECT_EQ(list_ids(book, {{}, {}, "a4000", {}}), "M1b");
  EXPECT_EQ(list_ids(book, {{}, {}, "a1020", {}}), "Storno: falsch D5 M1b M1 F1");
  // A bound that is a prefix compares as the lesser text.
  EXPECT_EQ(list_ids(book, {"2025-03", {}, {}, {}}), "Storno: falsch D5 M1b M1");

  // Only the active year's entries; without an active year all of them.
  run(book, "UPDATE local_accounting_journal_entries SET fiscal_year_id = NULL WHERE description = 'M1';"
            "UPDATE local_accounting_journal_entries SET fiscal_year_id = 'fy-old' WHERE description = 'D5';");
  EXPECT_EQ(list_ids(book, {}), "Storno: falsch M1b F1");
  run(book, "DELETE FROM local_active_fiscal_years");
  EXPECT_EQ(list_ids(book, {}), "Storno: falsch D5 M1b M1 F1");
  (void)expense;

  // An entry that cannot be loaded fails the whole list, also when the
  // filter would leave it out.
  run(book, "INSERT INTO local_accounting_journal_entries (id, tenant_id, fiscal_year_id, booked_on, description, "
            "status, created_at) VALUES ('huge', 't1', 'fy-old', '2020-01-01', 'gross', 'draft', '1');"
            "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, debit_minor, "
            "credit_minor) VALUES ('h0', 'huge', 0, 'a1000', 9223372036854775807, 0), "
            "('h1', 'huge', 1, 'a1000', 1, 0)");
  auto failed = list_journal_entries(book.store(), "t1", {"2025-01-01", {}, {}, {}});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().text, "Buchungsbetrag ist zu gross.");
  // The list by account reads the account's entries only: one of them that
  // the list keeps fails it with the same text, one it leaves out (by the
  // date) or an entry on no line of the account does not.
  auto on_account = list_journal_entries(book.store(), "t1", {{}, {}, "a1000", {}});
  ASSERT_FALSE(on_account.has_value());
  EXPECT_EQ(on_account.error().text, "Buchungsbetrag ist zu gross.");
  EXPECT_EQ(list_ids(book, {"2025-01-01", {}, "a1000", {}}), "Storno: falsch D5 M1 F1");
  EXPECT_EQ(list_ids(book, {{}, {}, "a4000", {}}), "M1b");
}

class JournalDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    book.standard_tenant();
    run(book, "PRAGMA foreign_keys = OFF;"
              "INSERT INTO local_contacts (contact_id, tenant_id, display_name, created_by, created_at, updated_by, "
              "updated_at) VALUES ('sup-1', 't1', '  Papier AG ', 'u', '1', 'u', '1'), "
              "('sup-2', 't1', '   ', 'u', '1', 'u', '1');"
              "INSERT INTO local_creditor_documents (document_id, tenant_id, fiscal_year_id, supplier_id, "
              "invoice_number, invoice_date, currency, total_minor, document_status, created_by, created_at, "
              "updated_by, updated_at) VALUES "
              "('doc-1', 't1', 'fy2025', 'sup-1', 'RE-100', '2025-05-01', 'CHF', 700, 'posted', 'u', '1', 'u', '1'),"
              "('doc-2', 't1', 'fy2025', 'sup-2', 'RE-200', '2025-05-01', 'CHF', 700, 'posted', 'u', '1', 'u', '1');"
              "INSERT INTO local_wbs_sales_documents (sales_document_id, tenant_id, fiscal_year_id, wbs_document_id, "
              "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
              "wbs_status, lifecycle_status, created_by, created_at, updated_by, updated_at) VALUES "
              "('sd-1', 't1', 'fy2025', 'w1', 'h', ' 2025-17 ', 'invoice', 'Kunde Meier', '2025-05-01', 700, 'CHF', "
              "'open', 'posted', 'u', '1', 'u', '1'), "
              "('sd-2', 't1', 'fy2025', 'w2', 'h', '2025-18', 'invoice', 'Kundin Huber', '2025-05-01', 700, 'CHF', "
              "'open', 'posted', 'u', '1', 'u', '1');"
              "INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
              "supplier_contact_id, currency, original_amount_minor, invoice_date, created_by, created_at, "
              "updated_by, updated_at) VALUES ('oi-1', 't1', 'fy2025', 'doc-1', 'sup-1', 'CHF', 700, '2025-05-01', "
              "'u', '1', 'u', '1');"
              "INSERT INTO local_payment_allocations (payment_allocation_id, tenant_id, payment_id, open_item_id, "
              "amount_minor, created_by, created_at, voided_at) VALUES "
              "('al-live', 't1', 'pay-1', 'oi-1', 700, 'u', '1', NULL), "
              "('al-void', 't1', 'pay-1', 'oi-1', 700, 'u', '1', '5');"
              "PRAGMA foreign_keys = ON;");
  }

  LocalJournalEntry load(const std::string& id) {
    auto r = load_journal_entry(book.db(), "t1", id);
    EXPECT_TRUE(r.has_value() && r->has_value()) << id;
    return r && *r ? **r : LocalJournalEntry{};
  }

  void receipt(const std::string& table, const std::string& owner_column, const std::string& id,
               const std::string& owner, const std::string& status) {
    static int n = 0;
    ++n;
    run(book, "PRAGMA foreign_keys = OFF; INSERT INTO " + table + " (attachment_id, tenant_id, " + owner_column +
                  ", blob_id, original_file_name, media_type, plaintext_size, crypto_version, key_version, nonce, "
                  "plaintext_sha256, storage_status, created_by, created_at, updated_at) VALUES ('" + id + "', 't1', '" +
                  owner + "', 'b" + std::to_string(n) + "', 'f.pdf', 'application/pdf', 1, 1, 1, randomblob(24), "
                  "randomblob(32), '" + status + "', 'u', '1', '1'); PRAGMA foreign_keys = ON;");
  }

  JournalBook book;
};

TEST_F(JournalDisplay, WbsEntriesShowTheNumberedTextAndTheCustomer) {
  entry(book, "wbs", "WBS Rechnung 2025-17 \xE2\x80\x93 Kunde Meier", "'WBS-AC-01'");
  link(book, "wbs", "wbs_sales_document", "sd-1");
  entry(book, "wbs-storno", "Storno: WBS Rechnung Nr. 2025-17", "'WBS-AC-01'", "'wbs'");
  entry(book, "wbs2", "WBS Rechnung", "'WBS-AC-01'");
  link(book, "wbs2", "wbs_sales_document", "sd-2");
  entry(book, "wbs-storno-free", "Storno: anders", "'WBS-AC-01'", "'wbs2'");
  entry(book, "wbs-free", "Frei korrigiert", "NULL");
  link(book, "wbs-free", "wbs_sales_document", "sd-1b");  // no such document: nothing to show

  auto e = load("wbs");
  EXPECT_EQ(e.description, "WBS Rechnung Nr. 2025-17");
  EXPECT_EQ(e.display_reference, "Kunde Meier");
  EXPECT_FALSE(e.reference_editable);
  auto storno = load("wbs-storno");
  EXPECT_EQ(storno.description, "Storno: WBS Rechnung Nr. 2025-17");
  EXPECT_EQ(storno.display_reference, "Kunde Meier");
  EXPECT_FALSE(storno.reference_editable);
  auto free_storno = load("wbs-storno-free");
  EXPECT_EQ(free_storno.description, "Storno: anders");
  EXPECT_FALSE(free_storno.display_reference.has_value());
  EXPECT_TRUE(free_storno.reference_editable);
  // A linked entry whose text was corrected shows that text; its reference
  // stays the automatic posting's and is not offered for editing.
  auto corrected = load("wbs-free");
  EXPECT_EQ(corrected.description, "Frei korrigiert");
  EXPECT_FALSE(corrected.display_reference.has_value());
  EXPECT_FALSE(corrected.reference_editable);
}

TEST_F(JournalDisplay, CreditorEntriesShowTheShortLabelSupplierAndInvoiceNumber) {
  entry(book, "ac02", "AC-02 Lieferantenrechnung / offener Posten", "'AC-02'");
  link(book, "ac02", "creditor_document", "doc-1");
  entry(book, "ac02-blank", "AC-02 Lieferantenrechnung / offener Posten", "'AC-02'");
  link(book, "ac02-blank", "creditor_document", "doc-2");
  entry(book, "ac02-unlinked", "AC-02 Lieferantenrechnung / offener Posten", "'AC-02'");
  entry(book, "lower", "AC-02 Lieferantenrechnung / offener Posten", "'ac-02'");
  entry(book, "ac03", "AC-03 Zahlung einer Lieferantenrechnung", "'AC-03'");
  link(book, "ac03", "payment_allocation", "al-void");
  link(book, "ac03", "payment_allocation", "al-live");

  auto e = load("ac02");
  EXPECT_EQ(e.description, "Lieferantenrechnung \xE2\x80\x93 Papier AG");
  EXPECT_EQ(e.display_reference, "RE-100");
  EXPECT_FALSE(e.reference_editable);
  EXPECT_EQ(load("ac02-blank").description, "Lieferantenrechnung");
  auto unlinked = load("ac02-unlinked");
  EXPECT_EQ(unlinked.description, "AC-02 Lieferantenrechnung / offener Posten");
  EXPECT_FALSE(unlinked.display_reference.has_value());
  EXPECT_FALSE(unlinked.reference_editable);
  auto lower = load("lower");
  EXPECT_EQ(lower.description, "AC-02 Lieferantenrechnung / offener Posten");
  EXPECT_TRUE(lower.reference_editable);
  auto payment = load("ac03");
  EXPECT_EQ(payment.description, "Zahlung Lieferantenrechnung \xE2\x80\x93 Papier AG");
  EXPECT_EQ(payment.display_reference, "RE-100");
}

TEST_F(JournalDisplay, ReceiptsCountOncePerKeyAndOnlyWhenReady) {
  entry(book, "e1", "AC-02 Lieferantenrechnung / offener Posten", "'AC-02'");
  link(book, "e1", "creditor_document", "doc-1");
  link(book, "e1", "payment_allocation", "al-live");  // reaches doc-1 a second time
  entry(book, "e2", "Nur storniert", "NULL");
  link(book, "e2", "payment_allocation", "al-void");
  receipt("local_journal_entry_attachments", "journal_entry_id", "j1", "e1", "ready");
  receipt("local_journal_entry_attachments", "journal_entry_id", "j2", "e1", "staged");
  receipt("local_creditor_attachments", "document_id", "c1", "doc-1", "ready");
  receipt("local_creditor_attachments", "document_id", "c2", "doc-1", "cleanup_pending");
  EXPECT_EQ(load("e1").attachment_count, 2);
  EXPECT_EQ(load("e2").attachment_count, 0);
  // A counter-entry counts the creditor receipts of the entry it reverses.
  entry(book, "e1-storno", "Storno: x", "'AC-02'", "'e1'");
  EXPECT_EQ(load("e1-storno").attachment_count, 1);
}

TEST_F(JournalDisplay, ListLoadingEqualsLoadingEachEntryAlone) {
  entry(book, "ac02", "AC-02 Lieferantenrechnung / offener Posten", "'AC-02'", "NULL", "reversed");
  link(book, "ac02", "creditor_document", "doc-1");
  entry(book, "ac02-storno", "Storno: x", "'AC-02'", "'ac02'");
  entry(book, "wbs", "WBS Rechnung", "'WBS-AC-01'", "NULL", "posted", "2025-05-02");
  link(book, "wbs", "wbs_sales_document", "sd-1");
  link(book, "wbs", "wbs_sales_payment", "nope");
  entry(book, "draft", "Entwurf", "'R'", "NULL", "draft", "2025-04-30");
  receipt("local_journal_entry_attachments", "journal_entry_id", "j1", "wbs", "ready");
  receipt("local_creditor_attachments", "document_id", "c1", "doc-1", "ready");
  ASSERT_TRUE(post_new_journal_entry_with_new_id(book.session(), JournalBook::draft()));
  run(book, "INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, status, created_at) "
            "VALUES ('empty', 't1', '2025-05-01', 'ohne Zeilen', 'draft', '100'),"
            "('other-tenant', 't2', '2025-05-01', 'fremd', 'draft', '100')");

  auto all = journal::load_all_tenant_entries(book.db(), "t1");
  ASSERT_TRUE(all.has_value()) << all.error().text;
  ASSERT_EQ(all->size(), 6u);
  for (const auto& listed : *all) {
    nlohmann::ordered_json alone = load(listed.id);
    nlohmann::ordered_json together = listed;
    EXPECT_EQ(together.dump(), alone.dump());
  }
  auto empty = load("empty");
  EXPECT_EQ(empty.total_minor, 0);
  EXPECT_TRUE(empty.lines.empty());
  auto foreign = load_journal_entry(book.db(), "t1", "other-tenant");
  ASSERT_TRUE(foreign.has_value());
  EXPECT_FALSE(foreign->has_value());
}

// The batch load gives each entry exactly as loading it alone does, in the
// order of the ids, for a few ids (each loaded alone) and for many (read
// together): missing and other tenants' ids are left out, a repeated id is
// loaded once, and the stored rows keep the stored text and line indexes.
TEST_F(JournalDisplay, BatchLoadingEqualsLoadingEachEntryAlone) {
  entry(book, "ac02", "AC-02 Lieferantenrechnung / offener Posten", "'AC-02'", "NULL", "reversed");
  link(book, "ac02", "creditor_document", "doc-1");
  entry(book, "ac02-storno", "Storno: x", "'AC-02'", "'ac02'");
  entry(book, "wbs", "WBS Rechnung", "'WBS-AC-01'", "NULL", "posted", "2025-05-02");
  link(book, "wbs", "wbs_sales_document", "sd-1");
  entry(book, "draft", "Entwurf", "'R'", "NULL", "draft", "2025-04-30");
  receipt("local_journal_entry_attachments", "journal_entry_id", "j1", "wbs", "ready");
  receipt("local_creditor_attachments", "document_id", "c1", "doc-1", "ready");
  run(book, "UPDATE local_accounting_journal_lines SET line_index = 7 WHERE id = 'wbs-l1';"
            "INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, status, created_at) "
            "VALUES ('other-tenant', 't2', '2025-05-01', 'fremd', 'draft', '100')");
  std::vector<std::string> plain;
  for (int i = 0; i < 20; ++i) {
    plain.push_back("p" + std::to_string(i));
    entry(book, plain.back(), "Buchung " + std::to_string(i), "NULL");
  }
  const std::vector<std::string> few = {"wbs", "missing", "ac02-storno", "ac02", "wbs", "draft", "other-tenant"};
  std::vector<std::string> many = few;
  many.insert(many.begin() + 2, plain.begin(), plain.end());
  const std::vector<std::string> few_loaded = {"wbs", "ac02-storno", "ac02", "draft"};
  std::vector<std::string> many_loaded = few_loaded;
  many_loaded.insert(many_loaded.begin() + 1, plain.begin(), plain.end());
  for (const auto& [ids, loaded_ids] : {std::pair{few, few_loaded}, std::pair{many, many_loaded}}) {
    SCOPED_TRACE(ids.size());
    std::vector<journal::StoredEntryRows> stored;
    auto loaded = journal::load_journal_entries(book.db(), "t1", ids, &stored);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().text;
    ASSERT_EQ(loaded->size(), loaded_ids.size());
    ASSERT_EQ(stored.size(), loaded_ids.size());
    for (std::size_t i = 0; i < loaded->size(); ++i) {
      const auto& e = (*loaded)[i];
      EXPECT_EQ(e.id, loaded_ids[i]);
      nlohmann::ordered_json alone = load(e.id);
      nlohmann::ordered_json together = e;
      EXPECT_EQ(together.dump(), alone.dump());
      EXPECT_EQ(stored[i].line_indexes, (std::vector<std::int64_t>{0, e.id == "wbs" ? 7 : 1}));
    }
    EXPECT_EQ((*loaded)[0].description, "WBS Rechnung Nr. 2025-17");
    EXPECT_EQ(stored[0].description, "WBS Rechnung");
    EXPECT_FALSE(book.db().in_transaction());
  }
  auto none = journal::load_journal_entries(book.db(), "t1", std::vector<std::string>{});
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->empty());
}

// A stored value of another storage class than its column's fails the list
// and the entry's load with the store's text instead of being read as
// something else (a BLOB as text, a text as the amount 0).
TEST_F(JournalDisplay, AValueOfTheWrongStorageClassFailsTheListAndTheLoad) {
  struct Case {
    const char* change;
    const char* failure;
  };
  const Case cases[] = {
      {"UPDATE local_accounting_journal_entries SET description = x'00ff' WHERE id = 'e1'",
       "Invalid column type Blob at index: 5, name: description"},
      {"UPDATE local_accounting_journal_entries SET fiscal_year_id = x'01' WHERE id = 'e1'",
       "Invalid column type Blob at index: 1, name: fiscal_year_id"},
      {"UPDATE local_accounting_journal_lines SET debit_minor = 'viel' WHERE id = 'e1-l0'",
       "Invalid column type Text at index: 3, name: debit_minor"},
      {"UPDATE local_accounting_journal_lines SET credit_minor = 7.5 WHERE id = 'e1-l1'",
       "Invalid column type Real at index: 4, name: credit_minor"},
      {"UPDATE local_accounting_accounts SET name = x'4b61737365' WHERE id = 'a1000'",
       "Invalid column type Blob at index: 2, name: name"},
  };
  entry(book, "e1", "Barbezug", "NULL");
  // One id is loaded as alone; with more than a few the lines' accounts come
  // from the chart read once (missing ids make the batch large).
  const std::vector<std::string> one = {"e1"};
  std::vector<std::string> many = one;
  for (int i = 0; i < 20; ++i) many.push_back("missing-" + std::to_string(i));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(book.db().exec("SAVEPOINT wrong_class"));
    run(book, c.change);
    auto listed = list_journal_entries(book.store(), "t1", {});
    auto loaded = load_journal_entry(book.db(), "t1", "e1");
    auto stored = load_stored_journal_entry(book.db(), "t1", "e1");
    auto batch_of_one = journal::load_journal_entries(book.db(), "t1", one);
    auto batch_of_many = journal::load_journal_entries(book.db(), "t1", many);
    ASSERT_TRUE(book.db().exec("ROLLBACK TO wrong_class; RELEASE wrong_class"));
    expect_store_failure(listed, c.failure);
    expect_store_failure(loaded, c.failure);
    expect_store_failure(stored, c.failure);
    expect_store_failure(batch_of_one, c.failure);
    expect_store_failure(batch_of_many, c.failure);
  }
  EXPECT_EQ(list_ids(book, {}), "Barbezug");
  EXPECT_EQ(load("e1").total_minor, 700);
}

// A source display that cannot read its records fails the list and the
// entry's load with the store's failure, kind Store, instead of a refusal
// or an entry shown without its source.
TEST_F(JournalDisplay, ASourceDisplayThatCannotReadFailsTheListAndTheLoadAsTheStore) {
  struct Case {
    const char* entry;
    const char* change;
    const char* failure;
  };
  const Case cases[] = {
      {"wbs", "UPDATE local_wbs_sales_documents SET document_number = x'00' WHERE sales_document_id = 'sd-1'",
       "Invalid column type Blob at index: 4, name: document_number"},
      {"ac02", "UPDATE local_creditor_documents SET invoice_number = x'00' WHERE document_id = 'doc-1'",
       "Invalid column type Blob at index: 3, name: invoice_number"},
      // Reached through the payment link alone.
      {"ac03",
       "DELETE FROM local_journal_source_references WHERE entry_id = 'ac02';"
       "UPDATE local_creditor_documents SET invoice_number = x'01' WHERE document_id = 'doc-1'",
       "Invalid column type Blob at index: 4, name: invoice_number"},
      {"ac02", "DROP TABLE local_creditor_attachments", "no such table: local_creditor_attachments"},
      {"ac03", "DROP TABLE local_payment_allocations", "no such table: local_payment_allocations"},
  };
  entry(book, "wbs", "WBS Rechnung", "'WBS-AC-01'");
  link(book, "wbs", "wbs_sales_document", "sd-1");
  entry(book, "ac02", "AC-02 Lieferantenrechnung / offener Posten", "'AC-02'");
  link(book, "ac02", "creditor_document", "doc-1");
  entry(book, "ac03", "AC-03 Zahlung einer Lieferantenrechnung", "'AC-03'");
  link(book, "ac03", "payment_allocation", "al-live");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    ASSERT_TRUE(book.db().exec("SAVEPOINT unreadable_source"));
    run(book, c.change);
    auto listed = list_journal_entries(book.store(), "t1", {});
    auto loaded = load_journal_entry(book.db(), "t1", c.entry);
    ASSERT_TRUE(book.db().exec("ROLLBACK TO unreadable_source; RELEASE unreadable_source"));
    expect_store_failure(listed, c.failure);
    expect_store_failure(loaded, c.failure);
  }
  EXPECT_EQ(load("wbs").description, "WBS Rechnung Nr. 2025-17");
  EXPECT_EQ(load("ac03").display_reference, "RE-100");
}

// What a writer tests before a status change: the stored columns, lines and
// reversal links of the full load, with the stored description in place of
// the displayed one; an entry whose total overflows fails as the full load does.
TEST_F(JournalDisplay, StoredLoadGivesTheStoredColumnsOfTheFullLoad) {
  entry(book, "wbs", "WBS Rechnung", "'WBS-AC-01'", "NULL", "reversed");
  link(book, "wbs", "wbs_sales_document", "sd-1");
  entry(book, "wbs-storno", "Storno: WBS Rechnung Nr. 2025-17", "'WBS-AC-01'", "'wbs'");
  entry(book, "ac02", "AC-02 Lieferantenrechnung / offener Posten", "'AC-02'", "NULL", "draft");
  link(book, "ac02", "creditor_document", "doc-1");
  receipt("local_creditor_attachments", "document_id", "c1", "doc-1", "ready");
  for (const char* id : {"wbs", "wbs-storno", "ac02"}) {
    SCOPED_TRACE(id);
    const LocalJournalEntry full = load(id);
    auto stored = load_stored_journal_entry(book.db(), "t1", id);
    ASSERT_TRUE(stored.has_value() && stored->has_value());
    const LocalJournalEntry& e = **stored;
    EXPECT_EQ(e.id, full.id);
    EXPECT_EQ(e.fiscal_year_id, full.fiscal_year_id);
    EXPECT_EQ(e.booked_on, full.booked_on);
    EXPECT_EQ(e.description, book.text("SELECT description FROM local_accounting_journal_entries WHERE id = '" +
                                       std::string(id) + "'"));
    EXPECT_EQ(e.reference, full.reference);
    EXPECT_EQ(e.note, full.note);
    EXPECT_EQ(e.status, full.status);
    EXPECT_EQ(e.reversal_of_id, full.reversal_of_id);
    EXPECT_EQ(e.reversed_by_id, full.reversed_by_id);
    EXPECT_EQ(e.total_minor, full.total_minor);
    EXPECT_EQ(nlohmann::ordered_json(e.lines).dump(), nlohmann::ordered_json(full.lines).dump());
    EXPECT_EQ(e.attachment_count, 0);
    EXPECT_FALSE(e.display_reference.has_value());
  }
  EXPECT_NE(load("ac02").description, "AC-02 Lieferantenrechnung / offener Posten");
  auto missing = load_stored_journal_entry(book.db(), "t1", "other");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(missing->has_value());

  entry(book, "huge", "Zu gross", "NULL");
  run(book, "UPDATE local_accounting_journal_lines SET debit_minor = 9223372036854775807 WHERE entry_id = 'huge' "
            "AND line_index = 0;"
            "INSERT INTO local_accounting_journal_lines (id, entry_id, line_index, account_id, debit_minor, "
            "credit_minor) VALUES ('huge-l2', 'huge', 2, 'a1000', 1, 0)");
  auto full = load_journal_entry(book.db(), "t1", "huge");
  auto stored = load_stored_journal_entry(book.db(), "t1", "huge");
  ASSERT_FALSE(full.has_value());
  ASSERT_FALSE(stored.has_value());
  EXPECT_EQ(stored.error().text, full.error().text);
}

// Posting a draft whose display text differs from its stored text: the test
// reads the stored entry, the answer is the one read-back, as listed.
TEST_F(JournalDisplay, PostingALinkedDraftAnswersTheDisplayedEntry) {
  entry(book, "ac02", "AC-02 Lieferantenrechnung / offener Posten", "'AC-02'", "NULL", "draft");
  link(book, "ac02", "creditor_document", "doc-1");
  receipt("local_creditor_attachments", "document_id", "c1", "doc-1", "ready");
  auto posted = post_journal_entry(book.session(), "ac02");
  ASSERT_TRUE(posted.has_value()) << posted.error().text;
  EXPECT_EQ(posted->status, "posted");
  EXPECT_EQ(posted->description, "Lieferantenrechnung \xE2\x80\x93 Papier AG");
  EXPECT_EQ(posted->attachment_count, 1);
  EXPECT_EQ(nlohmann::ordered_json(*posted).dump(), nlohmann::ordered_json(load("ac02")).dump());
}

// A source registered after the others: its rows are read once per load,
// narrowed to the source entry when one entry is loaded, and applied after
// those before it, to the entry and to its counter-entry.
struct ProbeCalls {
  std::vector<std::string> scopes;  // "tenant" or the source entry
};
ProbeCalls probe_calls;

class ProbeRows final : public journal::SourceDisplayRows {
 public:
  void apply(const std::string& source_entry, journal::SourceDisplay& display) const override {
    if (source_entry != "probe") return;
    display.text += " (Probe)";
    display.display_reference = "P-1";
    display.source_receipts += 3;
  }
};

Outcome<std::unique_ptr<journal::SourceDisplayRows>> read_probe(sql::Connection&,
                                                                const journal::SourceDisplayScope& scope) {
  probe_calls.scopes.push_back(scope.source_entry.value_or("tenant"));
  return std::make_unique<ProbeRows>();
}

TEST_F(JournalDisplay, ARegisteredSourceIsAskedOnceAndAppliedAfterTheOthers) {
  journal::register_source_display({"probe", read_probe});
  ASSERT_EQ(journal::source_display_providers().back().name, "probe");
  entry(book, "probe", "WBS Rechnung", "'R'");
  link(book, "probe", "wbs_sales_document", "sd-2");
  entry(book, "probe-storno", "Storno: WBS Rechnung", "'R'", "'probe'");
  receipt("local_journal_entry_attachments", "journal_entry_id", "j1", "probe", "ready");

  probe_calls = {};
  auto shown = load("probe");
  EXPECT_EQ(probe_calls.scopes, std::vector<std::string>{"probe"});
  // The WBS display came first; the later display reference replaces its own.
  EXPECT_EQ(shown.description, "WBS Rechnung Nr. 2025-18 (Probe)");
  EXPECT_EQ(shown.display_reference, "P-1");
  EXPECT_FALSE(shown.reference_editable);
  EXPECT_EQ(shown.attachment_count, 4);
  auto storno = load("probe-storno");
  EXPECT_EQ(storno.description, "Storno: WBS Rechnung Nr. 2025-18 (Probe)");
  EXPECT_EQ(storno.attachment_count, 3);

  probe_calls = {};
  auto all = journal::load_all_tenant_entries(book.db(), "t1");
  ASSERT_TRUE(all.has_value()) << all.error().text;
  EXPECT_EQ(probe_calls.scopes, std::vector<std::string>{"tenant"});
  for (const auto& listed : *all) {
    nlohmann::ordered_json together = listed;
    nlohmann::ordered_json alone = load(listed.id);
    EXPECT_EQ(together.dump(), alone.dump());
  }
}

}  // namespace
}  // namespace vt
