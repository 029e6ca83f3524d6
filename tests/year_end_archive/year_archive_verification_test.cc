// The verification of a year archive against every kind of damage, from one
// good archive: each row its exact text, the file only read, and no check
// copy of the database left in the temporary folder. Then the report entry
// read back from a verified archive.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include <nlohmann/json.hpp>

#include "archive_test_support.h"
#include "fixtures/temp_home.h"
#include "year_end_archive/year_archive_verification.h"
#include "year_end_archive/year_archive_writer.h"

namespace vt::year_archive {
namespace {

using namespace testing;
using M = nlohmann::ordered_json;

std::string text_of(const Outcome<YearEndArchiveSummary>& r) { return r ? "verified" : r.error().text; }

class YearArchiveVerificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.emplace(tmp_dir_.path());
    input_ = sample_input(3);
    good_ = dir_.path() / "good.vtarchive";
    auto written = write_year_archive(input_, good_, nullptr, "op");
    ASSERT_TRUE(written) << written.error().text;
    good_bytes_ = read_bytes(good_);
  }
  std::filesystem::path file(const std::string& name) const { return dir_.path() / (name + ".vtarchive"); }
  std::string receipt(std::size_t i) const { return input_.attachments[i].record.relative_path; }
  std::filesystem::path with_bytes(const std::string& name, const Bytes& bytes) const {
    write_bytes(file(name), bytes);
    return file(name);
  }
  std::filesystem::path with_manifest(const std::string& name, std::string_view manifest) const {
    return edited_copy(good_, file(name), [&](zip_t* za) { put_entry(za, "manifest.json", manifest); });
  }
  std::filesystem::path with_manifest_change(const std::string& name, const std::function<void(M&)>& change) const {
    return rebuilt_copy(good_, file(name), {}, change);
  }
  std::string good_manifest() const {
    const Bytes b = entry_bytes(good_, "manifest.json");
    return std::string(b.begin(), b.end());
  }

  vt::testing::TempDir tmp_dir_;  // the temporary folder of the checks: nothing may stay in it
  vt::testing::TempDir dir_;
  std::optional<ScopedTmpdir> tmp_;
  YearArchiveWriteInput input_;
  std::filesystem::path good_;
  Bytes good_bytes_;
};

