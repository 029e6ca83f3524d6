// The private record of the plain (unencrypted) temporary files the program
// writes outside its data folder: a backup's snapshot of the books beside the
// chosen target, a year archive's ".partial". Before such a file is created
// its path is written to a record in the data folder; once the file is gone
// the record goes too. A process killed in between leaves the record, and the
// next start removes the files it names (sweep_plaintext_temporaries).
//
//   auto record = PlaintextTemporaryRecord::keep(store.data_dir, {snapshot, snapshot_journal});
//   if (!record) return ...;             // nothing created, nothing to remove
//   ... create, use and remove the files ...
//   record->release();                   // or the destructor
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vt {

// The folder of the records inside the data folder.
inline constexpr std::string_view kPlaintextRecordFolderName = "plaintext-temporaries";
// Every recorded file's name starts so: a record names nothing else.
inline constexpr std::string_view kPlaintextTemporaryPrefix = ".vantorine-";

class PlaintextTemporaryRecord {
 public:
  PlaintextTemporaryRecord() = default;
  PlaintextTemporaryRecord(const PlaintextTemporaryRecord&) = delete;
  PlaintextTemporaryRecord& operator=(const PlaintextTemporaryRecord&) = delete;
  PlaintextTemporaryRecord(PlaintextTemporaryRecord&& o) noexcept : record_(std::exchange(o.record_, {})) {}
  PlaintextTemporaryRecord& operator=(PlaintextTemporaryRecord&& o) noexcept;
  ~PlaintextTemporaryRecord() { release(); }

  // Writes and flushes a record naming `paths` (absolute, each file name
  // starting with kPlaintextTemporaryPrefix) in `data_dir`. An empty
  // `data_dir` keeps no record (a caller without a data folder). Fails with
  // the system's error number when the record cannot be written: the caller
  // then creates none of the files.
  static std::expected<PlaintextTemporaryRecord, int> keep(const std::filesystem::path& data_dir,
                                                           const std::vector<std::filesystem::path>& paths);

  // Removes the record (the files it names are the caller's to remove).
  void release();
  const std::filesystem::path& path() const { return record_; }

 private:
  std::filesystem::path record_;
};

// Removes every file the records in `data_dir` name, with the journal files
// of a database beside it ("-journal", "-wal", "-shm"), and then the records.
// Only regular files of this user whose names start with
// kPlaintextTemporaryPrefix are removed; never fails (what cannot be removed
// now is tried again at the next start). Answers the number of files removed.
std::int64_t sweep_plaintext_temporaries(const std::filesystem::path& data_dir);

}  // namespace vt
