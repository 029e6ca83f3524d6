// Start-up recovery of the attachment store. Work that spans rows and files
// (imports, removals) can be cut short by a crash; at every start, before any
// command runs, these sweeps finish requested removals, complete staged
// receipts whose file verifies and delete day-old staging files no row knows.
#pragma once

#include <cstdint>

#include "phase6_attachments/attachment_store_config.h"
#include "shared/sqlite.h"

namespace vt::attachments {

struct AttachmentSweepSummary {
  std::int64_t completed = 0;           // staged receipts set ready
  std::int64_t cleaned = 0;             // clean-up items finished
  std::int64_t unresolved = 0;          // pending removals not finishable + staged receipts left staged
  std::int64_t missing_ready_blobs = 0; // ready creditor receipts without their blob file
  std::int64_t dropped = 0;             // staged rows without staging file or blob, removed
};

// Each finished removal and each completion commits on its own; a fatal
// failure stops the sweep and leaves what was done.
Outcome<AttachmentSweepSummary> sweep_pending_attachment_cleanups(const AttachmentStoreConfig& config,
                                                                 sql::Connection& db);
// Deletes files in "staging" named <blob id>.stage whose blob id no row
// carries and that were last written at least a day ago. Answers the count.
Outcome<std::int64_t> sweep_stale_attachment_staging_files(const AttachmentStoreConfig& config,
                                                          sql::Connection& db);

// Both sweeps in order, as the start-up hook runs them; the counts are
// dropped and the first failure is answered.
Outcome<void> run_attachment_startup_recovery(const std::filesystem::path& data_dir, sql::Connection& db);

}  // namespace vt::attachments
