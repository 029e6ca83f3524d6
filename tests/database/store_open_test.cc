// Opening the encrypted store: key file, connection, the refusal of an engine
// without the codec, and what bad files do (a clear error, no file changed).
#include <gtest/gtest.h>

#include <fstream>

#include "database/cipher_check.h"
#include "database/store.h"
#include "fixtures/store_fixture.h"
#include "platform/secret_protection.h"
#include "shared/files.h"

namespace vt {
namespace {

namespace fs = std::filesystem;

std::string file_digest(const fs::path& p) {
  auto bytes = read_file_bytes(p);
  if (!bytes) return "unreadable: " + bytes.error();
  return sha256_hex(ByteView{bytes->data(), bytes->size()});
}

void write_bytes(const fs::path& p, ByteView bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::string> marker_lines(const std::string& captured) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < captured.size()) {
    auto end = captured.find('\n', start);
    if (end == std::string::npos) end = captured.size();
    const std::string line = captured.substr(start, end - start);
    if (line.rfind("VANTORINE_STARTUP ", 0) == 0) lines.push_back(line.substr(18));
    start = end + 1;
  }
  return lines;
}

struct TraceSwitch {
  TraceSwitch() { ::setenv("VANTORINE_STARTUP_TRACE", "", 1); }
  ~TraceSwitch() { ::unsetenv("VANTORINE_STARTUP_TRACE"); }
};

TEST(StoreOpen, FreshDirectoryGetsKeyFileDatabaseAndMarkersInOrder) {
  testing::TempHome home;
  const auto dir = testing::test_data_dir(home) / "nested";
  TraceSwitch trace;
  ::testing::internal::CaptureStderr();
  auto store = open_encrypted_store(dir);
  const auto lines = marker_lines(::testing::internal::GetCapturedStderr());
  ASSERT_TRUE(store) << store.error().text;
  EXPECT_TRUE(fs::exists(dir / "vantorine.db"));
  EXPECT_TRUE(fs::exists(dir / "vantorine.db.key.dpapi"));
  EXPECT_EQ(store->data_dir, dir);
  EXPECT_EQ(*sql::query_int64(store->db, "PRAGMA foreign_keys"), 1);
  const std::vector<std::string> expected = {
      "START database directory preparation", "END database directory preparation", "START DPAPI key access",
      "END DPAPI key access",                 "START SQLCipher connection",         "DATABASE opened",
      "START SQLCipher configuration",        "END SQLCipher configuration",        "START SQLCipher availability check",
      "END SQLCipher availability check"};
  EXPECT_EQ(lines, expected);
}

TEST(StoreOpen, NoMarkersWithoutTheSwitch) {
  testing::TempHome home;
  ::unsetenv("VANTORINE_STARTUP_TRACE");
  ::testing::internal::CaptureStderr();
  auto store = open_encrypted_store(testing::test_data_dir(home));
  EXPECT_TRUE(marker_lines(::testing::internal::GetCapturedStderr()).empty());
  ASSERT_TRUE(store) << store.error().text;
}

TEST(StoreOpen, ExistingKeyIsUsedForANewDatabaseAndTheStoreReopens) {
  testing::TempHome home;
  const auto dir = testing::test_data_dir(home);
  {
    auto store = open_and_migrate_store(dir);
    ASSERT_TRUE(store) << store.error().text;
  }
  const auto key_digest = file_digest(dir / "vantorine.db.key.dpapi");
  {
    auto again = open_and_migrate_store(dir);
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_EQ(*sql::query_int64(again->db, "SELECT COUNT(*) FROM local_schema_migrations"), 46);
  }
  fs::remove(dir / "vantorine.db");
  auto fresh = open_and_migrate_store(dir);
  ASSERT_TRUE(fresh) << fresh.error().text;
  EXPECT_EQ(file_digest(dir / "vantorine.db.key.dpapi"), key_digest);
}

TEST(StoreOpen, DatabaseWithoutKeyFileGetsNewKeyAndFailsAtFirstReadWithoutDeletingAnything) {
  testing::TempHome home;
  const auto dir = testing::test_data_dir(home);
  { ASSERT_TRUE(open_and_migrate_store(dir)); }
  const auto db_digest = file_digest(dir / "vantorine.db");
  fs::remove(dir / "vantorine.db.key.dpapi");
  auto store = open_and_migrate_store(dir);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().text, "Lokale Datenbankmigration fehlgeschlagen: file is not a database");
  EXPECT_TRUE(fs::exists(dir / "vantorine.db.key.dpapi"));
  EXPECT_EQ(file_digest(dir / "vantorine.db"), db_digest);
}

