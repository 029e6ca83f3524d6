#include "phase6_attachments/attachment_export.h"

#include "phase6_attachments/attachment_files.h"
#include "shared/files.h"

namespace vt::attachments {

bool export_target_is_free(const std::filesystem::path& target) {
  return is_existing_directory(target.parent_path()) && !path_entry_exists(target);
}

Result<void> place_plain_export(const std::filesystem::path& target, ByteView plain) {
  const std::filesystem::path folder = target.parent_path();
  const std::filesystem::path temp = folder / (".vantorine-export-" + new_attachment_identifier() + ".partial");
  bool written = create_new_file_with(temp, plain).has_value();
  if (written) written = rename_no_replace(temp, target).has_value();
  if (!written) {
    (void)remove_file_ignoring_missing(temp);
    return std::unexpected(AccountingError::AttachmentStorageInvalid);
  }
  sync_directory(folder);
  return {};
}

}  // namespace vt::attachments
