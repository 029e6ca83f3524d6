// The chain in run order: label, record/commit phrases and body of each step.
#include "database/migration_bodies.h"
#include "database/migration_step.h"

namespace vt::migrations {
namespace {

Step step(std::int64_t version, const char* label, Phrases phrases, StepBody body) {
  Step s;
  s.version = version;
  s.label = label;
  s.phrases = phrases;
  s.body = std::move(body);
  return s;
}

std::vector<Step> build_steps() {
  constexpr auto A = Phrases::Finished;
  constexpr auto M = Phrases::Marked;
  constexpr auto P = Phrases::Logged;
  std::vector<Step> s;
  s.push_back(step(2, "Lokale Migration", A, v2_accounting_tables));
  s.push_back(step(3, "Lokale Migration", A, v3_dashboard_preferences));
  s.push_back(step(4, "Lokale Workspace-Migration", A, v4_tenants_and_workspaces));
  s.push_back(step(5, "Lokale Geschäftsjahrsmigration", A, v5_many_fiscal_years));
  s.push_back(step(6, "Lokale Berechtigungsmigration", A, v6_upgrade_markers));
  s.push_back(step(7, "Phase-6-Grundmigration", A, v7_fiscal_year_assignment));
  s.push_back(step(8, "Phase-6-Kontenplanmigration", A, v8_chart_versions_and_roles));
  s.push_back(step(9, "Phase-6-Kontenplanvariantenmigration", A, v9_chart_variants));
  s.push_back(step(10, "Phase-6-Kontenplanvariantenkorrektur", A, v10_chart_variant_repair));
  s.push_back(step(0, "", A, chart_template_selections));
  s.push_back(step(11, "Phase-6-Journalorchestrator", A, v11_journal_orchestrator));
  s.push_back(step(12, "Phase-6-Kreditorenmigration", A, v12_creditors));
  s.push_back(step(13, "Phase-6-Anhangmigration", A, v13_attachments));
  s.push_back(step(14, "Phase-6-Anhang-Cleanup-Migration", A, v14_attachment_cleanup));
  s.push_back(step(15, "Phase-6-OP-/Zahlungsmigration", A, v15_open_items_and_payments));
  s.push_back(step(16, "Phase-6-Gutschrift-/Auslagenmigration", A, v16_credits_and_reimbursements));
  s.push_back(step(17, "Phase-6-Rückerstattungsintegrität", A, v17_refund_integrity));
  s.push_back(step(18, "Phase-6-Lifecyclemigration", A, v18_document_lifecycle));
  s.push_back(step(19, "Phase-6-Kontenplan-Auditmigration", M, v19_configuration_audit));
  s.push_back(step(20, "Einnahmen-Ausgaben-Migration", M, v20_income_expense_records));
  s.push_back(step(21, "Einnahmen-Ausgaben-Integritätsmigration", M, v21_income_expense_integrity));
  s.push_back(step(22, "Einnahmen-Ausgaben-Upgrade", M, v22_income_expense_upgrade));
  s.push_back(step(23, "Kassenbuch-Migration", M, v23_cash_book));
  s.push_back(step(24, "Profilmetadaten-Migration", M, v24_neutral_profiles));
  s.push_back(step(25, "Journal-Anhangmigration", M, v25_journal_attachments));
  s.push_back(step(26, "Private-Auslagenmigration", M, v26_private_expenses));
  s.back().foreign_keys = ForeignKeys::OffForRename;
  s.push_back(step(27, "Kassenbuch-Beschreibungsmigration", M, v27_cash_book_description));
  s.push_back(step(28, "Direktausgaben-Notizmigration", P, v28_direct_expense_note));
  s.push_back(step(29, "Kassenbuch-Stornoverknüpfung", P, v29_cash_book_reversal_links));
  s.push_back(step(30, "Geschäftsjahrverwaltungs-Migration", P, v30_fiscal_year_management));
  s.push_back(step(31, "Lieferanten-Refund-Ursprungsmigration", P, v31_refund_origin));
  s.push_back(step(32, "Lieferantenverwaltungs-Migration", P, v32_supplier_management));
  s.push_back(step(33, "MWST-Feature-Gate-Migration", P, v33_vat_gate));
  s.push_back(step(34, "Kreditoren-Standardkonto-Migration", P, v34_payables_defaults));
  s.push_back(step(35, "WBS-Connect-Migration", P, v35_wbs_connect));
  s.push_back(step(36, "WBS-Sales-Migration", P, v36_wbs_sales));
  s.push_back(step(37, "WBS-Zahlungsstatus-Migration", P, v37_wbs_payment_observations));
  s.push_back(step(38, "WBS-Methodenrecord-Migration", P, v38_wbs_method_records));
  s.push_back(step(39, "WBS-Kassenreceipt-Migration", P, v39_wbs_cash_receipts));
  s.push_back(step(40, "WBS-Sync-Lock-Migration", P, v40_wbs_sync_lock));
  s.push_back(step(41, "Debitoren-Standardkonto-Migration", P, v41_receivables_defaults));
  s.push_back(step(42, "WBS-Zahlungsstorno-Migration", P, v42_wbs_payment_reversals));
  s.push_back(step(43, "Reporting-Budget-Migration", P, v43_reporting_budgets));
  s.back().foreign_keys = ForeignKeys::Off;
  s.push_back(step(44, "WBS-Historien-Migration", P, v44_wbs_history));
  s.push_back(step(45, "Jahresabschluss-Migration", P, v45_year_end_close));
  s.back().foreign_keys = ForeignKeys::Off;
  s.back().pre_check = v45_pre_check;
  s.push_back(step(46, "Zahldatum-Migration", P, v46_planned_payment_date));
  s.push_back(step(47, "", P, v47_workpapers));
  return s;
}

}  // namespace

const std::vector<Step>& all_steps() {
  static const std::vector<Step> steps = build_steps();
  return steps;
}

}  // namespace vt::migrations
