#include "portable_backup/tenant_facts.h"

#include <limits>

#include "portable_backup/backup_attachments.h"

namespace vt::backup {

nlohmann::ordered_json export_summary_json(const PortableBackupExportSummary& s) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["tenantDisplayName"] = s.tenant_display_name;
  j["fiscalYears"] = nlohmann::ordered_json::array();
  for (const auto& y : s.fiscal_years) j["fiscalYears"].push_back(portable_fiscal_year_json(y));
  j["journalEntryCount"] = s.journal_entry_count;
  j["draftCount"] = s.draft_count;
  j["creditorDocumentCount"] = s.creditor_document_count;
  j["wbsDocumentCount"] = s.wbs_document_count;
  j["attachmentCount"] = s.attachment_count;
  j["estimatedPlaintextBytes"] = s.estimated_plaintext_bytes;
  return j;
}

Outcome<bool> tenant_has_local_accounting_data(sql::Connection& db, const std::string& tenant_id) {
  // Table names come from this fixed list, never from input.
  static constexpr const char* kTables[] = {"local_accounting_journal_entries", "local_creditor_documents",
                                            "local_wbs_document_revisions", "local_creditor_attachments",
                                            "local_journal_entry_attachments"};
  const auto failure = [] {
    return std::unexpected(Failure::store("Der Zustand der lokalen Sicherung konnte nicht geprüft werden."));
  };
  std::string query;
  for (const char* table : kTables) {
    auto exists = sql::query_int64(db, "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1)",
                                   table);
    if (!exists) return failure();
    if (*exists == 0) continue;
    query += query.empty() ? "SELECT " : " OR ";
    query += "EXISTS(SELECT 1 FROM " + std::string(table) + " WHERE tenant_id = ?1)";
  }
  if (query.empty()) return false;
  auto r = sql::query_int64(db, query, tenant_id);
  if (!r) return failure();
  return *r != 0;
}

sql::Result<ExportCounts> query_portable_backup_export_counts(sql::Connection& db, const std::string& tenant_id) {
  auto st = db.prepare(
      "SELECT (SELECT COUNT(*) FROM local_accounting_journal_entries WHERE tenant_id = ?1), "
      "(SELECT COUNT(*) FROM local_accounting_journal_entries WHERE tenant_id = ?1 AND status = 'draft') + "
      "(SELECT COUNT(*) FROM local_creditor_documents WHERE tenant_id = ?1 AND document_status = 'draft') + "
      "(SELECT COUNT(*) FROM local_wbs_revenue_drafts WHERE tenant_id = ?1 AND draft_status = 'draft') + "
      "(SELECT COUNT(*) FROM local_wbs_payment_drafts WHERE tenant_id = ?1 AND draft_status = 'draft'), "
      "(SELECT COUNT(*) FROM local_creditor_documents WHERE tenant_id = ?1), "
      "(SELECT COUNT(*) FROM local_wbs_document_revisions WHERE tenant_id = ?1)");
  if (!st) return std::unexpected(st.error());
  st->bind(1, tenant_id);
  auto has = st->step();
  if (!has) return std::unexpected(has.error());
  if (!*has) return std::unexpected(sql::no_rows_error());
  return sql::read_row<ExportCounts>(*st);
}

namespace {

// The records of the two methods that keep their books outside the journal:
// each cash-book movement and each income/expense record stands for one
// posting of the tenant's books, so the summary counts them with the journal
// entries (a tenant on the accrual or cash method has none). A snapshot of an
// older store may lack the tables; a missing one counts nothing.
sql::Result<std::int64_t> count_method_records(sql::Connection& db, const std::string& tenant_id) {
  // Table names come from this fixed list, never from input.
  static constexpr const char* kTables[] = {"local_cash_book_method_records", "local_income_expense_method_records"};
  std::int64_t total = 0;
  for (const char* table : kTables) {
    auto exists = sql::query_int64(db, "SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1)",
                                   table);
    if (!exists) return std::unexpected(exists.error());
    if (*exists == 0) continue;
    auto count = sql::query_int64(db, "SELECT COUNT(*) FROM " + std::string(table) + " WHERE tenant_id = ?1", tenant_id);
    if (!count) return std::unexpected(count.error());
    if (*count < 0 || __builtin_add_overflow(total, *count, &total)) return -1;
  }
  return total;
}

}  // namespace

