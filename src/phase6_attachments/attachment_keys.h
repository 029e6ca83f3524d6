// Per-tenant master keys (stored only wrapped by the key provider), the data
// key derived from them, and the associated data that binds a blob to its row.
#pragma once

#include <optional>
#include <string_view>

#include "phase6_attachments/attachment_store_config.h"
#include "shared/sqlite.h"

namespace vt::attachments {

// The envelope of (tenant, version) for the DPAPI provider, if any.
Outcome<std::optional<Bytes>> load_wrapped_attachment_master_key(sql::Connection& db,
                                                                std::string_view tenant_id,
                                                                std::int64_t key_version);

// Loads the tenant's master key, creating (and storing wrapped) a fresh one on
// first use. The key-version row and its envelope are written together.
Outcome<SecretBytes> ensure_attachment_master_key(const AttachmentKeyProvider& provider,
                                                 sql::Connection& db, std::string_view tenant_id,
                                                 std::int64_t key_version);

// HKDF-SHA-256, no salt, info = the key-purpose label, 32 bytes.
Outcome<SecretBytes> derive_attachment_data_key(const SecretBytes& master_key);

Bytes build_creditor_attachment_aad(std::string_view tenant_id, std::string_view document_id,
                                    std::string_view attachment_id, std::string_view blob_id,
                                    std::int64_t key_version);
Bytes build_journal_attachment_aad(std::string_view tenant_id, std::string_view journal_entry_id,
                                   std::string_view attachment_id, std::string_view blob_id,
                                   std::int64_t key_version);

}  // namespace vt::attachments
