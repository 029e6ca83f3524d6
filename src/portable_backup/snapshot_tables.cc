#include "portable_backup/snapshot_tables.h"

#include <algorithm>
#include <array>
#include <utility>

namespace vt::backup {
namespace {

using enum SnapshotTableClass;

// Every table of the current schema. A table a later schema adds stops both
// the export and the check until it is entered here.
constexpr std::array<std::pair<std::string_view, SnapshotTableClass>, 71> kTableClasses{{
    {"account_role_assignments", TenantScoped},
    {"account_roles", Global},
    {"bookings", DeviceBound},
    {"desktop_authorization", DeviceBound},
    {"local_accounting_accounts", TenantScoped},
    {"local_accounting_audit_events", TenantScoped},
    {"local_accounting_journal_entries", TenantScoped},
    {"local_accounting_journal_lines", JournalLines},
    {"local_accounting_monthly_budgets", TenantScoped},
    {"local_accounting_profiles", TenantScoped},
    {"local_active_fiscal_years", TenantScoped},
    {"local_active_workspace", DeviceBound},
    {"local_attachment_export_audit", DeviceBound},
    {"local_attachment_key_envelopes", DeviceBound},
    {"local_attachment_key_versions", DeviceBound},
    {"local_cash_book_method_records", TenantScoped},
    {"local_cash_book_opening_balances", TenantScoped},
    {"local_chart_template_selections", TenantScoped},
    {"local_chart_variant_accounts", TenantScoped},
    {"local_chart_versions", TenantScoped},
    {"local_contact_roles", TenantScoped},
    {"local_contacts", TenantScoped},
    {"local_credit_allocations", TenantScoped},
    {"local_credit_refund_allocations", TenantScoped},
    {"local_creditor_attachment_cleanup_items", DeviceBound},
    {"local_creditor_attachment_cleanup_pending", DeviceBound},
    {"local_creditor_attachments", DeviceBound},
    {"local_creditor_document_audit_events", TenantScoped},
    {"local_creditor_document_lines", TenantScoped},
    {"local_creditor_documents", TenantScoped},
    {"local_dashboard_widget_preferences", TenantScoped},
    {"local_document_number_sequences", TenantScoped},
    {"local_fiscal_year_audit_events", TenantScoped},
    {"local_fiscal_year_chart_configurations", TenantScoped},
    {"local_income_expense_method_records", TenantScoped},
    {"local_journal_attachment_cleanup_items", DeviceBound},
    {"local_journal_attachment_cleanup_pending", DeviceBound},
    {"local_journal_attachment_export_audit", DeviceBound},
    {"local_journal_entry_attachments", DeviceBound},
    {"local_journal_source_references", TenantScoped},
    {"local_payment_allocations", TenantScoped},
    {"local_payments", TenantScoped},
    {"local_phase6_configuration_audit_events", TenantScoped},
    {"local_reimbursement_allocations", TenantScoped},
    {"local_reimbursement_payments", TenantScoped},
    {"local_schema_migrations", Global},
    {"local_supplier_credits", TenantScoped},
    {"local_supplier_open_items", TenantScoped},
    {"local_tenant_fiscal_year_account_defaults", TenantScoped},
    {"local_tenant_fiscal_years", TenantScoped},
    {"local_tenant_profiles", TenantScoped},
    {"local_tenant_setup", TenantScoped},
    {"local_upgrade_markers", DeviceBound},
    {"local_wbs_audit_events", TenantScoped},
    {"local_wbs_connection_keys", DeviceBound},
    {"local_wbs_connections", DeviceBound},
    {"local_wbs_document_local_statuses", TenantScoped},
    {"local_wbs_document_revisions", TenantScoped},
    {"local_wbs_income_expense_revenue_records", TenantScoped},
    {"local_wbs_payment_drafts", TenantScoped},
    {"local_wbs_payment_observations", TenantScoped},
    {"local_wbs_payments", TenantScoped},
    {"local_wbs_revenue_draft_lines", TenantScoped},
    {"local_wbs_revenue_drafts", TenantScoped},
    {"local_wbs_sales_audit_events", TenantScoped},
    {"local_wbs_sales_documents", TenantScoped},
    {"local_year_end_archive_versions", TenantScoped},
    {"local_year_end_close_runs", TenantScoped},
    {"local_year_end_reopen_events", TenantScoped},
    {"local_year_end_workpapers", TenantScoped},
    {"receipts", DeviceBound},
}};

}  // namespace

std::optional<SnapshotTableClass> classify_snapshot_table(std::string_view name) {
  for (const auto& [table, kind] : kTableClasses)
    if (table == name) return kind;
  return std::nullopt;
}

std::vector<std::string_view> classified_snapshot_tables() {
  std::vector<std::string_view> names;
  for (const auto& entry : kTableClasses) names.push_back(entry.first);
  return names;
}

Outcome<std::vector<std::string>> list_snapshot_tables(sql::Connection& db) {
  const auto failure = [] {
    return std::unexpected(Failure::store("Die Struktur der Sicherungsdatenbank konnte nicht gelesen werden."));
  };
  auto st = db.prepare(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name ASC");
  if (!st) return failure();
  auto names = sql::read_column<std::string>(*st);
  if (!names) return failure();
  return std::move(*names);
}

Outcome<std::string> quote_snapshot_table_name(std::string_view name) {
  bool ok = !name.empty();
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) ok = false;
  if (!ok) return std::unexpected(std::string("Die Sicherungsdatenbank enthält eine ungültige Tabellenbezeichnung."));
  return "\"" + std::string(name) + "\"";
}

}  // namespace vt::backup
