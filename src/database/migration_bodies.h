// The bodies of the schema chain's steps, grouped by the tables they concern.
// Each returns its complete failure text.
#pragma once

#include "database/migration_step.h"

namespace vt::migrations {

// Created at every run with IF NOT EXISTS; together with the chart-template
// selections they make up the schema's first version.
extern const char* const kBaseTablesSql;

// Tenants, workspaces, fiscal years.
StepResult v2_accounting_tables(sql::Connection& db);
StepResult v3_dashboard_preferences(sql::Connection& db);
StepResult v4_tenants_and_workspaces(sql::Connection& db);
StepResult v5_many_fiscal_years(sql::Connection& db);
StepResult v6_upgrade_markers(sql::Connection& db);
StepResult v24_neutral_profiles(sql::Connection& db);
StepResult v30_fiscal_year_management(sql::Connection& db);
StepResult v33_vat_gate(sql::Connection& db);

}  // namespace vt::migrations

namespace vt::migrations {

// Accounts, chart versions, roles and defaults.
StepResult v8_chart_versions_and_roles(sql::Connection& db);
StepResult v9_chart_variants(sql::Connection& db);
StepResult v10_chart_variant_repair(sql::Connection& db);
StepResult chart_template_selections(sql::Connection& db);
StepResult v19_configuration_audit(sql::Connection& db);
StepResult v34_payables_defaults(sql::Connection& db);
StepResult v41_receivables_defaults(sql::Connection& db);

}  // namespace vt::migrations

namespace vt::migrations {

// Journal, document numbers, source references, accounting profiles.
StepResult v7_fiscal_year_assignment(sql::Connection& db);
StepResult v11_journal_orchestrator(sql::Connection& db);

}  // namespace vt::migrations

namespace vt::migrations {

// Income/expense method records and the cash book.
StepResult v20_income_expense_records(sql::Connection& db);
StepResult v21_income_expense_integrity(sql::Connection& db);
StepResult v22_income_expense_upgrade(sql::Connection& db);
StepResult v23_cash_book(sql::Connection& db);
StepResult v39_wbs_cash_receipts(sql::Connection& db);

}  // namespace vt::migrations

namespace vt::migrations {

// Budgets and the year-end close.
StepResult v43_reporting_budgets(sql::Connection& db);
StepResult v45_pre_check(sql::Connection& db);
StepResult v45_year_end_close(sql::Connection& db);
StepResult v47_workpapers(sql::Connection& db);

}  // namespace vt::migrations

namespace vt::migrations {

// Contacts and creditor documents.
StepResult v12_creditors(sql::Connection& db);
StepResult v18_document_lifecycle(sql::Connection& db);
StepResult v26_private_expenses(sql::Connection& db);
StepResult v27_cash_book_description(sql::Connection& db);
StepResult v28_direct_expense_note(sql::Connection& db);
StepResult v32_supplier_management(sql::Connection& db);
StepResult v46_planned_payment_date(sql::Connection& db);

// Open items, payments, credits and reimbursements.
StepResult v15_open_items_and_payments(sql::Connection& db);
StepResult v16_credits_and_reimbursements(sql::Connection& db);
StepResult v17_refund_integrity(sql::Connection& db);
StepResult v29_cash_book_reversal_links(sql::Connection& db);
StepResult v31_refund_origin(sql::Connection& db);

// Receipts and their keys.
StepResult v13_attachments(sql::Connection& db);
StepResult v14_attachment_cleanup(sql::Connection& db);
StepResult v25_journal_attachments(sql::Connection& db);

// WBS connection and sales documents.
StepResult v35_wbs_connect(sql::Connection& db);
StepResult v36_wbs_sales(sql::Connection& db);
StepResult v37_wbs_payment_observations(sql::Connection& db);
StepResult v38_wbs_method_records(sql::Connection& db);
StepResult v40_wbs_sync_lock(sql::Connection& db);
StepResult v42_wbs_payment_reversals(sql::Connection& db);
StepResult v44_wbs_history(sql::Connection& db);

}  // namespace vt::migrations
