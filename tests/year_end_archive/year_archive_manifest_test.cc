// The entry names a year archive may hold, the entry-list rule, the strict
// reading of "manifest.json", the six manifest rules and the manifest order.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "archive_test_support.h"
#include "year_end_archive/year_archive_manifest.h"
#include "year_end_archive/year_archive_paths.h"

namespace vt::year_archive {
namespace {

using testing::attachment_id;

std::string outcome(const Outcome<void>& r) { return r ? "ok" : r.error().text; }

TEST(YearArchivePathRule, PathsByTheirShape) {
  const std::string id = attachment_id(7);
  const std::string unsafe = kUnsafePathText;
  const std::string unsupported = kUnsupportedPathText;
  const std::string long_name = "attachments/" + id + "/" + std::string(512 - 12 - 32 - 1, 'n');
  ASSERT_EQ(long_name.size(), 512u);
  const struct {
    std::string path;
    std::string text;
  } cases[] = {
      {"archive.sqlite", "ok"},
      {"manifest.json", "ok"},
      {"reports/journal.json", "ok"},
      {"reports/depreciation-workpaper.json", "ok"},
      {"attachments/" + id + "/Quittung Zürich.pdf", "ok"},
      {"attachments/" + id + "/...", "ok"},  // only "." and ".." are refused as components
      {long_name, "ok"},
      {long_name + "x", unsafe},  // 513 bytes
      {"", unsafe},
      {"/archive.sqlite", unsafe},
      {"\\archive.sqlite", unsafe},
      {"reports\\journal.json", unsafe},
      {"c:archive.sqlite", unsafe},
      {"reports/", unsafe},
      {"reports//journal.json", unsafe},
      {"attachments/" + id + "/./a.pdf", unsafe},
      {"attachments/" + id + "/../a.pdf", unsafe},
      {"attachments/" + id + "/a\x01.pdf", unsafe},
      {"attachments/" + id + "/a\x7f.pdf", unsafe},
      {"attachments/" + id + "/a\xc2\x85.pdf", unsafe},  // U+0085 decoded
      {"attachments/" + id + "/a\xc2\xa0.pdf", "ok"},    // U+00A0 is no control
      {"attachments/" + id + "/a?.pdf", unsafe},
      {"attachments/" + id + "/a|.pdf", unsafe},
      {"attachments/" + id + "/a\".pdf", unsafe},
      {"Reports/journal.json", unsupported},
      {"reports/Journal.json", unsupported},
      {"reports/notes.json", unsupported},
      {"journal.json", unsupported},
      {"snapshot.sqlite", unsupported},
      {"attachments/" + id, unsupported},
      {"attachments/" + id.substr(1) + "/a.pdf", unsupported},  // 31 characters
      {"attachments/R" + id.substr(1) + "/a.pdf", unsupported},  // upper case
      {"attachments/" + id + "/a/b.pdf", unsupported},          // four components
      {"reports/journal.json/x", unsupported},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome(validate_year_archive_entry_path(c.path)), c.text) << c.path;
}

TEST(YearArchivePathRule, EntryListsInOrder) {
  const std::string a = "attachments/" + attachment_id(1) + "/a.pdf";
  EXPECT_EQ(outcome(check_year_archive_entries({"archive.sqlite", a, "reports/journal.json"})), "ok");
  EXPECT_EQ(outcome(check_year_archive_entries({"archive.sqlite", a, a})), kDuplicateEntriesText);
  // The first failing path decides: an unsafe path before the repetition.
  EXPECT_EQ(outcome(check_year_archive_entries({a, "../x", a})), kUnsafePathText);
  EXPECT_EQ(outcome(check_year_archive_entries({a, a, "../x"})), kDuplicateEntriesText);
  std::vector<std::string> many;
  for (int i = 0; i < 25'000; ++i) many.push_back("attachments/" + attachment_id(i) + "/b.pdf");
  EXPECT_EQ(outcome(check_year_archive_entries(many)), "ok");
  many.push_back("../counted first");
  EXPECT_EQ(outcome(check_year_archive_entries(many)), kTooManyEntriesText);
}

TEST(YearArchiveManifestOrder, BytesDecideAndShorterComesFirst) {
  const std::string id = attachment_id(3);
  std::vector<YearEndArchiveFileDigest> digests;
  for (const char* p : {"reports/trial-balance.json", "reports/journal.json", "reports/income-statement.json",
                        "reports/depreciation-workpaper.json", "reports/balance-sheet.json",
                        "reports/account-ledgers.json"})
    digests.push_back({p, 1, "x"});
  digests.push_back({"attachments/" + id + "/b.pdf", 2, "first b"});
  digests.push_back({"attachments/" + id + "/B.pdf", 3, ""});
  digests.push_back({"attachments/" + id + "/b.pdf", 4, "second b"});
  digests.push_back({"attachments/" + id + "/b.pdf.bak", 5, ""});
  digests.push_back({"attachments/" + id + "/\xc3\xa4.pdf", 6, ""});  // "ä" after every ASCII letter
  digests.push_back({"archive.sqlite", 7, ""});
  sort_year_archive_file_digests(digests);
  std::vector<std::string> paths;
  for (const auto& d : digests) paths.push_back(d.relative_path);
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "archive.sqlite", "attachments/" + id + "/B.pdf", "attachments/" + id + "/b.pdf",
                       "attachments/" + id + "/b.pdf", "attachments/" + id + "/b.pdf.bak",
                       "attachments/" + id + "/\xc3\xa4.pdf", "reports/account-ledgers.json",
                       "reports/balance-sheet.json", "reports/depreciation-workpaper.json",
                       "reports/income-statement.json", "reports/journal.json", "reports/trial-balance.json"}));
  EXPECT_EQ(digests[2].sha256, "first b");  // stable
  EXPECT_EQ(digests[3].sha256, "second b");
}

