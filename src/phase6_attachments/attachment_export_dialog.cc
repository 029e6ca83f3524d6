#include "phase6_attachments/attachment_export_dialog.h"

namespace vt::attachments {

Outcome<std::optional<std::filesystem::path>> choose_attachment_export_path(AppHandle& app) {
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::Save;
  request.title = "Vantorine-Beleg exportieren";
  request.default_file_name = "Vantorine-Beleg";
  request.filters = {{"Belegdateien (*.pdf;*.jpg;*.jpeg;*.png)", {"pdf", "jpg", "jpeg", "png"}},
                     {"Alle Dateien (*.*)", {"*"}}};
  const FileDialogResult result = app.file_dialog(request);
  if (result.is_failed()) return std::unexpected(Failure::refused(kExportDialogFailedText));
  if (!result.is_chosen()) return std::optional<std::filesystem::path>{};
  const std::filesystem::path* chosen = &result.path;
  const std::string& text = chosen->native();
  if (text.empty() || text.find('\0') != std::string::npos || !chosen->is_absolute() ||
      !chosen->has_filename())
    return std::unexpected(Failure::refused(kExportPathInvalidText));
  return std::optional<std::filesystem::path>{*chosen};
}

}  // namespace vt::attachments
