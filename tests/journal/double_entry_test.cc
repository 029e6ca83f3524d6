// Automatic posting: tests, document numbers without gaps, links and audit.
#include <gtest/gtest.h>

#include "journal/double_entry.h"
#include "journal/journal_store.h"
#include "fixtures/journal_book.h"

namespace vt {
namespace {

using testing::JournalBook;

DoubleEntryPosting posting(const std::string& booked_on, std::vector<JournalSourceReference> links = {},
                           std::int64_t amount = 5000) {
  return DoubleEntryPosting{booked_on, "AC-02 Lieferantenrechnung / offener Posten",
                            {{"a1000", amount, 0}, {"a1020", 0, amount}}, std::move(links)};
}

Outcome<PostedDoubleEntry> post_in_transaction(JournalBook& book, const std::string& year, const DoubleEntryPosting& p,
                                               bool commit = true) {
  auto tx = sql::Transaction::begin(book.db(), sql::Transaction::Mode::Deferred);
  EXPECT_TRUE(tx.has_value());
  auto r = post_double_entry(book.db(), JournalBook::context(), year, "AC-02", p);
  if (r && commit) {
    EXPECT_TRUE(tx->commit().has_value());
  }
  return r;
}

TEST(DoubleEntry, NumbersCountPerFiscalYearByItsStartYearWithoutGaps) {
  JournalBook book;
  book.standard_tenant();
  auto first = post_in_transaction(book, "fy2025", posting("2025-03-07"));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->document_number, "BE-2025-000001");
  EXPECT_EQ(first->fiscal_year_id, "fy2025");
  EXPECT_EQ(book.count("SELECT next_sequence FROM local_document_number_sequences"), 2);

  // A posting that fails after taking its number, and one whose caller rolls
  // back, both give the number back.
  auto duplicate_link = post_in_transaction(book, "fy2025", posting("2025-03-08", {{"creditor_document", "d1"},
                                                                                   {"creditor_document", "d1"}}));
  EXPECT_EQ(duplicate_link.error(), AccountingError::InvalidDoubleEntry);
  auto rolled_back = post_in_transaction(book, "fy2025", posting("2025-03-08"), /*commit=*/false);
  ASSERT_TRUE(rolled_back.has_value());
  EXPECT_EQ(rolled_back->document_number, "BE-2025-000002");
  auto second = post_in_transaction(book, "fy2025", posting("2025-03-09"));
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->document_number, "BE-2025-000002");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 2);

  // A year from July to June numbers everything by its start year.
  book.add_year("t1", "fy2526", "2025-07-01", "2026-06-30", "open", /*active=*/true);
  book.set_year_status("t1", "fy2025", "closed");
  auto broken = post_in_transaction(book, "fy2526", posting("2026-02-01"));
  ASSERT_TRUE(broken.has_value());
  EXPECT_EQ(broken->document_number, "BE-2025-000001");
}

TEST(DoubleEntry, WritesThePostedEntryWithLinesLinksAndAudit) {
  JournalBook book;
  book.standard_tenant();
  auto r = post_in_transaction(book, "fy2025", posting("2025-03-07", {{"creditor_document", "doc-1"}}));
  ASSERT_TRUE(r.has_value());
  auto entry = load_journal_entry(book.db(), "t1", r->entry_id);
  ASSERT_TRUE(entry.has_value() && entry->has_value());
  const auto& e = **entry;
  EXPECT_EQ(e.status, "posted");
  EXPECT_EQ(e.reference, "AC-02");
  EXPECT_EQ(e.document_number, "BE-2025-000001");
  EXPECT_EQ(e.created_at, e.posted_at);
  EXPECT_FALSE(e.note.has_value());
  EXPECT_FALSE(e.reference_editable);
  ASSERT_EQ(e.lines.size(), 2u);
  EXPECT_EQ(e.lines[0].account_number, "1000");
  EXPECT_EQ(e.total_minor, 5000);
  EXPECT_EQ(book.text("SELECT event_type || '|' || details || '|' || actor_id FROM local_accounting_audit_events"),
            "phase6.double_entry_posted|BE-2025-000001|user-1");
  EXPECT_EQ(book.text("SELECT source_kind || '|' || source_reference FROM local_journal_source_references"),
            "creditor_document|doc-1");

  EXPECT_TRUE(posted_source_reference_exists(book.db(), "t1", "fy2025", "AC-02", "creditor_document", "doc-1"));
  EXPECT_EQ(posted_source_reference_exists(book.db(), "t1", "fy2025", "AC-02", "creditor_payment", "doc-1").error(),
            AccountingError::AccountingReferenceInvalid);
  EXPECT_EQ(posted_source_reference_exists(book.db(), "t1", "other", "AC-02", "creditor_document", "doc-1").error(),
            AccountingError::AccountingReferenceInvalid);
  EXPECT_EQ(booked_source_reference_exists(book.db(), "t1", "creditor_document", "doc-1", {"AC-03", "AC-02"}), true);
  EXPECT_EQ(booked_source_reference_exists(book.db(), "t1", "creditor_document", "doc-1", {"AC-03"}), false);

  // The same record cannot be linked twice.
  auto again = post_in_transaction(book, "fy2025", posting("2025-03-08", {{"creditor_document", "doc-1"}}));
  EXPECT_EQ(again.error(), AccountingError::InvalidDoubleEntry);

  // A reversed entry no longer counts as posted, but still as booked.
  ASSERT_TRUE(sql::execute(book.db(), "UPDATE local_accounting_journal_entries SET status = 'reversed'"));
  EXPECT_EQ(posted_source_reference_exists(book.db(), "t1", "fy2025", "AC-02", "creditor_document", "doc-1").error(),
            AccountingError::AccountingReferenceInvalid);
  EXPECT_EQ(booked_source_reference_exists(book.db(), "t1", "creditor_document", "doc-1", {"AC-02"}), true);
}

