// The native save dialog of the receipt exports. Shown before any lock is
// taken; cancelling is no error.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "shared/app_handle.h"
#include "shared/failure.h"

namespace vt::attachments {

inline constexpr const char* kExportDialogFailedText = "Der native Exportdialog konnte nicht geöffnet werden.";
inline constexpr const char* kExportPathInvalidText = "Der gewählte Exportpfad ist ungültig.";

// The chosen path (as chosen, no extension added), nothing when cancelled, or
// the refusal of an unusable choice.
Outcome<std::optional<std::filesystem::path>> choose_attachment_export_path(AppHandle& app);

}  // namespace vt::attachments
