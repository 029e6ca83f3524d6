// The WBS sync through vantorine-headless against the stand-in service: a
// first sync of two documents with its exact requests, trace, stored rows
// and audit rows, a second that finds both unchanged, each failure after a
// good sync (its text, the stored error, one "wbs_sync_failed", the lease
// free, the revisions unchanged), the paging, and a tenant without
// connection.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "fixtures/wbs_fake_service.h"
#include "wbs_settings.h"
#include "shared/bytes.h"
#include "wbs/wbs_sync.h"

namespace vt::testing {
namespace {

// A build that does not let the environment name the WBS service (every
// release build) cannot point the headless process at the stand-in service:
// each of its calls would end in "WBS-Dokumente konnten nicht gelesen werden.".
#define VT_SKIP_WITHOUT_WBS_STAND_IN()                                                                          \
  if (!VANTORINE_WBS_TEST_OVERRIDES)                                                                            \
  GTEST_SKIP() << "WBS-Dokumente konnten nicht gelesen werden: this build lets no environment name the WBS "   \
                  "service (VANTORINE_WBS_TEST_OVERRIDES is off, as in a release build), so the headless "     \
                  "process cannot reach the stand-in service; configure with -DVANTORINE_WBS_TEST_OVERRIDES=ON"

using Json = nlohmann::ordered_json;

const std::string kBill501 = wbs_fake_bill("R-501", "D", "Müller AG", "2025-03-14", "OPEN", 129'000,
                                           R"("apiToken":"geheim-501","due_date":"2025-04-13")");
const std::string kBill502 =
    R"({"result":{"nr":"A-9","type":"F","customer":{"firstname":"Anna","lastname":"Muster"},"date":"2025-02-01",)"
    R"("currency":"CHF","status":"PAID","total_amount":"45.50","payment_date":"2025-02-20"}})";
const std::string kCanonical501 =
    R"({"amount_cents":129000,"client":{"company":"Müller AG"},"currency":"CHF","date":"2025-03-14",)"
    R"("due_date":"2025-04-13","nr":"R-501","status":"OPEN","type":"D"})";
const std::string kCanonical502 =
    R"({"currency":"CHF","customer":{"firstname":"Anna","lastname":"Muster"},"date":"2025-02-01","nr":"A-9",)"
    R"("payment_date":"2025-02-20","status":"PAID","total_amount":"45.50","type":"F"})";

const std::string kSyncFailed = "failed phase=sync error=";

std::vector<std::string> trace_of(const std::string& err) {
  std::vector<std::string> out;
  std::istringstream in(err);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("WBS_SYNC ", 0) == 0) out.push_back(line.substr(9));
  }
  return out;
}

class WbsSyncHeadless : public ::testing::Test {
 protected:
  void SetUp() override {
    VT_SKIP_WITHOUT_WBS_STAND_IN();
    {
      LocalStore store = open_headless_store(home_);
      ASSERT_TRUE(store.db.is_open());
      sign_in(store, "t1", "bookkeeper", {"read", "book"}, "user-sync");
    }
    fake_.set_documents({{"501", kBill501, ""}, {"502", kBill502, R"({"id":502})"}});
  }

  std::map<std::string, std::string> env() {
    auto e = headless_env(home_.home());
    e["VANTORINE_WBS_ORIGIN"] = fake_.origin();
    e["VANTORINE_WBS_CA_FILE"] = WbsFakeService::ca_file();
    return e;
  }

  // Saves the stand-in's account (as a reviewer would) in a process of its own.
  void connect() {
    {
      LocalStore store = written_headless_store(home_);
      sign_in(store, "t1", "admin", {"read", "review"}, "user-admin");
    }
    Headless p(env());
    const auto a = fake_.account();
    const Json request = {{"companyId", a.company_id}, {"appKey", a.app_key},     {"appSecret", a.app_secret},
                          {"username", a.username},    {"password", a.password}};
    const std::string answer =
        p.request(R"({"id":1,"cmd":"save_local_wbs_connection","args":{"request":)" + request.dump() + "}}");
    ASSERT_TRUE(answer.find("\"ok\"") != std::string::npos) << answer;
    ASSERT_EQ(p.finish(), 0);
    LocalStore store = written_headless_store(home_);
    sign_in(store, "t1", "bookkeeper", {"read", "book"}, "user-sync");
    fake_.clear_log();
  }

  static std::string sync_line(int id, bool restart = false) {
    return R"({"id":)" + std::to_string(id) + R"(,"cmd":"sync_local_wbs_documents","args":{"request":{"restart":)" +
           (restart ? "true" : "false") + "}}}";
  }

