// Tenant set-up, tenant settings and the opening booking through
// vantorine-headless, as the web interface drives them; the store is read
// afterwards to see what was written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chart_catalog_data/chart_catalogue.h"
#include "chart_catalog_data/chart_records_json.h"
#include "chart_catalog_data/chart_resolution.h"
#include "database/store.h"
#include "fiscal_years/fiscal_year_activation.h"
#include "fixtures/book_rows.h"
#include "fixtures/login_tokens.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "fixtures/headless_app.h"
#include "main/app.h"
#include "shared/sqlite.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using testing::Headless;
namespace rows = testing::rows;

const std::vector<std::string> kAllPermissions{"read", "book", "review", "close"};

void sign_in(Headless& app, const std::vector<std::string>& permissions = kAllPermissions,
             const std::string& user = "u1") {
  testing::TokenClaims claims;
  claims.user_id = user;
  claims.name = "Anna Muster";
  claims.tenants = {testing::TokenTenant{"t1", "admin", permissions, "Muster GmbH"}};
  const Json stored = app.call("store_desktop_authorization",
                               {{"input", {{"entitlement", testing::mint_token(claims)}, {"tenantId", "t1"}}}});
  ASSERT_TRUE(stored.contains("ok")) << stored.dump();
}

Json starter_request(const std::string& method = "accrual") {
  return {{"request",
           {{"input",
             {{"displayName", "Muster GmbH"},
              {"organizationForm", "gmbh"},
              {"startsOn", "2026-01-01"},
              {"endsOn", "2026-12-31"},
              {"openingRoute", "opening_balances_pending"}}},
            {"accountingMethod", method},
            {"chartSelection", nullptr},
            {"chartAccounts", Json::array()}}}};
}

chart::ChartSelection selection_for(const std::string& form, const std::string& method) {
  return chart::ChartSelection{"ch_" + form + "_v1", std::string(chart::kChartTemplateVersion), form, method, "none",
                               std::nullopt, {}};
}

Json template_request(const chart::ChartSelection& selection, const Json& accounts) {
  return {{"request",
           {{"input",
             {{"displayName", "Muster Einzelfirma"},
              {"organizationForm", selection.organization_form},
              {"startsOn", "2026-01-01"},
              {"endsOn", "2026-12-31"},
              {"openingRoute", "no_opening_balances"},
              {"chartTemplateId", selection.template_id}}},
            {"accountingMethod", selection.accounting_method},
            {"chartSelection", chart::to_json(selection)},
            {"chartAccounts", accounts}}}};
}

std::int64_t count(LocalStore& store, const std::string& sql) {
  auto n = sql::query_int64(store.db, sql);
  EXPECT_TRUE(n) << sql;
  return n ? *n : -1;
}

std::string text(LocalStore& store, const std::string& sql) {
  auto t = sql::query_text(store.db, sql);
  EXPECT_TRUE(t) << sql;
  return t ? *t : std::string();
}

std::string error_of(const Json& answer) {
  EXPECT_TRUE(answer.contains("err")) << answer.dump();
  return answer.value("err", std::string());
}

// The ids of two accounts by number, read through the settings-independent
// path: the store after a first process has ended.
std::string account_id(LocalStore& store, const std::string& number) {
  return text(store, "SELECT id FROM local_accounting_accounts WHERE tenant_id = 't1' AND number = '" + number + "'");
}

