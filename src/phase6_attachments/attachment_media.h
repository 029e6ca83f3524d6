// What a receipt file may be: PDF, JPEG or PNG by its first bytes, 1 byte to
// 25 MiB; and the display name kept for it.
#pragma once

#include <string>
#include <string_view>

#include "phase6_attachments/attachment_store_config.h"

namespace vt::attachments {

inline constexpr std::string_view kMediaPdf = "application/pdf";
inline constexpr std::string_view kMediaJpeg = "image/jpeg";
inline constexpr std::string_view kMediaPng = "image/png";

// Longest name that still fits a backup entry path
// ("attachments/" + 32-digit id + "/" + name, at most 512 bytes).
inline constexpr std::size_t kMaxStoredFileNameBytes = 467;

Outcome<std::string_view> detect_attachment_media_type(ByteView file);

// The last component of the name read as a Windows path, trimmed of Unicode
// white space. Characters that an archive entry name may not hold
// (: ? * < > | " and control characters) become "_", and a name longer than
// 467 bytes is cut at a character boundary, so that every stored receipt can
// later be written into backups and year archives.
Outcome<std::string> sanitize_attachment_file_name(std::string_view supplied);

}  // namespace vt::attachments