  std::string query(const std::string& sql) {
    LocalStore store = written_headless_store(home_);
    auto st = store.db.prepare(sql);
    std::string out;
    while (st && *st->step()) {
      for (int c = 0; c < st->column_count(); ++c) out += (c ? "|" : "") + st->text(c);
      out += "\n";
    }
    return out;
  }

  TempHome home_;
  WbsFakeService fake_;
};

TEST_F(WbsSyncHeadless, AFirstSyncOfTwoDocumentsAndASecondWithoutChange) {
  connect();
  Headless p(env());
  EXPECT_EQ(p.request(sync_line(1)), R"({"id":1,"ok":{"imported":2,"updated":0,"unchanged":0,"failed":0}})");

  const std::string tokens = "app_token=fake-app-token&token=fake-user-token";
  std::vector<std::string> requests;
  for (const auto& r : fake_.requests()) requests.push_back(r.path + "?" + r.query);
  EXPECT_EQ(requests, (std::vector<std::string>{
                          "/app/auth?company_id=firma-7&key=app-key-7&secret=app-secret-7",
                          "/login/login?username=anna.muster&password=Passwort+7&app_token=fake-app-token",
                          "/BillingDocs/search?" + tokens + "&type=all&iDisplayStart=0&iDisplayLength=100",
                          "/BillingDocs/getBill?" + tokens + "&id=501",
                          "/BillingDocs/getBill?" + tokens + "&id=502",
                      }));
  EXPECT_EQ(trace_of(p.stderr_text()),
            (std::vector<std::string>{
                "start",
                "phase=connection_loaded",
                "phase=lock_acquired",
                "phase=credentials_unlocking",
                "phase=credentials_unlocked",
                "phase=authentication_accepted",
                "phase=document_list_response offset=0 root=object source=root aaData=array rows=2 row0=object "
                "id=true document_id=false bill_id=false total=valid",
                "phase=document_list_accepted count=2",
                "phase=document_detail_response root=object source=root id=false nr=true document_number=false "
                "type=true date=true due_date=true gross_amount=false total_amount=false currency=true status=true "
                "client_id=false company=false customer_name=false positions=missing",
                "phase=document_detail_response root=object source=result id=false nr=true document_number=false "
                "type=true date=true due_date=false gross_amount=false total_amount=true currency=true status=true "
                "client_id=false company=false customer_name=false positions=missing",
                "phase=document_details_accepted count=2",
                "phase=document_types D=1 F=1",
                "phase=local_cache_written imported=2 updated=0 unchanged=0",
                "complete",
            }));
  EXPECT_EQ(query("SELECT wbs_document_id, wbs_company_id, document_number, document_type, customer_name, "
                  "ifnull(document_date, '-'), ifnull(due_date, '-'), ifnull(amount_cents, '-'), currency, wbs_status, "
                  "is_current, content_sha256, sanitized_detail_json FROM local_wbs_document_revisions ORDER BY "
                  "wbs_document_id"),
            "501|firma-7|R-501|D|Müller AG|2025-03-14|2025-04-13|129000|CHF|OPEN|1|" + sha256_hex(kCanonical501) + "|" +
                kCanonical501 + "\n502|firma-7|A-9|F|Anna Muster|2025-02-01|-|4550|CHF|PAID|1|" +
                sha256_hex(kCanonical502) + "|" + kCanonical502 + "\n");
  EXPECT_EQ(query("SELECT event_type, metadata_json, actor_id FROM local_wbs_audit_events WHERE event_type LIKE "
                  "'wbs_sync%' ORDER BY rowid"),
            "wbs_sync_started|{}|user-sync\nwbs_sync_completed|{\"imported\":2,\"unchanged\":0,\"updated\":0}|user-sync\n");
  EXPECT_EQ(query("SELECT wbs_document_id, ifnull(sales_document_id, '-'), observation_kind, observation_key FROM "
                  "local_wbs_payment_observations"),
            "502|-|hint|" + sha256_hex(kCanonical502) + ":PAID:none:2025-02-20:hint\n");
  EXPECT_EQ(query("SELECT event_type, metadata_json FROM local_wbs_sales_audit_events"),
            "wbs_payment_observation_recorded|{\"candidate_amount_present\":false,\"observation_kind\":\"hint\","
            "\"wbs_status\":\"PAID\"}\n");
  const std::string first_ids = query("SELECT revision_id FROM local_wbs_document_revisions ORDER BY revision_id");
  EXPECT_EQ(query("SELECT ifnull(last_synced_at, '-') <> '-', ifnull(sync_locked_at, '-') FROM local_wbs_connections"),
            "1|-\n");
  // No secret of the replies is stored or written out.
  EXPECT_EQ(query("SELECT COUNT(*) FROM local_wbs_document_revisions WHERE sanitized_detail_json LIKE '%geheim%'"),
            "0\n");
  EXPECT_EQ(p.stderr_text().find("fake-user-token"), std::string::npos);

  EXPECT_EQ(p.request(sync_line(2)), R"({"id":2,"ok":{"imported":0,"updated":0,"unchanged":2,"failed":0}})");
  EXPECT_EQ(p.finish(), 0);
  EXPECT_EQ(query("SELECT revision_id FROM local_wbs_document_revisions ORDER BY revision_id"), first_ids);
  EXPECT_EQ(query("SELECT COUNT(*) FROM local_wbs_payment_observations"), "1\n");
}

