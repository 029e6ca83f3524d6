// A migrated encrypted store in a temporary HOME with the rows that receipt
// code reads from other subsystems (journal entries and their creator
// events, creditor documents, source references), written directly.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "fixtures/creditor_receipts.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "phase6_attachments/attachment_access.h"
#include "phase6_attachments/attachment_rows.h"
#include "phase6_attachments/attachment_store_config.h"

namespace vt::attachments::testing {

inline constexpr const char* kTenant = "tenant-a";
inline constexpr const char* kUser = "user-a";

AttachmentAccess booker(std::string user = kUser, std::string tenant = kTenant);
AttachmentAccess reader(std::string user = kUser, std::string tenant = kTenant);
AttachmentAccess reviewer(std::string user = kUser, std::string tenant = kTenant);

class AttachmentStoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  sql::Connection& db() { return store_.db; }
  const std::filesystem::path& root() const { return config_.root; }

  // A journal entry; drafts get a "journal.drafted" event by `creator`.
  void add_entry(const std::string& id, const std::string& status, std::optional<std::string> creator = kUser,
                 std::optional<std::string> reversal_of = std::nullopt, const std::string& tenant = kTenant);
  void add_creditor_document(const std::string& id, const std::string& status, const std::string& tenant = kTenant);
  void add_source_reference(const std::string& entry_id, const std::string& kind, const std::string& reference,
                            const std::string& tenant = kTenant);
  // A sealed creditor receipt placed at its staging or blob path, with its row.
  CreditorAttachmentRow add_creditor_receipt(const std::string& document_id, const Bytes& plain,
                                             std::string_view status, bool file_in_blobs,
                                             const std::string& tenant = kTenant);

  // Statements on other subsystems' tables run with foreign keys off.
  void exec_unchecked(const std::string& sql);
  std::int64_t count(const std::string& sql);
  std::string text(const std::string& sql);

  std::filesystem::path staging_of(const std::string& blob_id) const;
  std::filesystem::path blob_of(const std::string& blob_id) const;

  vt::testing::TempHome home_;
  LocalStore store_;
  AttachmentStoreConfig config_;
};

}  // namespace vt::attachments::testing
