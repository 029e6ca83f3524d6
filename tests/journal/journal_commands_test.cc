// The seven journal commands through the dispatcher: permissions as the
// signed authorization grants them, argument records and their refusals.
#include <gtest/gtest.h>

#include "commands/command.h"
#include "fixtures/command_harness.h"
#include "fixtures/login_tokens.h"
#include "journal/journal_commands.h"
#include "fixtures/journal_book.h"
#include "phase6_attachments/attachment_store_config.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "database/store.h"
#include "fixtures/store_fixture.h"
#include "shared/storage_cause.h"

namespace vt {
namespace {

using testing::JournalBook;

class JournalCommands : public ::testing::Test {
 protected:
  void start(const std::vector<std::string>& permissions = {"read", "book"}) {
    book_.standard_tenant();
    vt::testing::sign_in(book_.store(), "t1", "bookkeeper", permissions);
    register_journal_commands(registry_);
    app_.emplace(std::move(book_.store()), registry_);
  }

  // "ok <json>" or "err <json>".
  std::string run(const std::string& name, const std::string& args) { return app_->run(name, args); }

  nlohmann::json ok(const std::string& name, const std::string& args) {
    auto answer = run(name, args);
    EXPECT_EQ(answer.substr(0, 3), "ok ") << answer;
    return answer.size() > 3 ? nlohmann::json::parse(answer.substr(3)) : nlohmann::json();
  }

  std::int64_t count(const std::string& sql) { return app_->count(sql); }

  JournalBook book_;
  CommandRegistry registry_;
  std::optional<testing::CommandHarness> app_;
};

constexpr const char* kDraft =
    R"({"bookedOn":"2025-03-07","description":"Barbezug","lines":[)"
    R"({"accountId":"a1000","debitMinor":2500,"creditMinor":0},{"accountId":"a1020","debitMinor":0,"creditMinor":2500}]})";

std::string request(const std::string& inner) { return R"({"request":)" + inner + "}"; }

TEST_F(JournalCommands, ADraftIsPostedListedCorrectedAndReversed) {
  start();
  auto draft = ok("create_local_journal_draft", request(std::string(R"({"input":)") + kDraft + R"(,"extra":1})"));
  EXPECT_EQ(draft["status"], "draft");
  const std::string id = draft["id"];
  auto posted = ok("post_local_journal_entry", request(R"({"entryId":")" + id + R"("})"));
  EXPECT_EQ(posted["status"], "posted");
  auto listed = ok("get_local_journal", R"({"filter":{"status":"posted"}})");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0]["id"], id);
  EXPECT_EQ(ok("get_local_journal", R"({"filter":{"status":"draft"}})").size(), 0u);
  auto corrected = ok("update_local_posted_journal_metadata",
                      request(R"({"entryId":")" + id + R"(","input":{"description":"Bargeld"}})"));
  EXPECT_EQ(corrected["description"], "Bargeld");
  EXPECT_TRUE(corrected["reference"].is_null());
  auto counter = ok("reverse_local_journal_entry", request(R"([")" + id + R"(","Irrtum"])"));
  EXPECT_EQ(counter["reversalOfId"], id);
  EXPECT_EQ(counter["description"], "Storno: Irrtum");
  auto direct = ok("post_new_local_journal_entry", request(std::string("[") + kDraft + "]"));
  EXPECT_EQ(direct["status"], "posted");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 3);
}

