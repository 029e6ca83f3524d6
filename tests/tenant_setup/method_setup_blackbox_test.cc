// A tenant set up through the set-up wizard's command on the income/expense
// method or the cash book books its first business at once: the set-up gives
// the method's accounts their roles and defaults, the year's check names the
// method's needs, and a cash-book tenant opens its year with the cash book's
// opening balance.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chart_catalog_data/chart_catalogue.h"
#include "chart_catalog_data/chart_records_json.h"
#include "chart_catalog_data/chart_resolution.h"
#include "database/store.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "shared/sqlite.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using testing::Headless;

void sign_in(Headless& app, const std::string& display_name) {
  testing::TokenClaims claims;
  claims.user_id = "u1";
  claims.name = "Anna Muster";
  claims.tenants = {testing::TokenTenant{"t1", "admin", {"read", "book", "review", "close"}, display_name}};
  const Json stored = app.call("store_desktop_authorization",
                               {{"input", {{"entitlement", testing::mint_token(claims)}, {"tenantId", "t1"}}}});
  ASSERT_TRUE(stored.contains("ok")) << stored.dump();
}

// The wizard's request: the preselected route "opening balances later", the
// starter chart or the form's catalogue template with its resolved accounts.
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
  return {{"request",
           {{"input",
             {{"displayName", "Muster"},
              {"organizationForm", form},
              {"startsOn", "2026-01-01"},
              {"endsOn", "2026-12-31"},
              {"openingRoute", "opening_balances_pending"},
              {"chartTemplateId", template_id}}},
            {"accountingMethod", method},
            {"chartSelection", selection},
            {"chartAccounts", accounts}}}};
}

Json request(Json value) { return {{"request", std::move(value)}}; }

std::string new_supplier(Headless& app, const std::string& name) {
  const Json created = app.call("create_local_creditor_contact",
                                request({{"request", {{"displayName", name}, {"roles", {"supplier"}}}}}));
  EXPECT_TRUE(created.contains("ok")) << created.dump();
  return created.contains("ok") ? created["ok"]["contactId"].get<std::string>() : std::string();
}

// The account of that number in the configuration answer, with its roles and defaults.
Json account_of(const Json& configuration, const std::string& number) {
  for (const auto& account : configuration)
    if (account["number"] == number) return account;
  ADD_FAILURE() << "no account " << number;
  return Json::object();
}

std::vector<std::string> keys_of(const Json& list) {
  std::vector<std::string> out;
  for (const auto& key : list) out.push_back(key.get<std::string>());
  return out;
}

struct IncomeExpenseCase {
  const char* name;
  bool with_template;
  const char* clearing_number;  // where private expenses are cleared
};

class IncomeExpenseSetup : public ::testing::TestWithParam<IncomeExpenseCase> {};

