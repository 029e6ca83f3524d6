#include "portable_backup/attachment_records.h"

#include <unordered_set>

#include "portable_backup/strict_records.h"
#include "shared/json_strict.h"

namespace vt::backup {
namespace {

constexpr const char* kInvalidRecord = "Sicherungsdatei beschädigt – ein Beleg ist ungültig.";

bool allowed_media_type(std::string_view type) {
  return type == "application/pdf" || type == "image/jpeg" || type == "image/png";
}

}  // namespace

std::optional<PortableAttachmentRecord> read_portable_attachment_record(const json::Value& value) {
  auto f = strict::record_fields(value, {"attachmentId", "ownerKind", "ownerId", "originalFileName", "mediaType",
                                         "relativePath", "plaintextSize", "sha256"});
  if (!f) return std::nullopt;
  auto id = strict::text((*f)[0]);
  auto kind = strict::unit_enum((*f)[1], {"creditor_document", "journal_entry"});
  auto owner = strict::text((*f)[2]);
  auto name = strict::text((*f)[3]);
  auto media = strict::text((*f)[4]);
  auto path = strict::text((*f)[5]);
  auto size = strict::unsigned_integer((*f)[6], std::numeric_limits<std::uint64_t>::max());
  auto sha = strict::text((*f)[7]);
  if (!id || !kind || !owner || !name || !media || !path || !size || !sha) return std::nullopt;
  return PortableAttachmentRecord{*id, *kind == 0 ? PortableAttachmentOwnerKind::CreditorDocument
                                                  : PortableAttachmentOwnerKind::JournalEntry,
                                  *owner, *name, *media, *path, *size, *sha};
}

std::string_view owner_kind_text(PortableAttachmentOwnerKind kind) {
  return kind == PortableAttachmentOwnerKind::CreditorDocument ? "creditor_document" : "journal_entry";
}

ManifestEntryLookup manifest_entry_lookup(const std::vector<PortableBackupFileDigest>& entries) {
  ManifestEntryLookup lookup;
  for (const auto& e : entries) lookup.emplace(e.relative_path, e);
  return lookup;
}

Outcome<std::string> portable_attachment_path(std::string_view attachment_id, std::string_view original_file_name) {
  bool id_ok = attachment_id.size() == 32;
  for (char c : attachment_id)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) id_ok = false;
  if (!id_ok) return std::unexpected(std::string("Ein Beleg hat eine ungültige interne Kennung."));
  std::string path = std::string(kAttachmentsPrefix) + std::string(attachment_id) + "/" + std::string(original_file_name);
  if (!validate_archive_entry_path(path)) return std::unexpected(std::string("Ein Beleg hat einen unsicheren Dateinamen."));
  return path;
}

Outcome<void> validate_portable_attachment_records(const std::vector<PortableAttachmentRecord>& records,
                                                   const ManifestEntryLookup* lookup) {
  std::unordered_set<std::string_view> ids;
  std::unordered_set<std::string_view> paths;
  ids.reserve(records.size());
  paths.reserve(records.size());
  for (const auto& r : records) {
    auto expected_path = portable_attachment_path(r.attachment_id, r.original_file_name);
    if (!expected_path) return std::unexpected(std::move(expected_path.error()));
    if (r.relative_path != *expected_path || r.plaintext_size < 1 || r.plaintext_size > kMaxEntryBytes ||
        !is_lower_sha256_hex(r.sha256) || !allowed_media_type(r.media_type))
      return std::unexpected(std::string(kInvalidRecord));
    if (!ids.insert(r.attachment_id).second || !paths.insert(r.relative_path).second)
      return std::unexpected(std::string("Sicherungsdatei beschädigt – ein Beleg ist doppelt vorhanden."));
    if (lookup) {
      auto found = lookup->find(r.relative_path);
      if (found == lookup->end())
        return std::unexpected(std::string("Sicherungsdatei beschädigt – ein Beleg fehlt in der Dateiliste."));
      if (found->second.plaintext_size != r.plaintext_size || found->second.sha256.size() != 64 ||
          found->second.sha256 != r.sha256)
        return std::unexpected(
            std::string("Sicherungsdatei beschädigt – ein Beleg stimmt nicht mit der Dateiliste überein."));
    }
  }
  return {};
}

Outcome<std::vector<PortableAttachmentRecord>> read_portable_attachment_records(std::string_view bytes) {
  const std::string unreadable = "Sicherungsdatei beschädigt – die Belegliste ist ungültig.";
  auto parsed = json::parse(bytes);
  if (!parsed) return std::unexpected(unreadable);
  auto items = strict::array_items(*parsed);
  if (!items) return std::unexpected(unreadable);
  std::vector<PortableAttachmentRecord> records;
  records.reserve(items->size());
  for (const auto& item : *items) {
    auto r = read_portable_attachment_record(item);
    if (!r) return std::unexpected(unreadable);
    records.push_back(std::move(*r));
  }
  if (auto ok = validate_portable_attachment_records(records, nullptr); !ok)
    return std::unexpected(std::move(ok.error()));
  return records;
}

nlohmann::ordered_json portable_attachment_record_json(const PortableAttachmentRecord& r) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["attachmentId"] = r.attachment_id;
  j["ownerKind"] = std::string(owner_kind_text(r.owner_kind));
  j["ownerId"] = r.owner_id;
  j["originalFileName"] = r.original_file_name;
  j["mediaType"] = r.media_type;
  j["relativePath"] = r.relative_path;
  j["plaintextSize"] = r.plaintext_size;
  j["sha256"] = r.sha256;
  return j;
}

Outcome<std::string> encode_portable_attachment_records(const std::vector<PortableAttachmentRecord>& records) {
  nlohmann::ordered_json j = nlohmann::ordered_json::array();
  for (const auto& r : records) j.push_back(portable_attachment_record_json(r));
  try {
    return j.dump();
  } catch (const nlohmann::json::exception&) {
    return std::unexpected(std::string("Die Belegliste der Sicherung konnte nicht erstellt werden."));
  }
}

}  // namespace vt::backup
