#include "portable_backup/restore_state_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "fixtures/temp_home.h"
#include "shared/files.h"

namespace vt::backup {
namespace {

namespace fs = std::filesystem;

const std::string kAct = "0b7e1c52-3d4f-4a61-9b8c-2f1e0d3c4b5a";
const std::string kStage = ".vantorine-portable-restore-stage-6f1d2c3b-4a59-4e87-a6b5-c4d3e2f1a0b9";
const std::string kRecovery = ".vantorine-portable-restore-recovery-0b7e1c52-3d4f-4a61-9b8c-2f1e0d3c4b5a";

PendingPortableRestore sample() {
  return {"vantorine-portable-backup", 1, kAct, "tenant-1", kStage, kRecovery, "2026-01-31T12:34:56.789Z"};
}

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path& p, std::string_view s) {
  std::ofstream out(p, std::ios::binary);
  out << s;
}

// The marker as written, with one part of it replaced.
std::string marker_with(std::string_view from, std::string_view to) {
  std::string s = pending_restore_marker_json(sample());
  const auto at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return s.replace(at, from.size(), to);
}

TEST(RestoreMarker, WrittenCompactlyInKeyOrder) {
  EXPECT_EQ(pending_restore_marker_json(sample()),
            R"({"format":"vantorine-portable-backup","formatVersion":1,"activationId":")" + kAct +
                R"(","tenantId":"tenant-1","stagingDirectoryName":")" + kStage + R"(","recoveryDirectoryName":")" +
                kRecovery + R"(","createdAt":"2026-01-31T12:34:56.789Z"})");
}

TEST(RestoreMarker, WriteThenReadGivesTheRecordAndNoTemporaryFile) {
  testing::TempDir dir;
  const auto path = dir.path() / kPendingRestoreMarkerName;
  ASSERT_TRUE(write_pending_restore_marker(path, sample()));
  EXPECT_EQ(*read_pending_restore_marker(path), sample());
  EXPECT_EQ(text_of(path), pending_restore_marker_json(sample()));
  struct stat st{};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(RestoreMarker, WriteWithoutItsFolderCreatesNothing) {
  testing::TempDir dir;
  auto written = write_pending_restore_marker(dir.path() / "missing" / kPendingRestoreMarkerName, sample());
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().text, kRestoreMarkerUnavailableText);
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
  write_text(dir.path() / "file", "x");
  EXPECT_EQ(write_pending_restore_marker(dir.path() / "file" / kPendingRestoreMarkerName, sample()).error().text,
            kRestoreMarkerUnavailableText);
}

