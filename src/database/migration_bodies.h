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
