// How the expense requests read their JSON: both forms, and every refusal of
// the line, receipt and supplier records inside them.
#include <gtest/gtest.h>

#include <string>

#include "expenses/expense_inputs.h"

namespace vt {
namespace {

std::string describe(const std::vector<CreditorDocumentLineInput>& lines) {
  std::string out;
  for (const auto& l : lines) out += "[" + l.account_id + ":" + std::to_string(l.amount_minor) + "]";
  return out;
}

std::string describe(const std::optional<SupplierReference>& supplier) {
  if (!supplier) return "none";
  if (const auto* e = std::get_if<ExistingSupplier>(&*supplier)) return "existing " + e->contact_id;
  return "create " + std::get<NewSupplier>(*supplier).display_name;
}

template <class T>
std::string read(const std::string& json) {
  auto r = decode::decode_text<T>(json);
  if (!r) return "refused: " + r.error();
  if constexpr (std::is_same_v<T, CreatePrivateExpenseDraftRequest>) {
    return describe(r->supplier) + "|" + r->reference + "|" + r->document_date + "|" +
           std::to_string(r->total_minor) + "|" + r->clearing_account_id + "|" + describe(r->lines);
  } else if constexpr (std::is_same_v<T, CreateDirectExpenseDraftRequest>) {
    return describe(std::optional<SupplierReference>(r->supplier)) + "|" + r->document_date + "|" + r->description +
           "|" + r->reference.value_or("-") + "|" + r->note.value_or("-") + "|" + std::to_string(r->total_minor) + "|" +
           r->payment_account_id + "|" + describe(r->lines);
  } else if constexpr (std::is_same_v<T, BookLocalPrivateExpenseDirectCommand>) {
    std::string out = r->input.reference + "|" + describe(r->input.lines);
    for (const auto& a : r->attachments) out += "|" + a.original_file_name + ":" + std::to_string(a.bytes.size());
    return out;
  } else {
    return "read";
  }
}

bool refused(const std::string& result) { return result.rfind("refused: ", 0) == 0; }

TEST(ExpenseInputs, ObjectAndArrayFormsReadTheSame) {
  struct Pair {
    std::string object;
    std::string array;
    std::string expected;
  };
  const std::vector<Pair> privates{
      {R"({"reference":"Q-1","documentDate":"2025-03-10","totalMinor":1250,"clearingAccountId":"a2100",)"
       R"("lines":[{"accountId":"a6000","amountMinor":1250}]})",
       R"([null,"Q-1","2025-03-10",1250,"a2100",[["a6000",1250]]])", "none|Q-1|2025-03-10|1250|a2100|[a6000:1250]"},
      {R"({"supplier":null,"reference":"Q-1","documentDate":"2025-03-10","totalMinor":1250,)"
       R"("clearingAccountId":"a2100","lines":[["a6000",1250]]})",
       R"([null,"Q-1","2025-03-10",1250,"a2100",[{"accountId":"a6000","amountMinor":1250}]])",
       "none|Q-1|2025-03-10|1250|a2100|[a6000:1250]"},
      {R"({"supplier":["existing","c1"],"reference":" R ","documentDate":"x","totalMinor":0,)"
       R"("clearingAccountId":"","lines":[]})",
       R"([{"kind":"existing","contact_id":"c1"}," R ","x",0,"",[]])", "existing c1| R |x|0||"},
  };
  for (const auto& p : privates) {
    EXPECT_EQ(read<CreatePrivateExpenseDraftRequest>(p.object), p.expected) << p.object;
    EXPECT_EQ(read<CreatePrivateExpenseDraftRequest>(p.array), p.expected) << p.array;
  }
  const std::string direct_object =
      R"({"supplier":{"kind":"create","display_name":"Neu AG"},"documentDate":"2025-03-10","description":"Papier",)"
      R"("totalMinor":500,"paymentAccountId":"a1020","lines":[["a6000",500]]})";
  const std::string direct_array =
      R"([["create","Neu AG"],"2025-03-10","Papier",null,null,500,"a1020",[["a6000",500]]])";
  EXPECT_EQ(read<CreateDirectExpenseDraftRequest>(direct_object), "create Neu AG|2025-03-10|Papier|-|-|500|a1020|[a6000:500]");
  EXPECT_EQ(read<CreateDirectExpenseDraftRequest>(direct_array), read<CreateDirectExpenseDraftRequest>(direct_object));
  // Zero and negative amounts pass the reader; the commands refuse them.
  EXPECT_FALSE(refused(read<CreatePrivateExpenseDraftRequest>(
      R"([null,"Q","2025-01-01",-100,"a",[["a6000",0],["a6000",-100]]])")));
  // An empty receipt is read; the bytes stand one number each.
  EXPECT_EQ(read<BookLocalPrivateExpenseDirectCommand>(
                R"({"input":["Q","2025-01-01",1,"a",[]],"attachments":[["leer.pdf",[]],)"
                R"({"originalFileName":"b.pdf","bytes":[37,80,68,70]}]})"),
            "Q||leer.pdf:0|b.pdf:4");
}

TEST(ExpenseInputs, RefusalsOfTheRecordsInside) {
  struct Case {
    const char* name;
    std::string json;
    std::string fault;  // a piece of the refusal text
  };
  const auto private_with_line = [](const std::string& line) {
    return R"([null,"Q","2025-01-01",1,"a",[)" + line + "]]";
  };
  const auto private_with_supplier = [](const std::string& supplier) {
    return "[" + supplier + R"(,"Q","2025-01-01",1,"a",[]])";
  };
  const std::vector<Case> cases{
      {"a third key on a line", private_with_line(R"({"accountId":"a","amountMinor":1,"note":"x"})"),
       "unknown field `note`, expected `accountId` or `amountMinor`"},
      {"an amount with a fraction", private_with_line(R"({"accountId":"a","amountMinor":12.5})"), "invalid type"},
      {"an amount as a string", private_with_line(R"({"accountId":"a","amountMinor":"123"})"), "invalid type"},
      {"an amount beyond 64 bits", private_with_line(R"(["a",9223372036854775808])"), ""},
      {"a line of three elements", private_with_line(R"(["a",1,2])"), "invalid length 3"},
      {"a line of one element", private_with_line(R"(["a"])"), "invalid length 1"},
      {"a line missing its amount", private_with_line(R"({"accountId":"a"})"), "missing field `amountMinor`"},
      {"a supplier of an unknown kind", private_with_supplier(R"({"kind":"supplier"})"),
       "unknown variant `supplier`, expected `existing` or `create`"},
      {"a supplier without kind", private_with_supplier(R"({"contact_id":"c1"})"), "missing field `kind`"},
      {"both payload keys", private_with_supplier(R"({"kind":"existing","contact_id":"c","display_name":"x"})"),
       "unknown field `display_name`"},
      {"a create supplier without its name", private_with_supplier(R"(["create"])"), "invalid length 0"},
      {"an empty supplier array", private_with_supplier("[]"), "missing field `kind`"},
      {"a supplier as a string", private_with_supplier(R"("c1")"), "invalid type"},
      {"a private request of five elements", R"([null,"Q","2025-01-01",1,"a"])", "invalid length 5"},
      {"a private request of seven elements", R"([null,"Q","2025-01-01",1,"a",[],1])", "invalid length 7"},
      {"a private request with an extra key",
       R"({"reference":"Q","documentDate":"d","totalMinor":1,"clearingAccountId":"a","lines":[],"x":1})",
       "unknown field `x`"},
  };
  for (const auto& c : cases) {
    auto got = read<CreatePrivateExpenseDraftRequest>(c.json);
    ASSERT_TRUE(refused(got)) << c.name << ": " << got;
    EXPECT_NE(got.find(c.fault), std::string::npos) << c.name << ": " << got;
  }

  const std::vector<Case> direct{
      {"supplier null for a direct expense",
       R"({"supplier":null,"documentDate":"d","description":"x","totalMinor":1,"paymentAccountId":"a","lines":[]})",
       "invalid type"},
      {"supplier absent for a direct expense",
       R"({"documentDate":"d","description":"x","totalMinor":1,"paymentAccountId":"a","lines":[]})",
       "missing field `supplier`"},
      {"a direct request of six elements", R"([["existing","c"],"d","x",null,null,1])", "invalid length 6"},
  };
  for (const auto& c : direct) {
    auto got = read<CreateDirectExpenseDraftRequest>(c.json);
    ASSERT_TRUE(refused(got)) << c.name << ": " << got;
    EXPECT_NE(got.find(c.fault), std::string::npos) << c.name << ": " << got;
  }

  const std::vector<Case> bookings{
      {"a byte of 256", R"({"input":["Q","2025-01-01",1,"a",[]],"attachments":[["a.pdf",[1,256]]]})", ""},
      {"a byte below 0", R"({"input":["Q","2025-01-01",1,"a",[]],"attachments":[["a.pdf",[-1]]]})", ""},
      {"attachments as an object",
       R"({"input":["Q","2025-01-01",1,"a",[]],"attachments":{"originalFileName":"a","bytes":[]}})", "invalid type"},
      {"a third key", R"({"input":["Q","2025-01-01",1,"a",[]],"attachments":[],"x":1})", "unknown field `x`"},
      {"a receipt with a third key",
       R"({"input":["Q","2025-01-01",1,"a",[]],"attachments":[{"originalFileName":"a","bytes":[],"size":0}]})",
       "unknown field `size`"},
      {"input of six elements", R"({"input":["Q","2025-01-01",1,"a",[],null],"attachments":[]})", "invalid length 6"},
  };
  for (const auto& c : bookings) {
    auto got = read<BookLocalPrivateExpenseDirectCommand>(c.json);
    ASSERT_TRUE(refused(got)) << c.name << ": " << got;
    EXPECT_NE(got.find(c.fault), std::string::npos) << c.name << ": " << got;
  }
}

}  // namespace
}  // namespace vt
