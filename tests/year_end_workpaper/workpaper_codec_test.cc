// The workpaper's JSON forms: the compact bytes the store and the
// calculation key rely on, the strict reading of stored bodies, and the
// reading of the same records from command arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/command_harness.h"
#include "main/app.h"
#include "year_end_workpaper/workpaper_records.h"

namespace vt {
namespace {

const std::string kEmptyInput = R"({"step":"workpaper","reviewed":false,"items":[]})";

// A stored body around one item object text.
std::string body_with_item(const std::string& item) {
  return R"({"input":{"step":"workpaper","reviewed":false,"items":[)" + item + R"(]},"links":{},"notes":{}})";
}

const std::string kItem =
    R"({"id":"i1","description":"Maschine","kind":"scheduled","reference":"","note":"","calculation":{"method":"fixed"},)"
    R"("overrideReason":"","decision":"open","debitAccountId":"","creditAccountId":"","bookedOn":"2025-12-31"})";

TEST(WorkpaperCodec, TheEmptyWorkpaperAndEscapesHaveTheirExactBytes) {
  auto empty = write_stored_workpaper(StoredWorkpaper{});
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty,
            R"({"input":{"step":"workpaper","closingAccountId":null,"reviewed":false,"items":[]},"links":{},"notes":{}})");

  // Only the quotation mark, the reverse solidus and control characters are
  // escaped; the solidus and letters beyond ASCII stay as they are.
  StoredWorkpaper stored;
  WorkItemInput item;
  item.id = "b";
  item.description = "Tab\there \"q\" \\ \x01 \x1f / ä \b\f\n\r";
  item.calculation.method = "linear";
  item.calculation.book_value_minor = -5;
  item.confirmed_minor = 0;
  stored.input.items.push_back(item);
  stored.links = {{"b", "e2"}, {"a", "e1"}, {"B", "e0"}};
  stored.notes["b"] = {{"n", "u", "1700000000"}};
  auto written = write_stored_workpaper(stored);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written,
            R"({"input":{"step":"workpaper","closingAccountId":null,"reviewed":false,"items":[{"id":"b",)"
            R"("description":"Tab\there \"q\" \\ \u0001 \u001f / ä \b\f\n\r","kind":"","reference":"","note":"",)"
            R"("calculation":{"method":"linear","bookValueMinor":-5,"residualMinor":null,"baseMinor":null,)"
            R"("fixedMinor":null,"rateBasisPoints":null,"usefulMonths":null,"periodMonths":null,)"
            R"("remainingMonths":null,"targetMinor":null},"confirmedMinor":0,"acceptedKey":null,"overrideReason":"",)"
            R"("decision":"","debitAccountId":"","creditAccountId":"","bookedOn":""}]},)"
            R"("links":{"B":"e0","a":"e1","b":"e2"},"notes":{"b":[{"text":"n","author":"u","createdAt":"1700000000"}]}})");
  // What was written reads back as the same workpaper.
  auto again = parse_stored_workpaper(*written);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, stored);
}

