// Writing files that replace or must not replace others.
#pragma once

#include <expected>
#include <filesystem>
#include <string>

#include "shared/bytes.h"

namespace vt {

enum class ReplaceMode { Replace, NoReplace };

enum class WriteFileError { TargetExists, Io };

// Writes bytes next to the target under a temporary name (created exclusively
// with the given mode), flushes them, and moves the file into place. With
// NoReplace an existing target is left untouched and TargetExists returned.
std::expected<void, WriteFileError> write_file_atomically(const std::filesystem::path& target,
                                                          ByteView bytes, ReplaceMode mode,
                                                          unsigned permissions = 0600);

enum class NewFile { Written, NotCreated, WriteFailed };

// Creates `path` exclusively (never following a link) with the mode, writes
// all bytes and flushes them. NotCreated: nothing was created; WriteFailed:
// the created file is left for the caller to remove.
NewFile create_new_file_with(const std::filesystem::path& path, ByteView bytes, unsigned permissions = 0600);

// Moves a finished temporary file onto target without overwriting
// (renameat2 RENAME_NOREPLACE, else link + unlink).
std::expected<void, WriteFileError> rename_no_replace(const std::filesystem::path& from,
                                                      const std::filesystem::path& to);

// Flushes a directory so that a rename inside it is durable.
void sync_directory(const std::filesystem::path& dir);

// Reads a whole file.
std::expected<Bytes, std::string> read_file_bytes(const std::filesystem::path& path);

}  // namespace vt