// Each case damages one file of a working store; the start must stop with a
// clear text and leave both files as they were.
TEST(StoreOpen, BadFilesGiveAClearErrorAndChangeNothing) {
  struct Case {
    const char* name;
    std::function<void(const testing::TempHome&, const fs::path& dir)> damage;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"damaged key file",
       [](const testing::TempHome&, const fs::path& dir) {
         const std::string junk = "not a protected key";
         write_bytes(dir / "vantorine.db.key.dpapi", as_bytes(junk));
       },
       "Windows konnte den lokalen Datenbankschlüssel nicht öffnen."},
      {"empty key file",
       [](const testing::TempHome&, const fs::path& dir) { write_bytes(dir / "vantorine.db.key.dpapi", {}); },
       "Windows konnte den lokalen Datenbankschlüssel nicht öffnen."},
      {"protected key of the wrong length",
       [](const testing::TempHome&, const fs::path& dir) {
         const Bytes short_key(16, 0x41);
         auto blob = protect_with_dpapi(ByteView{short_key});
         ASSERT_TRUE(blob);
         write_bytes(dir / "vantorine.db.key.dpapi", ByteView{*blob});
       },
       "Windows konnte den lokalen Datenbankschlüssel nicht öffnen."},
      {"valid key of another store",
       [](const testing::TempHome& home, const fs::path& dir) {
         const auto other = home.root() / "other-store";
         ASSERT_TRUE(open_encrypted_store(other));
         fs::copy_file(other / "vantorine.db.key.dpapi", dir / "vantorine.db.key.dpapi",
                       fs::copy_options::overwrite_existing);
       },
       "Lokale Datenbankmigration fehlgeschlagen: file is not a database"},
      {"database file that is not a database",
       [](const testing::TempHome&, const fs::path& dir) {
         const std::string junk(8192, 'x');
         write_bytes(dir / "vantorine.db", as_bytes(junk));
       },
       "Lokale Datenbankmigration fehlgeschlagen: file is not a database"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempHome home;
    const auto dir = testing::test_data_dir(home);
    { ASSERT_TRUE(open_and_migrate_store(dir)); }
    c.damage(home, dir);
    const auto key_digest = file_digest(dir / "vantorine.db.key.dpapi");
    const auto db_digest = file_digest(dir / "vantorine.db");
    auto store = open_and_migrate_store(dir);
    ASSERT_FALSE(store);
    EXPECT_EQ(store.error().text, c.expected);
    EXPECT_EQ(file_digest(dir / "vantorine.db.key.dpapi"), key_digest);
    EXPECT_EQ(file_digest(dir / "vantorine.db"), db_digest);
  }
}

TEST(StoreOpen, KeyFileOfAnotherUserIsRefused) {
  testing::TempHome home;
  const auto dir = home.root() / "shared-data";
  { ASSERT_TRUE(open_and_migrate_store(dir)); }
  const auto key_digest = file_digest(dir / "vantorine.db.key.dpapi");
  home.switch_user("someone-else");
  auto store = open_encrypted_store(dir);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().text, "Windows konnte den lokalen Datenbankschlüssel nicht öffnen.");
  EXPECT_EQ(file_digest(dir / "vantorine.db.key.dpapi"), key_digest);
}

TEST(StoreOpen, KeyFileThatCannotBeExaminedOrReadIsNeverReplaced) {
  testing::TempHome home;
  // The key path lies below a regular file: its metadata cannot be read, and
  // that must not count as "absent".
  const auto blocker = home.root() / "plain-file";
  write_bytes(blocker, as_bytes(std::string("x")));
  auto key = load_or_create_database_key(blocker / "vantorine.db.key.dpapi");
  ASSERT_FALSE(key);
  EXPECT_EQ(key.error().text, "Not a directory");

  // A key path that exists but cannot be read as a file.
  const auto dir = testing::test_data_dir(home);
  fs::create_directories(dir / "vantorine.db.key.dpapi");
  auto store = open_encrypted_store(dir);
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().text, "Is a directory");
  EXPECT_TRUE(fs::is_directory(dir / "vantorine.db.key.dpapi"));
  EXPECT_FALSE(fs::exists(dir / "vantorine.db"));
}

TEST(StoreOpen, NewKeyFileHoldsOnlyTheProtectedKeyAndNoTemporaryFileRemains) {
  testing::TempHome home;
  const auto dir = testing::test_data_dir(home);
  ASSERT_TRUE(open_encrypted_store(dir));
  auto blob = read_file_bytes(dir / "vantorine.db.key.dpapi");
  ASSERT_TRUE(blob);
  auto raw = unprotect_with_dpapi(ByteView{*blob});
  ASSERT_TRUE(raw);
  EXPECT_EQ(raw->size(), 32u);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
  EXPECT_EQ(entries, 2u);
}

TEST(StoreOpen, DataDirectoryThatCannotBeCreated) {
  testing::TempHome home;
  const auto blocker = home.root() / "plain-file";
  write_bytes(blocker, as_bytes(std::string("x")));
  auto store = open_encrypted_store(blocker / "data");
  ASSERT_FALSE(store);
  EXPECT_EQ(store.error().text, "Lokaler Datenordner konnte nicht erstellt werden: Not a directory");
}

TEST(CipherCheck, AnswersOfTheVersionQuery) {
  struct Case {
    const char* name;
    CipherVersionAnswer answer;
    std::optional<std::string> expected_error;
  };
  using Inner = std::optional<std::optional<std::string>>;
  const std::vector<Case> cases = {
      {"engine without codec answers no row", Inner{}, "SQLCipher ist nicht verfügbar: Query returned no rows"},
      {"failing query", std::unexpected(sql::Error{1, "no such pragma"}),
       "SQLCipher ist nicht verfügbar: no such pragma"},
      {"value that is not text", Inner{std::optional<std::string>{}},
       "SQLCipher ist nicht verfügbar: Invalid column type"},
      {"blank version", Inner{std::optional<std::string>{" \t "}},
       "SQLCipher ist nicht verfügbar; die Desktop-App startet nicht mit unverschlüsseltem SQLite."},
      {"empty version", Inner{std::optional<std::string>{""}},
       "SQLCipher ist nicht verfügbar; die Desktop-App startet nicht mit unverschlüsseltem SQLite."},
      {"real version", Inner{std::optional<std::string>{"4.5.5 community"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = judge_cipher_version(c.answer);
    if (c.expected_error) {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().text, *c.expected_error);
    } else {
      EXPECT_TRUE(r);
    }
  }
}

TEST(CipherCheck, BundledEngineHasTheCodec) {
  auto db = sql::Connection::open_memory();
  ASSERT_TRUE(db);
  EXPECT_TRUE(check_cipher_available(*db));
}

}  // namespace
}  // namespace vt
