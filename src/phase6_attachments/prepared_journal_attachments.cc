#include "phase6_attachments/prepared_journal_attachments.h"

#include "phase6_attachments/attachment_files.h"

namespace vt::attachments {

PreparedJournalAttachments::PreparedJournalAttachments(PreparedJournalAttachments&& o) noexcept
    : records_(std::move(o.records_)), blob_paths_(std::move(o.blob_paths_)), committed_(o.committed_) {
  o.records_.clear();
  o.blob_paths_.clear();
}

PreparedJournalAttachments& PreparedJournalAttachments::operator=(PreparedJournalAttachments&& o) noexcept {
  if (this != &o) {
    drop();
    records_ = std::move(o.records_);
    blob_paths_ = std::move(o.blob_paths_);
    committed_ = o.committed_;
    o.records_.clear();
    o.blob_paths_.clear();
  }
  return *this;
}

PreparedJournalAttachments::~PreparedJournalAttachments() { drop(); }

void PreparedJournalAttachments::drop() {
  if (!committed_)
    for (const auto& path : blob_paths_) (void)remove_file_ignoring_missing(path);
  blob_paths_.clear();
  records_.clear();
}

}  // namespace vt::attachments
