// Manual drafts, posting, correction of posted texts and reversal.
#include <gtest/gtest.h>

#include "journal/double_entry.h"
#include "journal/journal_correction.h"
#include "journal/journal_drafts.h"
#include "journal/journal_posting.h"
#include "journal/journal_reversal.h"
#include "fixtures/reversal_days.h"
#include "journal/journal_store.h"
#include "fixtures/command_harness.h"
#include "fixtures/journal_book.h"
#include "shared/time.h"

namespace vt {
namespace {

using testing::JournalBook;

// What a reviewer (read and review, no book) is answered by `command`: its
// declared requirement refuses before the domain function runs.
std::string as_reviewer(JournalBook& book, std::string_view command, const std::string& request) {
  return testing::error_text(
      testing::run_signed_in(book.home(), "t1", {"read", "review"}, command, R"({"request":)" + request + "}"));
}

std::string entry_request(const std::string& id) { return R"({"entryId":")" + id + R"("})"; }

constexpr const char* kBadDateDraft =
    R"({"input":{"bookedOn":"bad","description":"Barbezug","lines":[)"
    R"({"accountId":"a1000","debitMinor":10000,"creditMinor":0},{"accountId":"a1020","debitMinor":0,"creditMinor":10000}]}})";

TEST(JournalDrafts, CreateStoresTrimmedTextsAsDraftWithoutNumber) {
  JournalBook book;
  book.standard_tenant();
  auto input = JournalBook::draft();
  input.description = "  Barbezug Automat \t";
  input.reference = "   ";
  input.note = " Notiz ";
  auto r = create_journal_draft(book.session(), input);
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->status, "draft");
  EXPECT_EQ(r->description, "Barbezug Automat");
  EXPECT_FALSE(r->reference.has_value());
  EXPECT_EQ(r->note, "Notiz");
  EXPECT_EQ(r->fiscal_year_id, "fy2025");
  EXPECT_FALSE(r->document_number.has_value());
  EXPECT_FALSE(r->posted_at.has_value());
  EXPECT_EQ(r->created_at, unix_seconds_text());
  EXPECT_TRUE(r->reference_editable);
  EXPECT_FALSE(r->metadata_correction_allowed);
  EXPECT_EQ(r->total_minor, 10000);
  ASSERT_EQ(r->lines.size(), 2u);
  EXPECT_EQ(r->lines[1].account_name, "Bank");
  EXPECT_EQ(r->lines[1].credit_minor, 10000);
  EXPECT_EQ(book.text("SELECT event_type || '|' || actor_id || '|' || occurred_at || '|' || (details IS NULL) "
                      "FROM local_accounting_audit_events"),
            "journal.drafted|user-1|" + unix_seconds_text() + "|1");

  nlohmann::ordered_json json = *r;
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "fiscalYearId", "fiscalYearAssignmentRequired", "documentNumber",
                                            "bookedOn", "description", "displayReference", "referenceEditable",
                                            "reference", "note", "status", "totalMinor", "reversalOfId",
                                            "reversedById", "createdAt", "postedAt", "attachmentCount",
                                            "metadataCorrectionAllowed", "lines"}));
  EXPECT_TRUE(json["documentNumber"].is_null());
  EXPECT_TRUE(json["reference"].is_null());
  EXPECT_TRUE(json["postedAt"].is_null());
  EXPECT_EQ(json["lines"][0].dump(),
            R"({"accountId":"a1000","accountNumber":"1000","accountName":"Kasse","debitMinor":10000,"creditMinor":0})");
}

