// The container rules: entry names, the entry limits, the strict reading of
// the manifest and of the receipt list.
#include <gtest/gtest.h>

#include "portable_backup/attachment_records.h"
#include "portable_backup/backup_format.h"

namespace vt::backup {
namespace {

const std::string kId = "0123456789abcdefghijklmnopqrstuv";
const std::string kSha = std::string(64, 'a');

TEST(BackupFormat, EntryNames) {
  const std::string unsafe = kUnsafePathText, unsupported = kUnsupportedPathText;
  const struct {
    std::string path;
    std::string text;  // empty: passes
  } cases[] = {
      {"manifest.json", ""},
      {"snapshot.sqlite", ""},
      {"attachments.json", ""},
      {"attachments/" + kId + "/Rechnung März 2026.pdf", ""},
      {"attachments/" + kId + "/name. ", ""},
      {"attachments/" + kId + "/CON", ""},
      {"Manifest.json", unsupported},
      {"reports/x.json", unsupported},
      {"attachments/" + kId, unsupported},
      {"attachments/" + kId + "/a/b.pdf", unsupported},
      {"/manifest.json", unsafe},
      {"\\manifest.json", unsafe},
      {"attachments\\" + kId + "\\a.pdf", unsafe},
      {"attachments/" + kId + "/c:a.pdf", unsafe},
      {"attachments//a.pdf", unsafe},
      {"attachments/" + kId + "/", unsafe},
      {"attachments/./a.pdf", unsafe},
      {"attachments/../a.pdf", unsafe},
      {"attachments/" + kId + "/a?.pdf", unsafe},
      {"attachments/" + kId + "/a*.pdf", unsafe},
      {"attachments/" + kId + "/a\t.pdf", unsafe},
      {"attachments/" + kId + "/a\xC2\x85.pdf", unsafe},
      {"attachments/" + kId + "/a\x7F.pdf", unsafe},
      {"attachments/" + kId + "/a\".pdf", unsafe},
      {"attachments/" + kId + "/a<.pdf", unsafe},
      {"attachments/" + kId + "/a>.pdf", unsafe},
      {"attachments/" + kId + "/a|.pdf", unsafe},
      {"attachments/" + kId + "/März?.pdf", unsafe},
      {"attachments/" + kId + "/März:.pdf", unsafe},
      {"attachments/" + kId + "/März\\.pdf", unsafe},
      {"attachments/../März.pdf", unsafe},
      {"attachments//März.pdf", unsafe},
      {"", unsafe},
      {"attachments/" + kId + "/" + std::string(512 - 45 + 1, 'x'), unsafe},
      {"attachments/" + kId + "/" + std::string(512 - 45, 'x'), ""},
  };
  for (const auto& c : cases) {
    auto r = validate_archive_entry_path(c.path);
    if (c.text.empty())
      EXPECT_TRUE(r) << c.path << ": " << (r ? "" : r.error().text);
    else
      EXPECT_EQ(r ? std::string("passes") : r.error().text, c.text) << c.path;
  }
}

TEST(BackupFormat, EntryLimits) {
  using Entries = std::vector<std::pair<std::string, std::uint64_t>>;
  auto names = [](std::size_t n) {
    Entries e;
    for (std::size_t i = 0; i < n; ++i) e.emplace_back("attachments/" + kId + "/f" + std::to_string(i), 1);
    return e;
  };
  EXPECT_TRUE(check_manifest_entries(names(25'000), kBackupEntryLimits));
  Entries too_many = names(25'001);
  too_many[0].first = "/unsafe";  // the count is tested before any entry
  EXPECT_EQ(check_manifest_entries(too_many, kBackupEntryLimits).error().text,
            "Sicherungsdatei enthält zu viele Einträge");
  EXPECT_TRUE(check_manifest_entries({{"snapshot.sqlite", kMaxEntryBytes}}, kBackupEntryLimits));
  EXPECT_EQ(check_manifest_entries({{"snapshot.sqlite", kMaxEntryBytes + 1}}, kBackupEntryLimits).error().text,
            "Sicherungsdatei enthält einen zu grossen Eintrag snapshot.sqlite");
  Entries total;
  for (int i = 0; i < 20; ++i) total.emplace_back("attachments/" + kId + "/f" + std::to_string(i), kMaxEntryBytes);
  EXPECT_TRUE(check_manifest_entries(total, kBackupEntryLimits));  // exactly 10 GiB
  total.emplace_back("manifest.json", 1);
  EXPECT_EQ(check_manifest_entries(total, kBackupEntryLimits).error().text,
            "Sicherungsdatei überschreitet die Grössengrenze");
  EXPECT_EQ(check_manifest_entries({{"snapshot.sqlite", 1}, {"snapshot.sqlite", 2}}, kBackupEntryLimits).error().text,
            "Sicherungsdatei enthält einen doppelten Eintrag snapshot.sqlite");
  EXPECT_EQ(
      check_manifest_entries({{"snapshot.sqlite", 1}, {"snapshot.sqlite", kMaxEntryBytes + 1}}, kBackupEntryLimits)
          .error()
          .text,
      "Sicherungsdatei enthält einen zu grossen Eintrag snapshot.sqlite");
  const EntryLimits overflow{10, ~0ULL, ~0ULL};
  EXPECT_EQ(check_manifest_entries({{"snapshot.sqlite", ~0ULL}, {"manifest.json", 1}}, overflow).error().text,
            "Sicherungsdatei überschreitet die Grössengrenze");
}

std::string manifest_json(const std::string& years, const std::string& entries, const std::string& head = "") {
  return "{" + head + R"("format":"vantorine-portable-backup","formatVersion":1,"createdAt":"2026-01-01T00:00:00+00:00",)"
         R"("applicationVersion":"0.1.0","tenantId":"t","tenantDisplayName":"Muster AG","fiscalYears":)" +
         years + R"(,"entries":)" + entries + "}";
}

TEST(BackupFormat, ManifestReading) {
  const std::string year = R"({"fiscalYearId":"y","startsOn":"2026-01-01","endsOn":"2026-12-31","status":"open"})";
  const std::string digest = R"({"relativePath":"snapshot.sqlite","plaintextSize":5,"sha256":")" + kSha + R"("})";
  const std::string good = manifest_json("[" + year + "]", "[" + digest + "]");
  auto m = read_portable_backup_manifest(good + "\n");
  ASSERT_TRUE(m) << m.error().text;
  EXPECT_EQ(m->entries[0].plaintext_size, 5u);
  auto encoded = encode_portable_backup_manifest(*m);
  ASSERT_TRUE(encoded);
  EXPECT_EQ(*encoded, good);

  const std::string unreadable = "Sicherungsdatei beschädigt – das Manifest ist ungültig";
  const struct {
    std::string name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"array forms", R"(["vantorine-portable-backup",1,"c","0.1.0","t","N",[["y","2026-01-01","2026-12-31",{"closed":null}]],[["snapshot.sqlite",5,")" + kSha + R"("]]])", ""},
      {"second value", good + " {}", unreadable},
      {"trailing text", good + "x", unreadable},
      {"empty", "", unreadable},
      {"extra key", manifest_json("[]", "[]", R"("comment":"x",)"), unreadable},
      {"repeated key", manifest_json("[]", "[]", R"("format":"x",)"), unreadable},
      {"missing entries", R"({"format":"vantorine-portable-backup","formatVersion":1,"createdAt":"c","applicationVersion":"0.1.0","tenantId":"t","tenantDisplayName":"N","fiscalYears":[]})", unreadable},
      {"version 1.0", R"(["vantorine-portable-backup",1.0,"c","0.1.0","t","N",[],[]])", unreadable},
      {"version string", R"(["vantorine-portable-backup","1","c","0.1.0","t","N",[],[]])", unreadable},
      {"short array", R"(["vantorine-portable-backup",1,"c","0.1.0","t","N",[]])", unreadable},
      {"null text", R"(["vantorine-portable-backup",1,null,"0.1.0","t","N",[],[]])", unreadable},
      {"status capital", manifest_json(R"([["y","a","b","Open"]])", "[]"), unreadable},
      {"status closing", manifest_json(R"([["y","a","b","closing"]])", "[]"), unreadable},
      {"digest extra key", manifest_json("[]", R"([{"relativePath":"snapshot.sqlite","plaintextSize":5,"sha256":")" + kSha + R"(","x":1}])"), unreadable},
      {"digest without sha", manifest_json("[]", R"([{"relativePath":"snapshot.sqlite","plaintextSize":5}])"), unreadable},
      {"negative size", manifest_json("[]", R"([["snapshot.sqlite",-1,")" + kSha + R"("]])"), unreadable},
      {"fractional size", manifest_json("[]", R"([["snapshot.sqlite",1.5,")" + kSha + R"("]])"), unreadable},
      {"version 2", R"(["vantorine-portable-backup",2,"c","0.1.0","t","N",[],[]])", "Sicherungsdatei hat eine nicht unterstützte Version"},
      {"format and version wrong", R"(["Vantorine-portable-backup",2,"c","0.1.0","t","N",[],[]])", "Sicherungsdatei hat kein unterstütztes Format"},
      {"blank name", R"(["vantorine-portable-backup",1,"c","0.1.0","t","  ",[],[]])", "Sicherungsdatei enthält unvollständige Mandantendaten"},
      {"spaced tenant passes", R"(["vantorine-portable-backup",1,"c","0.1.0"," t ","N",[],[]])", ""},
      {"upper-case digest", manifest_json("[]", R"([["snapshot.sqlite",5,")" + std::string(64, 'A') + R"("],["attachments.json",2,"x"]])"), "Sicherungsdatei enthält eine ungültige Prüfsumme für snapshot.sqlite"},
  };
  for (const auto& c : cases) {
    auto r = read_portable_backup_manifest(c.bytes);
    if (c.text.empty())
      EXPECT_TRUE(r) << c.name << ": " << (r ? "" : r.error().text);
    else
      EXPECT_EQ(r ? std::string("read") : r.error().text, c.text) << c.name;
  }
}

TEST(BackupFormat, ReceiptRecords) {
  auto record = [](std::string id, std::string name, std::uint64_t size = 10, std::string media = "application/pdf",
                   std::string sha = kSha) {
    PortableAttachmentRecord r{id, PortableAttachmentOwnerKind::JournalEntry, "e", name, media, "", size, sha};
    r.relative_path = "attachments/" + id + "/" + name;
    return r;
  };
  const std::string invalid = "Sicherungsdatei beschädigt – ein Beleg ist ungültig.";
  const std::string id2 = "1123456789abcdefghijklmnopqrstuv";
  const struct {
    std::string name;
    std::vector<PortableAttachmentRecord> records;
    std::string text;
  } cases[] = {
      {"good", {record(kId, "a.pdf"), record(id2, "a.pdf")}, ""},
      {"size 0", {record(kId, "a.pdf", 0)}, invalid},
      {"size above 512 MiB", {record(kId, "a.pdf", kMaxEntryBytes + 1)}, invalid},
      {"size 512 MiB", {record(kId, "a.pdf", kMaxEntryBytes)}, ""},
      {"upper-case id", {record("A123456789abcdefghijklmnopqrstuv", "a.pdf")}, "Ein Beleg hat eine ungültige interne Kennung."},
      {"short id", {record(kId.substr(1), "a.pdf")}, "Ein Beleg hat eine ungültige interne Kennung."},
      {"colon", {record(kId, "a:b.pdf")}, "Ein Beleg hat einen unsicheren Dateinamen."},
      {"slash", {record(kId, "a/b.pdf")}, "Ein Beleg hat einen unsicheren Dateinamen."},
      {"dots", {record(kId, "..")}, "Ein Beleg hat einen unsicheren Dateinamen."},
      {"upper-case digest", {record(kId, "a.pdf", 10, "application/pdf", std::string(64, 'A'))}, invalid},
      {"media type", {record(kId, "a.jpg", 10, "image/jpg")}, invalid},
      {"order decides",
       {record(kId, "a.pdf"), record(kId, "b.pdf"), record(id2, "c.pdf", 10, "image/gif")},
       "Sicherungsdatei beschädigt – ein Beleg ist doppelt vorhanden."},
  };
  for (const auto& c : cases) {
    auto r = validate_portable_attachment_records(c.records, nullptr);
    if (c.text.empty())
      EXPECT_TRUE(r) << c.name << ": " << (r ? "" : r.error().text);
    else
      EXPECT_EQ(r ? std::string("passes") : r.error().text, c.text) << c.name;
  }
  auto changed_case = record(kId, "a.pdf");
  changed_case.relative_path = "attachments/" + kId + "/A.pdf";
  EXPECT_EQ(validate_portable_attachment_records({changed_case}, nullptr).error().text, invalid);

  const std::vector<PortableAttachmentRecord> one{record(kId, "a.pdf")};
  ManifestEntryLookup empty;
  EXPECT_EQ(validate_portable_attachment_records(one, &empty).error().text,
            "Sicherungsdatei beschädigt – ein Beleg fehlt in der Dateiliste.");
  auto lookup = manifest_entry_lookup({{one[0].relative_path, 11, kSha}});
  EXPECT_EQ(validate_portable_attachment_records(one, &lookup).error().text,
            "Sicherungsdatei beschädigt – ein Beleg stimmt nicht mit der Dateiliste überein.");

  const std::string unreadable = "Sicherungsdatei beschädigt – die Belegliste ist ungültig.";
  EXPECT_TRUE(read_portable_attachment_records(" [ ] \n"));
  EXPECT_EQ(read_portable_attachment_records("[]x").error().text, unreadable);
  auto json = encode_portable_attachment_records(one);
  ASSERT_TRUE(json);
  EXPECT_EQ(*json, R"([{"attachmentId":")" + kId +
                       R"(","ownerKind":"journal_entry","ownerId":"e","originalFileName":"a.pdf","mediaType":"application/pdf","relativePath":"attachments/)" +
                       kId + R"(/a.pdf","plaintextSize":10,"sha256":")" + kSha + R"("}])");
  EXPECT_EQ(read_portable_attachment_records(*json).value(), one);
  std::string ninth = *json;
  ninth.insert(ninth.size() - 2, R"(,"x":1)");
  EXPECT_EQ(read_portable_attachment_records(ninth).error().text, unreadable);
  std::string twice = *json;
  twice.insert(2, R"("sha256":"x",)");
  EXPECT_EQ(read_portable_attachment_records(twice).error().text, unreadable);
  EXPECT_EQ(read_portable_attachment_records(R"([[")" + kId + R"(",{"journal_entry":null},"e","a.pdf","application/pdf","attachments/)" + kId + R"(/a.pdf",10,")" + kSha + R"("]])")
                .value(),
            one);
  EXPECT_EQ(read_portable_attachment_records(R"([[")" + kId +
                                             R"(","journal_entry","e","a.pdf","application/pdf","attachments/)" + kId +
                                             R"(/a.pdf",-10,")" + kSha + R"("]])")
                .error()
                .text,
            unreadable);
}

}  // namespace
}  // namespace vt::backup
