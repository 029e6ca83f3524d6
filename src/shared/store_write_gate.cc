#include "shared/store_write_gate.h"

#include <sqlite3.h>

#include <cstring>

namespace vt {
namespace {

thread_local bool refused_write = false;

bool is_main(const char* database) { return database != nullptr && std::strcmp(database, "main") == 0; }

int authorize(void*, int action, const char* a1, const char*, const char* database, const char*) {
  bool changes_main = false;
  switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
    case SQLITE_REINDEX:
    case SQLITE_ANALYZE:
      changes_main = is_main(database);
      break;
    case SQLITE_ALTER_TABLE:
      changes_main = is_main(a1);  // the database name comes first here
      break;
    default:
      break;
  }
  if (!changes_main) return SQLITE_OK;
  refused_write = true;
  return SQLITE_DENY;
}

}  // namespace

void refuse_main_store_writes(sql::Connection& db) {
  if (db.is_open()) sqlite3_set_authorizer(db.raw(), authorize, nullptr);
}

void allow_main_store_writes(sql::Connection& db) {
  if (db.is_open()) sqlite3_set_authorizer(db.raw(), nullptr, nullptr);
}

bool take_refused_store_write() {
  const bool was = refused_write;
  refused_write = false;
  return was;
}

}  // namespace vt
