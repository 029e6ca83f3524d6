// The expense documents of a year that is no longer the open active one,
// read through vantorine-headless: a closed year's supplier invoices,
// direct and private expenses are listed as they stand, the year of another
// tenant is refused, and the read writes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/store.h"
#include "fixtures/book_rows.h"
#include "fixtures/headless_app.h"
#include "fixtures/login_tokens.h"
#include "fixtures/posting_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "shared/sqlite.h"

namespace vt {
namespace {

using Json = nlohmann::ordered_json;
using testing::Headless;

constexpr const char* kCommand = "get_local_fiscal_year_expense_documents";
constexpr const char* kForeign = "Die angeforderten Daten gehören nicht zum aktiven Mandanten.";

Json request(Json value) { return {{"request", std::move(value)}}; }
Json year(const std::string& id) { return request({{"fiscalYearId", id}}); }
std::string error_of(const Json& answer) {
  return answer.contains("err") ? answer["err"].get<std::string>() : answer.dump();
}

Json lines(std::int64_t amount) { return Json::array({{{"accountId", "a6000"}, {"amountMinor", amount}}}); }

// The posting tenant's year 2025 with a supplier invoice, a direct and a
// private expense booked through the commands, one more direct expense
// reversed; then the year closed and 2026 the active working year.
void prepare_closed_year(const testing::TempHome& home, const std::vector<std::string>& permissions) {
  {
    auto store = open_and_migrate_store(testing::headless_data_dir(home));
    ASSERT_TRUE(store) << store.error().text;
    testing::seed_posting_tenant(store->db, "accrual");
    testing::seed_employee_clearing_account(store->db);
    testing::rows::insert_account_default(store->db, "t1", "fy1", "bank", "a1020");
    testing::sign_in(*store, "t1", "bookkeeper", {"read", "book"}, "user-1");
  }
  {
    Headless app(home);
    const Json invoice = app.call(
        "book_local_supplier_invoice_direct",
        request({{"input",
                  {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
                   {"invoiceNumber", "R-77"},
                   {"invoiceDate", "2025-03-01"},
                   {"dueDate", "2025-03-31"},
                   {"totalMinor", 138000},
                   {"lines", lines(138000)}}},
                 {"plannedPaymentDate", nullptr},
                 {"attachments", Json::array()}}));
    ASSERT_TRUE(invoice.contains("ok")) << invoice.dump();
    for (const auto& [description, total] : std::vector<std::pair<std::string, std::int64_t>>{{"Papier", 3890},
                                                                                              {"Toner", 2200}}) {
      const Json direct = app.call("book_local_direct_expense_direct",
                                   request({{"input",
                                             {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
                                              {"documentDate", "2025-05-06"},
                                              {"description", description},
                                              {"reference", nullptr},
                                              {"note", nullptr},
                                              {"totalMinor", total},
                                              {"paymentAccountId", "a1020"},
                                              {"lines", lines(total)}}},
                                            {"attachments", Json::array()}}));
      ASSERT_TRUE(direct.contains("ok")) << direct.dump();
    }
    const Json privately = app.call("book_local_private_expense_direct",
                                    request({{"input",
                                              {{"reference", "Q-1"},
                                               {"documentDate", "2025-04-02"},
                                               {"totalMinor", 8950},
                                               {"clearingAccountId", "a2100"},
                                               {"lines", lines(8950)}}},
                                             {"attachments", Json::array()}}));
    ASSERT_TRUE(privately.contains("ok")) << privately.dump();
    EXPECT_EQ(app.finish(), 0);
  }
  auto store = open_encrypted_store(testing::headless_data_dir(home));
  ASSERT_TRUE(store);
  testing::seed_exec(store->db, "UPDATE local_creditor_documents SET document_status = 'reversed' "
                                "WHERE document_type = 'direct_expense' AND description = 'Toner'");
  testing::seed_exec(store->db, "UPDATE local_tenant_fiscal_years SET status = 'closed' WHERE fiscal_year_id = 'fy1'");
  ASSERT_TRUE(testing::rows::insert_fiscal_year(store->db, {"fy2", "t1", "2026-01-01", "2026-12-31"}));
  ASSERT_TRUE(testing::rows::activate_fiscal_year(store->db, "t1", "fy2"));
  // Another tenant's year.
  ASSERT_TRUE(testing::rows::insert_tenant_once(store->db, {"t2", "Andere AG"}));
  ASSERT_TRUE(testing::rows::insert_fiscal_year(store->db, {"fy-t2", "t2", "2025-01-01", "2025-12-31", "closed"}));
  testing::sign_in(*store, "t1", "bookkeeper", permissions, "user-1");
}

// Every value of every table, to see that a read left the store as it was.
std::string store_rows(const testing::TempHome& home) {
  auto store = open_encrypted_store(testing::headless_data_dir(home));
  if (!store) return "<no store>";
  std::vector<std::string> names;
  {
    auto tables = store->db.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    if (!tables) return "<no tables>";
    while (true) {
      auto more = tables->step();
      if (!more || !*more) break;
      names.push_back(tables->text(0));
    }
  }
  std::string all;
  for (const auto& name : names) {
    // Table names come from the schema itself, never from input.
    auto rows = store->db.prepare("SELECT * FROM \"" + name + "\"");
    if (!rows) return "<unreadable " + name + ">";
    all += name + "\n";
    while (true) {
      auto more = rows->step();
      if (!more || !*more) break;
      for (int col = 0; col < rows->column_count(); ++col)
        all += (rows->is_null(col) ? std::string("NULL") : rows->text(col)) + "|";
      all += "\n";
    }
  }
  return all;
}

TEST(FiscalYearExpenseDocuments, AClosedYearsDocumentsAreListedAsTheyStand) {
  testing::TempHome home;
  prepare_closed_year(home, {"read"});
  const std::string before = store_rows(home);
  {
    Headless app(home);
    // The active year's own lists no longer show the closed year's documents.
    const Json active = app.call("get_local_direct_expense_worklist");
    ASSERT_TRUE(active.contains("ok")) << active.dump();
    EXPECT_TRUE(active["ok"].empty());

    const Json answer = app.call(kCommand, year(" fy1 "));
    ASSERT_TRUE(answer.contains("ok")) << answer.dump();
    const Json& documents = answer["ok"];
    std::vector<std::string> keys;
    for (const auto& [key, value] : documents.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"fiscalYearId", "startsOn", "endsOn", "status", "worklist",
                                              "supplierCredits", "privateExpenses", "directExpenses",
                                              "directExpenseSuppliers", "cashBook"}));
    EXPECT_EQ(documents["fiscalYearId"], "fy1");
    // Kept on the accrual method: no cash book.
    EXPECT_TRUE(documents["cashBook"].is_null());
    EXPECT_EQ(documents["startsOn"], "2025-01-01");
    EXPECT_EQ(documents["endsOn"], "2025-12-31");
    EXPECT_EQ(documents["status"], "closed");