TEST(JournalDrafts, RefusalsComeInTheirOrderAndChangeNothing) {
  JournalBook book;
  book.standard_tenant();
  EXPECT_EQ(as_reviewer(book, "create_local_journal_draft", kBadDateDraft),
            "Die effektive Berechtigung erlaubt keine manuelle Buchung.");
  EXPECT_EQ(create_journal_draft(book.session(), JournalBook::draft("2024-12-31")).error().text,
            "Das Buchungsdatum liegt nicht im aktiven offenen Geschäftsjahr.");
  EXPECT_EQ(create_journal_draft(book.session(), JournalBook::draft("2025-03-07", 5, "x")).error().text,
            "Mindestens ein Konto fehlt, ist inaktiv, nicht direkt buchbar oder gehört zu einem anderen Mandanten.");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_audit_events"), 0);
}

TEST(JournalDrafts, TheStarterChartIsWrittenFirstAndStaysWhenTheDraftIsRefused) {
  JournalBook book;
  book.add_tenant("t1");
  book.add_year("t1", "fy2025", "2025-01-01", "2025-12-31");
  book.add_tenant("t2");
  book.add_account("t2", "foreign", "1000", "Fremd");
  auto r = create_journal_draft(book.session(), JournalBook::draft("2025-03-07", 5, "foreign"));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text,
            "Mindestens ein Konto fehlt, ist inaktiv, nicht direkt buchbar oder gehört zu einem anderen Mandanten.");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_accounts WHERE tenant_id = 't1'"), 65);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
}

TEST(JournalDrafts, UpdateReplacesLinesKeepsCreationAndRefusesWorkpaperDrafts) {
  JournalBook book;
  book.standard_tenant();
  auto three = JournalBook::draft();
  three.lines = {{"a1000", 100, 0}, {"a1020", 0, 60}, {"a3000", 0, 40}};
  auto created = create_journal_draft(book.session(), three);
  ASSERT_TRUE(created.has_value()) << created.error().text;
  const std::string old_line_ids = book.text("SELECT group_concat(id) FROM local_accounting_journal_lines");

  using namespace std::chrono;
  set_clock_for_tests([] { return sys_days{year{2025} / 6 / 15} + hours{11}; });
  auto updated = update_journal_draft(book.session(), created->id, JournalBook::draft("2025-04-01", 70));
  ASSERT_TRUE(updated.has_value()) << updated.error().text;
  EXPECT_EQ(updated->booked_on, "2025-04-01");
  EXPECT_EQ(updated->created_at, created->created_at);
  ASSERT_EQ(updated->lines.size(), 2u);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_lines WHERE line_index IN (0, 1)"), 2);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_lines WHERE instr('" + old_line_ids + "', id) > 0"),
            0);
  EXPECT_EQ(book.text("SELECT occurred_at FROM local_accounting_audit_events WHERE event_type = 'journal.draft_updated'"),
            unix_seconds_text());
  EXPECT_NE(updated->created_at, unix_seconds_text());

  // A draft of the year-end work list is refused, also when it no longer exists.
  ASSERT_TRUE(sql::execute(book.db(),
                           "INSERT INTO local_year_end_workpapers (tenant_id, fiscal_year_id, revision, body, updated_at, "
                           "updated_by) VALUES ('t1', 'fy2025', 1, ?1, '1', 'u')",
                           R"({"input":{"step":"workpaper","reviewed":false,"items":[]},"links":{"item-1":")" + created->id +
                               R"(","item-2":"gone"},"notes":{}})"));
  const std::string workpaper =
      "Dieser Entwurf gehört zur Abschluss-Arbeitsliste. Für Änderungen dort den Entwurf verwerfen und mit den "
      "korrigierten Werten neu erstellen.";
  EXPECT_EQ(update_journal_draft(book.session(), created->id, JournalBook::draft()).error().text, workpaper);
  EXPECT_EQ(update_journal_draft(book.session(), "gone", JournalBook::draft()).error().text, workpaper);
  EXPECT_EQ(update_journal_draft(book.session(), "missing", JournalBook::draft()).error().text,
            "Buchung wurde für diesen Mandanten nicht gefunden.");
}

