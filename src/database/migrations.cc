#include "database/migrations.h"

#include <string>

#include "shared/accounting_error.h"
#include "database/migration_bodies.h"
#include "database/migration_step.h"
#include "shared/startup_trace.h"
#include "shared/time.h"

namespace vt {
namespace {

using migrations::ForeignKeys;
using migrations::Phrases;
using migrations::Step;
using migrations::StepResult;

Failure err(const std::string& label, std::string_view phrase, const sql::Error& e) {
  if (label.empty()) return e;
  return Failure::store(label + " " + std::string(phrase) + sqlite_error_text(e));
}

std::string_view record_phrase(Phrases p) {
  switch (p) {
    case Phrases::Finished: return "konnte nicht abgeschlossen werden: ";
    case Phrases::Marked: return "konnte nicht markiert werden: ";
    case Phrases::Logged: return "konnte nicht protokolliert werden: ";
  }
  return "";
}

std::string_view commit_phrase(Phrases p) {
  return p == Phrases::Logged ? "konnte nicht abgeschlossen werden: " : "konnte nicht gesichert werden: ";
}

struct ForeignKeyTexts {
  const char* switch_off;
  const char* prepare_failure;
  const char* restore;
  const char* restore_failure;
};

ForeignKeyTexts foreign_key_texts(const Step& step) {
  if (step.foreign_keys == ForeignKeys::OffForRename)
    return {"PRAGMA foreign_keys = OFF; PRAGMA legacy_alter_table = ON;",
            " konnte nicht vorbereitet werden: ", "PRAGMA legacy_alter_table = OFF; PRAGMA foreign_keys = ON;",
            " konnte die Fremdschlüsselprüfung nicht wiederherstellen: "};
  if (step.version == 45)
    return {"PRAGMA foreign_keys = OFF;", " konnte Fremdschlüssel nicht vorbereiten: ", "PRAGMA foreign_keys = ON;",
            " konnte Fremdschlüssel nicht wiederherstellen: "};
  return {"PRAGMA foreign_keys = OFF;", " konnte nicht vorbereitet werden: ", "PRAGMA foreign_keys = ON;",
          " konnte die Fremdschlüsselprüfung nicht wiederherstellen: "};
}

// The version in these texts is the step's own constant, never input.
Outcome<bool> is_recorded(sql::Connection& db, const Step& step) {
  const std::string v = std::to_string(step.version);
  const std::string q = step.version == 47
                            ? "SELECT EXISTS(SELECT 1 FROM local_schema_migrations WHERE version=" + v + ")"
                            : "SELECT EXISTS(SELECT 1 FROM local_schema_migrations WHERE version = " + v + ")";
  auto r = sql::query_int64(db, q);
  if (!r) return std::unexpected(err(step.label, "konnte nicht geprüft werden: ", r.error()));
  return *r != 0;
}

// The references of a rebuilt table are checked inside the step's transaction,
// so that a violation leaves the step unrecorded: it is reported at every start
// until the data is repaired, never silently accepted.
StepResult check_foreign_keys(sql::Connection& db, const Step& step) {
  auto st = db.prepare("PRAGMA foreign_key_check");
  if (!st) return std::unexpected(err(step.label, "konnte Fremdschlüssel nicht prüfen: ", st.error()));
  auto has = st->step();
  if (!has) return std::unexpected(err(step.label, "konnte Fremdschlüssel nicht prüfen: ", has.error()));
  if (*has) {
    auto table = sql::nullable_text_column(*st, 0);
    if (!table) return std::unexpected(err(step.label, "konnte Fremdschlüssel nicht prüfen: ", table.error()));
    return std::unexpected(
        Failure::refused(step.label + " verletzt eine Fremdschlüsselbeziehung: " + table->value_or("")));
  }
  return {};
}

StepResult run_transaction(sql::Connection& db, const Step& step) {
  if (auto begun = db.exec("BEGIN IMMEDIATE"); !begun)
    return std::unexpected(err(step.label, "konnte nicht gestartet werden: ", begun.error()));
  auto failed = [&](Failure failure) -> StepResult {
    if (db.in_transaction()) (void)db.exec("ROLLBACK");
    return std::unexpected(std::move(failure));
  };
  if (auto body = step.body(db); !body) return failed(body.error());
  const std::string v = std::to_string(step.version);
  const std::string insert =
      step.version == 26   ? "INSERT OR IGNORE INTO local_schema_migrations(version, applied_at) VALUES(26, ?1)"
      : step.version == 47 ? "INSERT INTO local_schema_migrations(version, applied_at) VALUES(47, ?1)"
                         : "INSERT INTO local_schema_migrations (version, applied_at) VALUES (" + v + ", ?1)";
  if (auto rec = sql::execute(db, insert, unix_seconds_text()); !rec)
    return failed(err(step.label, record_phrase(step.phrases), rec.error()));
  if (step.foreign_keys != ForeignKeys::On)
    if (auto fk = check_foreign_keys(db, step); !fk) return failed(fk.error());
  if (auto committed = db.exec("COMMIT"); !committed)
    return failed(err(step.label, commit_phrase(step.phrases), committed.error()));
  return {};
}

StepResult run_step(sql::Connection& db, const Step& step) {
  if (step.version == 0) return step.body(db);  // unversioned: idempotent DDL at every run
  auto recorded = is_recorded(db, step);
  if (!recorded) return std::unexpected(recorded.error());
  if (*recorded) return {};
  if (step.pre_check)
    if (auto pre = step.pre_check(db); !pre) return pre;
  if (step.foreign_keys == ForeignKeys::On) return run_transaction(db, step);

  const ForeignKeyTexts texts = foreign_key_texts(step);
  if (auto off = db.exec(texts.switch_off); !off)
    return std::unexpected(Failure::store(step.label + texts.prepare_failure + sqlite_error_text(off.error())));
  StepResult result = run_transaction(db, step);
  if (auto on = db.exec(texts.restore); !on)
    return std::unexpected(Failure::store(step.label + texts.restore_failure + sqlite_error_text(on.error())));
  return result;
}

StepResult run_chain(LocalStore& store, std::int64_t last_version, bool full) {
  startup_trace("START migrations");
  sql::Connection& db = store.db;
  if (auto base = migrations::batch(db, migrations::kBaseTablesSql, "Lokale Datenbankmigration fehlgeschlagen: "); !base)
    return base;
  if (auto table = migrations::batch(db,
                                     "CREATE TABLE IF NOT EXISTS local_schema_migrations ("
                                     "version INTEGER PRIMARY KEY NOT NULL, applied_at TEXT NOT NULL)",
                                     "Lokale Migrationsverwaltung fehlgeschlagen: ");
      !table)
    return table;
  for (const Step& step : migrations::all_steps()) {
    if (!full) {
      if (step.version == 0 && last_version <= 10) break;
      if (step.version > last_version) break;
    }
    if (auto r = run_step(db, step); !r) return r;
  }
  if (full) startup_trace("Migrations done");
  return {};
}

}  // namespace

namespace migrations {

StepResult batch(sql::Connection& db, std::string_view sql, std::string_view failure_text) {
  if (auto r = db.exec(sql); !r)
    return std::unexpected(Failure::store(std::string(failure_text) + sqlite_error_text(r.error())));
  return {};
}

}  // namespace migrations

Outcome<void> run_schema_migrations(LocalStore& store) {
  return run_chain(store, kCurrentSchemaVersion, true);
}

Outcome<void> run_schema_migrations_up_to(LocalStore& store, std::int64_t last_version) {
  return run_chain(store, last_version, false);
}

}  // namespace vt
