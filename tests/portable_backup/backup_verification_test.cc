// The verification of a written backup against tampering: changed receipts
// with an updated and with a stale CRC, an extra entry, a directory entry,
// too many entries, another tenant's file; and no check file left behind.
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>

#include "fixtures/backup_store.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "portable_backup/backup_verification.h"
#include "portable_backup/backup_writer.h"

namespace vt::backup {
namespace {

using vt::testing::BackupStore;

Bytes read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_all_bytes(const std::filesystem::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// Edits a copy of the archive with libzip (which writes correct CRCs).
std::filesystem::path edited(const std::filesystem::path& from, const std::filesystem::path& to,
                             const std::function<void(zip_t*)>& edit) {
  std::filesystem::copy_file(from, to);
  int error = 0;
  zip_t* za = zip_open(to.c_str(), 0, &error);
  EXPECT_NE(za, nullptr);
  edit(za);
  EXPECT_EQ(zip_close(za), 0);
  return to;
}

void replace_entry(zip_t* za, const std::string& name, const std::string& content) {
  static std::vector<std::string> keep;  // libzip reads the buffer at zip_close
  keep.push_back(content);
  zip_source_t* src = zip_source_buffer(za, keep.back().data(), keep.back().size(), 0);
  ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0);
}

std::vector<std::string> preflight_files() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
    if (e.path().filename().string().starts_with("vantorine-vtbackup-preflight-"))
      names.push_back(e.path().filename().string());
  return names;
}

class BackupVerificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_.emplace(vt::testing::open_fresh_store(home_));
    auto& s = *store_;
    for (const char* t : {"tenant-a", "tenant-b"}) {
      s.add_tenant(t, std::string("Mandant ") + t);
      s.add_fiscal_year(t, std::string("fy-") + t, "2026-01-01", "2026-12-31");
      s.add_entry(t, std::string("entry-") + t, std::string("fy-") + t);
    }
    receipt_a_ = s.add_journal_receipt("tenant-a", "entry-tenant-a", "a.pdf", vt::testing::receipt_bytes(5'000, 'a'));
    s.add_journal_receipt("tenant-a", "entry-tenant-a", "b.pdf", vt::testing::receipt_bytes(5'000, 'b'));
    good_ = dir_.path() / "good.vtbackup";
    auto written = write_migration_safety_backup(s.store(), s.config(), "tenant-a", good_);
    ASSERT_TRUE(written) << written.error().text;
    other_ = dir_.path() / "other.vtbackup";
    ASSERT_TRUE(write_migration_safety_backup(s.store(), s.config(), "tenant-b", other_));
  }
  std::string receipt_path(const std::string& id, const std::string& name) const {
    return "attachments/" + id + "/" + name;
  }

  vt::testing::TempHome home_;
  vt::testing::TempDir dir_;
  std::optional<BackupStore> store_;
  std::string receipt_a_;
  std::filesystem::path good_, other_;
};

TEST_F(BackupVerificationTest, TamperedFilesAreRefused) {
  const std::string a = receipt_path(receipt_a_, "a.pdf");
  // A temporary folder of this test alone, so that other checks running at the
  // same time cannot add or remove check files in it.
  const auto tmp = dir_.path() / "tmp";
  std::filesystem::create_directory(tmp);
  const char* saved = std::getenv("TMPDIR");
  const std::string saved_text = saved ? saved : "";
  ::setenv("TMPDIR", tmp.c_str(), 1);
  struct Restore {
    bool had;
    std::string text;
    ~Restore() {
      if (had) ::setenv("TMPDIR", text.c_str(), 1);
      else ::unsetenv("TMPDIR");
    }
  } restore{saved != nullptr, saved_text};
  const auto before = preflight_files();
  ASSERT_TRUE(before.empty());
  // The stored bytes of receipt a changed without updating the CRC.
  auto stale = dir_.path() / "stale.vtbackup";
  {
    Bytes bytes = read_all(good_);
    const std::string needle = a;
    auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
    ASSERT_NE(at, bytes.end());
    const std::size_t header = static_cast<std::size_t>(at - bytes.begin()) - 30;
    const std::size_t data = header + 30 + needle.size() + (bytes[header + 28] | (bytes[header + 29] << 8));
    bytes[data + 10] ^= 0x55;
    write_all_bytes(stale, bytes);
  }
  const struct {
    std::string name;
    std::filesystem::path file;
    std::string tenant;
    std::string text;
  } cases[] = {
      {"receipt changed, CRC updated",
       edited(good_, dir_.path() / "crc.vtbackup", [&](zip_t* za) { replace_entry(za, a, std::string(5'000, 'x')); }),
       "tenant-a", "Sicherungsdatei beschädigt – Prüfsumme für " + a + " stimmt nicht"},
      {"receipt changed, CRC stale", stale, "tenant-a",
       "Sicherungsdatei beschädigt – ein Eintrag konnte nicht gelesen werden."},
      {"extra entry",
       edited(good_, dir_.path() / "extra.vtbackup",
              [&](zip_t* za) { replace_entry(za, receipt_path(receipt_a_, "extra.pdf"), "x"); }),
       "tenant-a", "Sicherungsdatei beschädigt – die Dateiliste stimmt nicht mit dem Archiv überein."},
      {"directory entry",
       edited(good_, dir_.path() / "dir.vtbackup", [&](zip_t* za) { zip_dir_add(za, "attachments", 0); }),
       "tenant-a", "Sicherungsdatei enthält einen nicht unterstützten Archiv-Eintrag."},
      {"no manifest",
       edited(good_, dir_.path() / "nomanifest.vtbackup",
              [&](zip_t* za) { zip_delete(za, static_cast<zip_uint64_t>(zip_name_locate(za, "manifest.json", 0))); }),
       "tenant-a", "Sicherungsdatei beschädigt – manifest.json fehlt."},
      {"another tenant's file", other_, "tenant-a", "Die Sicherung enthält Daten eines anderen Mandanten."},
      {"blank tenant", good_, " ", "Der Mandant für die Sicherungsprüfung fehlt."},
      {"missing file", dir_.path() / "missing.vtbackup", "tenant-a", "Die Sicherungsdatei konnte nicht geöffnet werden."},
  };
  for (const auto& c : cases) {
    auto r = verify_portable_backup_file(c.file, c.tenant);
    EXPECT_EQ(r ? std::string("verified") : r.error().text, c.text) << c.name;
  }
  EXPECT_TRUE(verify_portable_backup_file(good_, " tenant-a "));
  EXPECT_EQ(preflight_files(), before);
  auto info = read_portable_backup_creation_info(stale);
  ASSERT_TRUE(info) << info.error().text;
  EXPECT_EQ(info->application_version, "0.1.0");
}

// Entries are read side by side: whichever reader reaches a damaged entry
// first, the check fails as reading them in turn would, on the first read
// failure in listing order, and on a digest only once every entry was read,
// naming the first in manifest order.
TEST_F(BackupVerificationTest, AmongManyEntriesTheFailureInTurnIsNamed) {
  auto& s = *store_;
  for (int i = 0; i < 12; ++i)
    s.add_journal_receipt("tenant-a", "entry-tenant-a", "r" + std::to_string(i) + ".pdf",
                          vt::testing::receipt_bytes(5'000 + static_cast<std::size_t>(i), static_cast<std::uint8_t>('c' + i)));
  const auto many = dir_.path() / "many.vtbackup";
  ASSERT_TRUE(write_migration_safety_backup(s.store(), s.config(), "tenant-a", many));
  std::vector<std::string> receipts;
  {
    auto archive = BackupArchive::open(many);
    ASSERT_TRUE(archive);
    auto listing = read_backup_listing(archive->get(), kBackupEntryLimits);
    ASSERT_TRUE(listing);
    for (const auto& [name, size] : *listing)
      if (name.starts_with("attachments/")) receipts.push_back(name);
  }
  ASSERT_EQ(receipts.size(), 14u);
  // The stored bytes of an entry changed without updating its CRC.
  const auto stale = [&](const std::filesystem::path& from, const std::string& name, const std::filesystem::path& to) {
    Bytes bytes = read_all(from);
    auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
    EXPECT_NE(at, bytes.end());
    const std::size_t header = static_cast<std::size_t>(at - bytes.begin()) - 30;
    const std::size_t data = header + 30 + name.size() + (bytes[header + 28] | (bytes[header + 29] << 8));
    bytes[data + 10] ^= 0x55;
    write_all_bytes(to, bytes);
    return to;
  };
  const auto changed = [&](const std::string& a, const std::string& b, const std::filesystem::path& to) {
    return edited(many, to, [&](zip_t* za) {
      replace_entry(za, a, std::string(5'000, 'x'));
      if (!b.empty()) replace_entry(za, b, std::string(5'000, 'y'));
    });
  };
  const auto digest_text = [](const std::string& name) {
    return "Sicherungsdatei beschädigt – Prüfsumme für " + name + " stimmt nicht";
  };
  const std::string unreadable = "Sicherungsdatei beschädigt – ein Eintrag konnte nicht gelesen werden.";
  const struct {
    std::string name;
    std::filesystem::path file;
    std::string text;
  } cases[] = {
      {"two digests", changed(receipts[3], receipts[11], dir_.path() / "two.vtbackup"), digest_text(receipts[3])},
      {"two digests, the later first written", changed(receipts[12], receipts[1], dir_.path() / "two-b.vtbackup"),
       digest_text(receipts[1])},
      {"a digest before a read failure",
       stale(changed(receipts[0], "", dir_.path() / "digest.vtbackup"), receipts[13], dir_.path() / "both.vtbackup"),
       unreadable},
      {"the last entry unreadable", stale(many, receipts[13], dir_.path() / "last.vtbackup"), unreadable},
  };
  for (const auto& c : cases) {
    auto r = verify_portable_backup_file(c.file, "tenant-a");
    EXPECT_EQ(r ? std::string("verified") : r.error().text, c.text) << c.name;
  }
  auto good = verify_portable_backup_file(many, "tenant-a");
  ASSERT_TRUE(good) << good.error().text;
  EXPECT_EQ(good->attachment_count, 14u);
}

// Entries are read only when stored or deflated and not encrypted, though the
// zip reader could open others; the content of these is unchanged.
TEST_F(BackupVerificationTest, EntriesOfOtherMethodsOrEncryptedAreRefused) {
  const std::string a = receipt_path(receipt_a_, "a.pdf");
  const struct {
    const char* name;
    bool written_by_this_libzip;
    std::function<int(zip_t*, zip_uint64_t)> edit;
  } cases[] = {
      {"bzip2", zip_compression_method_supported(ZIP_CM_BZIP2, 1) != 0,
       [](zip_t* za, zip_uint64_t i) { return zip_set_file_compression(za, i, ZIP_CM_BZIP2, 0); }},
      {"aes", zip_encryption_method_supported(ZIP_EM_AES_256, 1) != 0,
       [](zip_t* za, zip_uint64_t i) { return zip_file_set_encryption(za, i, ZIP_EM_AES_256, "geheim"); }},
  };
  int checked = 0;
  for (const auto& c : cases) {
    if (!c.written_by_this_libzip) continue;
    auto file = edited(good_, dir_.path() / (std::string(c.name) + ".vtbackup"), [&](zip_t* za) {
      EXPECT_EQ(c.edit(za, static_cast<zip_uint64_t>(zip_name_locate(za, a.c_str(), 0))), 0);
    });
    auto r = verify_portable_backup_file(file, "tenant-a");
    EXPECT_EQ(r ? std::string("verified") : r.error().text,
              "Sicherungsdatei beschädigt – ein Archiv-Eintrag ist ungültig.")
        << c.name;
    ++checked;
  }
  if (checked == 0) GTEST_SKIP() << "this libzip writes neither bzip2 nor AES entries";
}

using PlainEntries = std::vector<std::pair<std::string, std::string>>;

// A zip of the entries (name, content), entry i stored or deflated as asked.
void write_plain_zip(const std::filesystem::path& path, const PlainEntries& entries,
                     const std::function<zip_int32_t(std::size_t)>& method) {
  int error = 0;
  zip_t* za = zip_open(path.c_str(), ZIP_CREATE, &error);
  ASSERT_NE(za, nullptr);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [name, content] = entries[i];
    zip_source_t* src = zip_source_buffer(za, content.data(), content.size(), 0);
    ASSERT_GE(zip_file_add(za, name.c_str(), src, 0), 0);
    ASSERT_EQ(zip_set_file_compression(za, i, method(i), 6), 0);
  }
  ASSERT_EQ(zip_close(za), 0);
}

TEST(BackupListing, TooManyEntriesAreRefusedBeforeAnyIsOpened) {
  vt::testing::TempDir dir;
  const auto path = dir.path() / "many.vtbackup";
  PlainEntries entries;
  for (int i = 0; i < 25'001; ++i) entries.emplace_back("attachments/x/" + std::to_string(i), "");
  write_plain_zip(path, entries, [](std::size_t) { return ZIP_CM_STORE; });
  EXPECT_EQ(verify_portable_backup_file(path, "t").error().text, "Sicherungsdatei enthält zu viele Einträge.");
}

// A central directory too large for libzip's first read of the file's end is
// read entry by entry in small pieces, and every entry's local header on its
// own: names, sizes and contents come out whole however the records fall on
// the pieces, with or without the local headers compared on opening.
TEST(BackupListing, ALargeCentralDirectoryIsReadWhole) {
  vt::testing::TempDir dir;
  const auto path = dir.path() / "large.vtbackup";
  PlainEntries entries;
  for (int i = 0; i < 3'000; ++i) {
    const std::string name = "attachments/" + std::to_string(i) + "/" + std::string(1 + i % 97, 'n') + ".pdf";
    std::string content(static_cast<std::size_t>(i % 700), static_cast<char>('a' + i % 26));
    content += std::to_string(i);
    entries.emplace_back(name, std::move(content));
  }
  write_plain_zip(path, entries, [](std::size_t i) { return i % 2 ? ZIP_CM_STORE : ZIP_CM_DEFLATE; });

  for (auto consistency : {BackupArchive::Consistency::Checked, BackupArchive::Consistency::Plain}) {
    auto archive = BackupArchive::open(path, consistency);
    ASSERT_TRUE(archive) << archive.error().text;
    auto listing = read_backup_listing(archive->get(), kBackupEntryLimits);
    ASSERT_TRUE(listing) << listing.error().text;
    ASSERT_EQ(listing->size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
      ASSERT_EQ((*listing)[i].first, entries[i].first);
      ASSERT_EQ((*listing)[i].second, entries[i].second.size());
    }
    std::uint64_t total = 0;
    for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{1'499}, std::size_t{2'998}, std::size_t{2'999}}) {
      auto hashed = hash_backup_entry(archive->get(), entries[i].first, true, total);
      ASSERT_TRUE(hashed) << hashed.error().text;
      EXPECT_EQ(std::string(hashed->bytes.begin(), hashed->bytes.end()), entries[i].second);
      EXPECT_EQ(hashed->sha256, sha256_hex(entries[i].second));
    }
  }
}

}  // namespace
}  // namespace vt::backup