TEST_F(JournalCommands, DirectPostingWithReceiptsKeepsFilesOnlyWhenPosted) {
  start();
  const std::string receipt = R"([{"originalFileName":"Quittung.pdf","bytes":[37,80,68,70,45,49,46,55,10,0,255]}])";
  auto blob_files = [&] {
    std::size_t n = 0;
    const auto blobs = attachments::configure_attachment_store(app_->state().store.lock().value()->data_dir).root / "blobs";
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(blobs, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); ++it)
      if (it->is_regular_file()) ++n;
    return n;
  };

  const std::string unbalanced =
      R"({"bookedOn":"2025-03-07","description":"Barbezug","lines":[)"
      R"(["a1000",2500,0],["a1020",0,2400]]})";
  EXPECT_EQ(run("post_new_local_journal_entry", request(R"({"input":)" + unbalanced + R"(,"attachments":)" + receipt + "}")),
            R"(err "Buchung ist nicht ausgeglichen: Soll und Haben müssen exakt übereinstimmen.")");
  EXPECT_EQ(blob_files(), 0u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments"), 0);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);

  EXPECT_EQ(run("post_new_local_journal_entry",
                request(std::string(R"({"input":)") + kDraft +
                        R"(,"attachments":[{"originalFileName":"x.txt","bytes":[104,105]}]})")),
            R"(err "Nur PDF-, JPEG- und PNG-Dateien sind als Beleganhang zulässig.")");

  auto posted = ok("post_new_local_journal_entry",
                   request(std::string(R"({"input":)") + kDraft + R"(,"attachments":)" + receipt + "}"));
  EXPECT_EQ(posted["attachmentCount"], 1);
  EXPECT_EQ(posted["id"].get<std::string>().size(), 32u);
  EXPECT_EQ(blob_files(), 1u);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments WHERE storage_status = 'ready'"), 1);
}

// The entry is committed with its receipt and then cannot be read back: the
// answer is the failure, and the committed receipt row keeps its file.
TEST_F(JournalCommands, ReadBackFailureAfterCommitKeepsTheReceiptFiles) {
  start();
  {
    auto store = app_->state().store.lock();
    // An account name the store does not hold as text: the entry is booked,
    // reading it back fails.
    ASSERT_TRUE((*store)->db.exec("UPDATE local_accounting_accounts SET name = X'4B61737365' WHERE id = 'a1020'"));
  }
  const std::string receipt = R"([{"originalFileName":"Quittung.pdf","bytes":[37,80,68,70,45,49,46,55,10,0,255]}])";
  const auto answer =
      run("post_new_local_journal_entry", request(std::string(R"({"input":)") + kDraft + R"(,"attachments":)" + receipt + "}"));
  EXPECT_TRUE(answer.starts_with("err ")) << answer;
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries WHERE status = 'posted'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_journal_entry_attachments WHERE storage_status = 'ready'"), 1);
  const auto blobs = attachments::configure_attachment_store(app_->state().store.lock().value()->data_dir).root / "blobs";
  std::size_t files = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(blobs, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); ++it)
    if (it->is_regular_file()) ++files;
  EXPECT_EQ(files, 1u);
}

TEST_F(JournalCommands, ReviewDoesNotStandInForBook) {
  start({"read", "review"});
  const std::string manual = R"("Die effektive Berechtigung erlaubt keine manuelle Buchung.")";
  EXPECT_EQ(run("create_local_journal_draft", request(std::string(R"({"input":)") + kDraft + "}")), "err " + manual);
  EXPECT_EQ(run("update_local_journal_draft", request(std::string(R"({"entryId":"x","input":)") + kDraft + "}")),
            "err " + manual);
  EXPECT_EQ(run("post_local_journal_entry", request(R"({"entryId":"x"})")), "err " + manual);
  EXPECT_EQ(run("post_new_local_journal_entry", request(std::string(R"({"input":)") + kDraft + "}")), "err " + manual);
  EXPECT_EQ(run("reverse_local_journal_entry", request(R"({"entryId":"x","reason":"r"})")), "err " + manual);
  EXPECT_EQ(run("update_local_posted_journal_metadata", request(R"({"entryId":"x","input":{"description":"d"}})")),
            R"(err "Für diese Buchhaltungsaktion fehlt die erforderliche Berechtigung.")");
  EXPECT_EQ(run("get_local_journal", R"({"filter":{}})"), "ok []");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
}