TEST(RestoreMarker, ReaderTable) {
  const std::string good = pending_restore_marker_json(sample());
  const std::string array_form = "[\"vantorine-portable-backup\",1,\"" + kAct + "\",\"tenant-1\",\"" + kStage +
                                 "\",\"" + kRecovery + "\",\"2026-01-31T12:34:56.789Z\"]";
  const std::string reordered = "{\"createdAt\":\"2026-01-31T12:34:56.789Z\",\"tenantId\":\"tenant-1\","
                                "\"recoveryDirectoryName\":\"" + kRecovery + "\",\"format\":\"vantorine-portable-backup\","
                                "\"stagingDirectoryName\":\"" + kStage + "\",\"activationId\":\"" + kAct +
                                "\",\"formatVersion\":1}";
  struct Case {
    std::string name;
    std::string bytes;
    bool valid;
  };
  const std::string upper_act = "0B7E1C52-3D4F-4A61-9B8C-2F1E0D3C4B5A";
  const std::vector<Case> cases = {
      {"as written", good, true},
      {"keys in another order", reordered, true},
      {"array form", array_form, true},
      {"line break after", good + "\n", true},
      {"white space around", " \t\r\n" + good + " \n", true},
      {"offset and lower-case t", marker_with("2026-01-31T12:34:56.789Z", "2026-01-31t12:34:56+01:00"), true},
      {"space separator, no fraction, lower z", marker_with("2026-01-31T12:34:56.789Z", "2026-01-31 12:34:56z"), true},
      {"tenant with surrounding spaces", marker_with("\"tenant-1\"", "\"  tenant-1 \""), true},
      {"eighth key", marker_with("{", "{\"extra\":1,"), false},
      {"repeated key", marker_with("{", "{\"format\":\"vantorine-portable-backup\","), false},
      {"createdAt missing", marker_with(",\"createdAt\":\"2026-01-31T12:34:56.789Z\"", ""), false},
      {"formatVersion 2", marker_with("\"formatVersion\":1", "\"formatVersion\":2"), false},
      {"formatVersion 1.0", marker_with("\"formatVersion\":1", "\"formatVersion\":1.0"), false},
      {"formatVersion as text", marker_with("\"formatVersion\":1", "\"formatVersion\":\"1\""), false},
      {"formatVersion negative", marker_with("\"formatVersion\":1", "\"formatVersion\":-1"), false},
      {"format in other case", marker_with("vantorine-portable-backup", "Vantorine-Portable-Backup"), false},
      {"second object after", good + good, false},
      {"byte-order mark", "\xEF\xBB\xBF" + good, false},
      {"array of six", "[\"vantorine-portable-backup\",1]", false},
      {"not an object", "\"x\"", false},
      {"tenant only spaces", marker_with("\"tenant-1\"", "\"   \""), false},
      {"tenant as number", marker_with("\"tenant-1\"", "7"), false},
      {"activation id upper case", marker_with("\"activationId\":\"" + kAct, "\"activationId\":\"" + upper_act), false},
      {"activation id with braces", marker_with("\"activationId\":\"" + kAct, "\"activationId\":\"{" + kAct + "}"), false},
      {"activation id without hyphens",
       marker_with("\"activationId\":\"" + kAct, "\"activationId\":\"0b7e1c523d4f4a619b8c2f1e0d3c4b5a"), false},
      {"staging name with the recovery prefix",
       marker_with("\"stagingDirectoryName\":\"" + kStage, "\"stagingDirectoryName\":\"" + kRecovery), false},
      {"staging name upper-case uuid",
       marker_with(kStage, ".vantorine-portable-restore-stage-6F1D2C3B-4A59-4E87-A6B5-C4D3E2F1A0B9"), false},
      {"recovery name with a slash",
       marker_with(kRecovery, "../.vantorine-portable-restore-recovery-0b7e1c52-3d4f-4a61-9b8c-2f1e0d3c4b5a"), false},
      {"createdAt without seconds", marker_with("2026-01-31T12:34:56.789Z", "2026-01-31T12:34Z"), false},
      {"createdAt without offset", marker_with("2026-01-31T12:34:56.789Z", "2026-01-31T12:34:56"), false},
      {"createdAt impossible day", marker_with("2026-01-31T12:34:56.789Z", "2026-02-30T12:34:56Z"), false},
  };
  for (const auto& c : cases) {
    auto read = parse_pending_restore_marker(c.bytes);
    EXPECT_EQ(read.has_value(), c.valid) << c.name;
    if (!c.valid && !read) {
      EXPECT_EQ(read.error().text, kRestoreMarkerInvalidText) << c.name;
    }
  }
  auto spaced = parse_pending_restore_marker(marker_with("\"tenant-1\"", "\"  tenant-1 \""));
  ASSERT_TRUE(spaced);
  EXPECT_EQ(spaced->tenant_id, "  tenant-1 ") << "kept as stored";
}

TEST(RestoreMarker, FolderOrLinkAtTheMarkerPathIsInvalid) {
  testing::TempDir dir;
  const auto path = dir.path() / kPendingRestoreMarkerName;
  fs::create_directory(path);
  EXPECT_EQ(read_pending_restore_marker(path).error().text, kRestoreMarkerInvalidText);
  fs::remove(path);
  write_text(dir.path() / "real.json", pending_restore_marker_json(sample()));
  fs::create_symlink(dir.path() / "real.json", path);
  EXPECT_EQ(read_pending_restore_marker(path).error().text, kRestoreMarkerInvalidText);
  EXPECT_EQ(read_pending_restore_marker(dir.path() / "absent.json").error().text, kRestoreMarkerUnreadableText);
}

TEST(RestoreMarker, DirectoryNameRule) {
  EXPECT_TRUE(validate_restore_directory_name(kStage, kRestoreStagePrefix));
  EXPECT_TRUE(validate_restore_directory_name(kRecovery, kRestoreRecoveryPrefix));
  for (const std::string& bad : {kRecovery, std::string(kRestoreStagePrefix), kStage + "x",
                                std::string(kRestoreStagePrefix) + "urn:uuid:6f1d2c3b-4a59-4e87-a6b5-c4d3e2f1a0b9"}) {
    EXPECT_EQ(validate_restore_directory_name(bad, kRestoreStagePrefix).error().text, kRestoreMarkerInvalidText) << bad;
  }
}

TEST(RestoreFailureNote, FirstNoteOfAnActivationIsKept) {
  testing::TempDir dir;
  const auto marker_path = dir.path() / kPendingRestoreMarkerName;
  write_restore_failure_note(sample(), marker_path, "Erste Meldung.");
  write_restore_failure_note(sample(), marker_path, "Zweite Meldung.");
  const auto note = dir.path() / (".vantorine-portable-restore-failed-" + kAct + ".json");
  const std::string text = text_of(note);
  EXPECT_TRUE(text.starts_with("{\"activationId\":\"" + kAct + "\",\"tenantId\":\"tenant-1\",\"createdAt\":\"")) << text;
  EXPECT_TRUE(text.ends_with("Z\",\"message\":\"Erste Meldung.\"}")) << text;
  // A note without a folder to go to is silently not written.
  write_restore_failure_note(sample(), "marker.json", "x");
}

}  // namespace
}  // namespace vt::backup