TEST(JournalDrafts, UpdateRefusesPostedEntriesAndDraftsOfAnotherYear) {
  JournalBook book;
  book.standard_tenant();
  auto posted = post_new_journal_entry_with_new_id(book.session(), JournalBook::draft());
  ASSERT_TRUE(posted.has_value()) << posted.error().text;
  EXPECT_EQ(update_journal_draft(book.session(), posted->id, JournalBook::draft()).error().text,
            "Nur Entwürfe können bearbeitet werden; gebuchte Einträge werden nicht überschrieben.");

  auto draft = create_journal_draft(book.session(), JournalBook::draft());
  ASSERT_TRUE(draft.has_value());
  book.add_year("t1", "fy2026", "2026-01-01", "2026-12-31");
  const std::string other_year =
      "Der Vorgang gehört nicht zum aktuell aktiven Geschäftsjahr und kann nicht gespeichert werden.";
  EXPECT_EQ(update_journal_draft(book.session(), draft->id, JournalBook::draft("2026-02-01")).error().text, other_year);
  EXPECT_EQ(post_journal_entry(book.session(), draft->id).error().text, other_year);
  EXPECT_EQ(book.text("SELECT status FROM local_accounting_journal_entries WHERE id = '" + draft->id + "'"), "draft");
}

TEST(JournalPosting, PostingADraftTwiceAndPostingWithChangedAccounts) {
  JournalBook book;
  book.standard_tenant();
  auto draft = create_journal_draft(book.session(), JournalBook::draft());
  ASSERT_TRUE(draft.has_value());
  EXPECT_EQ(as_reviewer(book, "post_local_journal_entry", entry_request(draft->id)),
            "Die effektive Berechtigung erlaubt keine manuelle Buchung.");

  ASSERT_TRUE(sql::execute(book.db(), "UPDATE local_accounting_accounts SET is_active = 0 WHERE id = 'a1020'"));
  EXPECT_EQ(post_journal_entry(book.session(), draft->id).error().text,
            "Mindestens ein Konto fehlt, ist inaktiv, nicht direkt buchbar oder gehört zu einem anderen Mandanten.");
  ASSERT_TRUE(sql::execute(book.db(), "UPDATE local_accounting_accounts SET is_active = 1"));

  auto posted = post_journal_entry(book.session(), draft->id);
  ASSERT_TRUE(posted.has_value()) << posted.error().text;
  EXPECT_EQ(posted->status, "posted");
  EXPECT_EQ(posted->posted_at, unix_seconds_text());
  EXPECT_FALSE(posted->document_number.has_value());
  EXPECT_TRUE(posted->metadata_correction_allowed);
  EXPECT_EQ(post_journal_entry(book.session(), draft->id).error().text,
            "Nur Entwürfe können gebucht werden; gebuchte Einträge werden nicht überschrieben.");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_audit_events WHERE event_type = 'journal.posted'"), 1);
  EXPECT_EQ(post_journal_entry(book.session("t2"), draft->id).error().text,
            "Buchung wurde für diesen Mandanten nicht gefunden.");
}