Outcome<PortableBackupExportSummary> load_backup_tenant_profile(sql::Connection& db, const std::string& tenant_id) {
  constexpr const char* kOtherTenantText = "Sicherungsdatei gehört nicht zum aktiven Mandanten.";
  PortableBackupExportSummary s;
  {
    auto st = db.prepare("SELECT display_name FROM local_tenant_profiles WHERE tenant_id = ?1");
    if (!st) return fail(Failure::store(kOtherTenantText));
    st->bind(1, tenant_id);
    auto has = st->step();
    if (!has) return fail(Failure::store(kOtherTenantText));
    if (!*has) return fail(kOtherTenantText);
    auto name = sql::text_column(*st, 0);
    if (!name) return fail(Failure::store(kOtherTenantText));
    s.tenant_display_name = std::move(*name);
  }
  struct Row {
    std::string id, starts, ends, status;
    static constexpr auto columns() { return sql::columns(&Row::id, &Row::starts, &Row::ends, &Row::status); }
  };
  std::vector<Row> rows;
  {
    const std::string failure = "Die Geschäftsjahre der Sicherung konnten nicht gelesen werden.";
    auto st = db.prepare(
        "SELECT fiscal_year_id, starts_on, ends_on, status FROM local_tenant_fiscal_years WHERE tenant_id = ?1 "
        "ORDER BY starts_on ASC, fiscal_year_id ASC");
    if (!st) return fail(Failure::store(failure));
    st->bind(1, tenant_id);
    auto read = sql::read_rows<Row>(*st);
    if (!read) return fail(Failure::store(failure));
    rows = std::move(*read);
  }
  for (auto& row : rows) {
    // A close that waits for its archive ('closing') or a reopening under way
    // ('reopening') is a valid state of the store, and the snapshot carries
    // it with its close run. The backup's two statuses name whether the year
    // is closed yet: a closing year is not until its archive is sealed, a
    // reopening one still is until the reopening is done.
    FiscalYearStatus status;
    if (row.status == "open" || row.status == "closing") status = FiscalYearStatus::Open;
    else if (row.status == "closed" || row.status == "reopening") status = FiscalYearStatus::Closed;
    else return fail("Die Sicherungsdatei enthält einen ungültigen Geschäftsjahrstatus.");
    s.fiscal_years.push_back({std::move(row.id), std::move(row.starts), std::move(row.ends), status});
  }
  if (s.fiscal_years.empty()) return fail("Sicherungsdatei enthält keine Geschäftsjahre.");
  auto counts = query_portable_backup_export_counts(db, tenant_id);
  if (!counts) return fail(Failure::store("Die Inhaltsübersicht der Sicherung konnte nicht gelesen werden."));
  if (counts->journal_entries < 0 || counts->drafts < 0 || counts->creditor_documents < 0 || counts->wbs_documents < 0)
    return fail("Die Inhaltsübersicht der Sicherung ist ungültig.");
  auto records = count_method_records(db, tenant_id);
  if (!records) return fail(Failure::store("Die Inhaltsübersicht der Sicherung konnte nicht gelesen werden."));
  std::int64_t postings = 0;
  if (*records < 0 || __builtin_add_overflow(counts->journal_entries, *records, &postings))
    return fail("Die Inhaltsübersicht der Sicherung ist ungültig.");
  s.journal_entry_count = static_cast<std::uint64_t>(postings);
  s.draft_count = static_cast<std::uint64_t>(counts->drafts);
  s.creditor_document_count = static_cast<std::uint64_t>(counts->creditor_documents);
  s.wbs_document_count = static_cast<std::uint64_t>(counts->wbs_documents);
  return s;
}

Outcome<PortableBackupExportSummary> read_backup_tenant_facts(const std::filesystem::path& snapshot,
                                                              const std::string& tenant_id) {
  auto db = sql::Connection::open(snapshot);
  if (!db) return std::unexpected(Failure::store("Die Sicherungsdatei konnte nicht geprüft werden."));
  auto facts = load_backup_tenant_profile(*db, tenant_id);
  db->close();
  return facts;
}

Outcome<PortableBackupExportSummary> load_portable_backup_export_summary(
    LocalStore& store, const attachments::AttachmentStoreConfig& config, const std::string& tenant_id) {
  auto summary = load_backup_tenant_profile(store.db, tenant_id);
  if (!summary) return summary;
  // The sizes are the rows': nothing is decrypted for an overview.
  auto files = attachments::list_backup_receipts(config, store.db, tenant_id);
  if (!files) return std::unexpected(std::move(files.error()));
  std::uint64_t total = 0;
  for (const auto& f : *files) {
    if (f.record.plaintext_size > std::numeric_limits<std::uint64_t>::max() - total)
      return std::unexpected(Failure::refused("Die Sicherung überschreitet die Grössengrenze."));
    total += f.record.plaintext_size;
  }
  summary->attachment_count = files->size();
  summary->estimated_plaintext_bytes = total;
  return summary;
}

}  // namespace vt::backup
