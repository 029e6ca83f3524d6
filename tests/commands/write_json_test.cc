#include <gtest/gtest.h>

#include "commands/command.h"

namespace vt {
namespace {

TEST(WriteJson, BinaryValuesBecomePlainByteArraysAnywhereInTheAnswer) {
  Json answer = Json::object();
  answer["id"] = 1;
  answer["ok"] = Json::binary({0, 9, 10, 99, 100, 255});
  answer["list"] = Json::array({Json::binary({}), "ä", nullptr, 12.5});
  EXPECT_EQ(write_json(answer).value(), R"({"id":1,"ok":[0,9,10,99,100,255],"list":[[],"ä",null,12.5]})");
}

TEST(WriteJson, InvalidUtf8IsTheWritersErrorNotAnAnswer) {
  auto r = write_json(Json(std::string("\xff")));
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("UTF-8"), std::string::npos) << r.error();
}

}  // namespace
}  // namespace vt
