// File operations of the attachment store. Every file written here is flushed
// before any row points to it or it is moved.
#pragma once

#include <filesystem>

#include "phase6_attachments/attachment_store_config.h"

namespace vt::attachments {

// Creates the file (it must not exist, mode 0600), writes all bytes, flushes
// and closes it. On failure a partly written file may remain.
Outcome<void> create_new_file_with(const std::filesystem::path& path, ByteView bytes);
// Deletes a file; a missing file counts as deleted.
Outcome<void> remove_file_ignoring_missing(const std::filesystem::path& path);
// Opens the existing file for writing (no create, no truncate) and flushes it.
Outcome<void> sync_file_to_disk(const std::filesystem::path& path);
// The same, flushing the file's data and the metadata needed to read it back
// (fdatasync), not its time stamps: for a file whose content was flushed when
// it was written and which a rename has since touched.
Outcome<void> sync_file_data_to_disk(const std::filesystem::path& path);
// rename(2): replaces an existing target.
Outcome<void> move_file_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Tests that follow symbolic links.
bool is_existing_regular_file(const std::filesystem::path& path);
bool is_existing_directory(const std::filesystem::path& path);
// Anything (also a dangling link) at the path; a failing lookup counts as nothing.
bool path_entry_exists(const std::filesystem::path& path);

Outcome<Bytes> read_whole_file(const std::filesystem::path& path);

}  // namespace vt::attachments