const std::string kSha(64, 'a');

// A manifest that passes every rule, as a JSON value to change.
nlohmann::ordered_json good_manifest() {
  const std::string receipt = "attachments/" + attachment_id(1) + "/beleg.pdf";
  nlohmann::ordered_json entries = nlohmann::ordered_json::array();
  for (const std::string& p : {std::string("archive.sqlite"), receipt, std::string("reports/account-ledgers.json"),
                              std::string("reports/balance-sheet.json"), std::string("reports/income-statement.json"),
                              std::string("reports/journal.json"), std::string("reports/trial-balance.json")})
    entries.push_back({{"relativePath", p}, {"plaintextSize", 10}, {"sha256", kSha}});
  nlohmann::ordered_json record = {{"attachmentId", attachment_id(1)}, {"ownerKind", "journal_entry"},
                                   {"ownerId", "entry-1"},           {"originalFileName", "beleg.pdf"},
                                   {"mediaType", "application/pdf"}, {"relativePath", receipt},
                                   {"plaintextSize", 10},            {"sha256", kSha}};
  return {{"format", "vantorine-year-archive"},
          {"formatVersion", 1},
          {"encrypted", false},
          {"createdAt", "2026-01-15T10:15:30+00:00"},
          {"applicationVersion", "0.1.0"},
          {"tenantId", "tenant-a"},
          {"tenantDisplayName", "Muster AG"},
          {"fiscalYearId", "fy-2025"},
          {"fiscalYearStartsOn", "2025-01-01"},
          {"fiscalYearEndsOn", "2025-12-31"},
          {"closeRunId", "run-1"},
          {"archiveVersion", 1},
          {"entries", entries},
          {"attachments", nlohmann::ordered_json::array({record})}};
}