TEST_F(YearArchiveVerificationTest, DamagedArchivesAreRefused) {
  const std::string manifest = good_manifest();
  const std::string big_receipt = "attachments/" + attachment_id(90) + "/gross.pdf";
  // A central directory declaring sizes its data does not hold.
  const auto declared = [](std::vector<std::uint32_t> sizes) {
    std::vector<RawEntry> entries;
    for (std::size_t i = 0; i < sizes.size(); ++i)
      entries.push_back({"attachments/" + attachment_id(static_cast<int>(100 + i)) + "/teil.pdf", empty_deflate_stream(),
                         8, 0, sizes[i]});
    return raw_zip(entries);
  };
  const auto zip_of = [](int n) {
    std::vector<RawEntry> entries;
    for (int i = 0; i < n; ++i) entries.push_back({"attachments/" + attachment_id(i) + "/leer.pdf", {}, 0, 0, 0});
    return raw_zip(entries);
  };
  // The stored bytes of a receipt changed without the CRC.
  Bytes stale = good_bytes_;
  {
    const auto h = find_headers(stale, receipt(1));
    const std::size_t data = h.local + 30 + get_u16(stale, h.local + 26) + get_u16(stale, h.local + 28);
    stale[data + 3] ^= 0x55;
  }
  // Edits of one entry's local and central headers alike.
  const auto patched = [&](const std::string& name, const std::function<void(Bytes&, std::size_t, std::size_t)>& f) {
    Bytes b = good_bytes_;
    const auto h = find_headers(b, name);
    f(b, h.local, h.central);
    return b;
  };
  const auto declare = [](std::uint32_t delta_sign, std::uint32_t delta) {
    return [=](Bytes& b, std::size_t local, std::size_t central) {
      const std::uint32_t size = get_u32(b, local + 22);
      const std::uint32_t changed = delta_sign ? size + delta : size - delta;
      put_u32(b, local + 22, changed);
      put_u32(b, central + 24, changed);
    };
  };
  // Two receipts under one name: the third receipt's name made the second's.
  Bytes repeated = good_bytes_;
  {
    const std::string second = receipt(1);
    const auto third = find_headers(repeated, receipt(2));
    ASSERT_EQ(second.size(), receipt(2).size());
    std::copy(second.begin(), second.end(), repeated.begin() + static_cast<std::ptrdiff_t>(third.local + 30));
    std::copy(second.begin(), second.end(), repeated.begin() + static_cast<std::ptrdiff_t>(third.central + 46));
  }
  const auto padded = [&](std::size_t size) {
    std::string m = manifest;
    m.resize(size, ' ');
    return m;
  };
  const auto as_array = [&](std::size_t values) {
    M array = M::array();
    const M object = M::parse(manifest);
    for (const auto& [k, v] : object.items()) array.push_back(v);
    array.erase(array.begin() + static_cast<std::ptrdiff_t>(values), array.end());
    return array.dump();
  };
  const auto database_of = [&](const std::vector<std::string>& tables) { return database_with_tables(tables); };
  // The header of the database's second page (a table's root) overwritten.
  Bytes corrupt = input_.database;
  ASSERT_GT(corrupt.size(), 2 * 4096u);
  for (std::size_t i = 4096; i < 4096 + 8; ++i) corrupt[i] = 0xff;

  mkfifo(file("fifo").c_str(), 0600);
  std::filesystem::create_directory(file("ordner"));

  const struct {
    const char* name;
    std::filesystem::path path;
    std::string text;
    std::string tenant = "tenant-a";
    std::string year = "fy-2025";
    std::int64_t version = 1;
  } cases[] = {
      {"the good archive", good_, "verified"},
      {"missing file", file("fehlt"), kCannotOpenText},
      {"FIFO", file("fifo"), kCannotOpenText},
      {"directory", file("ordner"), kCannotOpenText},
      {"empty file", with_bytes("leer", {}), kNotAZipText},
      {"truncated", with_bytes("gekuerzt", Bytes(good_bytes_.begin(), good_bytes_.begin() + static_cast<std::ptrdiff_t>(good_bytes_.size() / 2))), kNotAZipText},
      {"25,000 entries", with_bytes("viele", zip_of(25'000)), missing_entry_text("manifest.json")},
      {"25,001 entries", with_bytes("zuviele", zip_of(25'001)), kTooManyEntriesText},
      {"encrypted entry", with_bytes("verschluesselt", patched(receipt(0), [](Bytes& b, std::size_t l, std::size_t c) {
         put_u16(b, l + 6, get_u16(b, l + 6) | 1);
         put_u16(b, c + 8, get_u16(b, c + 8) | 1);
       })), kInvalidEntryText},
      {"unknown method", with_bytes("methode", patched(receipt(0), [](Bytes& b, std::size_t l, std::size_t c) {
         put_u16(b, l + 8, 14);
         put_u16(b, c + 10, 14);
       })), kInvalidEntryText},
      {"bzip2, which libzip reads", with_bytes("bzip2", patched(receipt(0), [](Bytes& b, std::size_t l, std::size_t c) {
         put_u16(b, l + 8, 12);
         put_u16(b, c + 10, 12);
       })), kInvalidEntryText},
      {"directory entry", edited_copy(good_, file("verzeichnis"), [](zip_t* za) { ASSERT_GE(zip_dir_add(za, "reports", 0), 0); }), kUnsupportedEntryText},
      {"symbolic link", edited_copy(good_, file("link"), [&](zip_t* za) {
         put_entry(za, "attachments/" + attachment_id(70) + "/link.pdf", "good.vtarchive");
         ASSERT_EQ(zip_file_set_external_attributes(za, entry_index(za, "attachments/" + attachment_id(70) + "/link.pdf"), 0,
                                                    ZIP_OPSYS_UNIX, 0120777u << 16), 0);
       }), kUnsupportedEntryText},
      {"declared 512 MiB", with_bytes("512", declared({536'870'912})), missing_entry_text("manifest.json")},
      {"declared 512 MiB + 1", with_bytes("512plus", declared({536'870'913})), kEntryTooLargeText},
      {"declared 10 GiB in all", with_bytes("10g", declared(std::vector<std::uint32_t>(20, 536'870'912))), missing_entry_text("manifest.json")},
      {"declared 10 GiB + 1", with_bytes("10gplus", [&] {
         auto sizes = std::vector<std::uint32_t>(20, 536'870'912);
         sizes.push_back(1);
         return declared(sizes);
       }()), kTotalTooLargeText},
      {"unsafe name", edited_copy(good_, file("unsicher"), [](zip_t* za) { put_entry(za, "attachments/../x.pdf", "x"); }), kUnsafePathText},
      {"unsupported name", edited_copy(good_, file("unbekannt"), [](zip_t* za) { put_entry(za, "reports/Journal.json", "[]"); }), kUnsupportedPathText},
      {"repeated name", with_bytes("doppelt", repeated), kDuplicateEntriesText},
      {"no manifest", edited_copy(good_, file("ohne"), [](zip_t* za) { zip_delete(za, entry_index(za, "manifest.json")); }), missing_entry_text("manifest.json")},
      {"manifest of 16 MiB", with_manifest("m16", padded(16'777'216)), "verified"},
      {"manifest of 16 MiB + 1", with_manifest("m16plus", padded(16'777'217)), kManifestTooLargeText},
      {"manifest with an extra key", with_manifest_change("extra", [](M& m) { m["x"] = 1; }), kManifestInvalidText},
      {"manifest with a repeated key", with_manifest("wiederholt", manifest.substr(0, manifest.size() - 1) + ",\"closeRunId\":\"run-1\"}"), kManifestInvalidText},
      {"manifest with a byte-order mark", with_manifest("bom", "\xef\xbb\xbf" + manifest), kManifestInvalidText},
      {"formatVersion 1.0", with_manifest_change("v10", [](M& m) { m["formatVersion"] = 1.0; }), kManifestInvalidText},
      {"formatVersion \"1\"", with_manifest_change("vtext", [](M& m) { m["formatVersion"] = "1"; }), kManifestInvalidText},
      {"manifest of 13 values", with_manifest("dreizehn", as_array(13)), kManifestInvalidText},
      {"manifest of 14 values", with_manifest("vierzehn", as_array(14)), "verified"},
      {"rule 1: format", with_manifest_change("r1", [](M& m) { m["encrypted"] = true; }), kInvalidClosingDataText},
      {"rule 2: listed paths", with_manifest_change("r2", [](M& m) { m["entries"].push_back(m["entries"][0]); }), kDuplicateEntriesText},
      {"rule 3: listed size", with_manifest_change("r3", [](M& m) { m["entries"][0]["plaintextSize"] = 536870913; }), kEntryTooLargeText},
      {"rule 4: file list", with_manifest_change("r4", [](M& m) { m["entries"].erase(m["entries"].size() - 1); }), kInvalidFileListText},
      {"rule 5: receipt records", with_manifest_change("r5", [](M& m) { m["attachments"][0]["ownerId"] = ""; }), kInvalidReceiptRecordsText},
      {"rule 6: receipt records", with_manifest_change("r6", [](M& m) { m["attachments"].erase(2); }), kIncompleteReceiptRecordsText},
      {"another tenant", good_, kOtherCloseText, "tenant-b"},
      {"another year", good_, kOtherCloseText, "tenant-a", "fy-2024"},
      {"another version", good_, kOtherCloseText, "tenant-a", "fy-2025", 2},
      {"the ids untrimmed", good_, kOtherCloseText, " tenant-a"},
      {"another close run", with_manifest_change("lauf", [](M& m) { m["closeRunId"] = "run-2"; }), "verified"},
      {"an entry extra", edited_copy(good_, file("zusaetzlich"), [](zip_t* za) { put_entry(za, "attachments/" + attachment_id(71) + "/x.pdf", "x"); }), kListingMismatchText},
      {"an entry missing", edited_copy(good_, file("fehlend"), [&](zip_t* za) { zip_delete(za, entry_index(za, receipt(1))); }), kListingMismatchText},
      {"one byte changed, CRC updated", edited_copy(good_, file("crc"), [&](zip_t* za) {
         Bytes b = input_.attachments[1].bytes;
         b[100] ^= 1;
         put_entry(za, receipt(1), ByteView(b));
       }), digest_mismatch_text(receipt(1))},
      {"two changed: the first listed is named", edited_copy(good_, file("zwei"), [&](zip_t* za) {
         put_entry(za, "reports/account-ledgers.json", "[]");
         Bytes b = input_.attachments[2].bytes;
         b[0] ^= 1;
         put_entry(za, receipt(2), ByteView(b));
       }), digest_mismatch_text(receipt(2))},
      {"one byte changed, CRC stale", with_bytes("alt", stale), kUnreadableEntryText},
      {"deflate bomb: the manifest inflates past its size", with_bytes("bombe", patched("manifest.json", declare(0, 1))), kEntrySizeText},
      {"a receipt inflates past its size", with_bytes("bombe2", patched(receipt(0), declare(0, 100))), kEntrySizeText},
      {"a receipt ends before its size", with_bytes("kurz", patched(receipt(0), declare(1, 100))), kEntrySizeText},
      {"empty archive.sqlite", rebuilt_copy(good_, file("db-leer"), {{"archive.sqlite", {}}}), kNoDatabaseText},
      {"archive.sqlite no database", rebuilt_copy(good_, file("db-text"), {{"archive.sqlite", text_bytes("keine Datenbank, nur Text")}}), kDatabaseInvalidText},
      {"archive.sqlite corrupt", rebuilt_copy(good_, file("db-kaputt"), {{"archive.sqlite", corrupt}}), kDatabaseDamagedText},
      // The entries are read side by side and the database checked as soon
      // as it is there: a failing entry is still named before the database.
      {"archive.sqlite corrupt and a receipt changed: the receipt is named",
       edited_copy(rebuilt_copy(good_, file("db-kaputt2"), {{"archive.sqlite", corrupt}}), file("db-kaputt-beleg"),
                   [&](zip_t* za) {
                     Bytes b = input_.attachments[2].bytes;
                     b[0] ^= 1;
                     put_entry(za, receipt(2), ByteView(b));
                   }),
       digest_mismatch_text(receipt(2))},
      {"archive.sqlite with a session table", rebuilt_copy(good_, file("db-session"), {{"archive.sqlite", database_of({"fiscal_year", "local_user_Session"})}}), kDatabaseSecurityDataText},
      {"archive.sqlite with WBS connection keys", rebuilt_copy(good_, file("db-wbs"), {{"archive.sqlite", database_of({"local_wbs_connection_keys"})}}), kDatabaseSecurityDataText},
      {"archive.sqlite with attachment key envelopes", rebuilt_copy(good_, file("db-keys"), {{"archive.sqlite", database_of({"local_attachment_key_envelopes"})}}), kDatabaseSecurityDataText},
      {"archive.sqlite without a table", rebuilt_copy(good_, file("db-ohne"), {{"archive.sqlite", database_of({})}}), kDatabaseSecurityDataText},
  };
  for (const auto& c : cases) {
    const auto before = std::filesystem::exists(c.path) && std::filesystem::is_regular_file(c.path) ? read_bytes(c.path) : Bytes{};
    EXPECT_EQ(text_of(verify_year_archive(c.path, c.tenant, c.year, c.version)), c.text) << c.name;
    if (!before.empty()) {
      EXPECT_EQ(read_bytes(c.path), before) << c.name;
    }
    EXPECT_TRUE(names_in(tmp_dir_.path()).empty()) << c.name;
  }
  EXPECT_EQ(read_bytes(good_), good_bytes_);
}

TEST_F(YearArchiveVerificationTest, TheSummaryOfAGoodArchive) {
  auto s = verify_year_archive(good_, "tenant-a", "fy-2025", 1);
  ASSERT_TRUE(s) << s.error().text;
  EXPECT_EQ(s->attachment_count, 3u);
  EXPECT_EQ(s->manifest_sha256, sha256_hex(as_bytes(good_manifest())));
  EXPECT_EQ(s->archive_sha256, sha256_hex(ByteView(good_bytes_)));
  EXPECT_EQ(s->close_run_id, "run-1");
}

TEST_F(YearArchiveVerificationTest, AReportEntryReadBack) {
  auto journal = read_archived_depreciation_workpaper(good_, "tenant-a", "fy-2025", 1, "reports/journal.json");
  ASSERT_TRUE(journal) << journal.error().text;
  EXPECT_EQ(*journal, input_.report_files.at("reports/journal.json"));
  auto workpaper =
      read_archived_depreciation_workpaper(good_, "tenant-a", "fy-2025", 1, "reports/depreciation-workpaper.json");
  ASSERT_TRUE(workpaper);
  EXPECT_EQ(*workpaper, input_.report_files.at("reports/depreciation-workpaper.json"));

  const auto text = [](const Outcome<Bytes>& r) { return r ? std::string("read") : r.error().text; };
  // The report path is tested before the file is touched.
  for (const char* path : {"archive.sqlite", "manifest.json", "reports/Journal.json", "journal"})
    EXPECT_EQ(text(read_archived_depreciation_workpaper(file("fehlt"), "tenant-a", "fy-2025", 1, path)),
              kUnknownReportText)
        << path;
  EXPECT_EQ(text(read_archived_depreciation_workpaper(file("fehlt"), "tenant-a", "fy-2025", 1, "reports/journal.json")),
            kCannotOpenText);
  EXPECT_EQ(text(read_archived_depreciation_workpaper(good_, "tenant-a", "fy-2025", 2, "reports/journal.json")),
            kOtherCloseText);
  // An older archive without the workpaper: that report is missing, the
  // others read.
  auto input = sample_input(1);
  input.report_files.erase("reports/depreciation-workpaper.json");
  const auto older = dir_.path() / "aelter.vtarchive";
  ASSERT_TRUE(write_year_archive(input, older, nullptr, "op"));
  EXPECT_EQ(text(read_archived_depreciation_workpaper(older, "tenant-a", "fy-2025", 1,
                                                      "reports/depreciation-workpaper.json")),
            missing_entry_text("reports/depreciation-workpaper.json"));
  EXPECT_EQ(text(read_archived_depreciation_workpaper(older, "tenant-a", "fy-2025", 1, "reports/balance-sheet.json")),
            "read");
  EXPECT_TRUE(names_in(tmp_dir_.path()).empty());
}

// The file replaced between the verification and the reopen: the entry read
// is compared with the manifest just verified, not taken as it comes.
TEST_F(YearArchiveVerificationTest, AReportOfAFileReplacedAfterItsVerificationIsRefused) {
  auto manifest = parse_year_archive_manifest(good_manifest());
  ASSERT_TRUE(manifest);
  const auto swapped = edited_copy(good_, dir_.path() / "anders.vtarchive",
                                   [](zip_t* za) { put_entry(za, "reports/journal.json", "[1]"); });
  const auto text = [](const Outcome<Bytes>& r) { return r ? std::string(r->begin(), r->end()) : r.error().text; };
  EXPECT_EQ(text(read_listed_report_entry(good_, manifest->entries, "reports/trial-balance.json")),
            R"([{"accountId":"a-1","number":"1000"}])");
  EXPECT_EQ(text(read_listed_report_entry(swapped, manifest->entries, "reports/journal.json")),
            digest_mismatch_text("reports/journal.json"));
  EXPECT_EQ(text(read_listed_report_entry(dir_.path() / "weg.vtarchive", manifest->entries, "reports/journal.json")),
            kCannotOpenText);
}

// The peak resident size of this process in KiB (VmHWM), or -1.
long peak_resident_kib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmHWM:")) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

// A small archive whose database entry inflates to 256 MiB of zeros, its
// manifest made consistent: refused as no database, and the check never
// holds the entry in memory (it streams into the check file piece by piece).
// Measured in a child whose peak is reset first.
TEST_F(YearArchiveVerificationTest, AnInflatingDatabaseEntryIsCheckedWithoutHoldingIt) {
  const auto forged = [&] {
    Bytes zeros(256u << 20, 0);
    return rebuilt_copy(good_, file("zeros"), {{"archive.sqlite", std::move(zeros)}});
  }();
  ASSERT_LT(std::filesystem::file_size(forged), 2u << 20);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long before = peak_resident_kib();
    auto r = verify_year_archive(forged, "tenant-a", "fy-2025", 1);
    const long grown = peak_resident_kib() - before;
    const bool refused = !r && r.error().text == kDatabaseInvalidText;
    ::_exit(before < 0 ? 3 : !refused ? 2 : grown >= 100 * 1024 ? 1 : 0);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "not refused as an invalid database";
  EXPECT_NE(WEXITSTATUS(status), 1) << "the entry was held in memory";
  EXPECT_NE(WEXITSTATUS(status), 3) << "no peak to read";
  EXPECT_TRUE(names_in(tmp_dir_.path()).empty());
}

}  // namespace
}  // namespace vt::year_archive