TEST_F(WbsSyncHeadless, EachFailureAfterAGoodSyncIsStoredAndFreesTheLease) {
  connect();
  Headless p(env());
  ASSERT_EQ(p.request(sync_line(1)), R"({"id":1,"ok":{"imported":2,"updated":0,"unchanged":0,"failed":0}})");
  const std::string revisions =
      query("SELECT revision_id, content_sha256, is_current, imported_at FROM local_wbs_document_revisions");
  struct Case {
    const char* name;
    const char* path;
    WbsFakeReply reply;
    WbsSyncErrorCode code;
    std::string failure_line;  // the fetch's own line before the sync line
  };
  const std::vector<Case> cases = {
      {"login 401", "/app/auth", WbsFakeReply::of(401, "{}"), WbsSyncErrorCode::RemoteReadFailed,
       "failed phase=authentication error=remote_read_failed"},
      {"login not json", "/login/login", WbsFakeReply::of(200, "Wartung"), WbsSyncErrorCode::UnexpectedResponse,
       "failed phase=authentication error=unexpected_response"},
      {"token refused", "/login/login", WbsFakeReply::of(200, R"({"error":true})"),
       WbsSyncErrorCode::AuthenticationFailed, "failed phase=authentication error=authentication_failed"},
      {"list 401", "/BillingDocs/search", WbsFakeReply::of(401, "{}"), WbsSyncErrorCode::RemoteReadFailed,
       "failed phase=document_list error=remote_read_failed"},
      {"bad list page", "/BillingDocs/search", WbsFakeReply::of(200, R"({"rows":[]})"),
       WbsSyncErrorCode::UnexpectedResponse, "failed phase=document_list error=unexpected_response"},
      {"bad total", "/BillingDocs/search", WbsFakeReply::of(200, R"({"aaData":[],"iTotalDisplayRecords":"2x"})"),
       WbsSyncErrorCode::UnexpectedResponse, "failed phase=document_list error=unexpected_response"},
      {"early empty page", "/BillingDocs/search", WbsFakeReply::of(200, R"({"aaData":[],"iTotalDisplayRecords":2})"),
       WbsSyncErrorCode::UnexpectedResponse, "failed phase=document_list error=unexpected_response"},
      {"detail an array", "/BillingDocs/getBill", WbsFakeReply::of(200, "[1]"), WbsSyncErrorCode::UnexpectedResponse,
       "failed phase=document_detail_fetch batch=0 error=unexpected_response"},
      {"detail not a document", "/BillingDocs/getBill", WbsFakeReply::of(200, R"({"bill":{"nr":"1"}})"),
       WbsSyncErrorCode::UnexpectedResponse, "failed phase=document_detail_normalize batch=0 error=unexpected_response"},
      {"dropped", "/BillingDocs/getBill", WbsFakeReply::of(200, "{}").dropped(), WbsSyncErrorCode::RemoteReadFailed,
       "failed phase=document_detail_fetch batch=0 error=remote_read_failed"},
  };
  int id = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = p.stderr_text().size();
    fake_.script(c.path, c.reply);
    const std::string text(wbs_error_user_text(c.code));
    ++id;
    EXPECT_EQ(p.request(sync_line(id)), R"({"id":)" + std::to_string(id) + R"(,"err":)" + Json(text).dump() + "}");
    const auto lines = trace_of(p.stderr_text().substr(before));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], c.failure_line);
    EXPECT_EQ(lines.back(), kSyncFailed + std::string(wbs_error_code_text(c.code)));
    EXPECT_EQ(query("SELECT last_error_code, last_error_message, ifnull(sync_locked_at, '-') FROM "
                    "local_wbs_connections"),
              std::string(wbs_error_code_text(c.code)) + "|" + text + "|-\n");
    EXPECT_EQ(query("SELECT revision_id, content_sha256, is_current, imported_at FROM local_wbs_document_revisions"),
              revisions);
  }
  EXPECT_EQ(query("SELECT COUNT(*) FROM local_wbs_audit_events WHERE event_type = 'wbs_sync_failed'"),
            std::to_string(cases.size()) + "\n");
  // A good sync clears the stored error.
  ASSERT_TRUE(p.request(sync_line(99)).find("\"ok\"") != std::string::npos);
  EXPECT_EQ(query("SELECT ifnull(last_error_code, '-') FROM local_wbs_connections"), "-\n");
  EXPECT_EQ(p.finish(), 0);
}