TEST(JournalPosting, DirectPostingWritesReceiptsInOrderAndRefusesBadOnes) {
  JournalBook book;
  book.standard_tenant();
  ASSERT_TRUE(sql::execute(book.db(),
                           "INSERT INTO local_attachment_key_versions (tenant_id, key_version, created_at) "
                           "VALUES ('t1', 1, '1')"));
  std::uint8_t nonce_seed = 0;
  auto receipt = [&](std::string id) {
    attachments::PreparedJournalAttachment r;
    r.attachment_id = id;
    r.blob_id = "blob-" + id;
    r.original_file_name = id + ".pdf";
    r.media_type = "application/pdf";
    r.plaintext_size = 10;
    r.key_version = 1;
    r.nonce = Bytes(24, ++nonce_seed);
    r.plaintext_sha256 = Bytes(32, 2);
    return r;
  };
  auto posted = post_new_journal_entry(book.session(), "entry-1", JournalBook::draft(),
                                       {receipt("r1"), receipt("r2")});
  ASSERT_TRUE(posted.has_value()) << posted.error().text;
  EXPECT_EQ(posted->created_at, posted->posted_at);
  EXPECT_EQ(posted->attachment_count, 2);
  EXPECT_EQ(book.text("SELECT group_concat(event_type || ':' || coalesce(details, '-'), ' ') FROM "
                      "(SELECT * FROM local_accounting_audit_events ORDER BY rowid)"),
            "journal_attachment.ready:r1 journal_attachment.ready:r2 journal.posted:-");

  std::vector<attachments::PreparedJournalAttachment> bad(5, receipt("x"));
  bad[0].media_type = "image/gif";
  bad[1].plaintext_size = 0;
  bad[2].plaintext_size = 26'214'401;
  bad[3].nonce = Bytes(12, 1);
  bad[4].key_version = 0;
  for (const auto& b : bad)
    EXPECT_EQ(post_new_journal_entry(book.session(), "entry-2", JournalBook::draft(), {b}).error().text,
              "Ein vorbereiteter Buchungsanhang ist ungültig.");
  EXPECT_EQ(post_new_journal_entry(book.session(), "  ", JournalBook::draft(), {}).error().text,
            "Die Buchungskennung ist ungültig.");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 1);
}

// The answer of a direct posting is written from the rows just inserted; it
// must be the entry as loading it again gives it, byte for byte.
TEST(JournalPosting, DirectPostingAnswersWithTheEntryAsLoadedAgain) {
  JournalBook book;
  book.standard_tenant();
  ASSERT_TRUE(sql::execute(book.db(),
                           "INSERT INTO local_attachment_key_versions (tenant_id, key_version, created_at) "
                           "VALUES ('t1', 1, '1')"));
  attachments::PreparedJournalAttachment receipt;
  receipt.attachment_id = "r1";
  receipt.blob_id = "blob-r1";
  receipt.original_file_name = "r1.pdf";
  receipt.media_type = "application/pdf";
  receipt.plaintext_size = 10;
  receipt.key_version = 1;
  receipt.nonce = Bytes(24, 1);
  receipt.plaintext_sha256 = Bytes(32, 2);
  const auto loaded_json = [&](const std::string& id) {
    auto loaded = load_journal_entry(book.db(), "t1", id);
    return loaded && *loaded ? nlohmann::ordered_json(**loaded).dump() : std::string("not loaded");
  };

  auto input = JournalBook::draft();
  input.description = "  Barbezug \t";
  input.reference = " R-7 ";
  input.note = "   ";
  input.lines = {{"a1000", 700, 0}, {"a3000", 300, 0}, {"a1020", 0, 1000}};
  auto with_receipt = post_new_journal_entry(book.session(), "entry-1", input, {receipt});
  ASSERT_TRUE(with_receipt.has_value()) << with_receipt.error().text;
  EXPECT_EQ(nlohmann::ordered_json(*with_receipt).dump(), loaded_json("entry-1"));
  auto plain = post_new_journal_entry_with_new_id(book.session(), JournalBook::draft());
  ASSERT_TRUE(plain.has_value()) << plain.error().text;
  EXPECT_EQ(nlohmann::ordered_json(*plain).dump(), loaded_json(plain->id));
  // A reference that another subsystem's display claims (a creditor case
  // code): loading shows it as not editable, and so does the answer.
  auto coded = JournalBook::draft();
  coded.reference = "AC-02";
  auto claimed = post_new_journal_entry_with_new_id(book.session(), coded);
  ASSERT_TRUE(claimed.has_value()) << claimed.error().text;
  EXPECT_FALSE(claimed->reference_editable);
  EXPECT_EQ(nlohmann::ordered_json(*claimed).dump(), loaded_json(claimed->id));

  // An account name the store does not hold as text: the answer is the
  // entry loaded again, whose reading fails after the posting stood.
  ASSERT_TRUE(sql::execute(book.db(), "UPDATE local_accounting_accounts SET name = X'42616E6B' WHERE id = 'a1020'"));
  auto unread = post_new_journal_entry(book.session(), "entry-3", JournalBook::draft(), {});
  ASSERT_FALSE(unread.has_value());
  EXPECT_EQ(unread.error().text, "Invalid column type Blob at index: 2, name: name");
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE id = 'entry-3'"), 1);
}