TEST(WorkpaperCodec, StoredBodiesAreReadStrictly) {
  struct Case {
    const char* what;
    std::string body;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"an extra top-level key", R"({"version":3,"input":)" + kEmptyInput + R"(,"links":{},"notes":{}})", true},
      {"an extra item key", body_with_item(R"({"colour":"red",)" + kItem.substr(1)), false},
      {"an extra calculation key",
       body_with_item(std::string(kItem).replace(kItem.find(R"({"method")"), 1, R"({"x":1,)")), false},
      {"links missing", R"({"input":)" + kEmptyInput + R"(,"notes":{}})", false},
      {"notes missing", R"({"input":)" + kEmptyInput + R"(,"links":{}})", false},
      {"confirmedMinor 1500.0", body_with_item(R"({"confirmedMinor":1500.0,)" + kItem.substr(1)), false},
      {"confirmedMinor 1e3", body_with_item(R"({"confirmedMinor":1e3,)" + kItem.substr(1)), false},
      {"confirmedMinor 2^63", body_with_item(R"({"confirmedMinor":9223372036854775808,)" + kItem.substr(1)), false},
      {"confirmedMinor -5", body_with_item(R"({"confirmedMinor":-5,)" + kItem.substr(1)), true},
      {"a null note", body_with_item(std::string(kItem).replace(kItem.find(R"("note":"")"), 9, R"("note":null)")), false},
      {"a null calculation",
       body_with_item(std::string(kItem).replace(kItem.find(R"({"method":"fixed"})"), 18, "null")), false},
      {"an unknown kind is read", body_with_item(std::string(kItem).replace(kItem.find("scheduled"), 9, "linear")), true},
      {"a trailing line feed", R"({"input":)" + kEmptyInput + R"(,"links":{},"notes":{}})" + "\n \t\r", true},
      {"a second value", R"({"input":)" + kEmptyInput + R"(,"links":{},"notes":{}} {})", false},
      {"trailing text", R"({"input":)" + kEmptyInput + R"(,"links":{},"notes":{}}x)", false},
      {"a note as a three-element array",
       R"({"input":)" + kEmptyInput + R"(,"links":{},"notes":{"i1":[["Text","u","1"]]}})", true},
      {"a note as a two-element array",
       R"({"input":)" + kEmptyInput + R"(,"links":{},"notes":{"i1":[["Text","u"]]}})", false},
      {"a note with an extra key",
       R"({"input":)" + kEmptyInput + R"(,"links":{},"notes":{"i1":[{"text":"T","author":"u","createdAt":"1","x":[]}]}})",
       true},
      {"an item id twice in links", R"({"input":)" + kEmptyInput + R"(,"links":{"i1":"e1","i1":"e2"},"notes":{}})",
       false},
      {"an item id twice in notes", R"({"input":)" + kEmptyInput + R"(,"links":{},"notes":{"i1":[],"i1":[]}})", false},
      {"a key twice in the input", R"({"input":{"step":"workpaper","step":"review","reviewed":false,"items":[]},)"
                                   R"("links":{},"notes":{}})",
       false},
      {"a key twice inside a skipped value", R"({"v":{"a":1,"a":2},"input":)" + kEmptyInput + R"(,"links":{},"notes":{}})",
       false},
      {"the array form", R"([["workpaper",null,true,[]],{},{}])", true},
      {"a short array form", R"([["workpaper",null,true,[]],{}])", false},
      {"the input's closingAccountId missing", R"({"input":)" + kEmptyInput + R"(,"links":{},"notes":{}})", true},
      {"confirmedMinor -0", body_with_item(R"({"confirmedMinor":-0,)" + kItem.substr(1)), false},
      {"confirmedMinor 01", body_with_item(R"({"confirmedMinor":01,)" + kItem.substr(1)), false},
      {"confirmedMinor at the signed limit",
       body_with_item(R"({"confirmedMinor":-9223372036854775808,)" + kItem.substr(1)), true},
      {"a skipped 1e999", R"({"v":1e999,"input":)" + kEmptyInput + R"(,"links":{},"notes":{}})", false},
      {"a skipped 1e-999", R"({"v":1e-999,"input":)" + kEmptyInput + R"(,"links":{},"notes":{}})", true},
      {"a skipped integer beyond 64 bits",
       R"({"v":18446744073709551616,"input":)" + kEmptyInput + R"(,"links":{},"notes":{}})", false},
      {"a skipped value nested 127 deep",
       R"({"v":)" + std::string(127, '[') + std::string(127, ']') + R"(,"input":)" + kEmptyInput +
           R"(,"links":{},"notes":{}})",
       true},
      {"a skipped value nested 128 deep",
       R"({"v":)" + std::string(128, '[') + std::string(128, ']') + R"(,"input":)" + kEmptyInput +
           R"(,"links":{},"notes":{}})",
       false},
      {"a text with a lone surrogate", body_with_item(R"({"acceptedKey":"\ud800",)" + kItem.substr(1)), false},
      {"a text with an escaped pair", body_with_item(R"({"acceptedKey":"\ud83d\ude00",)" + kItem.substr(1)), true},
      {"a text with a raw control character",
       body_with_item(R"({"acceptedKey":")" + std::string("\x01") + R"(",)" + kItem.substr(1)), false},
      {"a trailing comma", R"({"input":)" + kEmptyInput + R"(,"links":{},"notes":{},})", false},
      {"an item array of 14 values",
       body_with_item(R"(["i1","D","scheduled","","",["fixed",null,null,null,null,null,null,null,null,null],)"
                      R"(null,null,"","open","","","2025-12-31",1])"),
       false},
  };
  for (const auto& c : cases) {
    auto parsed = parse_stored_workpaper(c.body);
    EXPECT_EQ(parsed.has_value(), c.accepted) << c.what << ": " << (parsed ? "read" : parsed.error());
    // The one-pass reader accepts exactly what the strict JSON layer and the records' decoder accept.
    auto decoded = decode::decode_text<StoredWorkpaper>(c.body);
    EXPECT_EQ(decoded.has_value(), c.accepted) << c.what << " (decoder): " << (decoded ? "read" : decoded.error());
    if (parsed && decoded) {
      EXPECT_EQ(*parsed, *decoded) << c.what;
    }
  }
  // The reader's texts name the fault.
  EXPECT_EQ(parse_stored_workpaper(R"({"input":)" + kEmptyInput + R"(,"notes":{}})").error(), "missing field `links`");
  EXPECT_EQ(parse_stored_workpaper(body_with_item(R"({"confirmedMinor":1500.0,)" + kItem.substr(1))).error(),
            "invalid type: floating point `1500.0`, expected i64");
  EXPECT_EQ(parse_stored_workpaper(body_with_item(R"({"confirmedMinor":9223372036854775808,)" + kItem.substr(1))).error(),
            "invalid value: integer `9223372036854775808`, expected i64");
  EXPECT_EQ(parse_stored_workpaper(R"({"input":)" + kEmptyInput + R"(,"links":{"i":"a","i":"b"},"notes":{}})").error(),
            "duplicate field `i`");
  EXPECT_EQ(parse_stored_workpaper(R"({"input":)" + kEmptyInput + R"(,"links":{},"notes":{}} x)").error(),
            "trailing characters at line 1 column 82");

  // Left-out optionals are written as null on the next write; an extra
  // top-level key is dropped.
  auto read = parse_stored_workpaper(R"({"version":3,"input":)" + kEmptyInput + R"(,"links":{},"notes":{}})");
  ASSERT_TRUE(read);
  EXPECT_EQ(write_stored_workpaper(*read).value(),
            R"({"input":{"step":"workpaper","closingAccountId":null,"reviewed":false,"items":[]},"links":{},"notes":{}})");
  // A calculation that differs only in key order and white space is the same
  // input, so it has the same compact form.
  auto reordered = parse_stored_workpaper(body_with_item(std::string(kItem).replace(
      kItem.find(R"({"method":"fixed"})"), 18, R"({ "fixedMinor" : 5, "method":"fixed" })")));
  auto ordered = parse_stored_workpaper(
      body_with_item(std::string(kItem).replace(kItem.find(R"({"method":"fixed"})"), 18, R"({"method":"fixed","fixedMinor":5})")));
  ASSERT_TRUE(reordered && ordered);
  EXPECT_EQ(write_calculation_input(reordered->input.items[0].calculation),
            write_calculation_input(ordered->input.items[0].calculation));
}

