// A tenant set up through the wizard's command on the accrual or the cash
// method, on every chart the wizard offers for its legal form, books its
// first supplier invoice and pays it from 1020 without any role given by
// hand: the set-up gives cash, bank and payables their roles and defaults
// and the clearing role that fits the legal form. The WBS payment sources
// list the same accounts. A tenant set up before keeps the roles it has.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart_catalog_data/chart_catalogue.h"
#include "chart_catalog_data/chart_records_json.h"
#include "chart_catalog_data/chart_resolution.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/temp_home.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using testing::Headless;

void sign_in(Headless& app) {
  testing::TokenClaims claims;
  claims.user_id = "u1";
  claims.name = "Anna Muster";
  claims.tenants = {testing::TokenTenant{"t1", "admin", {"read", "book", "review", "close"}, "Muster"}};
  const Json stored = app.call("store_desktop_authorization",
                               {{"input", {{"entitlement", testing::mint_token(claims)}, {"tenantId", "t1"}}}});
  ASSERT_TRUE(stored.contains("ok")) << stored.dump();
}

Json request(Json value) { return {{"request", std::move(value)}}; }

// The wizard's request: the starter chart ("Standard-Kontenplan (65
// Konten)") or the form's catalogue template with its resolved accounts.
Json setup_request(const std::string& form, const std::string& method, bool with_template) {
  Json selection = nullptr;
  Json accounts = Json::array();
  Json template_id = nullptr;
  if (with_template) {
    const chart::ChartSelection chosen{"ch_" + form + "_v1", std::string(chart::kChartTemplateVersion), form, method,
                                       "none", std::nullopt, {}};
    auto resolved = chart::resolve_chart_template(chosen);
    EXPECT_TRUE(resolved) << (resolved ? std::string() : resolved.error().text);
    selection = chart::to_json(chosen);
    for (const auto& account : resolved->accounts) accounts.push_back(chart::to_json(account));
    template_id = chosen.template_id;
  }
  return request({{"input",
                   {{"displayName", "Muster"},
                    {"organizationForm", form},
                    {"startsOn", "2026-01-01"},
                    {"endsOn", "2026-12-31"},
                    {"openingRoute", "no_opening_balances"},
                    {"chartTemplateId", template_id}}},
                  {"accountingMethod", method},
                  {"chartSelection", selection},
                  {"chartAccounts", accounts}});
}

Json account_of(const Json& configuration, const std::string& number) {
  for (const auto& account : configuration)
    if (account["number"] == number) return account;
  ADD_FAILURE() << "no account " << number;
  return Json::object();
}

std::vector<std::string> keys_of(const Json& list) {
  std::vector<std::string> out;
  for (const auto& key : list) out.push_back(key.get<std::string>());
  std::sort(out.begin(), out.end());
  return out;
}

struct ChartCase {
  const char* form;
  const char* method;
  bool with_template;
  const char* clearing_number;  // the account with the form's clearing role
  const char* clearing_role;
};

std::string name_of(const ChartCase& c) {
  std::string name = std::string(c.form) + "_" + c.method + (c.with_template ? "_Template" : "_StarterChart");
  return name;
}

class AccrualSetup : public ::testing::TestWithParam<ChartCase> {};