TEST_P(IncomeExpenseSetup, BooksSupplierInvoiceDirectAndPrivateExpenseWithoutRolesGivenByHand) {
  const IncomeExpenseCase& c = GetParam();
  testing::TempHome home;
  Headless app(home);
  sign_in(app, "Muster Einzelfirma");
  const Json setup = app.call("initialize_local_tenant_setup", setup_request("sole_proprietorship", "income_expense",
                                                                             c.with_template));
  ASSERT_TRUE(setup.contains("ok")) << setup.dump();
  EXPECT_EQ(setup["ok"]["setupStatus"], "opening_booking_required");

  // Every expense account carries "expense"; the method's defaults are set.
  const Json configuration = app.call("get_local_account_configuration")["ok"];
  for (const auto& account : configuration) {
    const auto roles = keys_of(account["assignedRoleKeys"]);
    const bool expense_role = std::find(roles.begin(), roles.end(), "expense") != roles.end();
    EXPECT_EQ(expense_role, account["kind"] == "expense") << account.dump();
  }
  EXPECT_EQ(keys_of(account_of(configuration, "1000")["defaultKeys"]), std::vector<std::string>{"cash"});
  EXPECT_EQ(keys_of(account_of(configuration, "1020")["defaultKeys"]), std::vector<std::string>{"bank"});
  EXPECT_EQ(keys_of(account_of(configuration, "2000")["defaultKeys"]), std::vector<std::string>{"accounts_payable"});
  EXPECT_EQ(keys_of(account_of(configuration, c.clearing_number)["defaultKeys"]),
            std::vector<std::string>{"owner_clearing"});
  const Json years = app.call("get_local_fiscal_year_management")["ok"];
  ASSERT_EQ(years.size(), 1u);
  EXPECT_EQ(years[0]["configurationComplete"], true) << years.dump();

  const std::string material = account_of(configuration, "4000")["id"];
  const std::string administration = account_of(configuration, "6500")["id"];
  const std::string bank = account_of(configuration, "1020")["id"];
  const std::string clearing = account_of(configuration, c.clearing_number)["id"];
  const auto one_line = [](const std::string& account, std::int64_t amount) {
    return Json::array({{{"accountId", account}, {"amountMinor", amount}}});
  };

  // A supplier invoice captured as a draft and finalized (its open item), a
  // second one booked at once, a direct expense and a private expense.
  const std::string supplier = new_supplier(app, "Lieferant AG");
  const Json draft = app.call("save_local_creditor_draft",
                              request({{"input",
                                        {{"supplier", {{"kind", "existing"}, {"contact_id", supplier}}},
                                         {"invoiceNumber", "R-1"},
                                         {"invoiceDate", "2026-03-10"},
                                         {"dueDate", "2026-04-09"},
                                         {"totalMinor", 25000},
                                         {"lines", one_line(material, 25000)}}},
                                       {"plannedPaymentDate", nullptr}}));
  ASSERT_TRUE(draft.contains("ok")) << draft.dump();
  const Json finalized =
      app.call("finalize_local_supplier_invoice", request({{"documentId", draft["ok"]["documentId"]}}));
  ASSERT_TRUE(finalized.contains("ok")) << finalized.dump();
  EXPECT_EQ(finalized["ok"]["referenceCaseId"], "IE-02") << finalized.dump();

  const Json direct_invoice =
      app.call("book_local_supplier_invoice_direct",
               request({{"input",
                         {{"supplier", {{"kind", "existing"}, {"contact_id", supplier}}},
                          {"invoiceNumber", "R-2"},
                          {"invoiceDate", "2026-03-11"},
                          {"dueDate", "2026-04-10"},
                          {"totalMinor", 12000},
                          {"lines", one_line(administration, 12000)}}},
                        {"plannedPaymentDate", nullptr},
                        {"attachments", Json::array()}}));
  ASSERT_TRUE(direct_invoice.contains("ok")) << direct_invoice.dump();

  const Json direct_expense = app.call("book_local_direct_expense_direct",
                                       request({{"input",
                                                 {{"supplier", {{"kind", "existing"}, {"contact_id", supplier}}},
                                                  {"documentDate", "2026-03-12"},
                                                  {"description", "Druckerpapier"},
                                                  {"reference", nullptr},
                                                  {"note", nullptr},
                                                  {"totalMinor", 2500},
                                                  {"paymentAccountId", bank},
                                                  {"lines", one_line(administration, 2500)}}},
                                                {"attachments", Json::array()}}));
  ASSERT_TRUE(direct_expense.contains("ok")) << direct_expense.dump();
  EXPECT_EQ(direct_expense["ok"]["referenceCaseId"], "IE-01") << direct_expense.dump();

  const Json private_expense = app.call("book_local_private_expense_direct",
                                        request({{"input",
                                                  {{"reference", "Q-1"},
                                                   {"documentDate", "2026-03-13"},
                                                   {"totalMinor", 4500},
                                                   {"clearingAccountId", clearing},
                                                   {"lines", one_line(material, 4500)}}},
                                                 {"attachments", Json::array()}}));
  ASSERT_TRUE(private_expense.contains("ok")) << private_expense.dump();
  EXPECT_EQ(private_expense["ok"]["referenceCaseId"], "IE-07") << private_expense.dump();

  const Json view = app.call("get_local_income_expense_entry_view_model");
  ASSERT_TRUE(view.contains("ok")) << view.dump();
  std::vector<std::string> cases;
  for (const auto& entry : view["ok"]["entries"]) cases.push_back(entry["referenceCaseId"]);
  std::sort(cases.begin(), cases.end());
  EXPECT_EQ(cases, (std::vector<std::string>{"IE-01", "IE-02", "IE-02", "IE-07"}));

  // An expense account added later (the command answers its id) has no role
  // until the user gives it one, and the method refuses to book on it.
  const Json added = app.call("create_local_account",
                              request({{"number", "6510"}, {"name", "Porti"}, {"kind", "expense"}}));
  ASSERT_TRUE(added.contains("ok")) << added.dump();
  const Json refused = app.call("book_local_private_expense_direct",
                                request({{"input",
                                          {{"reference", "Q-2"},
                                           {"documentDate", "2026-03-14"},
                                           {"totalMinor", 900},
                                           {"clearingAccountId", clearing},
                                           {"lines", one_line(added["ok"].get<std::string>(), 900)}}},
                                         {"attachments", Json::array()}}));
  EXPECT_EQ(refused.value("err", std::string()),
            "Die Kontorollen oder Standardkonten sind für diese Aktion nicht gültig.")
      << refused.dump();
  EXPECT_EQ(app.finish(), 0);
}