TEST(WorkpaperCodec, TheIndentedViewHasTheCompactContent) {
  YearEndWorkpaperView view;
  view.fiscal_year_id = "fy";
  view.input.closing_account_id = "a:{,}";
  view.items.push_back({"i1", std::nullopt, "Fehler \"x\"", std::nullopt, "open", {}});
  auto compact = write_workpaper_view(view);
  auto indented = write_workpaper_view_indented(view);
  ASSERT_TRUE(compact && indented);
  EXPECT_EQ(nlohmann::ordered_json::parse(*indented), nlohmann::ordered_json::parse(*compact));
  EXPECT_EQ(*indented, nlohmann::ordered_json::parse(*compact).dump(2));
}

// Reading the save's and the action's arguments (no body runs).
TEST(WorkpaperCodec, CommandArgumentsAreReadByTheRecordsDeclarations) {
  const auto& registry = command_registry();
  const auto save = [&](const std::string& input) {
    auto answer = testing::decode_arguments(
        registry, "save_local_year_end_workpaper",
        R"({"request":{"fiscalYearId":"fy1","expectedRevision":0,"input":)" + input + "}}");
    return answer ? std::string("ok") : answer.error().get<std::string>();
  };
  const std::string prefix = "invalid args `request` for command `save_local_year_end_workpaper`: ";
  const std::string item13 = R"(["i1","D","scheduled","","",["fixed",1,0,null,1,null,null,null,null,null],null,null,"","open","","","2025-12-31"])";
  struct Case {
    std::string input;
    std::string answer;  // "ok" or the detail after the prefix (its beginning)
  };
  const std::vector<Case> cases = {
      {kEmptyInput, "ok"},
      {R"({"step":"workpaper","closingAccountId":null,"reviewed":false,"items":[]})", "ok"},
      {R"({"step":"workpaper","closingAccountId":"","reviewed":false,"items":[]})", "ok"},
      {R"(["workpaper",null,false,[]])", "ok"},
      {R"(["workpaper",false,[]])", "invalid type: boolean `false`, expected a string"},
      {R"(["workpaper",null,false])", "invalid length 3, expected struct WorkpaperInput with 4 elements"},
      {R"({"step":"workpaper","reviewed":"true","items":[]})", "invalid type: string \"true\", expected a boolean"},
      {R"({"step":"workpaper","reviewed":1,"items":[]})", "invalid type: integer `1`, expected a boolean"},
      {R"({"step":"workpaper","reviewed":false,"items":null})", "invalid type: unit value, expected a sequence"},
      {R"({"step":"workpaper","reviewed":false,"items":[],"links":{}})", "unknown field `links`"},
      {R"({"step":"workpaper","reviewed":false,"items":[],"closingAccountID":null})", "unknown field `closingAccountID`"},
      {R"({"Step":"workpaper","reviewed":false,"items":[]})", "unknown field `Step`"},
      {R"({"reviewed":false,"items":[]})", "missing field `step`"},
      {R"({"zzz":1,"reviewed":false,"items":[]})", "unknown field `zzz`"},
      {"null", "invalid type: unit value, expected struct WorkpaperInput"},
      {R"({"step":"workpaper","reviewed":false,"items":[)" + item13 + "]}", "ok"},
      {R"({"step":"workpaper","reviewed":false,"items":[)" + item13.substr(0, item13.size() - 14) + "]]}",
       "invalid length 12, expected struct WorkItemInput with 13 elements"},
      {R"({"step":"workpaper","reviewed":false,"items":[)" + kItem + "]}", "ok"},
      {R"({"step":"workpaper","reviewed":false,"items":[)" +
           std::string(kItem).replace(kItem.find(R"("note":"")"), 9, R"("note":null)") + "]}",
       "invalid type: unit value, expected a string"},
      {std::string(R"({"step":"workpaper","reviewed":false,"items":[)") + R"({"confirmedMinor":12.0,)" + kItem.substr(1) + "]}",
       "invalid type: floating point `12.0`, expected i64"},
      {std::string(R"({"step":"workpaper","reviewed":false,"items":[)") + R"({"confirmedMinor":1e3,)" + kItem.substr(1) + "]}",
       "invalid type: floating point `1000.0`, expected i64"},
      {std::string(R"({"step":"workpaper","reviewed":false,"items":[)") + R"({"confirmedMinor":-7,)" + kItem.substr(1) + "]}", "ok"},
      {R"({"step":"workpaper","reviewed":false,"items":[)" +
           std::string(kItem).replace(kItem.find(R"({"method":"fixed"})"), 18, "5") + "]}",
       "invalid type: integer `5`, expected struct CalculationInput"},
      {R"({"step":"workpaper","reviewed":false,"items":[)" +
           std::string(kItem).replace(kItem.find(R"({"method":"fixed"})"), 18, R"(["fixed"])") + "]}",
       "invalid length 1, expected struct CalculationInput with 10 elements"},
      {R"({"step":"workpaper","reviewed":false,"items":[)" +
           std::string(kItem).replace(kItem.find(R"({"method":"fixed"})"), 18,
                                      R"({"method":"fixed","fixedMinor":9223372036854775808})") +
           "]}",
       "invalid value: integer `9223372036854775808`, expected i64"},
  };
  for (const auto& c : cases) {
    const std::string got = save(c.input);
    if (c.answer == "ok") EXPECT_EQ(got, "ok") << c.input;
    else EXPECT_EQ(got.rfind(prefix + c.answer, 0), 0u) << c.input << "\n -> " << got;
  }

  // The save's own record and the action's.
  const auto decoded = [&](const char* name, const std::string& request) {
    auto answer = testing::decode_arguments(registry, name, R"({"request":)" + request + "}");
    return answer ? std::string("ok") : answer.error().get<std::string>();
  };
  EXPECT_EQ(decoded("save_local_year_end_workpaper", R"(["fy1",0,)" + kEmptyInput + "]"), "ok");
  EXPECT_NE(decoded("save_local_year_end_workpaper", R"({"fiscalYearId":"fy1","expectedRevision":0.0,"input":)" +
                                                         kEmptyInput + "}")
                .find("expected i64"),
            std::string::npos);
  EXPECT_NE(decoded("save_local_year_end_workpaper",
                    R"({"fiscalYearId":"fy1","expectedRevision":0,"input":)" + kEmptyInput + R"(,"links":{}})")
                .find("unknown field `links`"),
            std::string::npos);
  EXPECT_EQ(decoded("apply_local_year_end_workpaper_action",
                    R"({"fiscalYearId":"fy1","expectedRevision":1,"itemId":"i","action":"note"})"),
            "ok");
  EXPECT_EQ(decoded("apply_local_year_end_workpaper_action", R"(["fy1",1,"i","note",null])"), "ok");
  EXPECT_NE(decoded("apply_local_year_end_workpaper_action", R"(["fy1",1,"i","note"])")
                .find("expected struct YearEndWorkpaperActionCommand with 5 elements"),
            std::string::npos);
  EXPECT_NE(decoded("get_local_year_end_workpaper", R"(["fy1","x"])").find("fewer elements in array"),
            std::string::npos);
  EXPECT_EQ(decoded("get_local_year_end_workpaper", R"(["fy1"])"), "ok");
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

// The view writes the stored input's own bytes when they are exactly its
// compact form; every other stored form is written anew.
TEST(WorkpaperCodec, TheStoredInputsBytesStandInOnlyForTheirOwnCompactForm) {
  StoredWorkpaper stored;
  WorkItemInput item;
  item.id = "i1";
  item.description = "Tab\t \u00e4 \x01 \"q\" /";
  item.kind = "scheduled";
  item.calculation.method = "fixed";
  item.calculation.fixed_minor = -3;
  stored.input.items = {item};
  stored.input.closing_account_id = "a2800";
  const std::string written = *write_stored_workpaper(stored);
  std::string compact_input;
  (void)decode::TextEncoder<WorkpaperInput>::write(compact_input, stored.input);

  const auto canonical_of = [&](const std::string& body) {
    std::string canonical = "<unread>";
    auto read = parse_stored_workpaper(body, &canonical);
    EXPECT_TRUE(read) << body << ": " << (read ? "" : read.error());
    if (read) {
      std::string again;
      (void)decode::TextEncoder<WorkpaperInput>::write(again, read->input);
      EXPECT_TRUE(canonical.empty() || canonical == again) << body;
    }
    return canonical;
  };
  EXPECT_EQ(canonical_of(written), compact_input);
  EXPECT_EQ(canonical_of(" " + written + "\n"), compact_input);
  EXPECT_EQ(canonical_of(R"({"x":[1, 2],"notes":{},"links":{},"input":)" + compact_input + "}"), compact_input);
  const auto varied = [&](const std::string& from, const std::string& to) {
    std::string body = written;
    const auto at = body.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return canonical_of(body.replace(at, from.size(), to));
  };
  EXPECT_EQ(varied(R"("step":"workpaper")", R"("step": "workpaper")"), "");
  EXPECT_EQ(varied(R"("closingAccountId":"a2800",)", ""), "");
  EXPECT_EQ(varied(R"("step":"workpaper","closingAccountId":"a2800")", R"("closingAccountId":"a2800","step":"workpaper")"),
            "");
  EXPECT_EQ(varied(R"( /")", R"( \/")"), "");
  EXPECT_EQ(varied("\u00e4", R"(\u00e4)"), "");
  EXPECT_EQ(varied(R"(\u0001)", R"(\u0001)"), compact_input);
  EXPECT_EQ(varied(R"(\t)", R"(\u0009)"), "");
  EXPECT_EQ(varied(R"("method":"fixed")", R"("method":"fix\u0065d")"), "");
  EXPECT_EQ(varied(R"({"method":"fixed","bookValueMinor":null,"residualMinor":null,"baseMinor":null,"fixedMinor":-3,)"
                   R"("rateBasisPoints":null,"usefulMonths":null,"periodMonths":null,"remainingMonths":null,"targetMinor":null})",
                   R"(["fixed",null,null,null,-3,null,null,null,null,null])"),
            "");

  // Written in place of the input, the view has the same bytes.
  YearEndWorkpaperView view;
  view.input = stored.input;
  const std::string anew = *write_workpaper_view(view);
  view.input_json = compact_input;
  EXPECT_EQ(*write_workpaper_view(view), anew);
}

}  // namespace
}  // namespace vt
