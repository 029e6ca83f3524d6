// The archive's parts on a book closed by the close itself: the gate and the
// context (year labels, every refusal of the gate), the list, the receipts of
// a year, the income-statement rows, the plain archive database and the
// seal's guarded transaction.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "archive_book.h"
#include "fixtures/book_rows.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/backup_attachments.h"
#include "shared/accounting_error.h"
#include "shared/crash_point.h"
#include "database/store.h"
#include "fixtures/crash_harness.h"
#include "portable_backup/restore_leftovers.h"
#include "year_end/close_start.h"
#include "year_end_archive/year_archive_contents.h"
#include "year_end_archive/year_archive_database.h"
#include "year_end_archive/year_archive_seal.h"
#include "year_end_archive/year_archive_versions.h"

namespace vt::year_archive {
namespace {

using testing::ArchiveBook;

constexpr const char* kClosed = "Das aktive Geschäftsjahr ist für diese Aktion geschlossen.";
constexpr const char* kForeign = "Die angeforderten Daten gehören nicht zum aktiven Mandanten.";
constexpr const char* kInvalid = "Die Kreditorenaktion konnte nicht ausgeführt werden.";
constexpr const char* kNoClose = "Für diese Aktion fehlt die Abschlussberechtigung.";
constexpr const char* kNoRead = "Für diese Aktion fehlt die Leseberechtigung.";

std::string close_book(ArchiveBook& book) {
  auto run = start_year_end_close(book.db(), ArchiveBook::access(), "fy1", "a2800");
  EXPECT_TRUE(run) << (run ? "" : run.error().text);
  return run ? run->close_run_id : std::string();
}

template <class T>
std::string text_of(const Outcome<T>& outcome) {
  return outcome ? std::string("ok") : outcome.error().text;
}

TEST(YearArchiveLabel, FourDigitsOrTheWholeStart) {
  for (const auto& [starts_on, label] : std::vector<std::pair<std::string, std::string>>{
           {"2024-01-01", "2024"}, {"2024", "2024"}, {"24-01-01", "24-01-01"}, {"", ""}, {"202", "202"},
           {"20x4-01-01", "20x4-01-01"}})
    EXPECT_EQ(archive_year_label(starts_on), label) << starts_on;
}

TEST(YearArchivePrerequisites, TheGateHoldsOnlyForTheWaitingRun) {
  ArchiveBook book(false);
  auto db = [&]() -> sql::Connection& { return book.db(); };
  const auto access = ArchiveBook::access();
  EXPECT_EQ(text_of(check_year_archive_prerequisites(db(), access, "fy1", "nope")), kForeign);
  const std::string run = close_book(book);
  ASSERT_FALSE(run.empty());

  auto context = load_year_archive_context(db(), access, " fy1\t", " " + run + " ");
  ASSERT_TRUE(context) << context.error().text;
  EXPECT_EQ(context->tenant_display_name, "Muster GmbH");
  EXPECT_EQ(context->year_label, "2025");
  EXPECT_EQ(context->archive_version, 1);

  {
    vt::testing::rows::insert_tenant(db(), {.tenant_id = "t2", .display_name = "Andere AG"});
    AccessContext other{"t2", "u2", {"read", "close"}};
    EXPECT_EQ(text_of(check_year_archive_prerequisites(db(), other, "fy1", run)), kForeign);
  }
  EXPECT_EQ(text_of(check_year_archive_prerequisites(db(), ArchiveBook::access({"read"}), "fy1", run)), kNoClose);
  EXPECT_EQ(text_of(check_year_archive_prerequisites(db(), ArchiveBook::access({"close"}), "fy1", run)), kNoRead);
  EXPECT_EQ(text_of(check_year_archive_prerequisites(db(), access, "fy-other", run)), kClosed);

  // Each broken fact of the waiting close, put back after its case.
  struct Case {
    const char* what;
    const char* change;
    const char* undo;
    const char* text;
  };
  const std::string r = "'" + run + "'";
  const std::vector<Case> cases = {
      {"run prepared", "UPDATE local_year_end_close_runs SET status = 'prepared'",
       "UPDATE local_year_end_close_runs SET status = 'archive_pending'", kClosed},
      {"run sealed", "UPDATE local_year_end_close_runs SET status = 'sealed'",
       "UPDATE local_year_end_close_runs SET status = 'archive_pending'", kClosed},
      {"year open", "UPDATE local_tenant_fiscal_years SET status = 'open' WHERE fiscal_year_id = 'fy1'",
       "UPDATE local_tenant_fiscal_years SET status = 'closing' WHERE fiscal_year_id = 'fy1'", kClosed},
      {"year closed", "UPDATE local_tenant_fiscal_years SET status = 'closed' WHERE fiscal_year_id = 'fy1'",
       "UPDATE local_tenant_fiscal_years SET status = 'closing' WHERE fiscal_year_id = 'fy1'", kClosed},
      {"version sealed", "UPDATE local_year_end_archive_versions SET status = 'sealed'",
       "UPDATE local_year_end_archive_versions SET status = 'pending'", kInvalid},
      {"version of another number", "UPDATE local_year_end_archive_versions SET version = 7",
       "UPDATE local_year_end_archive_versions SET version = 1", kInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(db().exec(c.change));
    EXPECT_EQ(text_of(check_year_archive_prerequisites(db(), access, "fy1", run)), c.text);
    EXPECT_EQ(text_of(load_year_archive_context(db(), access, "fy1", run)), c.text);
    ASSERT_TRUE(db().exec(c.undo));
    EXPECT_TRUE(check_year_archive_prerequisites(db(), access, "fy1", run));
  }
  // Read alone lists; a pending version is never listed.
  auto listed = list_year_archive_versions(db(), ArchiveBook::access({"read"}), " fy1 ");
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
  EXPECT_EQ(text_of(list_year_archive_versions(db(), access, " ")), kForeign);
  EXPECT_EQ(text_of(list_year_archive_versions(db(), access, "fy-nope")), kForeign);
  EXPECT_EQ(text_of(list_year_archive_versions(db(), ArchiveBook::access({}), "fy1")), kNoRead);
}

TEST(YearArchiveVersions, ListedNewestFirstWithNullTimes) {
  ArchiveBook book(false);
  for (const char* sql :
       {"INSERT INTO local_year_end_close_runs (close_run_id, tenant_id, source_fiscal_year_id, closing_account_id, "
        "status, archive_version, started_by, started_at) VALUES ('c1', 't1', 'fy1', 'a2800', 'superseded', 1, 'u', "
        "'1'), ('c2', 't1', 'fy1', 'a2800', 'sealed', 2, 'u', '2'), ('c3', 't1', 'fy1', 'a2800', 'archive_pending', 3, "
        "'u', '3')",
        "INSERT INTO local_year_end_archive_versions (archive_version_id, tenant_id, fiscal_year_id, close_run_id, "
        "version, status, created_at, sealed_at, superseded_at) VALUES ('v1', 't1', 'fy1', 'c1', 1, 'superseded', "
        "'5', '6', '7'), ('v2', 't1', 'fy1', 'c2', 2, 'sealed', '5', NULL, NULL), ('v3', 't1', 'fy1', 'c3', 3, "
        "'pending', '5', NULL, NULL)"}) {
    auto done = book.db().exec(sql);
    ASSERT_TRUE(done) << done.error().message;
  }
  auto listed = list_year_archive_versions(book.db(), ArchiveBook::access({"read"}), "fy1");
  ASSERT_TRUE(listed) << listed.error().text;
  ASSERT_EQ(listed->size(), 2u);
  EXPECT_EQ(year_end_archive_version_json((*listed)[0]).dump(),
            R"({"archiveVersionId":"v2","version":2,"status":"sealed","createdAt":"5","sealedAt":null,)"
            R"("supersededAt":null})");
  EXPECT_EQ((*listed)[1].archive_version_id, "v1");
  EXPECT_EQ((*listed)[1].superseded_at, "7");
}

TEST(YearArchiveReceipts, TheYearsDocumentsAndFinalEntriesOnly) {
  ArchiveBook book;
  // A draft entry of the year, an entry and a document of another year: none
  // is the year's to archive; the backup takes them all.
  vt::testing::rows::insert_fiscal_year(book.db(), {"fy2", "t1", "2026-01-01", "2026-12-31"});
  book.post("d1", {{"a6000", 100, 0}, {"a1020", 0, 100}}, "draft");
  book.post("n1", {{"a6000", 100, 0}, {"a1020", 0, 100}}, "posted", std::nullopt, "fy2");
  const auto draft = book.rows().add_journal_receipt("t1", "d1", "Entwurf.pdf", vt::testing::receipt_bytes(10));
  book.rows().add_journal_receipt("t1", "n1", "Folgejahr.pdf", vt::testing::receipt_bytes(11));
  const auto config = attachments::configure_attachment_store(book.store().data_dir);
  auto collected = attachments::collect_archive_attachments(config, book.db(), " t1 ", " fy1 ");
  ASSERT_TRUE(collected) << collected.error().text;
  // Creditor receipts first, then the journal's, each by attachment id.
  std::vector<std::string> ids;
  for (const auto& file : *collected) ids.push_back(file.record.attachment_id);
  std::vector<std::string> journal{book.posted_receipt, book.reversed_receipt};
  std::sort(journal.begin(), journal.end());
  EXPECT_EQ(ids, (std::vector<std::string>{book.invoice_receipt, journal[0], journal[1]}));
  EXPECT_EQ((*collected)[0].bytes, vt::testing::receipt_bytes(1'500, 'i'));
  auto all = attachments::collect_backup_attachments(config, book.db(), "t1");
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), 5u);

  EXPECT_EQ(text_of(attachments::collect_archive_attachments(config, book.db(), "t1", "  ")),
            "Der Mandant oder das Geschäftsjahr für den Belegexport fehlt.");
  // A receipt not fully stored fails the whole archive, as a backup.
  ASSERT_TRUE(book.db().exec("UPDATE local_creditor_attachments SET storage_status = 'staged'"));
  EXPECT_EQ(text_of(attachments::collect_archive_attachments(config, book.db(), "t1", "fy1")),
            "Ein lokaler Beleg ist noch nicht vollständig gespeichert.");
  (void)draft;
}

ReportingAccountBalance row(const char* id, const char* kind, std::int64_t opening, std::int64_t debit,
                            std::int64_t credit, std::int64_t budget = 0) {
  ReportingAccountBalance r;
  r.account_id = id;
  r.number = id;
  r.name = id;
  r.kind = kind;
  r.opening_balance_minor = opening;
  r.debit_minor = debit;
  r.credit_minor = credit;
  // Wrapped where the case is about overflow: only the inputs matter.
  r.closing_balance_minor = static_cast<std::int64_t>(static_cast<std::uint64_t>(opening) +
                                                      static_cast<std::uint64_t>(debit) -
                                                      static_cast<std::uint64_t>(credit));
  r.budget_minor = budget;
  r.has_budget = budget != 0;
  return r;
}

AccountLedger ledger(const char* id, std::vector<std::tuple<const char*, std::int64_t, std::int64_t>> lines) {
  AccountLedger l;
  l.account_id = id;
  for (const auto& [entry, debit, credit] : lines) {
    AccountLedgerLine line;
    line.entry_id = entry;
    line.debit_minor = debit;
    line.credit_minor = credit;
    l.lines.push_back(line);
  }
  return l;
}

TEST(YearArchiveIncomeStatement, RowsWithoutTheClosingEntry) {
  const std::vector<ReportingAccountBalance> accounts = {
      row("bank", "asset", 0, 1'000'000, 250'000), row("rev", "revenue", 0, 1'000'000, 1'000'000, 900'000),
      row("exp", "expense", 0, 250'000, 250'000), row("eq", "equity", 0, 0, 750'000), row("zero", "expense", 0, 0, 0)};
  const std::vector<AccountLedger> ledgers = {
      ledger("rev", {{"sale", 0, 1'000'000}, {"close", 600'000, 0}, {"close", 400'000, 0}}),
      ledger("exp", {{"buy", 250'000, 0}, {"close", 0, 250'000}}),
      // A second ledger of the same account is never read.
      ledger("exp", {{"close", 0, 1}}),
  };
  auto rows = compute_income_statement_rows(accounts, ledgers, std::string("close"));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 3u);
  const auto& rev = (*rows)[0];
  EXPECT_EQ(std::tuple(rev.debit_minor, rev.credit_minor, rev.closing_balance_minor, rev.actual_minor,
                       rev.variance_minor, rev.has_budget),
            std::tuple(0, 1'000'000, -1'000'000, 1'000'000, 100'000, true));
  const auto& exp = (*rows)[1];
  EXPECT_EQ(std::tuple(exp.debit_minor, exp.credit_minor, exp.closing_balance_minor, exp.actual_minor),
            std::tuple(250'000, 0, 250'000, 250'000));
  EXPECT_EQ((*rows)[2].account_id, "zero");
  // Without a closing entry the rows keep the snapshot's amounts.
  auto untouched = compute_income_statement_rows(accounts, ledgers, std::nullopt);
  ASSERT_TRUE(untouched);
  EXPECT_EQ((*untouched)[0].debit_minor, 1'000'000);
  EXPECT_EQ((*untouched)[0].actual_minor, 0);
  EXPECT_EQ(select_balance_sheet_rows(accounts).size(), 2u);

  // Overflow anywhere refuses every report file.
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    const char* what;
    std::vector<ReportingAccountBalance> accounts;
    std::vector<AccountLedger> ledgers;
  };
  const std::vector<Case> cases = {
      {"closing lines summed", {row("rev", "revenue", 0, 0, 0)}, {ledger("rev", {{"close", kMax, 0}, {"close", 1, 0}})}},
      {"new debit", {row("rev", "revenue", 0, kMin, 0)}, {ledger("rev", {{"close", 1, 0}})}},
      {"closing balance", {row("exp", "expense", kMax, 1, 0)}, {}},
      {"actual", {row("exp", "expense", 0, kMin + 1, 2)}, {}},
      {"variance", {row("rev", "revenue", 0, 0, kMax, -1)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(text_of(compute_income_statement_rows(c.accounts, c.ledgers, std::string("close"))), kInvalid);
    LocalReportingSnapshot snapshot;
    snapshot.accounts = c.accounts;
    snapshot.ledgers = c.ledgers;
    EXPECT_EQ(text_of(build_year_archive_report_files(snapshot, std::string("close"))), kInvalid);
  }
  LocalReportingSnapshot empty;
  auto files = build_year_archive_report_files(empty, std::nullopt);
  ASSERT_TRUE(files);
  ASSERT_EQ(files->size(), 5u);
  for (const auto& [path, bytes] : *files) EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "[]") << path;
}

std::vector<std::string> leftovers(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with(".vantorine-year-archive-")) names.push_back(name);
  }
  return names;
}

TEST(YearArchiveDatabase, ThePlainFileOfTheClosedYear) {
  ArchiveBook book(false);
  const std::string run = close_book(book);
  ASSERT_FALSE(run.empty());
  book.post("d1", {{"a6000", 100, 0}, {"a1020", 0, 100}}, "draft");
  ASSERT_TRUE(book.db().exec("UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'a6500'"));
  vt::testing::rows::insert_account(book.db(), {.id = "a100", .tenant_id = "t1", .number = "100", .name = "Hundert",
                                                .kind = "asset", .chart_version_id = "cv1"});
  vt::testing::rows::insert_account(book.db(), {.id = "a99", .tenant_id = "t1", .number = "99", .name = "Neunundneunzig",
                                                .kind = "asset", .chart_version_id = "cv1"});
  auto contents = create_year_archive(book.store(), ArchiveBook::access(), " fy1 ");
  ASSERT_TRUE(contents) << contents.error().text;
  EXPECT_EQ(contents->fiscal_year_id, "fy1");
  EXPECT_EQ(contents->report_files.size(), 6u);
  const std::string workpaper(contents->report_files.at("reports/depreciation-workpaper.json").begin(),
                              contents->report_files.at("reports/depreciation-workpaper.json").end());
  EXPECT_TRUE(workpaper.starts_with("{\n  \"")) << workpaper.substr(0, 40);
  EXPECT_TRUE(leftovers(book.store().data_dir).empty());
  ASSERT_GE(contents->database.size(), 16u);
  EXPECT_EQ(std::string(contents->database.begin(), contents->database.begin() + 16),
            std::string("SQLite format 3\0", 16));

  vt::testing::TempDir dir;
  const auto path = dir.path() / "archive.sqlite";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(contents->database.data(), 1, contents->database.size(), f);
    std::fclose(f);
  }
  auto plain = sql::Connection::open_with_flags(path, SQLITE_OPEN_READONLY);
  ASSERT_TRUE(plain);
  const auto text = [&](const char* sql) { return sql::query_text(*plain, sql).value_or("<fails>"); };
  EXPECT_EQ(text("SELECT group_concat(type || ':' || name, ',') FROM (SELECT type, name FROM sqlite_master WHERE "
                 "type <> 'index' ORDER BY name)"),
            "table:archive_metadata,table:chart_accounts,table:final_journal_entries,table:final_journal_lines,"
            "table:fiscal_year,table:report_accounts,table:report_monthly_budgets");
  EXPECT_EQ(text("PRAGMA journal_mode"), "delete");
  EXPECT_EQ(text("SELECT group_concat(key || '=' || value, ',') FROM archive_metadata"),
            "tenant_id=t1,chart_version_id=cv1");
  EXPECT_EQ(text("SELECT fiscal_year_id || ' ' || starts_on || ' ' || ends_on || ' ' || status FROM fiscal_year"),
            "fy1 2025-01-01 2025-12-31 closing");
  // Numerically by number, inactive accounts too.
  EXPECT_EQ(text("SELECT group_concat(number, ',') FROM chart_accounts"), "99,100,1020,1500,2000,2800,3000,6000,6500");
  EXPECT_EQ(text("SELECT is_active FROM chart_accounts WHERE account_id = 'a6500'"), "0");
  // Posted and reversed entries with their lines, no draft; the closing entry of the year is in.
  EXPECT_EQ(text("SELECT COUNT(*) FROM final_journal_entries WHERE entry_id = 'd1'"), "0");
  EXPECT_EQ(text("SELECT COUNT(*) FROM final_journal_lines WHERE entry_id = 'd1'"), "0");
  EXPECT_EQ(text("SELECT COUNT(*) FROM final_journal_entries"), "5");
  EXPECT_EQ(text("SELECT reversal_of_id FROM final_journal_entries WHERE entry_id = 'rv1-storno'"), "rv1");
  EXPECT_EQ(text("SELECT (SELECT COUNT(*) FROM final_journal_lines) = (SELECT COUNT(*) FROM final_journal_lines l "
                 "JOIN final_journal_entries e USING (entry_id))"),
            "1");
  EXPECT_EQ(text("SELECT closing_balance_minor || ' ' || actual_minor FROM report_accounts WHERE account_id = 'a3000'"),
            "0 0");
  EXPECT_EQ(text("SELECT COUNT(*) FROM report_monthly_budgets"), "0");
  plain->close();

  // A failure after the file was made leaves none behind.
  if (VANTORINE_CRASH_POINTS) {
    ::setenv("VANTORINE_FAIL_AT", "year-archive-database-filled", 1);
    auto failed = create_year_archive(book.store(), ArchiveBook::access(), "fy1");
    ::unsetenv("VANTORINE_FAIL_AT");
    EXPECT_EQ(text_of(failed), kInvalid);
    EXPECT_TRUE(leftovers(book.store().data_dir).empty());
  }
}

// The archive database is built as a plain file in the data folder: a
// process killed while it exists leaves it (with its journal in the middle
// of the rows), and the next start's sweep removes it.
TEST(YearArchiveDatabase, TheNextStartRemovesThePlainFileAKilledBuildLeft) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
  ArchiveBook book(false);
  ASSERT_FALSE(close_book(book).empty());
  const auto data_dir = book.store().data_dir;
  for (const char* point : {"year-archive-database-rows", "year-archive-database-filled"}) {
    SCOPED_TRACE(point);
    const int status = vt::testing::run_until_crash_point(point, [&] {
      auto store = open_encrypted_store(data_dir);
      if (!store) ::_exit(2);
      (void)create_year_archive(*store, ArchiveBook::access(), "fy1");
    });
    EXPECT_EQ(status, kCrashPointExitStatus);
    const auto left = leftovers(data_dir);
    ASSERT_FALSE(left.empty());
    if (std::string_view(point) == "year-archive-database-rows") {
      EXPECT_TRUE(std::any_of(left.begin(), left.end(), [](const std::string& n) { return n.ends_with(".sqlite-journal"); }));
    }
    const auto swept = backup::sweep_restore_leftovers(data_dir);
    EXPECT_EQ(swept.archive_databases, static_cast<std::int64_t>(left.size()));
    EXPECT_TRUE(leftovers(data_dir).empty());
  }
}

TEST(YearArchiveContents, RefusalsOfTheContents) {
  ArchiveBook book(false);
  EXPECT_EQ(text_of(create_year_archive(book.store(), ArchiveBook::access({"read"}), "fy1")), kNoClose);
  EXPECT_EQ(text_of(create_year_archive(book.store(), ArchiveBook::access(), " ")), kForeign);
  EXPECT_EQ(text_of(create_year_archive(book.store(), ArchiveBook::access(), "fy9")), kForeign);
  ASSERT_TRUE(book.db().exec("UPDATE local_tenant_fiscal_years SET status = 'reopening' WHERE fiscal_year_id = 'fy1'"));
  EXPECT_EQ(text_of(create_year_archive(book.store(), ArchiveBook::access(), "fy1")), kClosed);
  ASSERT_TRUE(book.db().exec("UPDATE local_tenant_fiscal_years SET status = 'open' WHERE fiscal_year_id = 'fy1'"));
  // An open year without a waiting close: the income statement equals the trial balance's rows.
  auto open = create_year_archive(book.store(), ArchiveBook::access(), "fy1");
  ASSERT_TRUE(open) << open.error().text;
  const auto parse = [&](const char* path) {
    const auto& bytes = open->report_files.at(path);
    return nlohmann::ordered_json::parse(bytes.begin(), bytes.end());
  };
  nlohmann::ordered_json expected = nlohmann::ordered_json::array();
  for (const auto& r : parse("reports/trial-balance.json"))
    if (r["kind"] == "revenue" || r["kind"] == "expense") expected.push_back(r);
  EXPECT_EQ(parse("reports/income-statement.json"), expected);
  EXPECT_FALSE(expected.empty());
}

TEST(YearArchiveSeal, GuardedAndWholeOrNothing) {
  ArchiveBook book(false);
  const std::string run = close_book(book);
  ASSERT_FALSE(run.empty());
  const auto access = ArchiveBook::access();
  const std::string digest(64, 'a');
  const std::string before = book.snapshot();
  const std::string successor =
      book.text("SELECT successor_fiscal_year_id FROM local_year_end_close_runs WHERE close_run_id = '" + run + "'");
  EXPECT_EQ(text_of(seal_year_archive(book.db(), access, "fy1", run, "  ", digest)), kInvalid);
  EXPECT_EQ(text_of(seal_year_archive(book.db(), access, "fy1", run, "/a.vtarchive", std::string(63, 'a'))), kInvalid);
  // A successor that was booked into meanwhile, or is no longer open.
  book.post("own", {{"a6000", 100, 0}, {"a1020", 0, 100}}, "posted", std::nullopt, successor);
  EXPECT_EQ(text_of(seal_year_archive(book.db(), access, "fy1", run, "/a.vtarchive", digest)), kClosed);
  ASSERT_TRUE(book.db().exec("DELETE FROM local_accounting_journal_lines WHERE entry_id = 'own'"));
  ASSERT_TRUE(book.db().exec("DELETE FROM local_accounting_journal_entries WHERE id = 'own'"));
  ASSERT_TRUE(book.db().exec("UPDATE local_tenant_fiscal_years SET status = 'closed' WHERE fiscal_year_id = '" +
                             successor + "'"));
  EXPECT_EQ(text_of(seal_year_archive(book.db(), access, "fy1", run, "/a.vtarchive", digest)), kClosed);
  ASSERT_TRUE(book.db().exec("UPDATE local_tenant_fiscal_years SET status = 'open' WHERE fiscal_year_id = '" +
                             successor + "'"));
  if (VANTORINE_CRASH_POINTS) {
    ::setenv("VANTORINE_FAIL_AT", "year-archive-seal-commit", 1);
    EXPECT_EQ(text_of(seal_year_archive(book.db(), access, "fy1", run, "/a.vtarchive", digest)), kInvalid);
    ::unsetenv("VANTORINE_FAIL_AT");
  }
  EXPECT_EQ(book.snapshot(), before);

  bool committed = false;
  auto sealed = seal_year_archive(book.db(), access, " fy1 ", run, " /a.vtarchive ", " " + digest + " ", &committed);
  ASSERT_TRUE(sealed) << sealed.error().text;
  EXPECT_TRUE(committed);
  EXPECT_EQ(sealed->status, "sealed");
  EXPECT_EQ(sealed->archive_path, "/a.vtarchive");
  EXPECT_EQ(sealed->archive_manifest_sha256, digest);
  EXPECT_EQ(sealed->sealed_at, book.text("SELECT updated_at FROM local_tenant_fiscal_years WHERE fiscal_year_id = 'fy1'"));
  EXPECT_EQ(book.text("SELECT updated_at FROM local_active_fiscal_years"), *sealed->sealed_at);
  EXPECT_EQ(book.text("SELECT fiscal_year_id FROM local_active_fiscal_years"), successor);
  // Sealed once only.
  EXPECT_EQ(text_of(seal_year_archive(book.db(), access, "fy1", run, "/b.vtarchive", digest)), kClosed);
}

}  // namespace
}  // namespace vt::year_archive