TEST_F(WbsSyncHeadless, PagesFromZeroThenByTheRowsReceived) {
  std::vector<WbsFakeDocument> docs;
  for (int i = 1; i <= 5; ++i) {
    docs.push_back({std::to_string(i), wbs_fake_bill("R-" + std::to_string(i), "D", "K", "2025-01-0" + std::to_string(i),
                                                     "OPEN", 100 * i),
                    ""});
  }
  fake_.set_documents(std::move(docs));
  fake_.set_page_limit(2);
  connect();
  Headless p(env());
  EXPECT_EQ(p.request(sync_line(1)), R"({"id":1,"ok":{"imported":5,"updated":0,"unchanged":0,"failed":0}})");
  std::vector<std::string> starts;
  for (const auto& r : fake_.requests()) {
    if (r.path != "/BillingDocs/search") continue;
    const auto at = r.query.find("iDisplayStart=");
    starts.push_back(r.query.substr(at + 14, r.query.find('&', at) - at - 14));
  }
  EXPECT_EQ(starts, (std::vector<std::string>{"0", "2", "4"}));
  const auto lines = trace_of(p.stderr_text());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "phase=document_types D=5"), lines.end());
  EXPECT_EQ(p.finish(), 0);
}

TEST_F(WbsSyncHeadless, WithoutConnectionOnlyTheStartIsTraced) {
  Headless p(env());
  EXPECT_EQ(p.request(sync_line(1)), R"({"id":1,"err":"WBS-Verbindung ist nicht eingerichtet."})");
  EXPECT_EQ(trace_of(p.stderr_text()), std::vector<std::string>{"start"});
  // The request: exactly one boolean `restart`, or an array of one.
  for (const char* args : {R"({"request":{"restart":"false"}})", R"({"request":{"restart":false,"x":1}})",
                           R"({"request":{}})", R"({"request":[false,true]})", "{}"}) {
    const Json answer = Json::parse(p.request(R"({"id":2,"cmd":"sync_local_wbs_documents","args":)" + std::string(args) + "}"));
    EXPECT_TRUE(answer["err"].get<std::string>().starts_with("invalid args")) << args;
  }
  EXPECT_EQ(p.request(R"({"id":3,"cmd":"sync_local_wbs_documents","args":{"request":[true]}})"),
            R"({"id":3,"err":"WBS-Verbindung ist nicht eingerichtet."})");
  EXPECT_EQ(p.finish(), 0);
  EXPECT_TRUE(fake_.requests().empty());
  EXPECT_EQ(query("SELECT COUNT(*) FROM local_wbs_connections"), "0\n");
}

TEST_F(WbsSyncHeadless, AHeldLeaseIsBusyUntilARestart) {
  connect();
  {
    LocalStore store = written_headless_store(home_);
    ASSERT_TRUE(store.db.exec("UPDATE local_wbs_connections SET sync_locked_at = '1', sync_lock_token = 'alt'"));
  }
  Headless p(env());
  EXPECT_EQ(p.request(sync_line(1)), R"({"id":1,"err":"Eine WBS-Synchronisation läuft bereits."})");
  EXPECT_EQ(trace_of(p.stderr_text()), (std::vector<std::string>{"start", "phase=connection_loaded"}));
  EXPECT_EQ(query("SELECT sync_lock_token, ifnull(last_error_code, '-') FROM local_wbs_connections"), "alt|-\n");
  EXPECT_EQ(p.request(sync_line(2, true)), R"({"id":2,"ok":{"imported":2,"updated":0,"unchanged":0,"failed":0}})");
  EXPECT_EQ(query("SELECT event_type FROM local_wbs_audit_events WHERE event_type LIKE 'wbs_sync_%' ORDER BY rowid"),
            "wbs_sync_restarted\nwbs_sync_completed\n");
  EXPECT_EQ(p.finish(), 0);
}

}  // namespace
}  // namespace vt::testing