TEST(YearArchiveManifestReading, AcceptsExactlyTheStrictForms) {
  const std::string compact = good_manifest().dump();
  auto parsed = parse_year_archive_manifest(compact);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->entries.size(), 7u);
  EXPECT_EQ(parsed->attachments.size(), 1u);
  auto written = encode_year_archive_manifest(*parsed);
  ASSERT_TRUE(written);
  EXPECT_EQ(*written, compact);

  nlohmann::ordered_json as_array = nlohmann::ordered_json::array();
  const auto as_object = good_manifest();
  for (const auto& [k, v] : as_object.items()) as_array.push_back(v);
  auto from_array = parse_year_archive_manifest(as_array.dump());
  ASSERT_TRUE(from_array);
  EXPECT_EQ(*from_array, *parsed);
  // Digests and records in their array forms too.
  auto arrays_inside = good_manifest();
  arrays_inside["entries"][0] = {"archive.sqlite", 10, kSha};
  nlohmann::ordered_json record_values = nlohmann::ordered_json::array();
  for (const auto& [k, v] : arrays_inside["attachments"][0].items()) record_values.push_back(v);
  arrays_inside["attachments"][0] = record_values;
  auto from_inner_arrays = parse_year_archive_manifest(arrays_inside.dump());
  ASSERT_TRUE(from_inner_arrays);
  EXPECT_EQ(*from_inner_arrays, *parsed);
  EXPECT_TRUE(parse_year_archive_manifest(" \t\r\n" + compact + "\n\r\t "));
  EXPECT_TRUE(parse_year_archive_manifest(good_manifest().dump(2)));

  auto changed = [](const std::function<void(nlohmann::ordered_json&)>& f) {
    auto m = good_manifest();
    f(m);
    return m.dump();
  };
  const struct {
    const char* name;
    std::string text;
  } refused[] = {
      {"byte-order mark", "\xef\xbb\xbf" + compact},
      {"form feed around", "\f" + compact},
      {"no-break space around", compact + "\xc2\xa0"},
      {"text after the value", compact + "x"},
      {"extra key", changed([](auto& m) { m["note"] = "x"; })},
      {"repeated key", compact.substr(0, compact.size() - 1) + ",\"closeRunId\":\"run-2\"}"},
      {"missing attachments", changed([](auto& m) { m.erase("attachments"); })},
      {"formatVersion 1.0", changed([](auto& m) { m["formatVersion"] = 1.0; })},
      {"formatVersion \"1\"", changed([](auto& m) { m["formatVersion"] = "1"; })},
      {"formatVersion -1", changed([](auto& m) { m["formatVersion"] = -1; })},
      {"formatVersion 2^32", changed([](auto& m) { m["formatVersion"] = 4294967296ULL; })},
      {"archiveVersion 2^63", changed([](auto& m) { m["archiveVersion"] = 9223372036854775808ULL; })},
      {"archiveVersion 1e0", compact.substr(0, compact.find("\"archiveVersion\":1")) + "\"archiveVersion\":1e0" +
                                 compact.substr(compact.find("\"archiveVersion\":1") + 18)},
      {"encrypted as 0", changed([](auto& m) { m["encrypted"] = 0; })},
      {"null text", changed([](auto& m) { m["closeRunId"] = nullptr; })},
      {"entries not an array", changed([](auto& m) { m["entries"] = nlohmann::ordered_json::object(); })},
      {"digest with an extra key", changed([](auto& m) { m["entries"][0]["note"] = 1; })},
      {"digest of two values", changed([](auto& m) { m["entries"][0] = {"archive.sqlite", 10}; })},
      {"negative size", changed([](auto& m) { m["entries"][0]["plaintextSize"] = -1; })},
      {"record without sha256", changed([](auto& m) { m["attachments"][0].erase("sha256"); })},
      {"record of an unknown owner kind", changed([](auto& m) { m["attachments"][0]["ownerKind"] = "wbs"; })},
      {"13 values", [&] {
         auto a = as_array;
         a.erase(a.size() - 1);
         return a.dump();
       }()},
      {"15 values", [&] {
         auto a = as_array;
         a.push_back(nullptr);
         return a.dump();
       }()},
      {"not an object or array", "\"manifest\""},
  };
  for (const auto& c : refused) EXPECT_FALSE(parse_year_archive_manifest(c.text)) << c.name;
}