TEST(DoubleEntry, RefusalsAndTheirKinds) {
  JournalBook book;
  book.standard_tenant();
  book.add_tenant("t2");
  book.add_account("t1", "inactive", "1100", "Alt", "asset", 0, 1);
  book.add_account("t1", "group", "1200", "Gruppe", "asset", 1, 0);
  book.add_account("t2", "foreign", "1300", "Fremd");
  book.add_year("t1", "fy-other", "2026-01-01", "2026-12-31", "open", /*active=*/false);

  auto with_lines = [](std::vector<JournalLineInput> lines) {
    return DoubleEntryPosting{"2025-03-07", "AC-02 Lieferantenrechnung / offener Posten", std::move(lines), {}};
  };
  struct Case {
    const char* name;
    std::string year;
    DoubleEntryPosting posting;
    AccountingError expected;
  };
  const std::vector<Case> cases{
      {"one line", "fy2025", with_lines({{"a1000", 5, 0}}), AccountingError::InvalidDoubleEntry},
      {"both sides", "fy2025", with_lines({{"a1000", 5, 5}, {"a1020", 0, 5}}), AccountingError::InvalidDoubleEntry},
      {"negative", "fy2025", with_lines({{"a1000", -5, 0}, {"a1020", 0, -5}}), AccountingError::InvalidDoubleEntry},
      {"blank account", "fy2025", with_lines({{" ", 5, 0}, {"a1020", 0, 5}}), AccountingError::InvalidDoubleEntry},
      {"unbalanced", "fy2025", with_lines({{"a1000", 5, 0}, {"a1020", 0, 4}}), AccountingError::InvalidDoubleEntry},
      {"day before start", "fy2025", posting("2024-12-31"), AccountingError::FiscalYearAssignmentRequired},
      {"day after end", "fy2025", posting("2026-01-01"), AccountingError::FiscalYearAssignmentRequired},
      {"open but not active", "fy-other", posting("2026-03-01"), AccountingError::FiscalYearAssignmentRequired},
      // Compared as text, "2025-03-7" would lie between the bounds.
      {"malformed date", "fy2025", posting("2025-03-7"), AccountingError::FiscalYearAssignmentRequired},
      {"impossible date", "fy2025", posting("2025-02-30"), AccountingError::FiscalYearAssignmentRequired},
      {"foreign account", "fy2025", with_lines({{"a1000", 5, 0}, {"foreign", 0, 5}}),
       AccountingError::CrossTenantReference},
      {"inactive account", "fy2025", with_lines({{"inactive", 5, 0}, {"a1020", 0, 5}}),
       AccountingError::AccountNotDirectlyBookable},
      {"not directly bookable", "fy2025", with_lines({{"group", 5, 0}, {"a1020", 0, 5}}),
       AccountingError::AccountNotDirectlyBookable},
      {"unknown account", "fy2025", with_lines({{"nope", 5, 0}, {"a1020", 0, 5}}),
       AccountingError::AccountNotDirectlyBookable},
      {"blank link", "fy2025", posting("2025-03-07", {{"creditor_document", " \t"}}),
       AccountingError::InvalidDoubleEntry},
  };
  for (const auto& c : cases) {
    auto r = post_in_transaction(book, c.year, c.posting);
    ASSERT_FALSE(r.has_value()) << c.name;
    EXPECT_EQ(r.error(), c.expected) << c.name;
  }
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_document_number_sequences"), 0);
}

TEST(DoubleEntry, DocumentNumberTextPadsToSixDigitsAndKeepsLongerOnes) {
  EXPECT_EQ(document_number_text(2025, 1), "BE-2025-000001");
  EXPECT_EQ(document_number_text(2024, 1234567), "BE-2024-1234567");
}

}  // namespace
}  // namespace vt
