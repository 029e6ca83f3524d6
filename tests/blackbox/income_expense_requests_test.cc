// The income/expense commands through vantorine-headless: how their
// `request` arguments are read (both forms, every refusal text), and a
// tenant on the method recording each case, replaying one, reversing one
// and reading the entry view.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "fixtures/book_rows.h"
#include "fixtures/headless_app.h"
#include "fixtures/payment_book.h"

namespace vt::testing {
namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kSubmitPrefix = "invalid args `request` for command `submit_local_income_expense_entry`: ";
constexpr const char* kReversePrefix = "invalid args `request` for command `reverse_local_income_expense_entry`: ";
constexpr const char* kForeign = "Die angeforderten Daten gehören nicht zum aktiven Mandanten.";
constexpr const char* kCases =
    "one of `IE-01`, `IE-02`, `IE-03`, `IE-04`, `IE-05`, `IE-05-standalone`, `IE-06`, `IE-07`, `IE-08`, `IE-09`";

// A book on the method with the roles its cases ask for, signed in.
struct MethodBook {
  PaymentBook book{"income_expense"};
  MethodBook() {
    book.income_expense_roles();
    // Reversals are dated today: the year reaches past it.
    book.exec("UPDATE local_tenant_fiscal_years SET ends_on = '2099-12-31'");
    book.sign_in();
  }
};

// One request line with `request` as raw JSON text; the answer line.
std::string ask(Headless& app, int id, const std::string& command, const std::string& request) {
  return app.request(R"({"id":)" + std::to_string(id) + R"(,"cmd":")" + command + R"(","args":{"request":)" + request +
                     "}}");
}

std::string err(int id, const std::string& text) { return Json{{"id", id}, {"err", text}}.dump(); }

TEST(IncomeExpenseRequests, CaseReadingAndItsRefusals) {
  MethodBook m;
  m.book.close();
  Headless app(headless_env(m.book.home().home()));
  struct Case {
    const char* request;
    std::string answer;  // the reading's refusal detail, or (after "=") the body's answer
  };
  const std::string body = std::string("=") + kForeign;
  const Case cases[] = {
      // Both forms, the case id anywhere in the object: the same case.
      {R"({"referenceCaseId":"IE-02","documentId":"d-none"})", body},
      {R"({"documentId":"d-none","referenceCaseId":"IE-02"})", body},
      {R"(["IE-02","d-none"])", body},
      {R"({"referenceCaseId":"IE-05-standalone","creditId":"c-none"})", body},
      // An empty reason passes the reading; the case refuses it.
      {R"({"referenceCaseId":"IE-09","originalRecordId":"r","correctCategoryAccountId":"a","reason":""})",
       "=Dieser Beleg kann nicht storniert werden."},
      // The case id.
      {R"({"referenceCaseId":"ie-02","documentId":"d"})", std::string("unknown variant `ie-02`, expected ") + kCases},
      {R"(["IE-2","d"])", std::string("unknown variant `IE-2`, expected ") + kCases},
      {R"({"referenceCaseId":"IE-05-Standalone","creditId":"c"})",
       std::string("unknown variant `IE-05-Standalone`, expected ") + kCases},
      {R"({"referenceCaseId":5})", "invalid type: integer `5`, expected variant identifier"},
      {R"([null,"d"])", "invalid type: unit value, expected variant identifier"},
      {R"({})", "missing field `referenceCaseId`"},
      {R"({"documentId":"d"})", "missing field `referenceCaseId`"},
      {R"([])", "missing field `referenceCaseId`"},
      {R"("IE-02")", "invalid type: string \"IE-02\", expected internally tagged enum IncomeExpenseReferenceCase"},
      {R"(null)", "invalid type: unit value, expected internally tagged enum IncomeExpenseReferenceCase"},
      // Keys: another case's, an added one, missing ones, a repeated one.
      {R"({"referenceCaseId":"IE-05-standalone","creditId":"c","originalRecordId":"r"})",
       "unknown field `originalRecordId`, expected `creditId`"},
      {R"({"referenceCaseId":"IE-02","documentId":"d","paymentId":"p"})",
       "unknown field `paymentId`, expected `documentId`"},
      {R"({"referenceCaseId":"IE-01","documentId":"d","creditId":"c"})",
       "unknown field `creditId`, expected `documentId` or `paymentId`"},
      {R"({"referenceCaseId":"IE-09","originalRecordId":"r","correctCategoryAccountId":"a","reason":"x","Reason":"y"})",
       "unknown field `Reason`, expected one of `originalRecordId`, `correctCategoryAccountId`, `reason`"},
      {R"({"referenceCaseId":"IE-01","documentId":"d"})", "missing field `paymentId`"},
      {R"({"referenceCaseId":"IE-01"})", "missing field `documentId`"},
      {R"({"referenceCaseId":"IE-02","documentId":"a","documentId":"b"})", "duplicate field `documentId`"},
      {R"({"referenceCaseId":"IE-02","referenceCaseId":"IE-02","documentId":"a"})",
       "duplicate field `referenceCaseId`"},
      // Value types.
      {R"({"referenceCaseId":"IE-02","documentId":5})", "invalid type: integer `5`, expected a string"},
      {R"(["IE-07",null])", "invalid type: unit value, expected a string"},
      {R"({"referenceCaseId":"IE-04","paymentId":"p","allocations":{}})", "invalid type: map, expected a sequence"},
      {R"({"referenceCaseId":"IE-04","paymentId":"p","allocations":[{"documentId":"d","amountMinor":12.5}]})",
       "invalid type: floating point `12.5`, expected i64"},
      {R"({"referenceCaseId":"IE-04","paymentId":"p","allocations":[["d","12"]]})",
       "invalid type: string \"12\", expected i64"},
      {R"({"referenceCaseId":"IE-04","paymentId":"p","allocations":[["d",9223372036854775808]]})",
       "invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"referenceCaseId":"IE-04","paymentId":"p","allocations":["d"]})",
       "invalid type: string \"d\", expected struct IncomeExpenseNativeAllocationInput"},
      {R"({"referenceCaseId":"IE-04","paymentId":"p","allocations":[{"documentId":"d","amountMinor":1,"note":1}]})",
       "unknown field `note`, expected `documentId` or `amountMinor`"},
      {R"({"referenceCaseId":"IE-04","paymentId":"p","allocations":[{"documentId":"d"}]})",
       "missing field `amountMinor`"},
      {R"({"referenceCaseId":"IE-04","paymentId":"p","allocations":[{"documentId":"d","amountMinor":1,"amountMinor":2}]})",
       "duplicate field `amountMinor`"},
      // A negative share and an empty list pass the reading; the case is
      // refused when it is recorded.
      {R"(["IE-04","p",[["d",-5]]])", "=Die Kreditorenaktion konnte nicht ausgeführt werden."},
      {R"({"referenceCaseId":"IE-04","paymentId":"p","allocations":[]})",
       "=Die Kreditorenaktion konnte nicht ausgeführt werden."},
      // The three length texts.
      {R"(["IE-01","d","p","x"])", "invalid length 3, expected 2 elements in sequence"},
      {R"(["IE-02","d","x"])", "invalid length 2, expected 1 element in sequence"},
      {R"(["IE-01","d"])", "invalid length 1, expected struct Ie01DirectPaidExpense with 2 elements"},
      {R"(["IE-09","r","a"])", "invalid length 2, expected struct Ie09ExpenseReclassification with 3 elements"},
      {R"(["IE-04","p",[["d",1,2]]])",
       "invalid length 3, expected struct IncomeExpenseNativeAllocationInput with 2 elements"},
      {R"(["IE-04","p",[["d"]]])",
       "invalid length 1, expected struct IncomeExpenseNativeAllocationInput with 2 elements"},
  };
  int id = 0;
  for (const auto& c : cases) {
    ++id;
    const std::string expected =
        c.answer.starts_with("=") ? err(id, c.answer.substr(1)) : err(id, std::string(kSubmitPrefix) + c.answer);
    EXPECT_EQ(ask(app, id, "submit_local_income_expense_entry", c.request), expected) << c.request;
  }

  const Case reversals[] = {
      {R"({"originalRecordId":"none","reason":"x"})", body},
      {R"(["none","x"])", body},
      {R"({"originalRecordId":"none"})", "missing field `reason`"},
      {R"({"reason":"x"})", "missing field `originalRecordId`"},
      {R"({})", "missing field `originalRecordId`"},
      {R"({"originalRecordId":"r","reason":"x","note":"y"})",
       "unknown field `note`, expected `originalRecordId` or `reason`"},
      {R"({"originalRecordId":"r","reason":5})", "invalid type: integer `5`, expected a string"},
      {R"({"originalRecordId":"r","reason":"x","reason":"y"})", "duplicate field `reason`"},
      {R"(["a","b","c"])", "invalid length 3, expected fewer elements in array"},
      {R"(["a"])", "invalid length 1, expected struct IncomeExpenseReversalRequest with 2 elements"},
      {R"("a")", "invalid type: string \"a\", expected struct IncomeExpenseReversalRequest"},
  };
  for (const auto& c : reversals) {
    ++id;
    const std::string expected =
        c.answer.starts_with("=") ? err(id, c.answer.substr(1)) : err(id, std::string(kReversePrefix) + c.answer);
    EXPECT_EQ(ask(app, id, "reverse_local_income_expense_entry", c.request), expected) << c.request;
  }
  // No argument at all is the shell's own refusal.
  EXPECT_EQ(
      app.request(R"({"id":900,"cmd":"submit_local_income_expense_entry","args":{}})"),
      err(900, std::string(kSubmitPrefix) + "command submit_local_income_expense_entry missing required key request"));
  EXPECT_EQ(app.finish(), 0) << app.stderr_text();
}

// Each case recorded through the command, in the order a year meets them.
TEST(IncomeExpenseRequests, ATenantOnTheMethodRecordsReplaysReversesAndReadsTheView) {
  MethodBook m;
  PaymentBook& b = m.book;
  namespace rows = testing::rows;
  rows::insert_account(b.db(), {.id = "a6500",
                                .tenant_id = "t1",
                                .number = "6500",
                                .name = "Büroaufwand",
                                .kind = "expense",
                                .chart_version_id = "cv1"});
  rows::insert_role_assignment(b.db(), {"r-6500", "t1", "fy2025", "cv1", "a6500", "expense", "template", "system"});
  // IE-01: a direct expense and its payment; IE-02: an invoice, taken up
  // before anything is allocated to it.
  b.add_invoice({.document_id = "dx",
                 .total_minor = 12000,
                 .status = "draft",
                 .document_type = "direct_expense",
                 .open_item = false});
  b.payment({.payment_id = "dx-p",
             .amount_minor = 12000,
             .date = "2025-04-01",
             .external_source_id = "dx",
             .source = "direct_expense"});
  b.add_invoice({.document_id = "d1", .total_minor = 100000, .status = "draft"});
  b.close();
  std::string direct, administrative;
  Json ie01;
  {
    Headless app(headless_env(b.home().home()));
    ie01 = Json::parse(ask(app, 1, "submit_local_income_expense_entry",
                           R"({"referenceCaseId":"IE-01","documentId":"dx","paymentId":"dx-p"})"));
    ASSERT_TRUE(ie01.contains("ok")) << ie01.dump();
    direct = ie01["ok"]["recordId"];
    const Json ie02 = Json::parse(ask(app, 2, "submit_local_income_expense_entry", R"(["IE-02","d1"])"));
    ASSERT_TRUE(ie02.contains("ok")) << ie02.dump();
    administrative = ie02["ok"]["recordId"];
    EXPECT_EQ(app.finish(), 0) << app.stderr_text();
  }
  b.reopen();
  // The documents of the later cases.
  b.add_invoice({.document_id = "d2", .total_minor = 5000, .status = "draft"});
  b.add_invoice({.document_id = "d3", .total_minor = 7000, .status = "draft"});
  b.credit("c1", 3000, "draft", std::string("d1"));
  b.credit("cs", 2000, "draft");
  b.exec(
      "INSERT INTO local_creditor_document_lines (creditor_document_line_id, document_id, tenant_id, line_index, "
      "account_id, amount_minor, created_at, updated_at) VALUES ('cs-l', 'cs-doc', 't1', 0, 'a6000', 2000, '1', '1')");
  b.credit("cr", 2500, "posted", std::string("dx"));
  b.add_invoice({.document_id = "pe",
                 .total_minor = 800,
                 .status = "draft",
                 .document_type = "private_expense",
                 .clearing_account_id = std::string("a2850"),
                 .open_item = false});
  b.close();

  Headless app(headless_env(b.home().home()));
  // The drafts with their allocations, as the paying and crediting commands
  // leave them right before they record their case, are written while the
  // shell runs (its first answer comes after its start): at its start it
  // takes back every such draft as interrupted.
  EXPECT_TRUE(app.request(R"({"id":10,"cmd":"get_local_income_expense_entry_view_model","args":{}})")
                  .starts_with(R"({"id":10,"ok":)"));
  b.reopen();
  b.payment({.payment_id = "p1", .amount_minor = 40000});  // IE-03 on d1
  b.allocate("al-1", "p1", "oi-d1", 40000);
  b.payment({.payment_id = "pb", .amount_minor = 12000});  // IE-04 on d2 and d3
  b.allocate("al-2", "pb", "oi-d2", 5000);
  b.allocate("al-3", "pb", "oi-d3", 7000);
  b.credit_allocation("ca-1", "c1", "oi-d1", 3000);                                       // IE-05 on d1
  b.payment({.payment_id = "rf", .amount_minor = 2500, .direction = "supplier_refund"});  // IE-06
  b.refund_allocation("ra", "cr", "rf", 2500);
  b.reimbursement_payment("rp", 800);  // IE-08
  b.reimbursement_allocation("rpa", "rp", "pe", 800);
  b.close();
  int id = 10;
  auto submit = [&](const Json& request) {
    return Json::parse(ask(app, ++id, "submit_local_income_expense_entry", request.dump()));
  };
  auto ok = [](const Json& answer) -> const Json& {
    EXPECT_TRUE(answer.contains("ok")) << answer.dump();
    static const Json none = Json::object();
    return answer.contains("ok") ? answer["ok"] : none;
  };
  EXPECT_EQ(ok(submit({{"referenceCaseId", "IE-03"}, {"originalRecordId", administrative}, {"paymentId", "p1"}}))
                .value("bankEffectMinor", 0),
            -40000);
  EXPECT_EQ(ok(submit({{"referenceCaseId", "IE-04"},
                       {"paymentId", "pb"},
                       {"allocations",
                        Json::array({{{"documentId", "d2"}, {"amountMinor", 5000}}, Json::array({"d3", 7000})})}}))
                .value("amountMinor", 0),
            12000);
  EXPECT_EQ(ok(submit({{"referenceCaseId", "IE-05"}, {"originalRecordId", administrative}, {"creditId", "c1"}}))
                .value("administrativeOpenItemEffectMinor", 0),
            -3000);
  EXPECT_EQ(ok(submit({{"referenceCaseId", "IE-05-standalone"}, {"creditId", "cs"}})).value("referenceCaseId", ""),
            "IE-05");
  EXPECT_EQ(ok(submit({{"referenceCaseId", "IE-06"}, {"originalRecordId", direct}, {"refundPaymentId", "rf"}}))
                .value("expenseEffectMinor", 0),
            -2500);
  const std::string private_record =
      ok(submit({{"referenceCaseId", "IE-07"}, {"documentId", "pe"}})).value("recordId", "");
  EXPECT_EQ(
      ok(submit({{"referenceCaseId", "IE-08"}, {"originalRecordId", private_record}, {"reimbursementPaymentId", "rp"}}))
          .value("ownerClearingEffectMinor", 0),
      -800);
  EXPECT_EQ(ok(submit(Json::array({"IE-09", direct, "a6500", " Büro "}))).value("correctionReason", ""), "Büro");

  // The replay answers the stored record.
  EXPECT_EQ(submit({{"referenceCaseId", "IE-01"}, {"documentId", "dx"}, {"paymentId", "dx-p"}})["ok"], ie01["ok"]);
  // A reversal, once.
  const Json reversal = Json::parse(ask(app, ++id, "reverse_local_income_expense_entry",
                                        Json{{"originalRecordId", private_record}, {"reason", "Doppelt"}}.dump()));
  EXPECT_EQ(ok(reversal).value("reversalOfRecordId", ""), private_record);
  ++id;
  EXPECT_EQ(ask(app, id, "reverse_local_income_expense_entry", Json::array({private_record, "Nochmals"}).dump()),
            err(id, "Dieser Beleg kann nicht storniert werden."));
  // The view ignores whatever the call carries.
  const std::string view = app.request(R"({"id":901,"cmd":"get_local_income_expense_entry_view_model","args":{}})");
  EXPECT_EQ(app.request(R"({"id":901,"cmd":"get_local_income_expense_entry_view_model","args":{"request":5,"x":[]}})"),
            view);
  const Json model = Json::parse(view)["ok"];
  EXPECT_EQ(model["referenceVersion"], "phase6-approved-v1.0");
  EXPECT_EQ(model["cases"].size(), 9u);
  EXPECT_EQ(model["entries"].size(), 11u);
  EXPECT_EQ(
      model["cases"][8]["fields"][1]["options"],
      Json::parse(R"([{"value":"a6000","label":"6000 – Aufwand"},{"value":"a6500","label":"6500 – Büroaufwand"}])"));
  EXPECT_EQ(app.finish(), 0) << app.stderr_text();
}

TEST(IncomeExpenseRequests, RightsMethodAndSetUpAnswerTheirTexts) {
  MethodBook m;
  PaymentBook& b = m.book;
  b.add_invoice({.document_id = "d1", .total_minor = 1000, .status = "draft"});
  // Without the expense role no case records.
  b.exec("DELETE FROM account_role_assignments WHERE role_id = 'role:expense'");
  b.close();
  {
    Headless app(headless_env(b.home().home()));
    EXPECT_EQ(ask(app, 1, "submit_local_income_expense_entry", R"(["IE-02","d1"])"),
              err(1, "Die Kontorollen oder Standardkonten sind für diese Aktion nicht gültig."));
    EXPECT_EQ(app.finish(), 0);
  }
  b.reopen();
  b.sign_in({"read"});
  b.close();
  {
    Headless app(headless_env(b.home().home()));
    EXPECT_EQ(ask(app, 1, "submit_local_income_expense_entry", R"(["IE-02","d1"])"),
              err(1, "Für diese Aktion fehlt die Buchungsberechtigung."));
    EXPECT_EQ(ask(app, 2, "reverse_local_income_expense_entry", R"(["r","x"])"),
              err(2, "Für diese Aktion fehlt die Buchungsberechtigung."));
    // Reading needs only read.
    const std::string view = app.request(R"({"id":3,"cmd":"get_local_income_expense_entry_view_model","args":{}})");
    EXPECT_TRUE(view.starts_with(R"({"id":3,"ok":{"referenceVersion":"phase6-approved-v1.0")")) << view;
    EXPECT_EQ(app.finish(), 0);
  }
  b.reopen();
  b.set_method("accrual");
  b.sign_in();
  b.close();
  {
    Headless app(headless_env(b.home().home()));
    const std::string profile = "Für das aktive Geschäftsjahr fehlt eine gültige Buchhaltungsprofil-Konfiguration.";
    EXPECT_EQ(ask(app, 1, "submit_local_income_expense_entry", R"(["IE-02","d1"])"), err(1, profile));
    EXPECT_EQ(app.request(R"({"id":2,"cmd":"get_local_income_expense_entry_view_model","args":{}})"), err(2, profile));
    EXPECT_EQ(app.finish(), 0);
  }
}

}  // namespace
}  // namespace vt::testing
