#include <gtest/gtest.h>

#include <cstdint>

#include "commands/command.h"
#include "journal/journal_records.h"
#include "wbs/wbs_booking_views.h"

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

// Journal entries are answered as text written in one pass; the bytes are
// those of the library's dump of the value the declaration gives.
TEST(WriteJson, OnePassJournalAnswersAreTheLibrarysDump) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
  LocalJournalEntry plain;
  plain.id = "e1";
  plain.booked_on = "2025-03-07";
  plain.description = "Barbezug";
  plain.status = "draft";
  plain.created_at = "1700000000";
  LocalJournalEntry full = plain;
  full.fiscal_year_id = "fy-2025";
  full.fiscal_year_assignment_required = true;
  full.document_number = "B-1";
  full.description = "Rechnung \"Grüezi\" \\ – € 𝄞 " + controls + "\x7f";
  full.display_reference = "";
  full.reference_editable = false;
  full.reference = "R-1";
  full.note = "a\tb\nc";
  full.status = "posted";
  full.total_minor = INT64_MAX;
  full.reversal_of_id = "e0";
  full.reversed_by_id = "e2";
  full.posted_at = "1700000001";
  full.attachment_count = -1;
  full.metadata_correction_allowed = true;
  full.lines = {{"a1000", "1000", "Kasse", 0, INT64_MAX}, {"a1020", "1020", "Bank \"B\"", INT64_MAX, 0}};
  for (const auto& entry : {plain, full}) {
    const Json answer = result_json(entry);
    EXPECT_TRUE(answer.is_binary());
    EXPECT_EQ(write_json(answer).value(), Json(entry).dump());
  }
  const std::vector<LocalJournalEntry> list{full, plain, full};
  EXPECT_EQ(write_json(result_json(list)).value(), Json(list).dump());
  EXPECT_EQ(write_json(result_json(std::vector<LocalJournalEntry>{})).value(), "[]");
  // Inside the shell's message, as it writes an answer line.
  Json line = Json::object();
  line["id"] = 7;
  line["ok"] = result_json(list);
  Json library = Json::object();
  library["id"] = 7;
  library["ok"] = list;
  EXPECT_EQ(write_json(line).value(), library.dump());
}

TEST(WriteJson, OnePassWorklistAnswersAreTheLibrarysDump) {
  const std::vector<WbsWorklistItem> list{
      {"101", "R-1", "Müller \"&\" Söhne \\ \t", "2025-03-07", INT64_MIN, "CHF", "needs_account"},
      {"low", "", "", std::nullopt, 0, "EUR", "revenue_draft"}};
  const Json answer = result_json(list);
  EXPECT_TRUE(answer.is_binary());
  EXPECT_EQ(write_json(answer).value(), decode::Encoder<std::vector<WbsWorklistItem>>::write(list).dump());
}

TEST(WriteJson, AJournalAnswerWithMalformedUtf8GivesTheLibrarysDescription) {
  LocalJournalEntry entry;
  entry.id = "e1";
  entry.lines = {{"a1000", "1000", "Kasse \xc0\x80", 1, 0}};
  std::string library;
  try {
    (void)Json(entry).dump();
  } catch (const std::exception& e) {
    library = e.what();
  }
  ASSERT_FALSE(library.empty());
  const std::vector<LocalJournalEntry> list{entry};
  EXPECT_EQ(write_json(result_json(entry)).error(), library);
  EXPECT_EQ(write_json(result_json(list)).error(), library);
}

}  // namespace
}  // namespace vt
