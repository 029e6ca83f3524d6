// Facts about one tenant's data, read from the live store or from a plain
// snapshot database: whether the tenant has accounting data at all, its
// display name, fiscal years and record counts, and the export summary shown
// before a backup. Only reads.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "database/store.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/backup_format.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt::backup {

struct PortableBackupExportSummary {
  std::string tenant_display_name;
  std::vector<PortableBackupFiscalYear> fiscal_years;
  std::uint64_t journal_entry_count = 0;
  std::uint64_t draft_count = 0;
  std::uint64_t creditor_document_count = 0;
  std::uint64_t wbs_document_count = 0;
  std::uint64_t attachment_count = 0;
  std::uint64_t estimated_plaintext_bytes = 0;
};

// The eight keys in field order.
nlohmann::ordered_json export_summary_json(const PortableBackupExportSummary& summary);

// Journal entries, creditor documents, WBS revisions or receipt rows of the
// tenant in whichever of those tables exist (a store before migration may
// lack some).
Outcome<bool> tenant_has_local_accounting_data(sql::Connection& db, const std::string& tenant_id);

struct ExportCounts {
  std::int64_t journal_entries = 0;
  std::int64_t drafts = 0;
  std::int64_t creditor_documents = 0;
  std::int64_t wbs_documents = 0;
  static constexpr auto columns() {
    return sql::columns(&ExportCounts::journal_entries, &ExportCounts::drafts, &ExportCounts::creditor_documents,
                        &ExportCounts::wbs_documents);
  }
};
sql::Result<ExportCounts> query_portable_backup_export_counts(sql::Connection& db, const std::string& tenant_id);

// Display name, fiscal years (at least one; a year being closed reads as
// 'open', one being reopened as 'closed') and the four counts, the journal
// entries with the cash-book movements and income/expense records, which
// stand for postings of those methods; attachmentCount and
// estimatedPlaintextBytes stay 0.
Outcome<PortableBackupExportSummary> load_backup_tenant_profile(sql::Connection& db, const std::string& tenant_id);
// load_backup_tenant_profile on a plain snapshot file.
Outcome<PortableBackupExportSummary> read_backup_tenant_facts(const std::filesystem::path& snapshot,
                                                              const std::string& tenant_id);
// The profile plus the number and plain size of the tenant's receipts.
Outcome<PortableBackupExportSummary> load_portable_backup_export_summary(
    LocalStore& store, const attachments::AttachmentStoreConfig& config, const std::string& tenant_id);

}  // namespace vt::backup