TEST(TenantSetup, StarterChartPathWritesTheWholeTenantOnce) {
  testing::TempHome home;
  {
    Headless app(home);
    sign_in(app);
    const Json first = app.call("initialize_local_tenant_setup", starter_request());
    ASSERT_TRUE(first.contains("ok")) << first.dump();
    EXPECT_EQ(first["ok"], (Json{{"setupStatus", "opening_booking_required"},
                                 {"chartTemplateId", "swiss_kmu_standard_v1"},
                                 {"accountingMethod", "accrual"},
                                 {"openingRoute", "opening_balances_pending"},
                                 {"startsOn", "2026-01-01"},
                                 {"endsOn", "2026-12-31"}}));
    EXPECT_EQ(error_of(app.call("initialize_local_tenant_setup", starter_request())),
              "Der Mandant ist bereits eingerichtet.");

    const Json settings = app.call("get_local_tenant_setup_settings")["ok"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : settings.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"tenantId", "displayName", "organizationForm", "address", "postalCode",
                                              "locality", "country", "baseCurrency", "vatStatus", "chartTemplateId",
                                              "openingRoute", "setupStatus", "fiscalYearId", "accountingMethod",
                                              "canEdit"}));
    EXPECT_EQ(settings["tenantId"], "t1");
    EXPECT_EQ(settings["displayName"], "Muster GmbH");
    EXPECT_EQ(settings["organizationForm"], "gmbh");
    EXPECT_EQ(settings["baseCurrency"], "CHF");
    EXPECT_EQ(settings["vatStatus"], "not_liable");
    EXPECT_EQ(settings["setupStatus"], "opening_booking_required");
    EXPECT_EQ(settings["accountingMethod"], "accrual");
    EXPECT_EQ(settings["canEdit"], true);
    EXPECT_TRUE(settings["fiscalYearId"].is_string());
    // The account commands find the year's chart.
    const Json created = app.call("create_local_account",
                                  {{"request", {{"number", "1090"}, {"name", "Sparkonto"}, {"kind", "asset"}}}});
    EXPECT_TRUE(created.contains("ok")) << created.dump();
    EXPECT_EQ(app.finish(), 0);
  }
  LocalStore store = testing::written_headless_store(home);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_accounts WHERE tenant_id = 't1' AND is_active = 1 "
                         "AND is_directly_bookable = 1 AND is_standard = 1"),
            65);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_accounts WHERE tenant_id = 't1' AND is_standard = 0"), 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_tenant_fiscal_years WHERE tenant_id = 't1' AND status = 'open'"),
            1);
  const std::string year = text(store, "SELECT fiscal_year_id FROM local_active_fiscal_years WHERE tenant_id = 't1'");
  EXPECT_EQ(text(store, "SELECT accounting_method FROM local_accounting_profiles WHERE tenant_id = 't1' AND "
                        "profile_version = 1 AND approval_state = 'approved'"),
            "accrual");
  EXPECT_EQ(text(store, "SELECT a.number FROM local_tenant_fiscal_year_account_defaults d JOIN "
                        "local_accounting_accounts a ON a.id = d.account_id WHERE d.default_key = 'accounts_payable'"),
            "2000");
  EXPECT_EQ(text(store, "SELECT a.number FROM local_tenant_fiscal_year_account_defaults d JOIN "
                        "local_accounting_accounts a ON a.id = d.account_id WHERE d.default_key = 'accounts_receivable'"),
            "1100");
  EXPECT_EQ(text(store, "SELECT group_concat(action, ',') FROM (SELECT action FROM local_fiscal_year_audit_events "
                        "WHERE tenant_id = 't1' ORDER BY action)"),
            "chart_catalog_initialized,tenant_accounting_setup_updated,tenant_profile_updated");
  EXPECT_EQ(text(store, "SELECT actor_id FROM local_fiscal_year_audit_events WHERE action = 'chart_catalog_initialized'"),
            "u1");
  // The year's chart context names the version that holds the accounts.
  EXPECT_EQ(text(store, "SELECT c.chart_version_id = v.chart_version_id FROM local_fiscal_year_chart_configurations c, "
                        "local_chart_versions v WHERE c.fiscal_year_id = '" + year + "' AND v.source = 'local_setup'"),
            "1");
  EXPECT_EQ(count(store, "SELECT COUNT(DISTINCT chart_version_id) FROM local_accounting_accounts WHERE tenant_id = 't1'"),
            1);
  // The year's configuration check finds the chart context and a method, and
  // the set-up gave the starter chart the cash, bank and payables defaults and
  // the shareholder clearing a GmbH needs: nothing is missing.
  auto check = check_fiscal_year_configuration(store.db, "t1", year);
  ASSERT_TRUE(check) << check.error().text;
  EXPECT_EQ(check->reasons, std::vector<std::string>{});
}

