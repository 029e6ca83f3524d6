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
  return s;
}

}  // namespace

const std::vector<Step>& all_steps() {
  static const std::vector<Step> steps = build_steps();
  return steps;
}

}  // namespace vt::migrations