TEST_P(AccrualSetup, BooksAndPaysTheFirstSupplierInvoiceFrom1020WithoutRolesGivenByHand) {
  const ChartCase& c = GetParam();
  testing::TempHome home;
  Headless app(home);
  sign_in(app);
  const Json setup = app.call("initialize_local_tenant_setup", setup_request(c.form, c.method, c.with_template));
  ASSERT_TRUE(setup.contains("ok")) << setup.dump();

  const Json configuration = app.call("get_local_account_configuration")["ok"];
  EXPECT_EQ(keys_of(account_of(configuration, "1000")["defaultKeys"]), std::vector<std::string>{"cash"});
  EXPECT_EQ(keys_of(account_of(configuration, "1000")["assignedRoleKeys"]), std::vector<std::string>{"cash"});
  EXPECT_EQ(keys_of(account_of(configuration, "1020")["defaultKeys"]), std::vector<std::string>{"bank"});
  EXPECT_EQ(keys_of(account_of(configuration, "1020")["assignedRoleKeys"]), std::vector<std::string>{"bank"});
  EXPECT_EQ(keys_of(account_of(configuration, "2000")["defaultKeys"]), std::vector<std::string>{"accounts_payable"});
  const Json clearing = account_of(configuration, c.clearing_number);
  const auto clearing_roles = keys_of(clearing["assignedRoleKeys"]);
  EXPECT_NE(std::find(clearing_roles.begin(), clearing_roles.end(), c.clearing_role), clearing_roles.end())
      << clearing.dump();
  // A corporation has no owner: no account carries the owner's clearing role.
  const bool corporation = std::string(c.form) == "gmbh" || std::string(c.form) == "ag";
  for (const auto& account : configuration) {
    const auto roles = keys_of(account["assignedRoleKeys"]);
    if (corporation)
      EXPECT_EQ(std::find(roles.begin(), roles.end(), "owner_clearing"), roles.end()) << account.dump();
  }

  // The supplier invoice, captured and booked, then paid from 1020.
  const Json supplier = app.call("create_local_creditor_contact",
                                 request({{"request", {{"displayName", "Lieferant AG"}, {"roles", {"supplier"}}}}}));
  ASSERT_TRUE(supplier.contains("ok")) << supplier.dump();
  const std::string expense = account_of(configuration, "6500")["id"];
  const Json draft = app.call(
      "save_local_creditor_draft",
      request({{"input",
                {{"supplier", {{"kind", "existing"}, {"contact_id", supplier["ok"]["contactId"]}}},
                 {"invoiceNumber", "R-1"},
                 {"invoiceDate", "2026-03-10"},
                 {"dueDate", "2026-04-09"},
                 {"totalMinor", 25000},
                 {"lines", Json::array({{{"accountId", expense}, {"amountMinor", 25000}}})}}},
               {"plannedPaymentDate", nullptr}}));
  ASSERT_TRUE(draft.contains("ok")) << draft.dump();
  const Json finalized =
      app.call("finalize_local_supplier_invoice", request({{"documentId", draft["ok"]["documentId"]}}));
  ASSERT_TRUE(finalized.contains("ok")) << finalized.dump();
  const Json items = app.call("get_local_supplier_open_items", request(Json::object()));
  ASSERT_TRUE(items.contains("ok") && items["ok"]["items"].size() == 1) << items.dump();
  const Json paid = app.call("record_local_supplier_payment",
                             request({{"openItemId", items["ok"]["items"][0]["openItemId"]},
                                      {"paymentDate", "2026-04-01"},
                                      {"amountMinor", 25000},
                                      {"paymentAccountId", account_of(configuration, "1020")["id"]},
                                      {"reference", nullptr}}));
  ASSERT_TRUE(paid.contains("ok")) << paid.dump();

  // A WBS invoice's payment can be recorded on the same accounts.
  const Json sources = app.call("get_local_wbs_payment_sources");
  ASSERT_TRUE(sources.contains("ok")) << sources.dump();
  std::vector<std::string> labels;
  for (const auto& option : sources["ok"]) labels.push_back(option["label"].get<std::string>().substr(0, 4));
  EXPECT_NE(std::find(labels.begin(), labels.end(), "1020"), labels.end()) << sources.dump();
  EXPECT_NE(std::find(labels.begin(), labels.end(), "1000"), labels.end()) << sources.dump();
  EXPECT_NE(std::find(labels.begin(), labels.end(), c.clearing_number), labels.end()) << sources.dump();
  EXPECT_EQ(app.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EveryChartOfTheWizard, AccrualSetup,
    ::testing::Values(ChartCase{"gmbh", "accrual", false, "2210", "shareholder_clearing"},
                      ChartCase{"gmbh", "cash", false, "2210", "shareholder_clearing"},
                      ChartCase{"ag", "accrual", false, "2210", "shareholder_clearing"},
                      ChartCase{"sole_proprietorship", "accrual", false, "2800", "owner_clearing"},
                      ChartCase{"partnership", "cash", false, "2800", "owner_clearing"},
                      ChartCase{"association", "accrual", false, "2800", "owner_clearing"},
                      ChartCase{"gmbh", "accrual", true, "2210", "shareholder_clearing"},
                      ChartCase{"ag", "cash", true, "2210", "shareholder_clearing"},
                      ChartCase{"sole_proprietorship", "accrual", true, "2850", "owner_clearing"},
                      ChartCase{"sole_proprietorship", "cash", true, "2850", "owner_clearing"}),
    [](const auto& info) { return name_of(info.param); });

// What the set-up gave is the tenant's from then on: a role the user took
// away stays away when the program starts again.
TEST(AccrualSetupExisting, ARoleTakenAwayStaysAwayAfterARestart) {
  testing::TempHome home;
  {
    Headless app(home);
    sign_in(app);
    ASSERT_TRUE(app.call("initialize_local_tenant_setup", setup_request("gmbh", "accrual", false)).contains("ok"));
    const Json configuration = app.call("get_local_account_configuration")["ok"];
    const Json removed = app.call("remove_account_role", request({{"accountId", account_of(configuration, "2210")["id"]},
                                                                  {"roleKey", "shareholder_clearing"}}));
    ASSERT_TRUE(removed.contains("ok")) << removed.dump();
    EXPECT_EQ(app.finish(), 0);
  }
  Headless app(home);
  const Json configuration = app.call("get_local_account_configuration");
  ASSERT_TRUE(configuration.contains("ok")) << configuration.dump();
  for (const auto& account : configuration["ok"]) {
    const auto roles = keys_of(account["assignedRoleKeys"]);
    EXPECT_EQ(std::find(roles.begin(), roles.end(), "shareholder_clearing"), roles.end()) << account.dump();
  }
  EXPECT_EQ(keys_of(account_of(configuration["ok"], "1020")["defaultKeys"]), std::vector<std::string>{"bank"});
  EXPECT_EQ(app.finish(), 0);
}

}  // namespace
}  // namespace vt