TEST_F(JournalCommands, BookWithoutReadIsRefusedByTheAccessCheckFirst) {
  start({"book"});
  const std::string refusal = R"(err "Für diesen Mandanten fehlt die Leseberechtigung.")";
  EXPECT_EQ(run("get_local_journal", R"({"filter":{}})"), refusal);
  EXPECT_EQ(run("create_local_journal_draft", request(std::string(R"({"input":)") + kDraft + "}")), refusal);
  EXPECT_EQ(run("reverse_local_journal_entry", request(R"({"entryId":"x","reason":"r"})")), refusal);
  EXPECT_EQ(run("update_local_posted_journal_metadata", request(R"({"entryId":"x","input":{"description":"d"}})")),
            refusal);
}

TEST_F(JournalCommands, ArgumentRecordsAndTheirRefusals) {
  start();
  struct Case {
    const char* command;
    std::string args;
    std::string expected;
  };
  const std::string draft(kDraft);
  const std::string short_draft = R"(["2025-03-07","Text",null,null])";
  const std::vector<Case> cases{
      {"get_local_journal", "{}",
       R"(err "invalid args `filter` for command `get_local_journal`: command get_local_journal missing required key filter")"},
      {"get_local_journal", R"({"filter":"x"})",
       R"(err "invalid args `filter` for command `get_local_journal`: invalid type: string \"x\", expected struct JournalFilter")"},
      {"get_local_journal", R"({"filter":{"status":null,"other":5}})", "ok []"},
      {"get_local_journal", R"({"filter":[null,null,"a1000","posted"]})", "ok []"},
      {"create_local_journal_draft", request("{}"),
       R"(err "invalid args `request` for command `create_local_journal_draft`: missing field `input`")"},
      {"create_local_journal_draft", request(R"({"input":)" + short_draft + "}"),
       R"(err "invalid args `request` for command `create_local_journal_draft`: invalid length 4, expected struct JournalDraftInput with 5 elements")"},
      {"create_local_journal_draft", request(R"({"input":["2025-03-07","Text",null,null,[],1]})"),
       R"(err "invalid args `request` for command `create_local_journal_draft`: invalid length 6, expected fewer elements in array")"},
      {"create_local_journal_draft",
       request(R"({"input":{"bookedOn":"2025-03-07","description":"T","lines":[{"accountId":"a","debitMinor":5.0,"creditMinor":0}]}})"),
       R"(err "invalid args `request` for command `create_local_journal_draft`: invalid type: floating point `5.0`, expected i64")"},
      {"create_local_journal_draft",
       request(R"({"input":{"bookedOn":"2025-03-07","description":"T","lines":[{"accountId":"a","debitMinor":9223372036854775808,"creditMinor":0}]}})"),
       R"(err "invalid args `request` for command `create_local_journal_draft`: invalid value: integer `9223372036854775808`, expected i64")"},
      {"create_local_journal_draft",
       request(R"({"input":{"bookedOn":"2025-03-07","description":"T","lines":[{"accountId":"a","debitMinor":5}]}})"),
       R"(err "invalid args `request` for command `create_local_journal_draft`: missing field `creditMinor`")"},
      {"create_local_journal_draft",
       request(R"({"input":{"bookedOn":"2025-03-07","description":"T","lines":[{"accountId":"a","debitMinor":-5,"creditMinor":0},["a",0,5]]}})"),
       R"(err "Beträge müssen als nicht-negative ganze Rappen angegeben werden.")"},
      {"post_new_local_journal_entry", request(R"({"input":)" + draft + R"(,"extra":1})"),
       R"(err "invalid args `request` for command `post_new_local_journal_entry`: unknown field `extra`, expected `input` or `attachments`")"},
      {"post_new_local_journal_entry", request(R"({"input":)" + draft + R"(,"attachments":null})"),
       R"(err "invalid args `request` for command `post_new_local_journal_entry`: invalid type: unit value, expected a sequence")"},
      {"post_new_local_journal_entry", request("[]"),
       R"(err "invalid args `request` for command `post_new_local_journal_entry`: invalid length 0, expected struct PostNewLocalJournalEntryInput with 2 elements")"},
      {"post_new_local_journal_entry",
       request(R"({"input":)" + draft + R"(,"attachments":[{"originalFileName":"a.pdf","bytes":[0,256]}]})"),
       R"(err "invalid args `request` for command `post_new_local_journal_entry`: invalid value: integer `256`, expected u8")"},
      {"post_new_local_journal_entry",
       request(R"({"input":)" + draft + R"(,"attachments":[{"originalFileName":"a.pdf","bytes":"AAA"}]})"),
       R"(err "invalid args `request` for command `post_new_local_journal_entry`: invalid type: string \"AAA\", expected a sequence")"},
      {"update_local_posted_journal_metadata",
       request(R"({"entryId":"x","input":{"description":"d","reference":null,"note":null,"status":"posted"}})"),
       R"(err "invalid args `request` for command `update_local_posted_journal_metadata`: unknown field `status`, expected one of `description`, `reference`, `note`")"},
      {"update_local_posted_journal_metadata", request(R"({"entryId":"x","input":{"description":"d"}})"),
       R"(err "Buchung wurde für diesen Mandanten nicht gefunden.")"},
      {"post_local_journal_entry", request("[]"),
       R"(err "invalid args `request` for command `post_local_journal_entry`: invalid length 0, expected struct LocalJournalActionInput with 1 element")"},
      {"reverse_local_journal_entry", request(R"({"entryId":"x"})"),
       R"(err "invalid args `request` for command `reverse_local_journal_entry`: missing field `reason`")"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.command, c.args), c.expected) << c.command << " " << c.args;
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
}

