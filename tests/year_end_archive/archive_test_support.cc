#include "archive_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "fixtures/temp_home.h"
#include "shared/sqlite.h"

namespace vt::year_archive::testing {

Bytes read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::filesystem::path& path, ByteView bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes database_with_tables(const std::vector<std::string>& tables) {
  vt::testing::TempDir dir;
  const auto path = dir.path() / "archive.sqlite";
  {
    auto db = sql::Connection::open(path);
    EXPECT_TRUE(db);
    EXPECT_TRUE(db->exec("PRAGMA journal_mode=DELETE; CREATE TABLE scratch (value TEXT);"));
    for (const auto& t : tables) EXPECT_TRUE(db->exec("CREATE TABLE \"" + t + "\" (value TEXT);"));
    EXPECT_TRUE(db->exec("DROP TABLE scratch; VACUUM;"));
    db->close();
  }
  return read_bytes(path);
}

std::string attachment_id(int n) {
  char id[33];
  std::snprintf(id, sizeof id, "r%031d", n);
  return id;
}

ExportedAttachment receipt(int n, const std::string& file_name, Bytes bytes) {
  ExportedAttachment a;
  a.record.attachment_id = attachment_id(n);
  a.record.owner_kind = backup::PortableAttachmentOwnerKind::JournalEntry;
  a.record.owner_id = "entry-" + std::to_string(n);
  a.record.original_file_name = file_name;
  a.record.media_type = "application/pdf";
  a.record.relative_path = "attachments/" + a.record.attachment_id + "/" + file_name;
  a.record.plaintext_size = bytes.size();
  a.record.sha256 = sha256_hex(ByteView(bytes));
  a.bytes = std::move(bytes);
  return a;
}

YearArchiveWriteInput sample_input(int receipts) {
  YearArchiveWriteInput in;
  in.tenant_id = "tenant-a";
  in.tenant_display_name = "Muster AG";
  in.fiscal_year_id = "fy-2025";
  in.fiscal_year_starts_on = "2025-01-01";
  in.fiscal_year_ends_on = "2025-12-31";
  in.close_run_id = "run-1";
  in.archive_version = 1;
  in.database = database_with_tables({"archive_metadata", "fiscal_year"});
  in.report_files["reports/journal.json"] = text_bytes(R"([{"entryId":"e-1","lines":[]}])");
  in.report_files["reports/account-ledgers.json"] = text_bytes(R"([{"accountId":"a-1","lines":[]}])");
  in.report_files["reports/trial-balance.json"] = text_bytes(R"([{"accountId":"a-1","number":"1000"}])");
  in.report_files["reports/balance-sheet.json"] = text_bytes(R"([{"accountId":"a-1","kind":"asset"}])");
  in.report_files["reports/income-statement.json"] = text_bytes("[]");
  in.report_files["reports/depreciation-workpaper.json"] = text_bytes("{\n  \"items\": []\n}");
  for (int i = 0; i < receipts; ++i) {
    std::string content = "%PDF-1.4 Beleg " + std::to_string(i) + "\n";
    while (content.size() < 3'000) content += "Rechnung Betrag CHF " + std::to_string(i * 7 + content.size()) + "\n";
    in.attachments.push_back(receipt(i + 1, "beleg-" + std::to_string(i + 1) + ".pdf", text_bytes(content)));
  }
  return in;
}

void RecordingApp::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  events.push_back({std::string(event), payload});
  if (on_event) on_event(payload);
}

std::filesystem::path edited_copy(const std::filesystem::path& from, const std::filesystem::path& to,
                                  const std::function<void(zip_t*)>& edit) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  int error = 0;
  zip_t* za = zip_open(to.c_str(), 0, &error);
  EXPECT_NE(za, nullptr);
  if (!za) return to;
  edit(za);
  EXPECT_EQ(zip_close(za), 0) << zip_strerror(za);
  return to;
}

void put_entry(zip_t* za, const std::string& name, ByteView content) {
  static std::vector<std::unique_ptr<Bytes>> keep;  // libzip reads the buffer at zip_close
  keep.push_back(std::make_unique<Bytes>(content.begin(), content.end()));
  zip_source_t* src = zip_source_buffer(za, keep.back()->data(), keep.back()->size(), 0);
  ASSERT_NE(src, nullptr);
  ASSERT_GE(zip_file_add(za, name.c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8), 0) << zip_strerror(za);
}

void put_entry(zip_t* za, const std::string& name, std::string_view content) { put_entry(za, name, as_bytes(content)); }

zip_uint64_t entry_index(zip_t* za, const std::string& name) {
  const zip_int64_t i = zip_name_locate(za, name.c_str(), 0);
  EXPECT_GE(i, 0) << name;
  return static_cast<zip_uint64_t>(i);
}

