// The plain copy of an exported receipt: written under a temporary name in
// the target's folder, flushed, then moved to the target without replacing
// anything that appeared there meanwhile.
#pragma once

#include <filesystem>

#include "phase6_attachments/attachment_store_config.h"

namespace vt::attachments {

// True when the target may be written: its folder exists and is a folder,
// and nothing is at the target.
bool export_target_is_free(const std::filesystem::path& target);

// ".vantorine-export-<id>.partial" beside the target, moved into place. On
// failure the temporary file is removed and nothing is at the target.
Result<void> place_plain_export(const std::filesystem::path& target, ByteView plain);

}  // namespace vt::attachments