// Each posting makes sure of the starter chart; a starter account deleted
// between two postings is back after the second.
TEST(JournalPosting, StarterChartIsCheckedAgainAfterTheChartChanged) {
  JournalBook book;
  book.standard_tenant();
  ASSERT_TRUE(post_new_journal_entry_with_new_id(book.session(), JournalBook::draft()));
  ASSERT_TRUE(post_new_journal_entry_with_new_id(book.session(), JournalBook::draft()));
  const std::string vat_account = "SELECT COUNT(*) FROM local_accounting_accounts WHERE tenant_id = 't1' AND number = '1170'";
  ASSERT_EQ(book.count(vat_account), 1);
  ASSERT_TRUE(sql::execute(book.db(), "DELETE FROM local_accounting_accounts WHERE tenant_id = 't1' AND number = '1170'"));
  ASSERT_TRUE(post_new_journal_entry_with_new_id(book.session(), JournalBook::draft()));
  EXPECT_EQ(book.count(vat_account), 1);

  // A refused posting changes nothing, not even the starter accounts it
  // found missing; the next posting adds them.
  ASSERT_TRUE(sql::execute(book.db(), "DELETE FROM local_accounting_accounts WHERE tenant_id = 't1' AND number = '1170'"));
  const auto accounts = book.count("SELECT COUNT(*) FROM local_accounting_accounts");
  const auto entries = book.count("SELECT COUNT(*) FROM local_accounting_journal_entries");
  auto refused = post_new_journal_entry_with_new_id(book.session(), JournalBook::draft("2025-03-07", 10000, "a-none"));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_accounts"), accounts);
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries"), entries);
  ASSERT_TRUE(post_new_journal_entry_with_new_id(book.session(), JournalBook::draft()));
  EXPECT_EQ(book.count(vat_account), 1);
}

TEST(JournalCorrection, WritesTheExactAuditJsonAndKeepsAmounts) {
  JournalBook book;
  book.standard_tenant();
  auto input = JournalBook::draft();
  input.reference = "R-1";
  input.note = "alt";
  auto posted = post_new_journal_entry_with_new_id(book.session(), input);
  ASSERT_TRUE(posted.has_value());

  auto corrected = correct_posted_journal_metadata(book.session(), posted->id,
                                                   " Miete \"Mai\" \\ ", std::string("  "), std::nullopt);
  ASSERT_TRUE(corrected.has_value()) << corrected.error().text;
  EXPECT_EQ(corrected->description, "Miete \"Mai\" \\");
  EXPECT_FALSE(corrected->reference.has_value());
  EXPECT_FALSE(corrected->note.has_value());
  EXPECT_EQ(corrected->total_minor, posted->total_minor);
  EXPECT_EQ(corrected->posted_at, posted->posted_at);
  EXPECT_EQ(book.text("SELECT details FROM local_accounting_audit_events WHERE event_type = 'journal.metadata_corrected'"),
            R"({"after":{"description":"Miete \"Mai\" \\","note":null,"reference":null},)"
            R"("before":{"description":"Barbezug","note":"alt","reference":"R-1"}})");

  // Unchanged texts still leave an event.
  ASSERT_TRUE(correct_posted_journal_metadata(book.session(), posted->id, "Miete \"Mai\" \\",
                                              std::nullopt, std::nullopt));
  EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_audit_events WHERE event_type = 'journal.metadata_corrected'"),
            2);
}