TEST(TenantSetup, RefusedRequestsWriteNothing) {
  testing::TempHome home;
  {
    Headless app(home);
    sign_in(app);
    struct Case {
      const char* name;
      Json request;
      std::string error;
    };
    std::vector<Case> cases;
    cases.push_back({"method", starter_request("double"), "Die ausgewählte Buchhaltungsart wird lokal nicht unterstützt."});
    Json backwards = starter_request();
    backwards["request"]["input"]["endsOn"] = "2025-12-31";
    cases.push_back({"period", backwards, "Das Geschäftsjahr ist ungültig."});
    Json form = starter_request();
    form["request"]["input"]["organizationForm"] = "kg";
    cases.push_back({"form", form, "Die ausgewählte Organisationsform wird lokal nicht unterstützt."});
    Json route = starter_request();
    route["request"]["input"]["openingRoute"] = "later";
    cases.push_back({"route", route, "Der gewählte Eröffnungsweg wird lokal nicht unterstützt."});
    Json blank = starter_request();
    blank["request"]["input"]["displayName"] = " \t";
    cases.push_back({"name", blank, "Der Name des Mandanten ist erforderlich."});
    // A GmbH may not use the simplified cash book template.
    cases.push_back({"blocker", template_request(selection_for("gmbh", "cash_book"), Json::array()),
                     "GmbH und AG benötigen eine ordentliche Buchführung. Diese vereinfachte Vorlage ist kein "
                     "vollständiger Unternehmensabschluss."});
    // The same rule on the starter chart, which has no template to say it.
    for (const char* form : {"gmbh", "ag"})
      for (const char* method : {"income_expense", "cash_book"}) {
        Json simplified = starter_request(method);
        simplified["request"]["input"]["organizationForm"] = form;
        cases.push_back({"starter chart, simplified method", simplified,
                         "GmbH und AG benötigen eine ordentliche Buchführung. Die Einnahmen-Ausgaben-Rechnung und "
                         "das Kassenbuch sind für diese Rechtsform nicht zulässig; wählen Sie die doppelte "
                         "Buchhaltung."});
      }
    Json other_method = template_request(selection_for("sole_proprietorship", "accrual"), Json::array());
    other_method["request"]["accountingMethod"] = "cash";
    cases.push_back({"fit", other_method,
                     "Die Vorlage muss zur Rechtsform und Buchhaltungsart des bestehenden Mandanten passen."});
    for (const Case& c : cases)
      EXPECT_EQ(error_of(app.call("initialize_local_tenant_setup", c.request)), c.error) << c.name;

    // Review is required.
    sign_in(app, {"read", "book"});
    EXPECT_EQ(error_of(app.call("initialize_local_tenant_setup", starter_request())),
              "Für diese Aktion fehlt die Prüfberechtigung.");
    EXPECT_EQ(app.finish(), 0);
  }
  LocalStore store = testing::written_headless_store(home);
  for (const char* table : {"local_tenant_profiles", "local_tenant_setup", "local_tenant_fiscal_years",
                            "local_accounting_profiles", "local_chart_versions", "local_accounting_accounts",
                            "local_fiscal_year_audit_events", "local_chart_template_selections"})
    EXPECT_EQ(count(store, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
}

TEST(TenantSetup, ATenantWithFiscalYearsIsNeverSetUpAgain) {
  testing::TempHome home;
  {
    // A set-up left in progress by an earlier version, whose year already exists.
    auto store = open_and_migrate_store(testing::headless_data_dir(home));
    ASSERT_TRUE(store) << store.error().text;
    rows::insert_tenant(store->db, {.tenant_id = "t1", .display_name = "Alt", .setup_status = "in_progress"});
    rows::insert_tenant_setup(store->db, {.tenant_id = "t1",
                                          .chart_template_id = "swiss_kmu_standard_v1",
                                          .vat_status = "not_liable",
                                          .opening_route = "opening_balances_pending",
                                          .setup_status = "in_progress"});
    rows::insert_fiscal_year(
        store->db, {.fiscal_year_id = "old", .tenant_id = "t1", .starts_on = "2025-01-01", .ends_on = "2025-12-31"});
  }
  {
    Headless app(home);
    sign_in(app);
    EXPECT_EQ(error_of(app.call("initialize_local_tenant_setup", starter_request())),
              "Der Mandant hat bereits Geschäftsjahre; die Einrichtung kann nicht neu gestartet werden.");
    EXPECT_EQ(app.finish(), 0);
  }
  LocalStore store = testing::written_headless_store(home);
  EXPECT_EQ(text(store, "SELECT display_name || '|' || setup_status FROM local_tenant_profiles"), "Alt|in_progress");
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_tenant_fiscal_years"), 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_accounts"), 0);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_fiscal_year_audit_events"), 0);
}