TEST(YearArchiveManifestRules, EachRuleWithItsText) {
  using M = nlohmann::ordered_json;
  const std::string receipt = "attachments/" + attachment_id(1) + "/beleg.pdf";
  const std::string other = "attachments/" + attachment_id(2) + "/zwei.pdf";
  const auto add_entry = [](M& m, const std::string& path) {
    m["entries"].push_back({{"relativePath", path}, {"plaintextSize", 10}, {"sha256", kSha}});
  };
  const struct {
    const char* name;
    std::function<void(M&)> change;
    std::string text;
  } cases[] = {
      {"as written", [](M&) {}, "ok"},
      {"no workpaper listed or listed", [](M& m) { m["entries"].push_back({{"relativePath", "reports/depreciation-workpaper.json"}, {"plaintextSize", 0}, {"sha256", kSha}}); }, "ok"},
      {"closeRunId is not looked at beyond blank", [](M& m) { m["closeRunId"] = "x"; }, "ok"},
      {"format", [](M& m) { m["format"] = "vantorine-portable-backup"; }, kInvalidClosingDataText},
      {"formatVersion 2", [](M& m) { m["formatVersion"] = 2; }, kInvalidClosingDataText},
      {"encrypted", [](M& m) { m["encrypted"] = true; }, kInvalidClosingDataText},
      {"archiveVersion 0", [](M& m) { m["archiveVersion"] = 0; }, kInvalidClosingDataText},
      {"blank display name", [](M& m) { m["tenantDisplayName"] = "   "; }, kInvalidClosingDataText},
      {"blank createdAt (no-break space)", [](M& m) { m["createdAt"] = "\xc2\xa0"; }, kInvalidClosingDataText},
      {"unsafe listed path", [&](M& m) { add_entry(m, "../x"); }, kUnsafePathText},
      {"unsupported listed path", [&](M& m) { add_entry(m, "reports/notes.json"); }, kUnsupportedPathText},
      {"repeated listed path", [&](M& m) { add_entry(m, "reports/journal.json"); }, kDuplicateEntriesText},
      {"entry over 512 MiB", [](M& m) { m["entries"][1]["plaintextSize"] = 536870913; }, kEntryTooLargeText},
      {"entry of 512 MiB", [](M& m) { m["entries"][0]["plaintextSize"] = 536870912; }, "ok"},
      {"sum over 10 GiB", [](M& m) {
         for (auto& e : m["entries"]) e["plaintextSize"] = 536870912;
         m["attachments"][0]["plaintextSize"] = 536870912;
         // 7 listed and 14 more of 512 MiB each: 10.5 GiB.
         for (int i = 10; i < 24; ++i)
           m["entries"].push_back({{"relativePath", "attachments/" + attachment_id(i) + "/x.pdf"},
                                   {"plaintextSize", 536870912}, {"sha256", kSha}});
       }, kTotalTooLargeText},
      {"journal missing", [](M& m) { m["entries"].erase(5); }, kInvalidFileListText},
      {"database missing", [](M& m) { m["entries"].erase(0); }, kInvalidFileListText},
      {"manifest listed", [&](M& m) { add_entry(m, "manifest.json"); }, kInvalidFileListText},
      {"upper-case digest", [](M& m) { m["entries"][0]["sha256"] = std::string(64, 'A'); }, kInvalidFileListText},
      {"short digest", [](M& m) { m["entries"][0]["sha256"] = std::string(63, 'a'); }, kInvalidFileListText},
      {"record blank owner", [](M& m) { m["attachments"][0]["ownerId"] = " "; }, kInvalidReceiptRecordsText},
      {"record blank media type", [](M& m) { m["attachments"][0]["mediaType"] = ""; }, kInvalidReceiptRecordsText},
      {"record size 0", [](M& m) {
         m["attachments"][0]["plaintextSize"] = 0;
         m["entries"][1]["plaintextSize"] = 0;
       }, kInvalidReceiptRecordsText},
      {"record digest in other case", [](M& m) { m["attachments"][0]["sha256"] = std::string(64, 'A'); }, kInvalidReceiptRecordsText},
      {"record path unsafe", [](M& m) { m["attachments"][0]["relativePath"] = "../beleg.pdf"; }, kInvalidReceiptRecordsText},
      {"record path outside attachments", [](M& m) { m["attachments"][0]["relativePath"] = "reports/journal.json"; }, kInvalidReceiptRecordsText},
      {"record path not listed", [&](M& m) { m["attachments"][0]["relativePath"] = other; }, kInvalidReceiptRecordsText},
      {"record size differs", [](M& m) { m["attachments"][0]["plaintextSize"] = 11; }, kInvalidReceiptRecordsText},
      {"second record for the path", [](M& m) {
         auto second = m["attachments"][0];
         second["attachmentId"] = attachment_id(9);
         m["attachments"].push_back(second);
       }, kInvalidReceiptRecordsText},
      {"receipt entry without record", [&](M& m) { add_entry(m, other); }, kIncompleteReceiptRecordsText},
      {"no receipts at all", [&](M& m) {
         m["attachments"] = M::array();
         m["entries"].erase(1);
       }, "ok"},
  };
  for (const auto& c : cases) {
    auto m = good_manifest();
    c.change(m);
    auto parsed = parse_year_archive_manifest(m.dump());
    ASSERT_TRUE(parsed) << c.name;
    EXPECT_EQ(outcome(validate_year_archive_manifest(*parsed)), c.text) << c.name;
  }
}

TEST(YearArchiveSummary, JsonKeysInOrder) {
  YearEndArchiveSummary s{"Muster AG", "fy", "2025-01-01", "2025-12-31", "run", 3, 2, "m", "a"};
  EXPECT_EQ(year_end_archive_summary_json(s).dump(),
            R"({"tenantDisplayName":"Muster AG","fiscalYearId":"fy","fiscalYearStartsOn":"2025-01-01",)"
            R"("fiscalYearEndsOn":"2025-12-31","closeRunId":"run","archiveVersion":3,"attachmentCount":2,)"
            R"("manifestSha256":"m","archiveSha256":"a"})");
}

}  // namespace
}  // namespace vt::year_archive