TEST(JournalCorrection, RefusalsByStateAndYear) {
  JournalBook book;
  book.standard_tenant();
  auto access = book.session();
  auto draft = create_journal_draft(access, JournalBook::draft());
  auto posted = post_new_journal_entry_with_new_id(access, JournalBook::draft());
  auto reversed = post_new_journal_entry_with_new_id(access, JournalBook::draft());
  ASSERT_TRUE(draft && posted && reversed);
  auto counter = reverse_journal_entry(access, reversed->id, "Fehler");
  ASSERT_TRUE(counter.has_value()) << counter.error().text;

  auto correct = [&](const std::string& id, const Session& who, const std::string& text = "Neu") {
    auto r = correct_posted_journal_metadata(who, id, text, std::nullopt, std::nullopt);
    return r ? std::string("ok") : r.error().text;
  };
  EXPECT_EQ(as_reviewer(book, "update_local_posted_journal_metadata",
                        R"({"entryId":")" + posted->id + R"(","input":{"description":"Neu"}})"),
            "Für diese Buchhaltungsaktion fehlt die erforderliche Berechtigung.");
  EXPECT_EQ(correct("missing", access), "Buchung wurde für diesen Mandanten nicht gefunden.");
  EXPECT_EQ(correct(draft->id, access), "Nur endgültig gebuchte Buchungen können korrigiert werden.");
  EXPECT_EQ(correct(reversed->id, access), "Nur endgültig gebuchte Buchungen können korrigiert werden.");
  EXPECT_EQ(correct(counter->id, access), "Stornierte Buchungen und Gegenbuchungen können nicht korrigiert werden.");
  EXPECT_EQ(correct(posted->id, access, " \n"), "Buchungstext fehlt.");
  for (const char* status : {"closing", "closed"}) {
    book.set_year_status("t1", "fy2025", status);
    EXPECT_EQ(correct(posted->id, access), "Buchungsangaben können nur in einem offenen Geschäftsjahr korrigiert werden.");
  }
  book.set_year_status("t1", "fy2025", "open");
  EXPECT_EQ(correct(posted->id, access), "ok");
}

TEST(JournalCorrection, AutomaticPostingKeepsItsCaseCodeAsReference) {
  JournalBook book;
  book.standard_tenant();
  auto tx = sql::Transaction::begin(book.db(), sql::Transaction::Mode::Deferred);
  auto automatic = post_double_entry(
      book.db(), JournalBook::context(), "fy2025", "CA-01",
      {"2025-03-07", "CA-01 Direkt bezahlte Ausgabe", {{"a1000", 5, 0}, {"a1020", 0, 5}}, {{"creditor_payment", "p1"}}});
  ASSERT_TRUE(automatic.has_value());
  ASSERT_TRUE(tx->commit());
  auto loaded = load_journal_entry(book.db(), "t1", automatic->entry_id);
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_FALSE((*loaded)->reference_editable);
  EXPECT_TRUE((*loaded)->metadata_correction_allowed);

  auto corrected = correct_posted_journal_metadata(book.session(), automatic->entry_id,
                                                   "Ausgabe Papier", std::string("RE-77"), std::string("Notiz"));
  ASSERT_TRUE(corrected.has_value()) << corrected.error().text;
  EXPECT_EQ(corrected->reference, "CA-01");
  EXPECT_EQ(corrected->description, "Ausgabe Papier");
  EXPECT_EQ(corrected->note, "Notiz");
  EXPECT_EQ(book.text("SELECT details FROM local_accounting_audit_events WHERE event_type = 'journal.metadata_corrected'"),
            R"({"after":{"description":"Ausgabe Papier","note":"Notiz","reference":"CA-01"},)"
            R"("before":{"description":"CA-01 Direkt bezahlte Ausgabe","note":null,"reference":"CA-01"}})");
}