    ASSERT_EQ(documents["worklist"]["items"].size(), 1u) << documents["worklist"].dump();
    const Json& invoice = documents["worklist"]["items"][0];
    EXPECT_EQ(invoice["invoiceNumber"], "R-77");
    EXPECT_EQ(invoice["status"], "open");
    EXPECT_EQ(invoice["openMinor"], 138000);
    EXPECT_EQ(documents["worklist"]["summary"]["openMinor"], 138000);

    std::string direct;
    for (const auto& row : documents["directExpenses"])
      direct += row["description"].get<std::string>() + ":" + row["status"].get<std::string>() + ":" +
                std::to_string(row["totalMinor"].get<std::int64_t>()) + " ";
    EXPECT_NE(direct.find("Papier:posted:3890"), std::string::npos) << direct;
    EXPECT_NE(direct.find("Toner:reversed:2200"), std::string::npos) << direct;
    EXPECT_EQ(documents["directExpenseSuppliers"].size(), 2u);

    ASSERT_EQ(documents["privateExpenses"].size(), 1u);
    EXPECT_EQ(documents["privateExpenses"][0]["reference"], "Q-1");
    EXPECT_EQ(documents["privateExpenses"][0]["outstandingMinor"], 8950);
    EXPECT_TRUE(documents["supplierCredits"].is_array());

    // The rows keep the keys of the lists' own commands.
    const Json& row = documents["directExpenses"][0];
    keys.clear();
    for (const auto& [key, value] : row.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"documentId", "description", "documentDate", "totalMinor", "status",
                                              "archivedAt"}));

    // The closed year stays closed to every writer.
    const Json booked = app.call("book_local_direct_expense_direct",
                                 request({{"input",
                                           {{"supplier", {{"kind", "existing"}, {"contact_id", "s1"}}},
                                            {"documentDate", "2025-06-01"},
                                            {"description", "Nachtrag"},
                                            {"reference", nullptr},
                                            {"note", nullptr},
                                            {"totalMinor", 100},
                                            {"paymentAccountId", "a1020"},
                                            {"lines", lines(100)}}},
                                          {"attachments", Json::array()}}));
    EXPECT_TRUE(booked.contains("err")) << booked.dump();
    EXPECT_EQ(app.finish(), 0);
  }
  EXPECT_EQ(store_rows(home), before);
}

TEST(FiscalYearExpenseDocuments, RefusesAnotherTenantsYearAnUnknownYearAndAUserWithoutRead) {
  testing::TempHome home;
  prepare_closed_year(home, {"read"});
  const std::string before = store_rows(home);
  {
    Headless app(home);
    for (const char* id : {"fy-t2", "fy-unknown", "", "   "}) {
      SCOPED_TRACE(id);
      EXPECT_EQ(error_of(app.call(kCommand, year(id))), kForeign);
    }
    // The request's one key, and only it.
    EXPECT_TRUE(app.call(kCommand, request(Json::object())).contains("err"));
    EXPECT_TRUE(app.call(kCommand, request({{"fiscalYearId", "fy1"}, {"extra", 1}})).contains("err"));
    EXPECT_EQ(app.finish(), 0);
  }
  EXPECT_EQ(store_rows(home), before);
  {
    auto store = open_encrypted_store(testing::headless_data_dir(home));
    ASSERT_TRUE(store);
    testing::sign_in(*store, "t1", "bookkeeper", {"book"}, "user-1");
  }
  Headless app(home);
  const Json refused = app.call(kCommand, year("fy1"));
  ASSERT_TRUE(refused.contains("err")) << refused.dump();
  EXPECT_EQ(refused["err"].get<std::string>().find("fy1"), std::string::npos);
  EXPECT_EQ(app.finish(), 0);
}

}  // namespace
}  // namespace vt
