// The receipts of a new journal entry that the journal posts in one step:
// encrypted and already placed under "blobs", waiting for the posting's rows.
// Dropped without being marked committed, the value deletes its blob files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "journal/prepared_journal_attachment.h"

namespace vt::attachments {

class PreparedJournalAttachments {
 public:
  PreparedJournalAttachments() = default;
  PreparedJournalAttachments(std::vector<PreparedJournalAttachment> records,
                             std::vector<std::filesystem::path> blob_paths)
      : records_(std::move(records)), blob_paths_(std::move(blob_paths)) {}
  PreparedJournalAttachments(const PreparedJournalAttachments&) = delete;
  PreparedJournalAttachments& operator=(const PreparedJournalAttachments&) = delete;
  PreparedJournalAttachments(PreparedJournalAttachments&& o) noexcept;
  PreparedJournalAttachments& operator=(PreparedJournalAttachments&& o) noexcept;
  ~PreparedJournalAttachments();

  const std::vector<PreparedJournalAttachment>& records() const { return records_; }
  const std::vector<std::filesystem::path>& blob_paths() const { return blob_paths_; }
  bool committed() const { return committed_; }
  bool empty() const { return records_.empty(); }

  // The rows pointing at the files are committed: keep the files.
  void mark_committed() { committed_ = true; }
  // Deletes the blob files now (unless committed); missing files count as deleted.
  void drop();

 private:
  std::vector<PreparedJournalAttachment> records_;
  std::vector<std::filesystem::path> blob_paths_;
  bool committed_ = false;
};

}  // namespace vt::attachments
