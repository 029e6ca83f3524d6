#include "shared/storage_cause.h"

#include <sqlite3.h>

#include <cerrno>

namespace vt {
namespace {

thread_local StorageCause noted = StorageCause::None;

void note(StorageCause cause) {
  if (noted == StorageCause::None) noted = cause;
}

}  // namespace

void note_storage_cause_from_errno(int err) {
  switch (err) {
    case ENOSPC:
    case EDQUOT:
      note(StorageCause::DiskFull);
      break;
    case EROFS:
    case EACCES:
    case EPERM:
      note(StorageCause::ReadOnly);
      break;
    default:
      break;
  }
}

void note_storage_cause_from_sqlite(int code) {
  switch (code & 0xff) {
    case SQLITE_FULL:
      note(StorageCause::DiskFull);
      break;
    case SQLITE_READONLY:
      note(StorageCause::ReadOnly);
      break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      note(StorageCause::Locked);
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      note(StorageCause::Damaged);
      break;
    default:
      break;
  }
}

void note_storage_cause_from_sqlite_message(std::string_view message) {
  for (const int code : {SQLITE_FULL, SQLITE_READONLY, SQLITE_BUSY, SQLITE_LOCKED, SQLITE_CORRUPT, SQLITE_NOTADB}) {
    if (message.find(sqlite3_errstr(code)) != std::string_view::npos) {
      note_storage_cause_from_sqlite(code);
      return;
    }
  }
}

const char* storage_cause_sentence(StorageCause cause) {
  switch (cause) {
    case StorageCause::DiskFull:
      return kDiskFullText;
    case StorageCause::ReadOnly:
      return kReadOnlyFolderText;
    case StorageCause::Locked:
      return kStoreLockedText;
    case StorageCause::Damaged:
      return kStoreDamagedText;
    case StorageCause::None:
      break;
  }
  return nullptr;
}

namespace {

struct EngineMessage {
  int code;
  StorageCause cause;  // None: the access-failed sentence
};

// The engine's result codes whose messages can reach a command's text.
constexpr EngineMessage kEngineMessages[] = {
    {SQLITE_BUSY, StorageCause::Locked},         {SQLITE_LOCKED, StorageCause::Locked},
    {SQLITE_PROTOCOL, StorageCause::Locked},     {SQLITE_FULL, StorageCause::DiskFull},
    {SQLITE_READONLY, StorageCause::ReadOnly},   {SQLITE_PERM, StorageCause::ReadOnly},
    {SQLITE_CORRUPT, StorageCause::Damaged},     {SQLITE_NOTADB, StorageCause::Damaged},
    {SQLITE_IOERR, StorageCause::None},          {SQLITE_CANTOPEN, StorageCause::None},
    {SQLITE_NOMEM, StorageCause::None},          {SQLITE_NOLFS, StorageCause::None},
};

constexpr std::string_view kAccountingFallback = "Die Kreditorenaktion konnte nicht ausgeführt werden.";

}  // namespace

std::optional<std::string> storage_failure_sentence(std::string_view text, StorageCause noted) {
  // The shell's refusal of a call's arguments echoes what the caller sent
  // (a key, a value): an engine message in it is the caller's text.
  if (text.starts_with("invalid args `")) return std::nullopt;
  for (const auto& m : kEngineMessages) {
    if (text.find(sqlite3_errstr(m.code)) == std::string_view::npos) continue;
    if (const char* sentence = storage_cause_sentence(noted)) return sentence;
    // Damage the command did not note may be that of a file the user chose
    // (a backup being restored), not the store's.
    if (m.cause == StorageCause::Damaged) return kStoreAccessFailedText;
    if (const char* sentence = storage_cause_sentence(m.cause)) return sentence;
    return kStoreAccessFailedText;
  }
  if (text == kAccountingFallback) {
    if (const char* sentence = storage_cause_sentence(noted)) return sentence;
  }
  return std::nullopt;
}

StorageCause take_storage_cause() {
  const StorageCause cause = noted;
  noted = StorageCause::None;
  return cause;
}

}  // namespace vt
