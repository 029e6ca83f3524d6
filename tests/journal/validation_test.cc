// The three tests of a manual booking: shape, accounts, fiscal year.
#include <gtest/gtest.h>

#include <limits>

#include "journal/journal_validation.h"
#include "fixtures/journal_book.h"

namespace vt {
namespace {

using testing::JournalBook;

JournalLineInput debit(std::int64_t amount, std::string account = "a1000") { return {std::move(account), amount, 0}; }
JournalLineInput credit(std::int64_t amount, std::string account = "a1020") { return {std::move(account), 0, amount}; }

struct ShapeCase {
  const char* name;
  JournalDraftInput input;
  const char* expected;  // nullptr: passes
};

TEST(JournalValidation, ShapeRulesInOrderWithTheirTexts) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const std::vector<JournalLineInput> balanced{debit(100), credit(100)};
  const std::vector<ShapeCase> cases{
      {"valid", {"2025-03-07", "Miete", {}, {}, balanced}, nullptr},
      {"blank instead of hyphen", {"2025 03-07", "Miete", {}, {}, balanced}, "Buchungsdatum ist ungültig."},
      {"slash", {"2025/03/07", "Miete", {}, {}, balanced}, "Buchungsdatum ist ungültig."},
      {"nine bytes", {"2025-03-7", "Miete", {}, {}, balanced}, "Buchungsdatum ist ungültig."},
      {"eleven bytes", {"2025-03-071", "Miete", {}, {}, balanced}, "Buchungsdatum ist ungültig."},
      {"letter", {"2025-0a-07", "Miete", {}, {}, balanced}, "Buchungsdatum ist ungültig."},
      {"30 February passes the form", {"2025-02-30", "Miete", {}, {}, balanced}, nullptr},
      {"blank description", {"2025-03-07", " \t\u00a0", {}, {}, balanced}, "Buchungstext fehlt."},
      {"leading blanks", {"2025-03-07", "  Miete", {}, {}, balanced}, nullptr},
      {"no lines", {"2025-03-07", "Miete", {}, {}, {}}, "Mindestens zwei Buchungszeilen sind erforderlich."},
      {"one line", {"2025-03-07", "Miete", {}, {}, {debit(100)}}, "Mindestens zwei Buchungszeilen sind erforderlich."},
      {"blank account", {"2025-03-07", "Miete", {}, {}, {debit(100, "  "), credit(100)}}, "Konto fehlt."},
      {"negative before one-side",
       {"2025-03-07", "Miete", {}, {}, {{"a1000", -1, 0}, credit(100)}},
       "Beträge müssen als nicht-negative ganze Rappen angegeben werden."},
      {"no side",
       {"2025-03-07", "Miete", {}, {}, {{"a1000", 0, 0}, credit(100)}},
       "Jede Buchungszeile benötigt genau eine Soll- oder Haben-Seite."},
      {"two sides",
       {"2025-03-07", "Miete", {}, {}, {{"a1000", 5, 5}, credit(100)}},
       "Jede Buchungszeile benötigt genau eine Soll- oder Haben-Seite."},
      {"overflow before balance",
       {"2025-03-07", "Miete", {}, {}, {debit(kMax - 1), debit(kMax - 1), credit(5)}},
       "Buchungsbetrag ist zu gross."},
      {"unbalanced",
       {"2025-03-07", "Miete", {}, {}, {debit(100), credit(99)}},
       "Buchung ist nicht ausgeglichen: Soll und Haben müssen exakt übereinstimmen."},
      {"three lines balanced", {"2025-03-07", "Miete", {}, {}, {debit(100), credit(60), credit(40)}}, nullptr},
      {"blanks around an account id pass the shape", {"2025-03-07", "Miete", {}, {}, {debit(100, " a1000 "), credit(100)}},
       nullptr},
  };
  for (const auto& c : cases) {
    auto r = validate_journal_draft_input(c.input);
    if (c.expected == nullptr) {
      EXPECT_TRUE(r.has_value()) << c.name << ": " << (r ? "" : r.error().text);
    } else {
      ASSERT_FALSE(r.has_value()) << c.name;
      EXPECT_EQ(r.error().text, c.expected) << c.name;
    }
  }
}

TEST(JournalValidation, AccountsMustBeTheTenantsActiveDirectlyBookableOnes) {
  JournalBook book;
  book.standard_tenant();
  book.add_tenant("t2");
  book.add_account("t1", "inactive", "1100", "Alt", "asset", 0, 1);
  book.add_account("t1", "group", "1200", "Gruppe", "asset", 1, 0);
  book.add_account("t2", "foreign", "1300", "Fremd");
  const std::string refusal =
      "Mindestens ein Konto fehlt, ist inaktiv, nicht direkt buchbar oder gehört zu einem anderen Mandanten.";
  EXPECT_TRUE(check_journal_accounts_bookable(book.db(), "t1", {debit(1), credit(1)}).has_value());
  EXPECT_TRUE(check_journal_accounts_bookable(book.db(), "t1", {}).has_value());
  for (const char* account : {"inactive", "group", "foreign", "missing", " a1000"}) {
    auto r = check_journal_accounts_bookable(book.db(), "t1", {debit(1), credit(1, account)});
    ASSERT_FALSE(r.has_value()) << account;
    EXPECT_EQ(r.error().text, refusal) << account;
  }
}

// A store that cannot answer is shown as its failure, never as a refused account.
TEST(JournalValidation, AStoreFailureIsNotARefusedAccount) {
  JournalBook book;
  book.standard_tenant();
  ASSERT_TRUE(book.db().exec("PRAGMA foreign_keys = OFF; ALTER TABLE local_accounting_accounts RENAME TO gone;"));
  auto r = check_journal_accounts_bookable(book.db(), "t1", {debit(1), credit(1)});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "no such table: local_accounting_accounts");
  EXPECT_EQ(r.error().kind, FailureKind::Store);
}

