// The backup writer end to end on a real store: what the file holds, byte by
// byte where the format fixes it, the events, the refusals and what is left
// on disk after them.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>

#include "fixtures/backup_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "portable_backup/backup_verification.h"
#include "portable_backup/backup_writer.h"
#include "portable_backup/snapshot_tables.h"

namespace vt::backup {
namespace {

using vt::testing::BackupStore;
using vt::testing::receipt_bytes;

class RecordingApp final : public AppHandle {
 public:
  void emit(std::string_view event, const nlohmann::ordered_json& payload) override {
    events.push_back({std::string(event), payload});
  }
  FileDialogResult file_dialog(const FileDialogRequest&) override { return FileDialogResult::cancelled(); }
  bool open_url(std::string_view) override { return false; }
  std::vector<std::pair<std::string, nlohmann::ordered_json>> events;
};

Bytes read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::uint16_t u16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8)); }
std::uint32_t u32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at] | (b[at + 1] << 8) | (b[at + 2] << 16)) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// One central-directory record as written.
struct CentralRecord {
  std::string name;
  std::uint16_t version_made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t time = 0;
  std::uint16_t date = 0;
  std::uint32_t external = 0;
  std::uint16_t local_flags = 0;
};

std::vector<CentralRecord> central_directory(const Bytes& file) {
  std::size_t eocd = file.size() - 22;
  while (eocd > 0 && u32(file, eocd) != 0x06054b50) --eocd;
  std::size_t at = u32(file, eocd + 16);
  const std::size_t count = u16(file, eocd + 10);
  std::vector<CentralRecord> out;
  for (std::size_t i = 0; i < count; ++i) {
    EXPECT_EQ(u32(file, at), 0x02014b50u);
    CentralRecord r;
    r.version_made_by = u16(file, at + 4);
    r.flags = u16(file, at + 8);
    r.method = u16(file, at + 10);
    r.time = u16(file, at + 12);
    r.date = u16(file, at + 14);
    const std::size_t name_len = u16(file, at + 28), extra_len = u16(file, at + 30), comment_len = u16(file, at + 32);
    r.external = u32(file, at + 38);
    const std::size_t local = u32(file, at + 42);
    r.local_flags = u16(file, local + 6);
    EXPECT_EQ(u16(file, local + 10), r.time);
    EXPECT_EQ(u16(file, local + 12), r.date);
    r.name.assign(reinterpret_cast<const char*>(file.data() + at + 46), name_len);
    out.push_back(r);
    at += 46 + name_len + extra_len + comment_len;
  }
  return out;
}

std::string entry_text(const std::filesystem::path& file, const std::string& name) {
  int error = 0;
  zip_t* za = zip_open(file.c_str(), ZIP_RDONLY, &error);
  EXPECT_NE(za, nullptr);
  if (!za) return {};
  zip_stat_t st;
  zip_stat(za, name.c_str(), 0, &st);
  std::string out(st.size, '\0');
  zip_file_t* f = zip_fopen(za, name.c_str(), 0);
  EXPECT_NE(f, nullptr);
  if (f) {
    zip_fread(f, out.data(), out.size());
    zip_fclose(f);
  }
  zip_discard(za);
  return out;
}

std::vector<std::string> leftovers(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BackupWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fixture_.emplace(vt::testing::open_fresh_store(home_));
    auto& f = *fixture_;
    f.add_tenant("tenant-a", "Müller & Söhne AG");
    f.add_fiscal_year("tenant-a", "fy-a-2026", "2026-01-01", "2026-12-31");
    f.add_fiscal_year("tenant-a", "fy-a-2025", "2025-01-01", "2025-12-31", "closed");
    f.add_entry("tenant-a", "entry-a1", "fy-a-2026");
    f.add_entry("tenant-a", "entry-a2", "fy-a-2026", "draft");
    f.add_document("tenant-a", "doc-a1", "fy-a-2026");
    f.add_tenant("tenant-b", "Andere GmbH");
    f.add_fiscal_year("tenant-b", "fy-b-2026", "2026-01-01", "2026-12-31");
    f.add_entry("tenant-b", "entry-b1", "fy-b-2026");
    f.exec("UPDATE local_accounting_journal_entries SET description = 'SENTINEL-OTHER-TENANT' WHERE id = 'entry-b1'");
    f.add_stored_sign_in("tenant-a", "SENTINEL-SIGN-IN-TOKEN");
  }
  BackupStore& store() { return *fixture_; }
  std::filesystem::path target(const std::string& name = "Sicherung.vtbackup") const { return out_.path() / name; }

  Outcome<PortableBackupExportSummary> write(const std::filesystem::path& to) {
    return write_portable_backup(store().store(), store().config(), " tenant-a ", to, {&app_, "op-1"});
  }

  vt::testing::TempHome home_;
  vt::testing::TempDir out_;
  std::optional<BackupStore> fixture_;
  RecordingApp app_;
};