TEST(JournalReversal, MirrorsLinesIntoTodayAndMarksTheEntryReversed) {
  JournalBook book;
  book.standard_tenant();
  auto input = JournalBook::draft("2025-02-01");
  input.lines = {{"a1000", 100, 0}, {"a1020", 0, 60}, {"a3000", 0, 40}};
  input.reference = "R-9";
  input.note = "Notiz";
  auto posted = post_new_journal_entry_with_new_id(book.session(), input);
  ASSERT_TRUE(posted.has_value());

  auto counter = reverse_journal_entry(book.session(), posted->id, " \tDoppelt erfasst\n");
  ASSERT_TRUE(counter.has_value()) << counter.error().text;
  EXPECT_EQ(counter->description, "Storno: Doppelt erfasst");
  EXPECT_EQ(counter->booked_on, "2025-06-15");
  EXPECT_EQ(counter->status, "posted");
  EXPECT_EQ(counter->reversal_of_id, posted->id);
  EXPECT_EQ(counter->reference, "R-9");
  EXPECT_EQ(counter->note, "Notiz");
  EXPECT_FALSE(counter->document_number.has_value());
  EXPECT_FALSE(counter->metadata_correction_allowed);
  ASSERT_EQ(counter->lines.size(), 3u);
  EXPECT_EQ((std::vector<std::int64_t>{counter->lines[0].debit_minor, counter->lines[0].credit_minor,
                                       counter->lines[1].debit_minor, counter->lines[2].debit_minor}),
            (std::vector<std::int64_t>{0, 100, 60, 40}));
  auto reversed = load_journal_entry(book.db(), "t1", posted->id);
  ASSERT_TRUE(reversed && *reversed);
  EXPECT_EQ((*reversed)->status, "reversed");
  EXPECT_EQ((*reversed)->reversed_by_id, counter->id);
  EXPECT_EQ(book.text("SELECT group_concat(event_type || ':' || details, ' ') FROM (SELECT * FROM "
                      "local_accounting_audit_events WHERE event_type LIKE 'journal.revers%' ORDER BY rowid)"),
            "journal.reversed:Doppelt erfasst journal.reversal_created:" + posted->id);
}

TEST(JournalReversal, Refusals) {
  JournalBook book;
  book.standard_tenant();
  auto access = book.session();
  auto draft = create_journal_draft(access, JournalBook::draft());
  auto posted = post_new_journal_entry_with_new_id(access, JournalBook::draft());
  ASSERT_TRUE(draft && posted);
  auto reverse = [&](const std::string& id, const Session& who, const std::string& reason = "Grund") {
    auto r = reverse_journal_entry(who, id, reason);
    return r ? std::string("ok") : r.error().text;
  };
  EXPECT_EQ(as_reviewer(book, "reverse_local_journal_entry", R"({"entryId":")" + posted->id + R"(","reason":"Grund"})"),
            "Die effektive Berechtigung erlaubt keine manuelle Buchung.");
  EXPECT_EQ(reverse(posted->id, access, " \t\n"), "Für eine Stornobuchung ist ein Korrekturgrund erforderlich.");
  EXPECT_EQ(reverse(posted->id, book.session("t2")), "Buchung wurde für diesen Mandanten nicht gefunden.");
  EXPECT_EQ(reverse(draft->id, access), "Nur gebuchte Einträge können storniert werden.");

  for (const char* kind : {"creditor_document", "creditor_payment", "reimbursement_payment"}) {
    auto tx = sql::Transaction::begin(book.db(), sql::Transaction::Mode::Deferred);
    auto automatic = post_double_entry(book.db(), JournalBook::context(), "fy2025", "AC-02",
                                       {"2025-03-07", "AC-02", {{"a1000", 5, 0}, {"a1020", 0, 5}}, {{kind, "x"}}});
    ASSERT_TRUE(automatic.has_value());
    ASSERT_TRUE(tx->commit());
    EXPECT_EQ(reverse(automatic->entry_id, access),
              "Dieser Kreditorenvorgang muss über seinen fachlichen Stornopfad korrigiert werden.")
        << kind;
  }

  // The active year, here the entry's own, no longer open: the journal books
  // nothing then (a closed entry's year beside an open active one is tried
  // with the reversal days).
  book.set_year_status("t1", "fy2025", "closing");
  EXPECT_EQ(reverse(posted->id, access), "Das aktive Geschäftsjahr ist geschlossen oder für diesen Mandanten ungültig.");
  book.set_year_status("t1", "fy2025", "open");

  EXPECT_EQ(reverse(posted->id, access), "ok");
  auto counter_id = book.text("SELECT id FROM local_accounting_journal_entries WHERE reversal_of_id = '" + posted->id + "'");
  const std::string linked = "Ein Eintrag mit bestehendem Stornobezug kann nicht erneut storniert werden.";
  EXPECT_EQ(reverse(posted->id, access), linked);
  EXPECT_EQ(reverse(counter_id, access), linked);
}

