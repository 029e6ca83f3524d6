#include <gtest/gtest.h>

#include <cstdint>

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

// The writer's own string and number output is the library's, byte for byte.
TEST(WriteJson, EveryScalarIsWrittenAsTheLibraryWritesIt) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  const Json values[] = {
      "",        "Kasse",   "\"quoted\" \\ back",  controls,           "\x7f del",
      "Grüezi – € 𝄞", "a\tb\nc",  0,          -1,                 std::int64_t{INT64_MIN},
      std::int64_t{INT64_MAX}, std::uint64_t{UINT64_MAX}, true, false,  nullptr,
      0.1,       -2.5e300,  Json::array(),       Json::object(),     Json{{"k\"ey", "ä"}, {"n", 3}},
  };
  for (const Json& value : values) EXPECT_EQ(write_json(value).value_or("<unwritable>"), value.dump()) << value.dump();
}

TEST(WriteJson, MalformedUtf8GivesTheLibrarysOwnDescription) {
  // Overlong, surrogate, beyond U+10FFFF, cut short, stray continuation.
  for (const std::string bad : {"\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "ok \xe2\x82", "\x80", "\xf5"}) {
    std::string library;
    try {
      (void)Json(bad).dump();
    } catch (const std::exception& e) {
      library = e.what();
    }
    ASSERT_FALSE(library.empty());
    Json in_object = {{"text", bad}};
    EXPECT_EQ(write_json(in_object).error(), library);
  }
}

}  // namespace
}  // namespace vt