TEST_F(BackupWriterTest, TenantWithoutReceiptsGivesThreeEntriesAndFourEvents) {
  auto summary = write(target());
  ASSERT_TRUE(summary) << summary.error().text;
  EXPECT_EQ(summary->tenant_display_name, "Müller & Söhne AG");
  ASSERT_EQ(summary->fiscal_years.size(), 2u);
  EXPECT_EQ(summary->fiscal_years[0].fiscal_year_id, "fy-a-2025");
  EXPECT_EQ(summary->journal_entry_count, 2u);
  EXPECT_EQ(summary->draft_count, 1u);
  EXPECT_EQ(summary->creditor_document_count, 1u);
  EXPECT_EQ(summary->attachment_count, 0u);

  const Bytes file = read_all(target());
  auto records = central_directory(file);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].name, "snapshot.sqlite");
  EXPECT_EQ(records[1].name, "attachments.json");
  EXPECT_EQ(records[2].name, "manifest.json");
  EXPECT_EQ(entry_text(target(), "attachments.json"), "[]");
  const std::string manifest = entry_text(target(), "manifest.json");
  EXPECT_TRUE(manifest.starts_with(R"({"format":"vantorine-portable-backup","formatVersion":1,"createdAt":")"))
      << manifest;
  EXPECT_NE(manifest.find(R"(","applicationVersion":"0.1.0","tenantId":"tenant-a","tenantDisplayName":"Müller & Söhne AG","fiscalYears":[{"fiscalYearId":"fy-a-2025","startsOn":"2025-01-01","endsOn":"2025-12-31","status":"closed"},)"),
            std::string::npos)
      << manifest;
  EXPECT_NE(manifest.find(R"("entries":[{"relativePath":"attachments.json","plaintextSize":2,"sha256":"4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945"},{"relativePath":"snapshot.sqlite")"),
            std::string::npos)
      << manifest;
  EXPECT_EQ(summary->estimated_plaintext_bytes,
            manifest.size() + 2 + entry_text(target(), "snapshot.sqlite").size());

  ASSERT_EQ(app_.events.size(), 4u);
  const char* phases[] = {"prepare", "attachments", "verify", "complete"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(app_.events[i].first, "portable-backup-progress");
    EXPECT_EQ(app_.events[i].second["phase"], phases[i]);
    EXPECT_EQ(app_.events[i].second["operationId"], "op-1");
    EXPECT_EQ(app_.events[i].second["totalItems"], 0);
  }
  EXPECT_EQ(app_.events[0].second.dump(),
            R"({"operationId":"op-1","phase":"prepare","completedItems":0,"totalItems":0,"completedBytes":0,"totalBytes":0,"message":"Lokale Daten werden für die Sicherung vorbereitet."})");
  EXPECT_EQ(leftovers(out_.path()), std::vector<std::string>{"Sicherung.vtbackup"});
}

TEST_F(BackupWriterTest, ReceiptsAreWrittenInNameOrderWithFixedEntryOptions) {
  auto& f = store();
  const Bytes b1 = receipt_bytes(70'000, 'a'), b2 = receipt_bytes(10, 'b'), b3 = receipt_bytes(1'000, 'c');
  f.add_journal_receipt("tenant-a", "entry-a1", "Rechnung März.pdf", b1);
  f.add_creditor_receipt("tenant-a", "doc-a1", "beleg.pdf", b2);
  f.add_journal_receipt("tenant-a", "entry-a2", "zahlung.pdf", b3);
  auto summary = write(target());
  ASSERT_TRUE(summary) << summary.error().text;
  EXPECT_EQ(summary->attachment_count, 3u);

  const Bytes file = read_all(target());
  auto records = central_directory(file);
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0].name, "snapshot.sqlite");
  EXPECT_EQ(records[1].name, "attachments.json");
  for (std::size_t i = 3; i < 5; ++i) EXPECT_LT(records[i - 1].name, records[i].name);
  EXPECT_EQ(records[5].name, "manifest.json");
  for (const auto& r : records) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.method, 8);
    EXPECT_EQ(r.date, 0x0021);
    EXPECT_EQ(r.time, 0x0000);
    EXPECT_EQ(r.version_made_by >> 8, 3);  // Unix
    EXPECT_EQ(r.external, 0100644u << 16);
    const bool non_ascii = r.name.find("März") != std::string::npos;
    EXPECT_EQ((r.flags & 0x0800) != 0, non_ascii);
    EXPECT_EQ((r.local_flags & 0x0800) != 0, non_ascii);
  }

  std::vector<std::uint64_t> completed;
  std::vector<std::uint64_t> bytes;
  for (const auto& [name, payload] : app_.events)
    if (payload["phase"] == "attachments") {
      completed.push_back(payload["completedItems"]);
      bytes.push_back(payload["completedBytes"]);
      EXPECT_EQ(payload["totalItems"], 3);
      EXPECT_EQ(payload["totalBytes"], 71'010);
    }
  EXPECT_EQ(completed, (std::vector<std::uint64_t>{0, 1, 2, 3}));
  EXPECT_EQ(bytes.back(), 71'010u);
  EXPECT_EQ(app_.events.back().second["phase"], "complete");
}

TEST_F(BackupWriterTest, SnapshotHoldsOnlyTheTenantsPortableRows) {
  store().add_journal_receipt("tenant-a", "entry-a1", "beleg.pdf", receipt_bytes(100));
  ASSERT_TRUE(write(target()));
  const std::string snapshot = entry_text(target(), "snapshot.sqlite");
  EXPECT_EQ(snapshot.find("SENTINEL-OTHER-TENANT"), std::string::npos);
  EXPECT_EQ(snapshot.find("SENTINEL-SIGN-IN-TOKEN"), std::string::npos);
  EXPECT_EQ(snapshot.find("tenant-b"), std::string::npos);
}

TEST_F(BackupWriterTest, SafetyBackupEqualsTheUserBackupButForItsTime) {
  store().add_journal_receipt("tenant-a", "entry-a1", "beleg.pdf", receipt_bytes(5'000));
  ASSERT_TRUE(write(target("a.vtbackup")));
  const auto events = app_.events.size();
  ASSERT_TRUE(write_migration_safety_backup(store().store(), store().config(), "tenant-a", target("b.vtbackup")));
  EXPECT_EQ(app_.events.size(), events);
  for (const char* entry : {"snapshot.sqlite", "attachments.json"})
    EXPECT_EQ(entry_text(target("a.vtbackup"), entry), entry_text(target("b.vtbackup"), entry)) << entry;
  auto strip_time = [](std::string m) {
    auto at = m.find("\"createdAt\":\"");
    auto end = m.find('"', at + 13);
    return m.erase(at, end - at);
  };
  EXPECT_EQ(strip_time(entry_text(target("a.vtbackup"), "manifest.json")),
            strip_time(entry_text(target("b.vtbackup"), "manifest.json")));
}

// A year whose close waits for its archive is backed up as it stands: the
// manifest names it open, the snapshot keeps its status, and the file checks.
TEST_F(BackupWriterTest, AYearWaitingForItsArchiveIsBackedUp) {
  store().exec("UPDATE local_tenant_fiscal_years SET status = 'closing' WHERE fiscal_year_id = 'fy-a-2025'");
  auto summary = write(target());
  ASSERT_TRUE(summary) << summary.error().text;
  ASSERT_EQ(summary->fiscal_years.size(), 2u);
  EXPECT_EQ(summary->fiscal_years[0].fiscal_year_id, "fy-a-2025");
  EXPECT_EQ(summary->fiscal_years[0].status, FiscalYearStatus::Open);
  EXPECT_NE(entry_text(target(), "manifest.json")
                .find(R"({"fiscalYearId":"fy-a-2025","startsOn":"2025-01-01","endsOn":"2025-12-31","status":"open"})"),
            std::string::npos);
  auto checked = verify_portable_backup_file(target(), "tenant-a");
  ASSERT_TRUE(checked) << checked.error().text;
  EXPECT_EQ(checked->fiscal_years[0].status, FiscalYearStatus::Open);
}

TEST_F(BackupWriterTest, RefusalsLeaveNoFilesBehind) {
  struct Case {
    std::string name;
    std::function<void(BackupStore&)> prepare;
    std::filesystem::path to;
    std::string text;
    std::size_t events;
  };
  std::filesystem::create_directory(out_.path() / "folder.vtbackup");
  const std::vector<Case> cases = {
      {"relative path", {}, "Sicherung.vtbackup", "Bitte einen Speicherort mit der Endung .vtbackup wählen.", 0},
      {"no extension", {}, target("Sicherung"), "Bitte einen Speicherort mit der Endung .vtbackup wählen.", 0},
      {"only the extension", {}, target(".vtbackup"), "Bitte einen Speicherort mit der Endung .vtbackup wählen.", 0},
      {"existing target", {}, out_.path() / "folder.vtbackup", "Bitte einen neuen Sicherungsnamen wählen.", 0},
      {"missing folder", {}, out_.path() / "nowhere" / "x.vtbackup",
       "Der gewählte Sicherungsordner ist nicht verfügbar.", 0},
      {"receipt not ready",
       [](BackupStore& s) { s.add_journal_receipt("tenant-a", "entry-a1", "x.pdf", receipt_bytes(10), "staged"); },
       target(), "Ein lokaler Beleg ist noch nicht vollständig gespeichert.", 1},
      {"blank display name",
       [](BackupStore& s) { s.exec("UPDATE local_tenant_profiles SET display_name = '  ' WHERE tenant_id = 'tenant-a'"); },
       target(), "Sicherungsdatei enthält unvollständige Mandantendaten", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    vt::testing::TempHome home;
    BackupStore s(vt::testing::open_fresh_store(home));
    s.add_tenant("tenant-a", "Müller & Söhne AG");
    s.add_fiscal_year("tenant-a", "fy-a-2025", "2025-01-01", "2025-12-31", "closed");
    s.add_entry("tenant-a", "entry-a1", "fy-a-2025");
    if (c.prepare) c.prepare(s);
    RecordingApp app;
    auto r = write_portable_backup(s.store(), s.config(), "tenant-a", c.to, {&app, "op"});
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, c.text);
    EXPECT_EQ(app.events.size(), c.events);
    EXPECT_EQ(leftovers(out_.path()), std::vector<std::string>{"folder.vtbackup"});
    EXPECT_FALSE(sql::query_int64(s.db(), "SELECT COUNT(*) FROM pragma_database_list WHERE name = 'portable_snapshot'")
                     .value_or(1));
  }
  auto blank = write_portable_backup(store().store(), store().config(), " \t", target(), {&app_, "op"});
  EXPECT_EQ(blank.error().text, "Der Mandant für die Sicherung fehlt.");
}

TEST(SnapshotTables, ClassesEqualTheFinalSchemasTables) {
  vt::testing::TempHome home;
  auto store = vt::testing::open_fresh_store(home);
  auto tables = list_snapshot_tables(store.db);
  ASSERT_TRUE(tables);
  std::vector<std::string> classified;
  for (auto name : classified_snapshot_tables()) classified.emplace_back(name);
  std::sort(classified.begin(), classified.end());
  EXPECT_EQ(*tables, classified);
  EXPECT_EQ(classified.size(), 71u);
}

}  // namespace
}  // namespace vt::backup