TEST(JournalValidation, FiscalYearMustBeActiveOpenAndContainTheDate) {
  JournalBook book;
  book.standard_tenant();
  auto year = resolve_booking_fiscal_year(book.db(), "t1", "2025-01-01", std::nullopt);
  ASSERT_TRUE(year.has_value());
  EXPECT_EQ(year->fiscal_year_id, "fy2025");
  EXPECT_TRUE(resolve_booking_fiscal_year(book.db(), "t1", "2025-12-31", std::string("fy2025")).has_value());

  struct Case {
    const char* date;
    std::optional<std::string> existing;
    const char* expected;
  };
  const std::vector<Case> cases{
      {"2024-12-31", std::nullopt, "Das Buchungsdatum liegt nicht im aktiven offenen Geschäftsjahr."},
      {"2026-01-01", std::nullopt, "Das Buchungsdatum liegt nicht im aktiven offenen Geschäftsjahr."},
      {"2025-02-30", std::nullopt, "Buchungsdatum ist ungültig."},
      {"2025-03-07", std::string("fy2024"),
       "Der Vorgang gehört nicht zum aktuell aktiven Geschäftsjahr und kann nicht gespeichert werden."},
  };
  for (const auto& c : cases) {
    auto r = resolve_booking_fiscal_year(book.db(), "t1", c.date, c.existing);
    ASSERT_FALSE(r.has_value()) << c.date;
    EXPECT_EQ(r.error().text, c.expected) << c.date;
  }

  book.add_tenant("t0");
  EXPECT_EQ(resolve_booking_fiscal_year(book.db(), "t0", "2025-03-07", std::nullopt).error().text,
            "Für den aktiven Mandanten ist kein Geschäftsjahr ausgewählt.");
  book.set_year_status("t1", "fy2025", "closing");
  EXPECT_EQ(resolve_booking_fiscal_year(book.db(), "t1", "2025-03-07", std::nullopt).error().text,
            "Das aktive Geschäftsjahr ist geschlossen oder für diesen Mandanten ungültig.");
}

}  // namespace
}  // namespace vt
