// While a restore is prepared the live store takes no more writes: the next
// start replaces it with the staged one, and a booking made in between would
// be lost without a word. The gate is an authorizer on the store's one
// connection that refuses every statement changing the main database
// (attached snapshots and temporary tables stay writable, so backups still
// run); the dispatcher answers every command that met the gate with
// kRestorePreparedText, whatever the command made of the refusal itself.
#pragma once

#include "shared/sqlite.h"

namespace vt {

inline constexpr const char* kRestorePreparedText =
    "Eine Wiederherstellung ist vorbereitet. Starten Sie Vantorine neu, um sie abzuschliessen, oder verwerfen Sie sie in "
    "Einstellungen \u203a Daten & Sicherung.";

// Installs or removes the gate; the caller holds the store lock. Statements
// compiled before are compiled again on their next use, under the gate.
void refuse_main_store_writes(sql::Connection& db);
void allow_main_store_writes(sql::Connection& db);

// Whether a statement was refused by the gate on this thread since the last
// call; clears the note.
bool take_refused_store_write();

}  // namespace vt
