// Why the last storage operation of this thread failed, where a user can act
// on it: a full disk, a read-only folder, a store locked by someone else, or
// a damaged database. The SQLite binding and the file helpers note the cause
// when they fail; a command clears it before its work and, when the work
// fails with a generic storage error, names the noted cause instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vt {

inline constexpr const char* kDiskFullText = "Auf dem Datenträger ist kein Speicherplatz mehr frei.";
inline constexpr const char* kReadOnlyFolderText = "Der Datenordner ist schreibgeschützt.";
inline constexpr const char* kStoreLockedText =
    "Die Datenbank ist durch einen anderen Vorgang gesperrt. Bitte versuchen Sie es erneut.";
inline constexpr const char* kStoreDamagedText = "Die Datenbank ist beschädigt.";
// The engine's other failures a command can meet (an input/output error of
// the disk, a file that cannot be opened, memory running out).
inline constexpr const char* kStoreAccessFailedText =
    "Die Datenbank konnte nicht gelesen oder geschrieben werden. Bitte versuchen Sie es erneut.";

enum class StorageCause { None, DiskFull, ReadOnly, Locked, Damaged };

// Notes the cause of a failed file call (ENOSPC, EDQUOT, EROFS, EACCES,
// EPERM); other error numbers note nothing. The first noted cause stays.
void note_storage_cause_from_errno(int err);
// Notes the cause of a failed SQLite call (SQLITE_FULL, SQLITE_READONLY,
// SQLITE_BUSY, SQLITE_LOCKED, SQLITE_CORRUPT, SQLITE_NOTADB).
void note_storage_cause_from_sqlite(int code);
// The same for a failure whose code is generic but whose message is the
// engine's own text of one of these codes (a function such as
// sqlcipher_export reports the failed statement's cause only that way).
void note_storage_cause_from_sqlite_message(std::string_view message);
// The noted cause, cleared.
StorageCause take_storage_cause();
// The sentence of a cause (nullptr for None).
const char* storage_cause_sentence(StorageCause cause);

// A command's failure text as the user reads it: a text that carries one of
// the engine's own English messages ("database is locked", "database or disk
// is full", "disk I/O error", ...) becomes the German sentence of its cause,
// the noted cause first, else the cause the message names (damage only when
// noted: a message of damage alone may be about a file the user chose); so
// does the fallback of the accounting kinds when a storage cause was noted
// (a failed statement reported as a kind). The shell's refusal of a call's
// arguments ("invalid args `…"), which echoes the caller's keys and values,
// and any other text stay as they are (nullopt).
std::optional<std::string> storage_failure_sentence(std::string_view text, StorageCause noted);

}  // namespace vt
