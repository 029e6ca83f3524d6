// What the year archive tests build their files from: a writer input with a
// real plain archive database, an application handle that records events,
// copies of an archive edited through libzip or byte by byte, and ZIP files
// written from raw records (a central directory that declares what the data
// does not hold).
#pragma once

#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shared/app_handle.h"
#include "shared/bytes.h"
#include "year_end_archive/year_archive_writer.h"

namespace vt::year_archive::testing {

Bytes read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, ByteView bytes);
Bytes text_bytes(std::string_view text);

// A plain SQLite database file with these tables (each with one column),
// compacted.
Bytes database_with_tables(const std::vector<std::string>& tables);

// A 32-character attachment folder made from a number.
std::string attachment_id(int n);
ExportedAttachment receipt(int n, const std::string& file_name, Bytes bytes);

// Tenant "tenant-a" ("Muster AG"), year "fy-2025" (2025-01-01 to
// 2025-12-31), close run "run-1", version 1, a database with two tables, the
// six reports and `receipts` receipts named beleg-<i>.pdf.
YearArchiveWriteInput sample_input(int receipts);

struct RecordedEvent {
  std::string event;
  nlohmann::ordered_json payload;
};

// Records every event; `on_event` runs after each is recorded.
class RecordingApp final : public AppHandle {
 public:
  void emit(std::string_view event, const nlohmann::ordered_json& payload) override;
  FileDialogResult file_dialog(const FileDialogRequest&) override { return FileDialogResult::cancelled(); }
  bool open_url(std::string_view) override { return false; }
  std::vector<RecordedEvent> events;
  std::function<void(const nlohmann::ordered_json&)> on_event;
};

// A copy of `from` at `to`, edited with libzip (which writes correct CRCs).
std::filesystem::path edited_copy(const std::filesystem::path& from, const std::filesystem::path& to,
                                  const std::function<void(zip_t*)>& edit);
// Adds or replaces an entry with the content (kept alive until zip_close).
void put_entry(zip_t* za, const std::string& name, ByteView content);
void put_entry(zip_t* za, const std::string& name, std::string_view content);
zip_uint64_t entry_index(zip_t* za, const std::string& name);
// The entry's uncompressed bytes.
Bytes entry_bytes(const std::filesystem::path& archive, const std::string& name);

// A copy whose manifest is changed by `change` (and written compactly) and
// whose entries are replaced as given, the manifest's digests of replaced
// entries brought up to date first.
std::filesystem::path rebuilt_copy(const std::filesystem::path& from, const std::filesystem::path& to,
                                   const std::vector<std::pair<std::string, Bytes>>& replaced,
                                   const std::function<void(nlohmann::ordered_json&)>& change = {});

// The offsets of the entry's local header and central-directory record in
// the file's bytes (the first of each with that name).
struct HeaderOffsets {
  std::size_t local = 0;
  std::size_t central = 0;
};
HeaderOffsets find_headers(const Bytes& zip, const std::string& name);
void put_u16(Bytes& b, std::size_t at, std::uint16_t v);
void put_u32(Bytes& b, std::size_t at, std::uint32_t v);
std::uint16_t get_u16(const Bytes& b, std::size_t at);
std::uint32_t get_u32(const Bytes& b, std::size_t at);

// One record of a ZIP written by raw_zip: `data` is stored as given (already
// compressed for Deflate), the sizes and CRC as declared.
struct RawEntry {
  std::string name;
  Bytes data;
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t declared_size = 0;
  std::uint16_t flags = 0;
  std::uint32_t external_attributes = 0100644u << 16;
};
Bytes raw_zip(const std::vector<RawEntry>& entries);
// A Deflate stream of nothing (an empty final block).
Bytes empty_deflate_stream();

// Sets TMPDIR for the scope.
class ScopedTmpdir {
 public:
  explicit ScopedTmpdir(const std::filesystem::path& dir);
  ~ScopedTmpdir();
  ScopedTmpdir(const ScopedTmpdir&) = delete;
  ScopedTmpdir& operator=(const ScopedTmpdir&) = delete;

 private:
  std::optional<std::string> saved_;
};

// Names in the folder, sorted.
std::vector<std::string> names_in(const std::filesystem::path& dir);

}  // namespace vt::year_archive::testing