TEST(TenantSetup, TemplatePathStoresTheEditedListAndTheSelection) {
  const chart::ChartSelection selection = selection_for("sole_proprietorship", "accrual");
  auto resolved = chart::resolve_chart_template(selection);
  ASSERT_TRUE(resolved) << resolved.error().text;
  // The user renames one account, drops one that is no default and adds one.
  Json accounts = Json::array();
  std::string dropped;
  for (const auto& account : resolved->accounts) {
    Json a = chart::to_json(account);
    if (account.number == "1020") a["name"] = "  Hausbank  ";
    if (dropped.empty() && account.kind == "expense") {
      dropped = account.number;
      continue;
    }
    accounts.push_back(a);
  }
  accounts.push_back({{"number", "6999"}, {"name", "Eigener Aufwand"}, {"kind", "expense"}, {"group", ""},
                      {"directlyBookable", true}});

  testing::TempHome home;
  {
    Headless app(home);
    sign_in(app);
    const Json answer = app.call("initialize_local_tenant_setup", template_request(selection, accounts));
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    EXPECT_EQ(answer["ok"]["setupStatus"], "ready");
    EXPECT_EQ(answer["ok"]["chartTemplateId"], selection.template_id);
    // A second selection on the same tenant is refused as already set up.
    EXPECT_EQ(error_of(app.call("initialize_local_tenant_setup", template_request(selection, accounts))),
              "Der Mandant ist bereits eingerichtet.");
    EXPECT_EQ(app.finish(), 0);
  }
  LocalStore store = testing::written_headless_store(home);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_accounts WHERE tenant_id = 't1'"),
            static_cast<std::int64_t>(accounts.size()));
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_accounts WHERE number = '" + dropped + "'"), 0);
  EXPECT_EQ(text(store, "SELECT name FROM local_accounting_accounts WHERE number = '1020'"), "Hausbank");
  EXPECT_EQ(text(store, "SELECT name FROM local_accounting_accounts WHERE number = '6999'"), "Eigener Aufwand");
  EXPECT_EQ(text(store, "SELECT template_id || '|' || template_version || '|' || created_by FROM "
                        "local_chart_template_selections WHERE tenant_id = 't1'"),
            selection.template_id + "|" + std::string(chart::kChartTemplateVersion) + "|u1");
  EXPECT_EQ(text(store, "SELECT source || '|' || variant_id FROM local_chart_versions v JOIN "
                        "local_fiscal_year_chart_configurations c ON c.chart_version_id = v.chart_version_id"),
            "desktop_catalog|" + selection.template_id);
  EXPECT_EQ(text(store, "SELECT detail FROM local_fiscal_year_audit_events WHERE action = 'chart_catalog_initialized'"),
            selection.template_id + "@" + std::string(chart::kChartTemplateVersion));
  EXPECT_EQ(text(store, "SELECT a.number FROM local_tenant_fiscal_year_account_defaults d JOIN "
                        "local_accounting_accounts a ON a.id = d.account_id WHERE d.default_key = 'bank'"),
            "1020");
  EXPECT_EQ(text(store, "SELECT setup_status FROM local_tenant_setup"), "ready");
  auto check = check_fiscal_year_configuration(
      store.db, "t1", text(store, "SELECT fiscal_year_id FROM local_active_fiscal_years WHERE tenant_id = 't1'"));
  ASSERT_TRUE(check) << check.error().text;
  EXPECT_EQ(check->reasons, std::vector<std::string>{});
}