// The counter-entry lands in the entry's own year, dated today held between
// the entry's date and that year's end; a year no longer open refuses.
TEST(JournalReversal, DatedTodayWithinTheEntrysOwnYear) {
  for (const auto& c : testing::kReversalDayCases) {
    SCOPED_TRACE(c.name);
    JournalBook book;
    book.standard_tenant();
    auto posted = post_new_journal_entry_with_new_id(book.session(), JournalBook::draft("2025-03-07"));
    ASSERT_TRUE(posted.has_value()) << posted.error().text;
    testing::arrange_reversal_years(book, c);
    testing::ClockAt clock(c.today);
    auto counter = reverse_journal_entry(book.session(), posted->id, "Grund");
    if (!c.expected) {
      ASSERT_FALSE(counter.has_value());
      EXPECT_EQ(counter.error().text,
                "Das Geschäftsjahr dieser Buchung ist nicht mehr offen; sie kann nicht mehr storniert werden.");
      EXPECT_EQ(book.count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE status = 'posted'"), 1);
      continue;
    }
    ASSERT_TRUE(counter.has_value()) << counter.error().text;
    EXPECT_EQ(counter->booked_on, testing::expected_reversal_date(c, "2025-03-07"));
    EXPECT_EQ(counter->fiscal_year_id, "fy2025");
  }
}

TEST(JournalReversal, ReversalWithEventForYearEnd) {
  JournalBook book;
  book.standard_tenant();
  auto posted = post_new_journal_entry_with_new_id(book.session(), JournalBook::draft());
  ASSERT_TRUE(posted.has_value());
  ReversalWithEvent values{"new-1", "t1", "fy2025", "2025-06-15", "Storno Abschluss", std::nullopt,
                           std::string("Wiedereröffnung"), "user-9", "year_end.closing_reversed", "1750000000"};
  auto wrong_year = values;
  wrong_year.fiscal_year_id = "fy2099";
  EXPECT_EQ(reverse_journal_entry_with_event(book.db(), *posted, wrong_year).error(),
            AccountingError::AccountingPeriodClosed);
  ASSERT_TRUE(reverse_journal_entry_with_event(book.db(), *posted, values).has_value());
  EXPECT_EQ(book.text("SELECT group_concat(event_type || ':' || coalesce(details, '-'), ' ') FROM (SELECT * FROM "
                      "local_accounting_audit_events WHERE actor_id = 'user-9' ORDER BY rowid)"),
            "journal.reversed:Wiedereröffnung journal.reversal_created:" + posted->id +
                " year_end.closing_reversed:-");
  auto reloaded = load_journal_entry(book.db(), "t1", posted->id);
  EXPECT_EQ(reverse_journal_entry_with_event(book.db(), **reloaded, values).error(),
            AccountingError::AccountingPeriodClosed);
  EXPECT_EQ(reverse_journal_entry_with_event(book.db(), *posted, values).error(),
            AccountingError::AccountingPeriodClosed);
}

}  // namespace
}  // namespace vt
