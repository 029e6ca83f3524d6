// The year archive writer: the file it writes read back byte by byte, its
// events, the input and target it refuses before any file exists, a target
// that exists or appears while the file is verified, the limits that only
// the verification sees, and an archive killed at each of its crash points.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <zip.h>

#include <random>

#include <nlohmann/json.hpp>

#include "archive_test_support.h"
#include "fixtures/crash_harness.h"
#include "fixtures/temp_home.h"
#include "portable_backup/backup_files.h"
#include "portable_backup/backup_zip.h"
#include "shared/crash_point.h"
#include "shared/plaintext_temporaries.h"
#include "year_end_archive/year_archive_verification.h"
#include "year_end_archive/year_archive_writer.h"

namespace vt::year_archive {
namespace {

using namespace testing;

std::string text_of(const Outcome<YearEndArchiveSummary>& r) { return r ? "written" : r.error().text; }

class YearArchiveWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { tmp_.emplace(dir_.path()); }
  std::filesystem::path target(const std::string& name = "Jahresarchiv-2025-v1.vtarchive") const {
    return out_.path() / name;
  }

  vt::testing::TempDir dir_;  // the temporary folder of the checks
  vt::testing::TempDir out_;  // the target folder
  std::optional<ScopedTmpdir> tmp_;
};

TEST_F(YearArchiveWriterTest, TheWrittenFileByteByByte) {
  auto input = sample_input(2);
  // A receipt with a name that is not ASCII, written before the others: the
  // receipts keep the order of the input.
  input.attachments.insert(input.attachments.begin(), receipt(9, "Quittung Zürich.pdf", text_bytes("%PDF-1.7 Quittung")));
  RecordingApp app;
  auto summary = write_year_archive(input, target(), &app, "op-1");
  ASSERT_TRUE(summary) << summary.error().text;
  EXPECT_EQ(names_in(out_.path()), std::vector<std::string>{"Jahresarchiv-2025-v1.vtarchive"});
  EXPECT_TRUE(names_in(dir_.path()).empty());

  const Bytes file = read_bytes(target());
  std::vector<std::string> written;
  const std::vector<std::string> expected_order{"archive.sqlite",
                                                "reports/account-ledgers.json",
                                                "reports/balance-sheet.json",
                                                "reports/depreciation-workpaper.json",
                                                "reports/income-statement.json",
                                                "reports/journal.json",
                                                "reports/trial-balance.json",
                                                input.attachments[0].record.relative_path,
                                                input.attachments[1].record.relative_path,
                                                input.attachments[2].record.relative_path,
                                                "manifest.json"};
  // Local headers in file order, then the central directory.
  std::size_t at = 0;
  while (get_u32(file, at) == 0x04034b50u) {
    const std::size_t name_length = get_u16(file, at + 26);
    const std::string name(file.begin() + static_cast<std::ptrdiff_t>(at + 30),
                           file.begin() + static_cast<std::ptrdiff_t>(at + 30 + name_length));
    written.push_back(name);
    SCOPED_TRACE(name);
    const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::uint16_t flags = get_u16(file, at + 6);
    EXPECT_EQ((flags & 0x0800) != 0, !ascii);  // the UTF-8 flag only for a name that needs it
    EXPECT_EQ(flags & 0x0001, 0);              // not encrypted
    EXPECT_EQ(get_u16(file, at + 8), 8);       // Deflate
    EXPECT_EQ(get_u16(file, at + 10), 0x0000); // 00:00:00
    EXPECT_EQ(get_u16(file, at + 12), 0x0021); // 1980-01-01
    const auto offsets = find_headers(file, name);
    EXPECT_EQ(offsets.local, at);
    EXPECT_EQ(get_u32(file, offsets.central + 38), 0100644u << 16);
    EXPECT_EQ(file[offsets.central + 5], 3);  // made on a Unix host
    // No ZIP64 record of its own in the entry's extra fields.
    const std::size_t extra_at = at + 30 + name_length;
    for (std::size_t e = extra_at; e + 4 <= extra_at + get_u16(file, at + 28); e += 4 + get_u16(file, e + 2))
      EXPECT_NE(get_u16(file, e), 0x0001);
    const std::size_t data_size = (flags & 0x0008) ? get_u32(file, offsets.central + 20) : get_u32(file, at + 18);
    at = extra_at + get_u16(file, at + 28) + data_size;
    if (flags & 0x0008) at += get_u32(file, at) == 0x08074b50u ? 16 : 12;
  }
  EXPECT_EQ(written, expected_order);
  for (const auto& [path, bytes] : input.report_files) EXPECT_EQ(entry_bytes(target(), path), bytes) << path;
  for (const auto& r : input.attachments) EXPECT_EQ(entry_bytes(target(), r.record.relative_path), r.bytes);
  EXPECT_EQ(entry_bytes(target(), "archive.sqlite"), input.database);

  const Bytes manifest_bytes = entry_bytes(target(), "manifest.json");
  const std::string manifest_text(manifest_bytes.begin(), manifest_bytes.end());
  auto manifest = parse_year_archive_manifest(manifest_text);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(*encode_year_archive_manifest(*manifest), manifest_text);  // compact, keys in order
  EXPECT_EQ(manifest_text.find('\n'), std::string::npos);
  EXPECT_EQ(manifest_text.find("\": "), std::string::npos);
  EXPECT_TRUE(manifest_text.starts_with(R"({"format":"vantorine-year-archive","formatVersion":1,"encrypted":false,)"
                                        R"("createdAt":")"));
  EXPECT_TRUE(manifest->created_at.ends_with("+00:00")) << manifest->created_at;
  EXPECT_EQ(manifest->application_version, "0.1.0");
  EXPECT_EQ(manifest->tenant_id, "tenant-a");
  EXPECT_EQ(manifest->close_run_id, "run-1");
  std::vector<std::string> listed;
  for (const auto& e : manifest->entries) listed.push_back(e.relative_path);
  auto sorted = expected_order;
  sorted.pop_back();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(listed, sorted);
  for (const auto& e : manifest->entries) {
    const Bytes content = entry_bytes(target(), e.relative_path);
    EXPECT_EQ(e.plaintext_size, content.size());
    EXPECT_EQ(e.sha256, sha256_hex(ByteView(content)));
  }
  ASSERT_EQ(manifest->attachments.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(manifest->attachments[i], input.attachments[i].record);

  EXPECT_EQ(summary->tenant_display_name, "Muster AG");
  EXPECT_EQ(summary->fiscal_year_id, "fy-2025");
  EXPECT_EQ(summary->fiscal_year_starts_on, "2025-01-01");
  EXPECT_EQ(summary->fiscal_year_ends_on, "2025-12-31");
  EXPECT_EQ(summary->close_run_id, "run-1");
  EXPECT_EQ(summary->archive_version, 1);
  EXPECT_EQ(summary->attachment_count, 3u);
  EXPECT_EQ(summary->manifest_sha256, sha256_hex(ByteView(manifest_bytes)));
  EXPECT_EQ(summary->archive_sha256, sha256_hex(ByteView(file)));
  auto again = verify_year_archive(target(), "tenant-a", "fy-2025", 1);
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(*again, *summary);
}

// The same entries written by the writer's own deflating and deflated ahead
// give the same file, byte for byte, and the same digests.
TEST_F(YearArchiveWriterTest, EntriesDeflatedAheadGiveTheSameFile) {
  std::mt19937_64 rng(7);
  std::vector<std::pair<std::string, Bytes>> contents;
  contents.emplace_back("reports/balance-sheet.json", Bytes{});
  contents.emplace_back("reports/income-statement.json", text_bytes("{"));
  std::string rows = "[";
  for (int i = 0; i < 120'000; ++i)
    rows += R"({"entryId":"e-)" + std::to_string(rng() % 100'000) + R"(","amountMinor":)" + std::to_string(rng() % 9'999) + "},";
  rows += "{}]";
  contents.emplace_back("reports/journal.json", text_bytes(rows));
  Bytes noise(3u << 20);  // deflates to more than it holds
  for (auto& b : noise) b = static_cast<std::uint8_t>(rng());
  contents.emplace_back("reports/trial-balance.json", noise);
  Bytes runs(5u << 20, 0x20);  // one long run of one byte
  contents.emplace_back("reports/account-ledgers.json", runs);

  const auto write = [&](const std::filesystem::path& path, bool ahead) {
    auto file = backup::create_exclusive_file(path);
    EXPECT_TRUE(file);
    auto zip = backup::BackupZipWriter::start(file->get(), kYearArchiveZipFormat);
    EXPECT_TRUE(zip);
    std::vector<std::shared_ptr<backup::DeflatedEntry>> jobs;
    for (const auto& [name, bytes] : contents) {
      if (!ahead) {
        EXPECT_TRUE(zip->add_bytes_entry(name, bytes));
        continue;
      }
      jobs.push_back(backup::DeflatedEntry::start(bytes));
      EXPECT_TRUE(zip->add_deflated_entry(name, jobs.back()));
    }
    EXPECT_TRUE(zip->add_manifest_entry([](const auto&) -> Outcome<std::string> { return std::string("{}"); }));
    auto digests = zip->finish();
    EXPECT_TRUE(digests);
    return digests ? *digests : std::vector<backup::PortableBackupFileDigest>{};
  };
  const auto own = write(out_.path() / "own.zip", false);
  const auto ahead = write(out_.path() / "ahead.zip", true);
  ASSERT_EQ(own.size(), contents.size());
  EXPECT_EQ(ahead, own);
  EXPECT_EQ(read_bytes(out_.path() / "ahead.zip"), read_bytes(out_.path() / "own.zip"));
  for (const auto& [name, bytes] : contents) EXPECT_EQ(entry_bytes(out_.path() / "ahead.zip", name), bytes) << name;
}

std::vector<std::string> event_lines(const RecordingApp& app) {
  std::vector<std::string> lines;
  for (const auto& e : app.events) {
    EXPECT_EQ(e.event, "year-end-archive-progress");
    lines.push_back(e.payload.dump());
  }
  return lines;
}

TEST_F(YearArchiveWriterTest, EventsWithAndWithoutReceipts) {
  {
    RecordingApp app;
    auto input = sample_input(0);
    ASSERT_TRUE(write_year_archive(input, target("ohne.vtarchive"), &app, "op-0"));
    EXPECT_EQ(event_lines(app),
              (std::vector<std::string>{
                  R"({"operationId":"op-0","phase":"prepare","completedItems":0,"totalItems":0,"message":"Jahresarchiv wird vorbereitet."})",
                  R"({"operationId":"op-0","phase":"verify","completedItems":0,"totalItems":0,"message":"Jahresarchiv wird vollständig geprüft."})",
                  R"({"operationId":"op-0","phase":"complete","completedItems":0,"totalItems":0,"message":"Jahresarchiv wurde erstellt und geprüft."})"}));
    auto summary = verify_year_archive(target("ohne.vtarchive"), "tenant-a", "fy-2025", 1);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->attachment_count, 0u);
    auto manifest = parse_year_archive_manifest(as_chars(entry_bytes(target("ohne.vtarchive"), "manifest.json")));
    ASSERT_TRUE(manifest);
    EXPECT_TRUE(manifest->attachments.empty());
    EXPECT_EQ(manifest->entries.size(), 7u);
  }
  {
    RecordingApp app;
    ASSERT_TRUE(write_year_archive(sample_input(3), target("drei.vtarchive"), &app, "op-3"));
    const std::string attachments = R"(,"message":"Originalbelege werden in das Jahresarchiv aufgenommen."})";
    EXPECT_EQ(event_lines(app),
              (std::vector<std::string>{
                  R"({"operationId":"op-3","phase":"prepare","completedItems":0,"totalItems":3,"message":"Jahresarchiv wird vorbereitet."})",
                  R"({"operationId":"op-3","phase":"attachments","completedItems":1,"totalItems":3)" + attachments,
                  R"({"operationId":"op-3","phase":"attachments","completedItems":2,"totalItems":3)" + attachments,
                  R"({"operationId":"op-3","phase":"attachments","completedItems":3,"totalItems":3)" + attachments,
                  R"({"operationId":"op-3","phase":"verify","completedItems":3,"totalItems":3,"message":"Jahresarchiv wird vollständig geprüft."})",
                  R"({"operationId":"op-3","phase":"complete","completedItems":3,"totalItems":3,"message":"Jahresarchiv wurde erstellt und geprüft."})"}));
  }
  // No handle, no events; a handle that fails to send changes nothing.
  ASSERT_TRUE(write_year_archive(sample_input(1), target("still.vtarchive"), nullptr, "op"));
  struct FailingApp final : AppHandle {
    void emit(std::string_view, const nlohmann::ordered_json&) override { throw std::runtime_error("gone"); }
    FileDialogResult file_dialog(const FileDialogRequest&) override { return FileDialogResult::cancelled(); }
    bool open_url(std::string_view) override { return false; }
  } failing;
  EXPECT_TRUE(write_year_archive(sample_input(1), target("laut.vtarchive"), &failing, "op"));
}

TEST_F(YearArchiveWriterTest, InputAndTargetRefusedBeforeAnyFileExists) {
  std::filesystem::create_directory(out_.path() / "besetzt.vtarchive");
  write_bytes(out_.path() / "vorhanden.vtarchive", as_bytes("anderes"));
  write_bytes(out_.path() / "datei", as_bytes("x"));
  using Change = std::function<void(YearArchiveWriteInput&, std::filesystem::path&)>;
  const std::string receipt_path = sample_input(1).attachments[0].record.relative_path;
  const struct {
    const char* name;
    Change change;
    std::string text;
  } cases[] = {
      {"blank tenant", [](auto& in, auto&) { in.tenant_id = " \t"; }, kIncompleteInputText},
      {"blank display name", [](auto& in, auto&) { in.tenant_display_name = ""; }, kIncompleteInputText},
      {"blank close run", [](auto& in, auto&) { in.close_run_id = "\xe2\x80\x83"; }, kIncompleteInputText},
      {"archive version 0", [](auto& in, auto&) { in.archive_version = 0; }, kIncompleteInputText},
      {"empty database", [](auto& in, auto&) { in.database.clear(); }, kIncompleteInputText},
      {"journal missing", [](auto& in, auto&) { in.report_files.erase("reports/journal.json"); }, kIncompleteReportsText},
      {"unknown report", [](auto& in, auto&) { in.report_files["reports/notes.json"] = text_bytes("[]"); }, kIncompleteReportsText},
      {"receipt size", [](auto& in, auto&) { in.attachments[0].record.plaintext_size += 1; }, kInvalidReceiptText},
      {"receipt digest", [](auto& in, auto&) { in.attachments[0].bytes[5] ^= 1; }, kInvalidReceiptText},
      {"receipt outside attachments", [](auto& in, auto&) { in.attachments[0].record.relative_path = "archive.sqlite"; }, kInvalidReceiptText},
      {"receipt path unsafe", [](auto& in, auto&) { in.attachments[0].record.relative_path = "attachments/../x"; }, kUnsafePathText},
      {"receipt path unsupported", [](auto& in, auto&) { in.attachments[0].record.relative_path = "attachments/x/y.pdf"; }, kUnsupportedPathText},
      {"two receipts on one path", [&](auto& in, auto&) {
         in.attachments.push_back(in.attachments[0]);
       }, kDuplicateEntriesText},
      {"relative target", [](auto&, auto& t) { t = "Jahresarchiv.vtarchive"; }, kWrongExtensionText},
      {"zip after the extension", [this](auto&, auto& t) { t = target("Jahresarchiv.vtarchive.zip"); }, kWrongExtensionText},
      {"no extension", [this](auto&, auto& t) { t = target("Jahresarchiv"); }, kWrongExtensionText},
      {"existing file", [this](auto&, auto& t) { t = target("vorhanden.vtarchive"); }, kTargetExistsText},
      {"existing folder", [this](auto&, auto& t) { t = target("besetzt.vtarchive"); }, kTargetExistsText},
      {"missing folder", [this](auto&, auto& t) { t = out_.path() / "fehlt" / "a.vtarchive"; }, kFolderUnavailableText},
      {"folder is a file", [this](auto&, auto& t) { t = out_.path() / "datei" / "a.vtarchive"; }, kFolderUnavailableText},
  };
  const auto before = names_in(out_.path());
  for (const auto& c : cases) {
    auto input = sample_input(1);
    auto t = target();
    c.change(input, t);
    RecordingApp app;
    EXPECT_EQ(text_of(write_year_archive(input, t, &app, "op")), c.text) << c.name;
    EXPECT_TRUE(app.events.empty()) << c.name;
    EXPECT_EQ(names_in(out_.path()), before) << c.name;
  }
  EXPECT_EQ(read_bytes(out_.path() / "vorhanden.vtarchive"), text_bytes("anderes"));
  // The case of the extension is not looked at; the workpaper may be left out.
  auto input = sample_input(1);
  input.report_files.erase("reports/depreciation-workpaper.json");
  auto written = write_year_archive(input, target("GROSS.VTARCHIVE"), nullptr, "op");
  ASSERT_TRUE(written) << written.error().text;
}

TEST_F(YearArchiveWriterTest, AnEntryOverTheLimitNamesItsPath) {
  auto zip_file = backup::create_exclusive_file(out_.path() / "leer.zip");
  ASSERT_TRUE(zip_file);
  auto zip = backup::BackupZipWriter::start(zip_file->get(), kYearArchiveZipFormat);
  ASSERT_TRUE(zip);
  // Address space only: the entry writer refuses before it reads a byte.
  const std::size_t size = 536'870'913;
  void* mapped = ::mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto r = write_year_archive_entry(*zip, "reports/journal.json", ByteView(static_cast<const std::uint8_t*>(mapped), size));
  ::munmap(mapped, size);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Jahresarchiv enthält einen zu grossen Eintrag reports/journal.json.");
  EXPECT_EQ(write_year_archive_entry(*zip, "reports/notes.json", as_bytes("x")).error().text, kUnsupportedPathText);
  zip->discard();
}

TEST_F(YearArchiveWriterTest, ATargetThatAppearsDuringTheVerificationIsKept) {
  RecordingApp app;
  app.on_event = [&](const nlohmann::ordered_json& payload) {
    if (payload["phase"] == "verify") write_bytes(target(), as_bytes("jemand anderes"));
  };
  EXPECT_EQ(text_of(write_year_archive(sample_input(2), target(), &app, "op")), kTargetExistsText);
  EXPECT_EQ(read_bytes(target()), text_bytes("jemand anderes"));
  EXPECT_EQ(names_in(out_.path()), std::vector<std::string>{"Jahresarchiv-2025-v1.vtarchive"});
  EXPECT_EQ(app.events.back().payload["phase"], "verify");  // no "complete"
}

// 25,000 content entries pass the writer's own list check, but the file then
// holds 25,001 entries with the manifest.
TEST_F(YearArchiveWriterTest, TwentyFiveThousandContentEntriesFailTheVerification) {
  auto input = sample_input(0);
  for (int i = 0; i < 25'000 - 7; ++i)
    input.attachments.push_back(receipt(i, "b.pdf", Bytes{static_cast<std::uint8_t>(i)}));
  RecordingApp app;
  EXPECT_EQ(text_of(write_year_archive(input, target(), &app, "op")), kTooManyEntriesText);
  EXPECT_TRUE(names_in(out_.path()).empty());
  EXPECT_EQ(app.events.back().payload["phase"], "verify");
}

TEST_F(YearArchiveWriterTest, AFailedFolderFlushLeavesTheVerifiedFile) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "named failures are compiled out";
  ::setenv("VANTORINE_FAIL_AT", "year-archive-folder-flush", 1);
  RecordingApp app;
  auto r = write_year_archive(sample_input(1), target(), &app, "op");
  ::unsetenv("VANTORINE_FAIL_AT");
  EXPECT_EQ(text_of(r), kNotSavedText);
  EXPECT_EQ(names_in(out_.path()), std::vector<std::string>{"Jahresarchiv-2025-v1.vtarchive"});
  EXPECT_TRUE(verify_year_archive(target(), "tenant-a", "fy-2025", 1));
  EXPECT_EQ(app.events.back().payload["phase"], "verify");
}

TEST_F(YearArchiveWriterTest, KilledAtEachCrashPoint) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
  const auto input = sample_input(2);
  for (const char* point : {"year-archive-after-entries", "year-archive-before-verify", "year-archive-before-rename"}) {
    SCOPED_TRACE(point);
    vt::testing::TempDir out;
    const auto t = out.path() / "Jahresarchiv.vtarchive";
    const int status = vt::testing::run_until_crash_point(point, [&] { (void)write_year_archive(input, t, nullptr, "op"); });
    EXPECT_EQ(status, kCrashPointExitStatus);
    // The target is absent or a complete archive that verifies, beside at
    // most the temporary file.
    std::vector<std::string> partials;
    for (const auto& name : names_in(out.path())) {
      if (name == "Jahresarchiv.vtarchive") {
        EXPECT_TRUE(verify_year_archive(t, "tenant-a", "fy-2025", 1));
      } else {
        EXPECT_TRUE(name.starts_with(".vantorine-year-archive-") && name.ends_with(".partial")) << name;
        partials.push_back(name);
      }
    }
    EXPECT_LE(partials.size(), 1u);
    if (std::string_view(point) != "year-archive-after-entries") {
      ASSERT_EQ(partials.size(), 1u);
      auto complete = verify_year_archive(out.path() / partials[0], "tenant-a", "fy-2025", 1);
      EXPECT_TRUE(complete) << complete.error().text;
    }
    // A new call after the crash writes the archive.
    auto again = write_year_archive(input, t, nullptr, "op");
    ASSERT_TRUE(again) << again.error().text;
  }
}

// The ".partial" beside the target holds the books in plain form: recorded in
// the data folder before it exists, so that the next start removes what a
// killed writer left; a writer that ends keeps no record.
TEST_F(YearArchiveWriterTest, TheNextStartRemovesThePartialAKilledWriterLeft) {
  if (!VANTORINE_CRASH_POINTS) GTEST_SKIP() << "crash points are compiled out";
  vt::testing::TempDir data;
  auto input = sample_input(1);
  input.data_dir = data.path();
  for (const char* point : {"year-archive-after-entries", "year-archive-before-verify", "year-archive-before-rename"}) {
    SCOPED_TRACE(point);
    vt::testing::TempDir out;
    const auto t = out.path() / "Jahresarchiv.vtarchive";
    const int status = vt::testing::run_until_crash_point(point, [&] { (void)write_year_archive(input, t, nullptr, "op"); });
    EXPECT_EQ(status, kCrashPointExitStatus);
    EXPECT_EQ(names_in(out.path()).size(), 1u);
    EXPECT_GE(sweep_plaintext_temporaries(data.path()), 1);
    EXPECT_TRUE(names_in(out.path()).empty());
    EXPECT_TRUE(names_in(data.path() / kPlaintextRecordFolderName).empty());
  }
  vt::testing::TempDir out;
  ASSERT_TRUE(write_year_archive(input, out.path() / "Jahresarchiv.vtarchive", nullptr, "op"));
  EXPECT_TRUE(names_in(data.path() / kPlaintextRecordFolderName).empty());
}

// A complete archive moved into place by a run that a crash then kept from
// being sealed: the next attempt of that run may take the same name, because
// the file there is the one the run wrote (its digest recorded before the
// move). Another run, a file changed since, or a run sealed meanwhile keep
// the rule that an existing file is never replaced.
TEST_F(YearArchiveWriterTest, ARunMayTakeTheNameOfTheArchiveItMovedThereBeforeACrash) {
  vt::testing::TempDir data;
  auto input = sample_input(1);
  input.data_dir = data.path();
  ASSERT_TRUE(write_year_archive(input, target(), nullptr, "op-1"));

  auto again = write_year_archive(input, target(), nullptr, "op-2");
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(names_in(out_.path()), std::vector<std::string>{"Jahresarchiv-2025-v1.vtarchive"});
  EXPECT_TRUE(verify_year_archive(target(), "tenant-a", "fy-2025", 1));

  auto other_run = input;
  other_run.close_run_id = "run-2";
  EXPECT_EQ(text_of(write_year_archive(other_run, target(), nullptr, "op-3")), kTargetExistsText);

  const Bytes kept = read_bytes(target());
  Bytes changed = kept;
  changed.push_back(0);
  write_bytes(target(), changed);
  EXPECT_EQ(text_of(write_year_archive(input, target(), nullptr, "op-4")), kTargetExistsText);
  EXPECT_EQ(read_bytes(target()), changed);

  write_bytes(target(), kept);
  forget_year_archive_move(data.path(), target());
  EXPECT_EQ(text_of(write_year_archive(input, target(), nullptr, "op-5")), kTargetExistsText);
  EXPECT_EQ(read_bytes(target()), kept);
  EXPECT_EQ(names_in(out_.path()), std::vector<std::string>{"Jahresarchiv-2025-v1.vtarchive"});
}

}  // namespace
}  // namespace vt::year_archive