INSTANTIATE_TEST_SUITE_P(BothChartsOfTheWizard, IncomeExpenseSetup,
                         ::testing::Values(IncomeExpenseCase{"StarterChart", false, "2800"},
                                           IncomeExpenseCase{"SoleProprietorshipTemplate", true, "2850"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IncomeExpenseSetupCheck, AYearWithoutExpenseRolesIsNotComplete) {
  testing::TempHome home;
  Headless app(home);
  sign_in(app, "Muster Einzelfirma");
  ASSERT_TRUE(app.call("initialize_local_tenant_setup", setup_request("sole_proprietorship", "income_expense", true))
                  .contains("ok"));
  const Json configuration = app.call("get_local_account_configuration")["ok"];
  for (const auto& account : configuration) {
    if (account["kind"] != "expense") continue;
    const Json removed = app.call("remove_account_role", request({{"accountId", account["id"]}, {"roleKey", "expense"}}));
    ASSERT_TRUE(removed.contains("ok")) << removed.dump();
  }
  const Json years = app.call("get_local_fiscal_year_management")["ok"];
  EXPECT_EQ(years[0]["configurationComplete"], false) << years.dump();
  EXPECT_EQ(years[0]["configurationReasons"], Json::array({"account_roles_missing"})) << years.dump();
  EXPECT_EQ(app.finish(), 0);
}

TEST(CashBookSetup, TheOpeningBalanceOpensTheYearAndTheFirstCashExpenseFollows) {
  for (const bool with_template : {true, false}) {
    SCOPED_TRACE(with_template ? "association template" : "starter chart");
    testing::TempHome home;
    Headless app(home);
    sign_in(app, "Muster Verein");
    const Json setup =
        app.call("initialize_local_tenant_setup", setup_request("association", "cash_book", with_template));
    ASSERT_TRUE(setup.contains("ok")) << setup.dump();
    EXPECT_EQ(setup["ok"]["setupStatus"], "opening_booking_required");
    const Json years = app.call("get_local_fiscal_year_management")["ok"];
    EXPECT_EQ(years[0]["configurationComplete"], true) << years.dump();

    const Json settings = app.call("get_local_cash_book_opening_balance_settings");
    ASSERT_TRUE(settings.contains("ok")) << settings.dump();
    EXPECT_EQ(settings["ok"]["canEdit"], true);
    const Json opened = app.call("set_local_cash_book_opening_balance", request({{"amountMinor", 30000}}));
    ASSERT_TRUE(opened.contains("ok")) << opened.dump();
    EXPECT_EQ(app.call("get_local_tenant_setup_status")["ok"]["setupStatus"], "ready");
    // Setting it again before the first movement changes the balance only.
    ASSERT_TRUE(app.call("set_local_cash_book_opening_balance", request({{"amountMinor", 25000}})).contains("ok"));

    // The year-end check finds the year opened.
    const Json preflight = app.call("get_local_year_end_preflight", request({{"fiscalYearId", years[0]["fiscalYearId"]}}));
    ASSERT_TRUE(preflight.contains("ok")) << preflight.dump();
    for (const auto& check : preflight["ok"]["checks"])
      if (check["code"] == "invalid_opening") {
        EXPECT_EQ(check["count"], 0) << check.dump();
      }

    const Json configuration = app.call("get_local_account_configuration")["ok"];
    const std::string material = account_of(configuration, "4000")["id"];
    const Json draft = app.call("create_local_cash_book_expense_draft",
                                request({{"supplierId", new_supplier(app, "Papeterie")},
                                         {"receiptReference", "Q-1"},
                                         {"occurredOn", "2026-02-03"},
                                         {"description", "Bastelmaterial"},
                                         {"amountMinor", 4000},
                                         {"categoryAccountId", material}}));
    ASSERT_TRUE(draft.contains("ok")) << draft.dump();
    const Json moved = app.call("finalize_local_cash_book_expense", request({{"documentId", draft["ok"]["documentId"]}}));
    ASSERT_TRUE(moved.contains("ok")) << moved.dump();
    EXPECT_EQ(moved["ok"]["referenceCaseId"], "CB-01");
    EXPECT_EQ(moved["ok"]["balanceAfterMinor"], 21000);
    EXPECT_EQ(app.finish(), 0);
  }
}

}  // namespace
}  // namespace vt