// A chart listing before set-up gives the tenant the starter accounts; the
// template path then replaces them in its transaction, unless something
// refers to one of them.
TEST(TenantSetup, TemplatePathReplacesTheStarterAccountsOfAnEarlierListing) {
  const chart::ChartSelection selection = selection_for("gmbh", "accrual");
  auto resolved = chart::resolve_chart_template(selection);
  ASSERT_TRUE(resolved) << resolved.error().text;
  Json accounts = Json::array();
  for (const auto& account : resolved->accounts) accounts.push_back(chart::to_json(account));
  const std::string in_use = "Die Kontenplanvorlage kann nicht übernommen werden, weil bereits Daten auf Konten des "
                             "Startkontenplans verweisen.";

  testing::TempHome home;
  {
    Headless app(home);
    sign_in(app);
    const Json listed = app.call("get_local_chart_accounts", Json::object());
    ASSERT_TRUE(listed.contains("ok")) << listed.dump();
    EXPECT_EQ(listed["ok"].size(), 65u);
    EXPECT_EQ(app.finish(), 0);
  }
  {
    // Something refers to a starter account: set-up is refused with the
    // sentence and writes nothing.
    LocalStore store = testing::written_headless_store(home);
    ASSERT_TRUE(store.db.exec("PRAGMA foreign_keys = OFF"));
    ASSERT_TRUE(sql::execute(store.db,
                             "INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, "
                             "tenant_id, line_index, account_id, amount_minor, created_at, updated_at) "
                             "VALUES ('l1', 'd1', 't1', 0, ?1, 100, '1', '1')",
                             account_id(store, "1000")));
  }
  {
    Headless app(home);
    sign_in(app);
    EXPECT_EQ(error_of(app.call("initialize_local_tenant_setup", template_request(selection, accounts))), in_use);
    EXPECT_EQ(app.finish(), 0);
  }
  {
    LocalStore store = testing::written_headless_store(home);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_accounts WHERE tenant_id = 't1'"), 65);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_tenant_fiscal_years"), 0);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_chart_template_selections"), 0);
    ASSERT_TRUE(store.db.exec("DELETE FROM local_creditor_document_lines"));
  }
  {
    // Nothing refers to them any more: the template's accounts replace them.
    Headless app(home);
    sign_in(app);
    const Json answer = app.call("initialize_local_tenant_setup", template_request(selection, accounts));
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    EXPECT_EQ(answer["ok"]["chartTemplateId"], selection.template_id);
    const Json listed = app.call("get_local_chart_accounts", Json::object());
    ASSERT_TRUE(listed.contains("ok")) << listed.dump();
    EXPECT_EQ(listed["ok"].size(), accounts.size());
    EXPECT_EQ(app.finish(), 0);
  }
  LocalStore store = testing::written_headless_store(home);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_chart_versions WHERE tenant_id = 't1'"), 1);
  EXPECT_EQ(text(store, "SELECT source FROM local_chart_versions WHERE tenant_id = 't1'"), "desktop_catalog");
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_accounts WHERE tenant_id = 't1'"),
            static_cast<std::int64_t>(accounts.size()));
  auto check = check_fiscal_year_configuration(
      store.db, "t1", text(store, "SELECT fiscal_year_id FROM local_active_fiscal_years WHERE tenant_id = 't1'"));
  ASSERT_TRUE(check) << check.error().text;
  EXPECT_EQ(check->reasons, std::vector<std::string>{});
}

