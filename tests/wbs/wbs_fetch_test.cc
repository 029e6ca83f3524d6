// The readers of the fetch: list pages (container, total, row ids), the
// detail value of a reply, and the trace summaries.
#include <gtest/gtest.h>

#include <string>

#include "wbs/wbs_fetch.h"

namespace vt {
namespace {

nlohmann::json parsed(const std::string& text) { return nlohmann::json::parse(text); }

std::string page_of(const std::string& reply) {
  auto page = read_wbs_list_page(parsed(reply));
  if (!page) return "<refused>";
  std::string out = std::to_string(page->total) + ":";
  for (const auto& id : page->ids) out += id + ",";
  return out;
}

TEST(WbsListPage, ContainerTotalAndIds) {
  struct Case {
    const char* reply;
    const char* page;
  };
  const Case cases[] = {
      {R"({"data":{"aaData":[{"id":"a"}],"iTotalDisplayRecords":3}})", "3:a,"},
      {R"({"data":{"x":1},"aaData":[{"id":"a"}],"iTotalDisplayRecords":1})", "1:a,"},
      {R"({"result":{"aaData":[],"iTotalDisplayRecords":"0"}})", "0:"},
      {R"({"aaData":[{"id":"a"}],"iTotalDisplayRecords":"+007"})", "7:a,"},
      {R"({"aaData":[],"iTotalDisplayRecords":3.0})", "<refused>"},
      {R"({"aaData":[],"iTotalDisplayRecords":-1})", "<refused>"},
      {R"({"aaData":[],"iTotalDisplayRecords":""})", "<refused>"},
      {R"({"aaData":[],"iTotalDisplayRecords":"+"})", "<refused>"},
      {R"({"aaData":[],"iTotalDisplayRecords":"12a"})", "<refused>"},
      {R"({"aaData":[],"iTotalDisplayRecords":"18446744073709551616"})", "<refused>"},
      {R"({"aaData":[]})", "<refused>"},
      {R"({"aaData":{},"iTotalDisplayRecords":0})", "<refused>"},
      {R"({"aaData":[{"id":0,"document_id":"d7"},{"bill_id":9}],"iTotalDisplayRecords":2})", "2:d7,9,"},
      {R"({"aaData":[{"id":" "}],"iTotalDisplayRecords":1})", "<refused>"},
      {R"({"aaData":[{"id":" x "}],"iTotalDisplayRecords":1})", "1: x ,"},
      {R"({"aaData":[{"id":1.5}],"iTotalDisplayRecords":1})", "<refused>"},
      {R"({"aaData":["17"],"iTotalDisplayRecords":1})", "<refused>"},
      {R"({"aaData":[{"id":"a"},{"id":"b"}],"iTotalDisplayRecords":1})", "<refused>"},
      {R"([1])", "<refused>"},
  };
  for (const auto& c : cases) EXPECT_EQ(page_of(c.reply), c.page) << c.reply;
}

TEST(WbsListPage, TheTraceSummary) {
  EXPECT_EQ(summarize_wbs_list_page(parsed("[]")), "root=array");
  EXPECT_EQ(summarize_wbs_list_page(parsed(R"({"data":{"aaData":[{"id":1,"bill_id":2}],"iTotalDisplayRecords":"1"}})")),
            "root=object source=data aaData=array rows=1 row0=object id=true document_id=false bill_id=true total=valid");
  EXPECT_EQ(summarize_wbs_list_page(parsed(R"({"result":{"aaData":["x"]},"iTotalDisplayRecords":1})")),
            "root=object source=result aaData=array rows=1 row0=string total=missing");
  EXPECT_EQ(summarize_wbs_list_page(parsed(R"({"aaData":[],"iTotalDisplayRecords":-2})")),
            "root=object source=root aaData=array total=invalid");
  EXPECT_EQ(summarize_wbs_list_page(parsed(R"({"rows":[]})")), "root=object source=root aaData=missing total=missing");
}

TEST(WbsDetailReply, TheDetailValueAndItsSummary) {
  EXPECT_EQ(wbs_detail_of_reply(parsed(R"({"bill":{"nr":"1"},"result":{"nr":"2"}})")).dump(), R"({"nr":"1"})");
  EXPECT_EQ(wbs_detail_of_reply(parsed(R"({"bill":[1],"result":{"nr":"2"}})")).dump(), R"({"nr":"2"})");
  EXPECT_EQ(wbs_detail_of_reply(parsed(R"({"bill":"x","result":[],"nr":"3"})")).dump(), R"({"nr":"3"})");

  EXPECT_EQ(summarize_wbs_detail_reply(parsed("\"x\"")), "root=string");
  EXPECT_EQ(summarize_wbs_detail_reply(parsed(R"({"data":{"bill":{"nr":"1","type":"D","items":[1,2]}}})")),
            "root=object source=data id=false nr=true document_number=false type=true date=false due_date=false "
            "gross_amount=false total_amount=false currency=false status=false client_id=false company=false "
            "customer_name=false positions=2");
  EXPECT_EQ(summarize_wbs_detail_reply(parsed(R"({"result":{"data":{"bill":{"id":1,"articles":{}}}}})")),
            "root=object source=result id=true nr=false document_number=false type=false date=false due_date=false "
            "gross_amount=false total_amount=false currency=false status=false client_id=false company=false "
            "customer_name=false positions=missing");
}

}  // namespace
}  // namespace vt
