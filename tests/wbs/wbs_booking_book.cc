#include "wbs_booking_book.h"

#include <gtest/gtest.h>

#include "fixtures/book_rows.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "wbs/wbs_credentials.h"
#include "wbs/wbs_sync.h"
#include "year_end/preflight.h"
#include "year_end_workpaper/workpaper_save.h"

namespace vt::testing {

using Json = nlohmann::ordered_json;

WbsBookingBook::WbsBookingBook(const std::string& method, const std::vector<std::string>& permissions)
    : permissions_(permissions) {
  LocalStore store = open_fresh_store(home_);
  EXPECT_TRUE(store.db.is_open());
  auto& db = store.db;
  seed_posting_tenant(db, method);
  rows::insert_account(db, {.id = "a3400", .tenant_id = "t1", .number = "3400", .name = "Dienstleistungen",
                            .kind = "revenue", .chart_version_id = "cv1"});
  rows::insert_account(db, {.id = "a1100", .tenant_id = "t1", .number = "1100", .name = "Debitoren",
                            .kind = "asset", .chart_version_id = "cv1"});
  rows::insert_account(db, {.id = "a1000", .tenant_id = "t1", .number = "1000", .name = "Kasse",
                            .kind = "asset", .chart_version_id = "cv1"});
  seed_role_assignment(db, "a1100", "accounts_receivable");
  seed_role_assignment(db, "a1000", "cash");
  rows::insert_account_default(db, "t1", "fy1", "cash", "a1000");
  seed_exec(db,
            "INSERT INTO local_cash_book_opening_balances (tenant_id, fiscal_year_id, cash_account_id, "
            "opening_balance_minor, occurred_on, created_by, created_at) VALUES ('t1', 'fy1', 'a1000', 0, "
            "'2025-01-01', 'user-1', '2025-01-01T00:00:00.000Z')");
  sign_in(store, "t1", "bookkeeper", permissions, "user-1");
  auto client = build_wbs_client(WbsEndpoint{fake_.origin(), WbsFakeService::ca_file()});
  EXPECT_TRUE(client);
  const auto a = fake_.account();
  auto credentials = build_wbs_credentials(a.company_id, a.app_key, a.app_secret, a.username, a.password);
  EXPECT_TRUE(save_wbs_credentials(db, "t1", "user-1", *client, std::move(*credentials)));
  app_.emplace(std::move(store));
  documents({{"101", "OPEN", 100'000}});
}

void WbsBookingBook::restart() {
  app_.reset();
  LocalStore store = open_fresh_store(home_);
  EXPECT_TRUE(store.db.is_open());
  sign_in(store, "t1", "bookkeeper", permissions_, "user-1");
  app_.emplace(std::move(store));
}

namespace {
AccessContext closing_access() {
  AccessContext access;
  access.tenant_id = "t1";
  access.user_id = "user-1";
  access.accounting_permissions = {"read", "book", "close"};
  return access;
}
}  // namespace

void WbsBookingBook::prepare_close() {
  auto store = app_->state().store.lock();
  ASSERT_TRUE(store);
  rows::insert_account((*store)->db, {.id = "a2800", .tenant_id = "t1", .number = "2800", .name = "Eigenkapital",
                                      .kind = "equity", .chart_version_id = "cv1"});
  WorkpaperInput input;
  input.reviewed = true;
  auto saved = save_year_end_workpaper((*store)->db, closing_access(), "fy1", 0, input);
  ASSERT_TRUE(saved) << saved.error().text;
}

std::vector<std::string> WbsBookingBook::preflight_counts() {
  auto store = app_->state().store.lock();
  EXPECT_TRUE(store);
  if (!store) return {"<no store>"};
  auto preflight = get_year_end_preflight((*store)->db, closing_access(), "fy1");
  EXPECT_TRUE(preflight) << (preflight ? "" : preflight.error().text);
  if (!preflight) return {"<refused>"};
  std::vector<std::string> counted;
  for (const auto& check : preflight->checks) {
    if (check.severity == "blocking" && check.count != 0) counted.push_back(check.code + ":" + std::to_string(check.count));
  }
  if (preflight->can_close) counted.push_back("canClose");
  return counted;
}

std::vector<std::string> WbsBookingBook::preflight_cases() {
  auto store = app_->state().store.lock();
  EXPECT_TRUE(store);
  if (!store) return {"<no store>"};
  auto cases = list_year_end_preflight_cases((*store)->db, closing_access(), "fy1");
  EXPECT_TRUE(cases) << (cases ? "" : cases.error().text);
  if (!cases) return {"<refused>"};
  std::vector<std::string> listed;
  for (const auto& c : *cases) listed.push_back(c.code + ":" + c.source_kind + ":" + c.document_id.value_or("-"));
  return listed;
}

void WbsBookingBook::documents(const std::vector<std::tuple<std::string, std::string, long long>>& invoices) {
  std::vector<WbsFakeDocument> docs;
  for (const auto& [id, status, amount] : invoices) {
    docs.push_back({id, wbs_fake_bill("R-" + id, "D", "Kunde " + id, "2025-03-01", status, amount), ""});
  }
  docs.push_back({"102", wbs_fake_bill("A-102", "F", "Kunde 102", "2025-02-01", "OPEN", 50'000), ""});
  fake_.set_documents(std::move(docs));
  sync();
}

void WbsBookingBook::sync() {
  auto client = build_wbs_client(WbsEndpoint{fake_.origin(), WbsFakeService::ca_file()});
  ASSERT_TRUE(client);
  auto store = app_->state().store.lock();
  ASSERT_TRUE(store);
  auto done = run_wbs_sync((*store)->db, *client, "user-1", "t1", false, [](std::string_view) {});
  ASSERT_TRUE(done);
}

std::string WbsBookingBook::run(const std::string& name, const Json& request) {
  return app_->run(name, Json{{"request", request}}.dump());
}

Json WbsBookingBook::ok(const std::string& name, const Json& request) {
  return app_->ok(name, Json{{"request", request}}.dump());
}

void WbsBookingBook::exec(const std::string& sql) {
  auto store = app_->state().store.lock();
  ASSERT_TRUE(store);
  auto r = (*store)->db.exec(sql);
  ASSERT_TRUE(r) << sql << " -> " << r.error().message;
}

std::string WbsBookingBook::refusal(const std::string& answer) {
  if (answer.rfind("err ", 0) != 0) return "<not refused> " + answer;
  auto parsed = Json::parse(answer.substr(4), nullptr, false);
  return parsed.is_string() ? parsed.get<std::string>() : answer;
}

Json WbsBookingBook::revenue_request(const std::string& document_id, std::int64_t first,
                                     std::optional<std::int64_t> second, const std::string& date) const {
  Json lines = Json::array({{{"accountId", "a3000"}, {"amountCents", first}, {"text", nullptr}}});
  if (second) lines.push_back({{"accountId", "a3400"}, {"amountCents", *second}, {"text", "Beratung"}});
  return {{"wbsDocumentId", document_id}, {"bookingDate", date}, {"lines", lines}};
}

Json WbsBookingBook::book_revenue(const std::string& document_id) {
  const Json draft = ok("save_local_wbs_revenue_draft", revenue_request(document_id, 60'000, 40'000));
  return ok("finalize_local_wbs_revenue_draft", {{"revenueDraftId", draft["revenueDraftId"]}});
}

Json WbsBookingBook::payment_request(const std::string& sales_document_id, std::int64_t amount,
                                     const std::string& account, const std::string& date) const {
  return {{"salesDocumentId", sales_document_id}, {"paymentDate", date}, {"amountCents", amount},
          {"paymentAccountId", account}, {"reference", nullptr}};
}

}  // namespace vt::testing