TEST(TenantSetup, OpeningBookingIsPostedOnceAndFixesTheMethod) {
  testing::TempHome home;
  {
    Headless app(home);
    sign_in(app);
    ASSERT_TRUE(app.call("initialize_local_tenant_setup", starter_request()).contains("ok"));
    EXPECT_EQ(app.finish(), 0);
  }
  std::string cash, equity;
  {
    LocalStore store = testing::written_headless_store(home);
    cash = account_id(store, "1000");
    equity = account_id(store, "2800");
  }
  ASSERT_FALSE(cash.empty());
  ASSERT_FALSE(equity.empty());
  auto lines = [&](std::int64_t debit, std::int64_t credit) {
    return Json{{"request",
                 {{"lines",
                   {{{"accountId", cash}, {"debitMinor", debit}, {"creditMinor", 0}},
                    {{"accountId", equity}, {"debitMinor", 0}, {"creditMinor", credit}}}}}}};
  };
  Headless app(home);
  // Without book the booking is refused before anything else.
  sign_in(app, {"read", "review"});
  EXPECT_EQ(error_of(app.call("complete_local_opening_booking_setup", lines(100000, 100000))),
            "Die effektive Berechtigung erlaubt keine manuelle Buchung.");
  sign_in(app);
  EXPECT_EQ(error_of(app.call("complete_local_opening_booking_setup", lines(1000, 900))),
            "Buchung ist nicht ausgeglichen: Soll und Haben müssen exakt übereinstimmen.");

  // Before any booking the method may still change, and the change is
  // audited; a GmbH keeps double-entry books.
  EXPECT_EQ(error_of(app.call("update_local_tenant_accounting_setup", {{"request", {{"accountingMethod", "cash_book"}}}})),
            "GmbH und AG benötigen eine ordentliche Buchführung. Die Einnahmen-Ausgaben-Rechnung und das Kassenbuch "
            "sind für diese Rechtsform nicht zulässig; wählen Sie die doppelte Buchhaltung.");
  const Json changed = app.call("update_local_tenant_accounting_setup", {{"request", {{"accountingMethod", "cash"}}}});
  ASSERT_TRUE(changed.contains("ok")) << changed.dump();
  EXPECT_EQ(changed["ok"]["accountingMethod"], "cash");

  const Json booked = app.call("complete_local_opening_booking_setup", lines(100000, 100000));
  ASSERT_TRUE(booked.contains("ok")) << booked.dump();
  EXPECT_EQ(booked["ok"]["reference"], "ERÖFFNUNG-2026");
  EXPECT_EQ(booked["ok"]["description"], "Eröffnungsbuchung 2026");
  EXPECT_EQ(booked["ok"]["bookedOn"], "2026-01-01");
  EXPECT_EQ(booked["ok"]["status"], "posted");
  EXPECT_EQ(booked["ok"]["postedAt"], booked["ok"]["createdAt"]);
  EXPECT_EQ(booked["ok"]["lines"].size(), 2u);
  EXPECT_EQ(app.call("get_local_tenant_setup_settings")["ok"]["setupStatus"], "ready");
  EXPECT_EQ(error_of(app.call("complete_local_opening_booking_setup", lines(100000, 100000))),
            "Für diesen Mandanten ist keine Eröffnungsbuchung offen.");

  // Once the year holds a booking its method stays.
  EXPECT_EQ(error_of(app.call("update_local_tenant_accounting_setup", {{"request", {{"accountingMethod", "accrual"}}}})),
            "Die Buchhaltungsart kann nach den ersten Buchungen des Geschäftsjahres nicht mehr geändert werden.");
  EXPECT_EQ(app.call("get_local_tenant_setup_settings")["ok"]["accountingMethod"], "cash");
  EXPECT_EQ(app.finish(), 0);

  LocalStore store = testing::written_headless_store(home);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_journal_entries WHERE tenant_id = 't1'"), 1);
  EXPECT_EQ(count(store, "SELECT COUNT(*) FROM local_accounting_audit_events WHERE event_type = 'journal.posted'"), 1);
  EXPECT_EQ(text(store, "SELECT setup_status FROM local_tenant_profiles") + "|" +
                text(store, "SELECT setup_status FROM local_tenant_setup"),
            "ready|ready");
  EXPECT_EQ(text(store, "SELECT detail FROM local_fiscal_year_audit_events WHERE action = "
                        "'tenant_accounting_setup_updated' ORDER BY occurred_at DESC, detail = 'cash' DESC LIMIT 1"),
            "cash");
}

