// The receipt list of a backup ("attachments.json") and of a year archive's
// manifest: one record per receipt, the rule that names its entry
// ("attachments/<id>/<file name>"), the strict reader and the checks every
// list passes, with or without the manifest's entries to compare against.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "portable_backup/backup_format.h"
#include "shared/failure.h"
#include "shared/json_strict.h"

namespace vt::backup {

enum class PortableAttachmentOwnerKind { CreditorDocument, JournalEntry };
std::string_view owner_kind_text(PortableAttachmentOwnerKind kind);

struct PortableAttachmentRecord {
  std::string attachment_id;
  PortableAttachmentOwnerKind owner_kind = PortableAttachmentOwnerKind::CreditorDocument;
  std::string owner_id;
  std::string original_file_name;
  std::string media_type;
  std::string relative_path;
  std::uint64_t plaintext_size = 0;
  std::string sha256;
  bool operator==(const PortableAttachmentRecord&) const = default;
};

// A receipt with its plain bytes, as the attachment store hands it out.
struct PortableAttachmentFile {
  PortableAttachmentRecord record;
  Bytes bytes;
};

// Manifest entries by path.
using ManifestEntryLookup = std::map<std::string, PortableBackupFileDigest, std::less<>>;
ManifestEntryLookup manifest_entry_lookup(const std::vector<PortableBackupFileDigest>& entries);

Outcome<std::string> portable_attachment_path(std::string_view attachment_id, std::string_view original_file_name);

Outcome<void> validate_portable_attachment_records(const std::vector<PortableAttachmentRecord>& records,
                                                   const ManifestEntryLookup* lookup);

Outcome<std::vector<PortableAttachmentRecord>> read_portable_attachment_records(std::string_view bytes);
// One record of such a list (or of a year archive's manifest) read strictly,
// without any check of its values; nothing when it is not one.
std::optional<PortableAttachmentRecord> read_portable_attachment_record(const json::Value& value);

nlohmann::ordered_json portable_attachment_record_json(const PortableAttachmentRecord& record);
// "[" records "]" without white space; fails only on text that is not UTF-8.
Outcome<std::string> encode_portable_attachment_records(const std::vector<PortableAttachmentRecord>& records);

}  // namespace vt::backup