Bytes entry_bytes(const std::filesystem::path& archive, const std::string& name) {
  int error = 0;
  zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  EXPECT_NE(za, nullptr);
  if (!za) return {};
  Bytes out;
  if (zip_file_t* f = zip_fopen(za, name.c_str(), 0)) {
    std::uint8_t piece[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, piece, sizeof piece)) > 0) out.insert(out.end(), piece, piece + n);
    zip_fclose(f);
  } else {
    ADD_FAILURE() << "no entry " << name;
  }
  zip_discard(za);
  return out;
}

std::filesystem::path rebuilt_copy(const std::filesystem::path& from, const std::filesystem::path& to,
                                   const std::vector<std::pair<std::string, Bytes>>& replaced,
                                   const std::function<void(nlohmann::ordered_json&)>& change) {
  const Bytes manifest_bytes = entry_bytes(from, "manifest.json");
  auto manifest = nlohmann::ordered_json::parse(manifest_bytes.begin(), manifest_bytes.end());
  for (const auto& [path, bytes] : replaced) {
    for (auto* list : {&manifest["entries"], &manifest["attachments"]})
      for (auto& e : *list)
        if (e["relativePath"] == path) {
          e["plaintextSize"] = bytes.size();
          e["sha256"] = sha256_hex(ByteView(bytes));
        }
  }
  if (change) change(manifest);
  const std::string written = manifest.dump();
  return edited_copy(from, to, [&](zip_t* za) {
    for (const auto& [path, bytes] : replaced) put_entry(za, path, ByteView(bytes));
    put_entry(za, "manifest.json", written);
  });
}

std::uint16_t get_u16(const Bytes& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}
std::uint32_t get_u32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(get_u16(b, at)) | (static_cast<std::uint32_t>(get_u16(b, at + 2)) << 16);
}
void put_u16(Bytes& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}
void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  put_u16(b, at, static_cast<std::uint16_t>(v));
  put_u16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

HeaderOffsets find_headers(const Bytes& zip, const std::string& name) {
  std::size_t eocd = zip.size() - 22;
  while (eocd > 0 && get_u32(zip, eocd) != 0x06054b50u) --eocd;
  const std::size_t count = get_u16(zip, eocd + 10);
  std::size_t at = get_u32(zip, eocd + 16);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t name_length = get_u16(zip, at + 28);
    const std::string entry(zip.begin() + static_cast<std::ptrdiff_t>(at + 46),
                            zip.begin() + static_cast<std::ptrdiff_t>(at + 46 + name_length));
    if (entry == name) return {get_u32(zip, at + 42), at};
    at += 46 + name_length + get_u16(zip, at + 30) + get_u16(zip, at + 32);
  }
  ADD_FAILURE() << "no header for " << name;
  return {};
}

Bytes raw_zip(const std::vector<RawEntry>& entries) {
  Bytes out;
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto u32 = [&](std::uint32_t v) {
    u16(static_cast<std::uint16_t>(v));
    u16(static_cast<std::uint16_t>(v >> 16));
  };
  std::vector<std::uint32_t> offsets;
  for (const auto& e : entries) {
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    u32(0x04034b50u);
    u16(20);
    u16(e.flags);
    u16(e.method);
    u16(0);
    u16(0x0021);
    u32(e.crc);
    u32(static_cast<std::uint32_t>(e.data.size()));
    u32(e.declared_size);
    u16(static_cast<std::uint16_t>(e.name.size()));
    u16(0);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.data.begin(), e.data.end());
  }
  const auto directory = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    u32(0x02014b50u);
    u16(0x031e);
    u16(20);
    u16(e.flags);
    u16(e.method);
    u16(0);
    u16(0x0021);
    u32(e.crc);
    u32(static_cast<std::uint32_t>(e.data.size()));
    u32(e.declared_size);
    u16(static_cast<std::uint16_t>(e.name.size()));
    u16(0);
    u16(0);
    u16(0);
    u16(0);
    u32(e.external_attributes);
    u32(offsets[i]);
    out.insert(out.end(), e.name.begin(), e.name.end());
  }
  const auto directory_size = static_cast<std::uint32_t>(out.size()) - directory;
  u32(0x06054b50u);
  u16(0);
  u16(0);
  u16(static_cast<std::uint16_t>(entries.size()));
  u16(static_cast<std::uint16_t>(entries.size()));
  u32(directory_size);
  u32(directory);
  u16(0);
  return out;
}

Bytes empty_deflate_stream() { return Bytes{0x03, 0x00}; }

ScopedTmpdir::ScopedTmpdir(const std::filesystem::path& dir) {
  if (const char* v = std::getenv("TMPDIR")) saved_ = v;
  ::setenv("TMPDIR", dir.c_str(), 1);
}

ScopedTmpdir::~ScopedTmpdir() {
  if (saved_) ::setenv("TMPDIR", saved_->c_str(), 1);
  else ::unsetenv("TMPDIR");
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vt::year_archive::testing