// Another program holding the store's write lock: a posting waits for it
// (up to the store's busy timeout) and succeeds when it is released in
// time; held longer, the posting is answered with the German sentence of
// the lock, never the engine's "database is locked", and nothing is booked.
TEST_F(JournalCommands, APostingWaitsForAnOutsideLockAndNamesItInGermanWhenItStays) {
  start();
  const auto dir = vt::testing::test_data_dir(book_.home());
  auto hold_lock_for = [&](std::chrono::milliseconds held, std::promise<void>& locked) {
    return std::thread([dir, held, &locked] {
      auto outside = open_encrypted_store(dir);
      if (!outside || !outside->db.exec("BEGIN IMMEDIATE")) {
        locked.set_value();
        return;
      }
      locked.set_value();
      std::this_thread::sleep_for(held);
      (void)outside->db.exec("ROLLBACK");
    });
  };
  const std::string direct = request(std::string("[") + kDraft + "]");

  std::promise<void> short_lock;
  auto holder = hold_lock_for(std::chrono::milliseconds(2000), short_lock);
  short_lock.get_future().wait();
  const auto waited = run("post_new_local_journal_entry", direct);
  holder.join();
  EXPECT_TRUE(waited.starts_with("ok ")) << waited;
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 1);

  std::promise<void> long_lock;
  holder = hold_lock_for(std::chrono::milliseconds(7000), long_lock);
  long_lock.get_future().wait();
  const auto refused = run("post_new_local_journal_entry", direct);
  holder.join();
  EXPECT_EQ(refused, std::string("err \"") + kStoreLockedText + "\"");
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 1);
}

// One bound for every amount that enters the books: a line beyond 10^15
// minor units is refused with the booking's amount text, the bound itself is
// booked.
TEST_F(JournalCommands, ALineBeyondTheAmountBoundIsRefusedWhereItEnters) {
  start();
  auto draft = [](const std::string& amount) {
    return R"({"bookedOn":"2025-03-07","description":"Gross","lines":[["a1000",)" + amount + R"(,0],["a1020",0,)" +
           amount + "]]}";
  };
  for (const char* amount : {"1000000000000001", "9223372036854775807"}) {
    EXPECT_EQ(run("post_new_local_journal_entry", request("[" + draft(amount) + "]")),
              R"(err "Buchungsbetrag ist zu gross.")")
        << amount;
    EXPECT_EQ(run("create_local_journal_draft", request(R"({"input":)" + draft(amount) + "}")),
              R"(err "Buchungsbetrag ist zu gross.")")
        << amount;
  }
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_accounting_journal_entries"), 0);
  const auto bound = run("post_new_local_journal_entry", request("[" + draft("1000000000000000") + "]"));
  EXPECT_TRUE(bound.starts_with("ok ")) << bound;
}

}  // namespace
}  // namespace vt