TEST(TenantSetup, ProfileEditsAndMethodBoundToTemplate) {
  testing::TempHome home;
  Headless app(home);
  sign_in(app);
  const chart::ChartSelection selection = selection_for("sole_proprietorship", "accrual");
  auto resolved = chart::resolve_chart_template(selection);
  ASSERT_TRUE(resolved);
  Json accounts = Json::array();
  for (const auto& account : resolved->accounts) accounts.push_back(chart::to_json(account));
  ASSERT_TRUE(app.call("initialize_local_tenant_setup", template_request(selection, accounts)).contains("ok"));

  EXPECT_EQ(error_of(app.call("update_local_tenant_accounting_setup", {{"request", {{"accountingMethod", "cash"}}}})),
            "Diese Buchhaltungsart ist an die gespeicherte Kontenplanvorlage gebunden. Ein Methodenwechsel erfordert "
            "eine gesonderte Konfiguration.");
  EXPECT_EQ(app.call("get_local_tenant_setup_settings")["ok"]["accountingMethod"], "accrual");

  const Json edited = app.call("update_local_tenant_profile", {{"request",
                                                                {{"displayName", "  Muster & Co  "},
                                                                 {"address", "Bahnhofstrasse 1"},
                                                                 {"postalCode", " "},
                                                                 {"locality", "Bern"},
                                                                 {"country", nullptr}}}});
  ASSERT_TRUE(edited.contains("ok")) << edited.dump();
  EXPECT_EQ(edited["ok"]["displayName"], "Muster & Co");
  EXPECT_EQ(edited["ok"]["address"], "Bahnhofstrasse 1");
  EXPECT_TRUE(edited["ok"]["postalCode"].is_null());
  EXPECT_EQ(edited["ok"]["organizationForm"], "sole_proprietorship");
  EXPECT_EQ(error_of(app.call("update_local_tenant_profile", {{"request", {{"displayName", ""}}}})),
            "Der Name des Mandanten ist erforderlich.");
  // The legal form is not editable: an unknown key is refused by the record.
  EXPECT_TRUE(app.call("update_local_tenant_profile",
                       {{"request", {{"displayName", "X"}, {"organizationForm", "ag"}}}})
                  .contains("err"));
  sign_in(app, {"read"});
  EXPECT_EQ(error_of(app.call("update_local_tenant_profile", {{"request", {{"displayName", "Y"}}}})),
            "Für diese Aktion fehlt die Prüfberechtigung.");
  EXPECT_EQ(app.call("get_local_tenant_setup_settings")["ok"]["canEdit"], false);
  EXPECT_EQ(app.call("get_local_tenant_setup_settings")["ok"]["displayName"], "Muster & Co");
  EXPECT_EQ(app.finish(), 0);
}

}  // namespace
}  // namespace vt
