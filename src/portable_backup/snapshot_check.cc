#include "portable_backup/snapshot_check.h"

#include <algorithm>
#include <cstring>

#include "shared/text_rules.h"
#include "portable_backup/snapshot_tables.h"
#include "shared/files.h"
#include "shared/money.h"

namespace vt::backup {
namespace {

bool reencrypted_receipt_table(std::string_view name) {
  return name == "local_creditor_attachments" || name == "local_journal_entry_attachments" ||
         name == "local_attachment_key_versions" || name == "local_attachment_key_envelopes";
}

// Nothing when the count query failed.
std::optional<std::int64_t> count(sql::Connection& db, const std::string& query, const std::string* tenant_id) {
  auto st = db.prepare(query);
  if (!st) return std::nullopt;
  if (tenant_id) st->bind(1, *tenant_id);
  auto has = st->step();
  if (!has || !*has) return std::nullopt;
  auto counted = sql::integer_column(*st, 0);
  if (!counted) return std::nullopt;
  return *counted;
}

// The columns that hold an amount as it entered the books. A backup holds
// none beyond the bound every command applies (shared/money.h).
constexpr const char* kAmountColumns[] = {
    "amount_minor",          "amount_cents",          "total_minor",         "debit_minor",
    "credit_minor",          "original_amount_minor", "opening_balance_minor", "candidate_amount_cents",
    "observed_paid_cents",
};

#define VT_BOUND "1000000000000000"
static_assert(kMaxAmountMinor == 1'000'000'000'000'000);

// Rows beyond the bound that the program itself booked before a batch's sum
// was bounded: a batch payment or reimbursement whose amount is the sum of
// its allocations (each within the bound), the one line of its journal entry
// that carries that sum (every other line within the bound, the entry
// balanced), and its income/expense record (the amount of its payment or of
// the record it reverses). Such a book is backed up and restored as it is.
struct BookedSum {
  const char* table;
  const char* column;
  const char* condition;
};
constexpr BookedSum kBookedSums[] = {
    {"local_payments", "amount_minor",
     "amount_minor = (SELECT SUM(a.amount_minor) FROM local_payment_allocations a WHERE a.payment_id = "
     "local_payments.payment_id) AND NOT EXISTS(SELECT 1 FROM local_payment_allocations a WHERE a.payment_id = "
     "local_payments.payment_id AND (a.amount_minor < 1 OR a.amount_minor > " VT_BOUND "))"},
    {"local_reimbursement_payments", "amount_minor",
     "amount_minor = (SELECT SUM(a.amount_minor) FROM local_reimbursement_allocations a WHERE "
     "a.reimbursement_payment_id = local_reimbursement_payments.reimbursement_payment_id) AND NOT EXISTS(SELECT 1 "
     "FROM local_reimbursement_allocations a WHERE a.reimbursement_payment_id = "
     "local_reimbursement_payments.reimbursement_payment_id AND (a.amount_minor < 1 OR a.amount_minor > " VT_BOUND
     "))"},
    {"local_accounting_journal_lines", "debit_minor",
     "NOT EXISTS(SELECT 1 FROM local_accounting_journal_lines o WHERE o.entry_id = "
     "local_accounting_journal_lines.entry_id AND o.id <> local_accounting_journal_lines.id AND (o.debit_minor < 0 OR "
     "o.debit_minor > " VT_BOUND " OR o.credit_minor < 0 OR o.credit_minor > " VT_BOUND ")) AND debit_minor = "
     "(SELECT SUM(o.credit_minor) - SUM(o.debit_minor) FROM local_accounting_journal_lines o WHERE o.entry_id = "
     "local_accounting_journal_lines.entry_id AND o.id <> local_accounting_journal_lines.id)"},
    {"local_accounting_journal_lines", "credit_minor",
     "NOT EXISTS(SELECT 1 FROM local_accounting_journal_lines o WHERE o.entry_id = "
     "local_accounting_journal_lines.entry_id AND o.id <> local_accounting_journal_lines.id AND (o.debit_minor < 0 OR "
     "o.debit_minor > " VT_BOUND " OR o.credit_minor < 0 OR o.credit_minor > " VT_BOUND ")) AND credit_minor = "
     "(SELECT SUM(o.debit_minor) - SUM(o.credit_minor) FROM local_accounting_journal_lines o WHERE o.entry_id = "
     "local_accounting_journal_lines.entry_id AND o.id <> local_accounting_journal_lines.id)"},
    {"local_income_expense_method_records", "amount_minor",
     "amount_minor = (SELECT p.amount_minor FROM local_payments p WHERE p.payment_id = "
     "local_income_expense_method_records.payment_id) OR amount_minor = (SELECT p.amount_minor FROM "
     "local_reimbursement_payments p WHERE p.reimbursement_payment_id = local_income_expense_method_records.payment_id) "
     "OR amount_minor = (SELECT o.amount_minor FROM local_income_expense_method_records o WHERE o.record_id IN ("
     "local_income_expense_method_records.reversal_of_record_id, local_income_expense_method_records.origin_record_id) "
     "AND o.record_id <> local_income_expense_method_records.record_id)"},
};
#undef VT_BOUND

const char* booked_sum_condition(const std::string& table, std::string_view column) {
  for (const auto& sum : kBookedSums)
    if (table == sum.table && column == sum.column) return sum.condition;
  return nullptr;
}

// Whether `table` holds an amount beyond the bound; nothing when the check
// could not be made. The column names and conditions come from the lists
// above, never from the file.
std::optional<bool> holds_amount_beyond_bound(sql::Connection& db, const std::string& table,
                                              const std::string& quoted) {
  auto st = db.prepare("SELECT name FROM pragma_table_info(?1)");
  if (!st) return std::nullopt;
  st->bind(1, table);
  auto names = sql::read_column<std::string>(*st);
  if (!names) return std::nullopt;
  for (const char* column : kAmountColumns) {
    if (std::find(names->begin(), names->end(), column) == names->end()) continue;
    const std::string bound = std::to_string(kMaxAmountMinor);
    const std::string query = "SELECT COUNT(*) FROM " + quoted + " WHERE typeof(" + column +
                              ") = 'integer' AND (" + column + " > " + bound + " OR " + column + " < -" + bound + ")";
    auto n = count(db, query, nullptr);
    if (!n) return std::nullopt;
    if (*n == 0) continue;
    // Only where such a row exists are the program's own sums told apart;
    // a snapshot whose tables cannot answer that (an older schema) holds
    // none of them.
    const char* booked = booked_sum_condition(table, column);
    if (!booked) return true;
    auto foreign = count(db, query + " AND NOT COALESCE((" + booked + "), 0)", nullptr);
    if (!foreign || *foreign != 0) return true;
  }
  return false;
}

}  // namespace

bool has_sqlite_header(ByteView bytes) {
  static constexpr char kHeader[16] = "SQLite format 3";  // with its NUL
  return bytes.size() >= 16 && std::memcmp(bytes.data(), kHeader, 16) == 0;
}

Outcome<void> verify_snapshot_database(sql::Connection& db, const std::string& tenant_id,
                                       bool allow_reencrypted_attachments) {
  using R = Outcome<void>;
  const auto fail = [](const char* text) -> R { return std::unexpected(Failure::refused(text)); };
  const auto unread = [](const char* text) -> R { return std::unexpected(Failure::store(text)); };
  if (tenant_id.empty()) return fail("Der Mandant für die Sicherungsprüfung fehlt.");
  auto tables = list_snapshot_tables(db);
  if (!tables) return std::unexpected(std::move(tables.error()));
  for (const std::string& table : *tables) {
    auto kind = classify_snapshot_table(table);
    if (!kind) return fail("Die Sicherungsdatenbank enthält eine noch nicht klassifizierte Tabelle.");
    auto quoted = quote_snapshot_table_name(table);
    if (!quoted) return std::unexpected(std::move(quoted.error()));
    switch (*kind) {
      case SnapshotTableClass::Global:
        break;
      case SnapshotTableClass::TenantScoped: {
        auto n = count(db, "SELECT COUNT(*) FROM " + *quoted + " WHERE tenant_id IS NOT ?1", &tenant_id);
        if (!n) return unread("Die Mandantengrenze der Sicherung konnte nicht geprüft werden.");
        if (*n != 0) return fail("Die Sicherung enthält Daten eines anderen Mandanten.");
        break;
      }
      case SnapshotTableClass::JournalLines: {
        auto n = count(db,
                       "SELECT COUNT(*) FROM local_accounting_journal_lines "
                       "WHERE entry_id NOT IN (SELECT id FROM local_accounting_journal_entries)",
                       nullptr);
        if (!n) return unread("Die Journalzeilen der Sicherung konnten nicht geprüft werden.");
        if (*n != 0) return fail("Die Sicherung enthält nicht zuordenbare Journalzeilen.");
        break;
      }
      case SnapshotTableClass::DeviceBound: {
        if (allow_reencrypted_attachments && reencrypted_receipt_table(table)) break;
        auto n = count(db, "SELECT COUNT(*) FROM " + *quoted, nullptr);
        if (!n) return unread("Die Sicherungsdaten konnten nicht geprüft werden.");
        if (*n != 0) return fail("Die Sicherung enthält gerätegebundene Daten.");
        break;
      }
    }
    auto beyond = holds_amount_beyond_bound(db, table, *quoted);
    if (!beyond) return unread("Die Beträge der Sicherung konnten nicht geprüft werden.");
    if (*beyond) return fail("Die Sicherung enthält einen Betrag ausserhalb des zulässigen Bereichs.");
  }
  auto integrity = sql::query_text(db, "PRAGMA integrity_check");
  if (!integrity) return unread("Die Integrität der Sicherung konnte nicht geprüft werden.");
  if (*integrity != "ok") return fail("Die Sicherungsdatenbank ist beschädigt.");
  auto st = db.prepare("PRAGMA foreign_key_check");
  if (!st) return unread("Die Beziehungen der Sicherung konnten nicht geprüft werden.");
  auto has = st->step();
  if (!has) return unread("Die Beziehungen der Sicherung konnten nicht geprüft werden.");
  if (*has) return fail("Die Sicherung enthält ungültige Beziehungen.");
  return {};
}

Outcome<void> verify_portable_snapshot_file(const std::filesystem::path& path, std::string_view tenant_id) {
  std::string tenant(trim_unicode_white_space(tenant_id));
  {
    auto bytes = read_file_bytes(path);
    if (!bytes)
      return std::unexpected(Failure::refused("Die portable Sicherungsdatenbank konnte nicht gelesen werden."));
    if (!has_sqlite_header(*bytes))
      return std::unexpected(Failure::refused("Die portable Sicherungsdatenbank ist nicht lesbar."));
  }
  auto db = sql::Connection::open(path);
  if (!db) return std::unexpected(Failure::store("Die portable Sicherungsdatenbank konnte nicht geöffnet werden."));
  auto result = verify_snapshot_database(*db, tenant, false);
  db->close();
  return result;
}

Outcome<void> verify_staged_store(LocalStore& store, std::string_view tenant_id) {
  return verify_snapshot_database(store.db, std::string(trim_unicode_white_space(tenant_id)), true);
}

}  // namespace vt::backup
